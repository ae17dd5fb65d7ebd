#include "common/IntegerText.h"

#include "common/Exceptions.h"
#include "common/TextParsing.h"

namespace {

int HexDigit(wchar_t c) { return text_parsing::DigitValue(c, 16); }

size_t HexPrefixLength(const std::wstring& s, size_t at) {
  if (at < s.size() && (s[at] == L'$' || s[at] == L'x' || s[at] == L'X')) return 1;
  // "0x" counts as a prefix only before a hex digit; "0xyz" is the decimal 0 and its tail.
  if (at + 2 < s.size() && s[at] == L'0' && (s[at + 1] == L'x' || s[at + 1] == L'X') && HexDigit(s[at + 2]) >= 0)
    return 2;
  return 0;
}

struct TParsedInteger {
  int32_t value = 0;  // wrapped to 32 bits
  bool fits = false;  // the written number is a 32-bit value (hex may use all 32 bits)
  size_t end = 0;     // where reading stopped
};

bool ParsePrefix(const std::wstring& text, TParsedInteger& out) {
  size_t at = 0;
  while (at < text.size() && (text[at] == L' ' || text[at] == L'\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
  size_t prefix = HexPrefixLength(text, at);
  bool hex = prefix > 0;
  at += prefix;
  uint32_t wrapped = 0;
  uint64_t exact = 0;
  bool overflow = false;
  size_t digits = 0;
  for (; at < text.size(); ++at, ++digits) {
    // Settings files have always been read this way: digits up to the first other character,
    // wrapping in 32 bits; `exact` tells the strict reader whether the number fits.
    int d = text_parsing::DigitValue(text[at], hex ? 16 : 10);
    if (d < 0) break;
    wrapped = wrapped * (hex ? 16u : 10u) + static_cast<uint32_t>(d);
    if (!overflow) exact = exact * (hex ? 16u : 10u) + static_cast<uint64_t>(d);
    if (exact > 0xFFFFFFFFu) overflow = true;
  }
  out.end = at;
  if (digits == 0) return false;
  out.value = static_cast<int32_t>(negative ? 0u - wrapped : wrapped);
  uint64_t limit = hex ? 0xFFFFFFFFu : (negative ? 0x80000000u : 0x7FFFFFFFu);
  out.fits = !overflow && exact <= limit;
  return true;
}

[[noreturn]] void RaiseNotANumber(const std::wstring& text) {
  throw EConvertError(text + L" は数値に変換できません");
}

}  // namespace

bool TryParseInteger(const std::wstring& text, int32_t& value) {
  TParsedInteger parsed;
  if (!ParsePrefix(text, parsed)) return false;
  value = parsed.value;
  return true;
}

int32_t ParseIntegerOr(const std::wstring& text, int32_t defaultValue) {
  int32_t value;
  return TryParseInteger(text, value) ? value : defaultValue;
}

int32_t ParseInteger(const std::wstring& text) {
  int32_t value;
  if (!TryParseInteger(text, value)) RaiseNotANumber(text);
  return value;
}

int32_t ParseWholeInteger(const std::wstring& text) {
  TParsedInteger parsed;
  bool whole = ParsePrefix(text, parsed) && text.find_first_not_of(L" \t\r\n", parsed.end) == std::wstring::npos;
  if (!whole || !parsed.fits) RaiseNotANumber(text);
  return parsed.value;
}

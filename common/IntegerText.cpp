#include "common/IntegerText.h"

#include "common/Exceptions.h"

static int HexDigit(wchar_t c) {
  if (c >= L'0' && c <= L'9') return c - L'0';
  if (c >= L'a' && c <= L'f') return c - L'a' + 10;
  if (c >= L'A' && c <= L'F') return c - L'A' + 10;
  return -1;
}

static bool HexPrefixAt(const std::wstring& s, size_t at, size_t& length) {
  if (at < s.size() && (s[at] == L'$' || s[at] == L'x' || s[at] == L'X')) {
    length = 1;
    return true;
  }
  // "0x" counts as a prefix only before a hex digit; "0xyz" is the decimal 0 and its tail.
  if (at + 2 < s.size() && s[at] == L'0' && (s[at + 1] == L'x' || s[at + 1] == L'X') && HexDigit(s[at + 2]) >= 0) {
    length = 2;
    return true;
  }
  return false;
}

bool TryParseInteger(const std::wstring& text, int32_t& value) {
  size_t at = 0;
  while (at < text.size() && (text[at] == L' ' || text[at] == L'\t')) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == L'+' || text[at] == L'-')) negative = text[at++] == L'-';
  size_t prefix = 0;
  bool hex = HexPrefixAt(text, at, prefix);
  at += prefix;
  uint32_t result = 0;
  size_t digits = 0;
  for (; at < text.size(); ++at, ++digits) {
    int d = hex ? HexDigit(text[at]) : (text[at] >= L'0' && text[at] <= L'9' ? text[at] - L'0' : -1);
    if (d < 0) break;
    result = result * (hex ? 16u : 10u) + static_cast<uint32_t>(d);
  }
  if (digits == 0) return false;
  value = static_cast<int32_t>(negative ? 0u - result : result);
  return true;
}

int32_t ParseIntegerOr(const std::wstring& text, int32_t defaultValue) {
  int32_t value;
  return TryParseInteger(text, value) ? value : defaultValue;
}

int32_t ParseInteger(const std::wstring& text) {
  int32_t value;
  if (!TryParseInteger(text, value)) throw EConvertError(text + L" は数値に変換できません");
  return value;
}

// The strict readers of text that comes from outside (servers, files, users' settings): numbers
// of each width, line splitting, prefixes and suffixes, so that a module reading peer input needs
// no digit loop of its own.
//
// A reader takes exactly the text it is given: the first character out of place makes it fail,
// and a number that would not fit its type fails before it could wrap. Callers that allow blanks
// or a unit around a number cut those off first, so that each rule is written down once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace text_parsing {

template <class Char>
std::basic_string_view<Char> View(std::basic_string_view<Char> text) { return text; }
template <class Char>
std::basic_string_view<Char> View(const std::basic_string<Char>& text) { return text; }
template <class Char>
std::basic_string_view<Char> View(const Char* text) { return text; }

// The value of `c` as a digit of `base` (10 or 16, either case); -1 for any other character.
template <class Char>
int DigitValue(Char c, unsigned base) {
  if (c >= Char('0') && c <= Char('9')) return static_cast<int>(c - Char('0'));
  if (base != 16) return -1;
  if (c >= Char('a') && c <= Char('f')) return static_cast<int>(c - Char('a')) + 10;
  if (c >= Char('A') && c <= Char('F')) return static_cast<int>(c - Char('A')) + 10;
  return -1;
}

// All of `digits`, at least one, as a number of `base` no larger than `max`.
template <class Char>
bool ParseMagnitude(std::basic_string_view<Char> digits, unsigned base, uint64_t max,
                    uint64_t& value) {
  if (digits.empty()) return false;
  uint64_t result = 0;
  for (Char c : digits) {
    int digit = DigitValue(c, base);
    if (digit < 0) return false;
    // Checked before the multiplication, which could wrap.
    if (result > (max - static_cast<uint64_t>(digit)) / base) return false;
    result = result * base + static_cast<uint64_t>(digit);
  }
  value = result;
  return true;
}

template <class Int, class Char>
bool ParseSigned(std::basic_string_view<Char> text, unsigned base, Int& value) {
  static_assert(std::is_integral<Int>::value, "integers only");
  bool negative = false;
  if (std::is_signed<Int>::value && !text.empty() && text[0] == Char('-')) {
    negative = true;
    text.remove_prefix(1);
  }
  const uint64_t positiveMax = static_cast<uint64_t>(std::numeric_limits<Int>::max());
  // The most negative value has one more unit than the largest positive one.
  const uint64_t max = negative ? positiveMax + 1 : positiveMax;
  uint64_t magnitude = 0;
  if (!ParseMagnitude(text, base, max, magnitude)) return false;
  if (!negative) {
    value = static_cast<Int>(magnitude);
  } else if (magnitude == positiveMax + 1) {
    value = std::numeric_limits<Int>::min();
  } else {
    value = static_cast<Int>(-static_cast<Int>(magnitude));
  }
  return true;
}

}  // namespace text_parsing

// Decimal digits, after one leading "-" for a signed type, and nothing else (no "+", no
// blanks); false, with `value` untouched, for an empty text, any other character or a value
// outside Int.
template <class Int, class Text>
bool ParseDecimal(const Text& text, Int& value) {
  return text_parsing::ParseSigned(text_parsing::View(text), 10, value);
}

// Hexadecimal digits of either case and nothing else (no sign, no "0x"), within Int.
template <class Int, class Text>
bool ParseHex(const Text& text, Int& value) {
  static_assert(std::is_integral<Int>::value, "integers only");
  auto view = text_parsing::View(text);
  uint64_t magnitude = 0;
  if (!text_parsing::ParseMagnitude(view, 16, static_cast<uint64_t>(std::numeric_limits<Int>::max()),
                                    magnitude))
    return false;
  value = static_cast<Int>(magnitude);
  return true;
}

// Decimal digits at `at`: at least `minDigits`, at most `maxDigits` (a longer run stops there);
// `at` moves past them. For fixed-width fields such as "yyyy-mm-dd". No digit where none is
// required reads 0; a run beyond int fails.
template <class Char>
bool ReadDigits(const std::basic_string<Char>& text, size_t& at, size_t minDigits,
                size_t maxDigits, int& value) {
  size_t end = at;
  while (end < text.size() && end - at < maxDigits && text_parsing::DigitValue(text[end], 10) >= 0)
    ++end;
  if (end - at < minDigits) return false;
  if (end == at) {
    value = 0;
    return true;
  }
  int64_t result = 0;
  if (!ParseDecimal(std::basic_string_view<Char>(text).substr(at, end - at), result) ||
      result > std::numeric_limits<int>::max())
    return false;
  value = static_cast<int>(result);
  at = end;
  return true;
}

template <class Text, class Part>
bool StartsWith(const Text& text, const Part& prefix) {
  auto t = text_parsing::View(text);
  auto p = text_parsing::View(prefix);
  return t.size() >= p.size() && t.compare(0, p.size(), p) == 0;
}

template <class Text, class Part>
bool EndsWith(const Text& text, const Part& suffix) {
  auto t = text_parsing::View(text);
  auto s = text_parsing::View(suffix);
  return t.size() >= s.size() && t.compare(t.size() - s.size(), s.size(), s) == 0;
}

// Case folded for ASCII letters only: protocol words ("HTTP/", "chunked", "bytes").
template <class Text, class Part>
bool StartsWithNoCase(const Text& text, const Part& prefix) {
  auto t = text_parsing::View(text);
  auto p = text_parsing::View(prefix);
  if (t.size() < p.size()) return false;
  for (size_t i = 0; i < p.size(); ++i) {
    auto a = t[i], b = p[i];
    if (a >= 'A' && a <= 'Z') a = static_cast<decltype(a)>(a + 32);
    if (b >= 'A' && b <= 'Z') b = static_cast<decltype(b)>(b + 32);
    if (a != b) return false;
  }
  return true;
}

// The lines of a text: each ends at CR LF, a lone LF or a lone CR; a last line without its end
// counts, an empty text has no lines.
std::vector<std::wstring> SplitLines(std::wstring_view text);
std::vector<std::string> SplitLines(std::string_view text);

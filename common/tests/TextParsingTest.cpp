// The strict readers of outside text: each width stops exactly at its limits, nothing but the
// number is accepted, and lines split at every end a peer or a file may use.
#include "common/TextParsing.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// The verdict and value of ParseDecimal for one type, or "-" when refused.
template <class Int>
std::string Decimal(const std::string& text) {
  // 7 is a sentinel: a refused parse must leave the value untouched, so a refusal that still wrote
  // to it shows up as its own string instead of "-".
  Int value = 7;
  if (!ParseDecimal(text, value)) return value == 7 ? "-" : "refused but changed";
  return std::to_string(value);
}

}  // namespace

// Columns are int32, uint32, int64 and uint64. One past each limit is refused, and any negative
// text is refused by the unsigned types. Leading zeros are accepted however many, so 24 digits
// still give 42: range is judged on value, not length. Plus signs, blanks, trailing characters, a
// bare minus and a doubled minus are all refused.
TEST(TextParsing, DecimalWidthsStopAtTheirLimits) {
  const struct {
    std::string text, i32, u32, i64, u64;
  } cases[] = {
      {"0", "0", "0", "0", "0"},
      {"2147483647", "2147483647", "2147483647", "2147483647", "2147483647"},
      {"2147483648", "-", "2147483648", "2147483648", "2147483648"},
      {"-2147483648", "-2147483648", "-", "-2147483648", "-"},
      {"-2147483649", "-", "-", "-2147483649", "-"},
      {"4294967296", "-", "-", "4294967296", "4294967296"},
      {"9223372036854775807", "-", "-", "9223372036854775807", "9223372036854775807"},
      {"-9223372036854775808", "-", "-", "-9223372036854775808", "-"},
      {"9223372036854775808", "-", "-", "-", "9223372036854775808"},
      {"18446744073709551615", "-", "-", "-", "18446744073709551615"},
      {"18446744073709551616", "-", "-", "-", "-"},
      {"000000000000000000000042", "42", "42", "42", "42"},
      {"", "-", "-", "-", "-"},
      {"-", "-", "-", "-", "-"},
      {"+1", "-", "-", "-", "-"},
      {" 1", "-", "-", "-", "-"},
      {"1 ", "-", "-", "-", "-"},
      {"1x", "-", "-", "-", "-"},
      {"--1", "-", "-", "-", "-"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.i32, Decimal<int32_t>(c.text)) << c.text;
    EXPECT_EQ(c.u32, Decimal<uint32_t>(c.text)) << c.text;
    EXPECT_EQ(c.i64, Decimal<int64_t>(c.text)) << c.text;
    EXPECT_EQ(c.u64, Decimal<uint64_t>(c.text)) << c.text;
  }
  int64_t wide = 0;
  // The wide-string overload follows the same rules.
  EXPECT_TRUE(ParseDecimal(std::wstring(L"-12"), wide));
  EXPECT_EQ(-12, wide);
  EXPECT_FALSE(ParseDecimal(std::wstring(L"\xFF11"), wide));  // a full-width digit is no digit
}

// ParseHex takes either letter case and no prefix, sign, blank or empty text. Its limit is that of
// the target type: nine digits overflow uint32, and for int64 the signed maximum holds, so
// 8000000000000000 is refused.
TEST(TextParsing, HexDigitsOnly) {
  uint32_t small = 0;
  EXPECT_TRUE(ParseHex("fFfFfFfF", small));
  EXPECT_EQ(0xFFFFFFFFu, small);
  EXPECT_FALSE(ParseHex("100000000", small));
  int64_t size = 0;
  EXPECT_TRUE(ParseHex("7FFFFFFFFFFFFFFF", size));
  EXPECT_EQ(INT64_MAX, size);
  for (const char* bad : {"8000000000000000", "", "0x1", "-1", "1g", " 1"}) {
    EXPECT_FALSE(ParseHex(bad, size)) << bad;
  }
}

// ReadDigits reads between the lower and upper digit counts starting at at, and moves at past
// them. At 7 in "2024-1-123" with an upper count of 2 it reads "12" and leaves at 9. At 4, a '-',
// it fails and leaves at unchanged.
TEST(TextParsing, DigitRunsOfAField) {
  std::wstring text = L"2024-1-123";
  size_t at = 0;
  int year = 0, month = 0, day = 0;
  ASSERT_TRUE(ReadDigits(text, at, 4, 4, year));
  EXPECT_EQ(2024, year);
  EXPECT_EQ(4u, at);
  at = 5;
  ASSERT_TRUE(ReadDigits(text, at, 1, 2, month));
  EXPECT_EQ(1, month);
  at = 7;
  ASSERT_TRUE(ReadDigits(text, at, 1, 2, day));  // stops after two digits
  EXPECT_EQ(12, day);
  EXPECT_EQ(9u, at);
  at = 4;
  EXPECT_FALSE(ReadDigits(text, at, 1, 2, day));
  EXPECT_EQ(4u, at);
  int none = 5;
  // With a lower count of 0 an empty run succeeds and sets the value to 0; thirty nines fail even
  // with no upper count because they do not fit an int.
  EXPECT_TRUE(ReadDigits(text, at, 0, 2, none));
  EXPECT_EQ(0, none);
  std::wstring huge(30, L'9');
  at = 0;
  EXPECT_FALSE(ReadDigits(huge, at, 0, std::wstring::npos, none));
}

// An empty prefix always matches, a prefix longer than the text never does, and the plain forms
// are case sensitive.
TEST(TextParsing, PrefixesAndSuffixes) {
  EXPECT_TRUE(StartsWith(std::wstring(L"abc"), L"ab"));
  EXPECT_TRUE(StartsWith(std::wstring(L"abc"), L""));
  EXPECT_FALSE(StartsWith(std::wstring(L"ab"), L"abc"));
  EXPECT_FALSE(StartsWith(std::wstring(L"Abc"), L"ab"));
  EXPECT_TRUE(EndsWith(std::string("file.gz"), ".gz"));
  EXPECT_FALSE(EndsWith(std::string("gz"), ".gz"));
  EXPECT_TRUE(StartsWithNoCase(std::string("hTTp/1.1 200"), "HTTP/"));
  EXPECT_TRUE(StartsWithNoCase(std::wstring(L"Chunked, gzip"), L"chunked"));
  EXPECT_FALSE(StartsWithNoCase(std::wstring(L"chunk"), L"chunked"));
  // Only ASCII letters fold: protocol words are ASCII, and a locale must not change them.
  EXPECT_FALSE(StartsWithNoCase(std::wstring(L"\x00C4"), L"\x00E4"));
}

// CR LF, LF and a lone CR each end a line, so "c\r\rd" gives c, an empty line and d. A final line
// end adds no empty line, and empty input gives no lines.
TEST(TextParsing, LinesEndAtEveryKindOfEnd) {
  const std::vector<std::wstring> expected = {L"a", L"b", L"c", L"", L"d"};
  EXPECT_EQ(expected, SplitLines(std::wstring(L"a\r\nb\nc\r\rd")));
  EXPECT_EQ(std::vector<std::string>({"one", "two"}), SplitLines(std::string("one\r\ntwo\r\n")));
  EXPECT_TRUE(SplitLines(std::wstring()).empty());
}

#include "common/TextCodec.h"

#include <windows.h>

#include <gtest/gtest.h>

// The bench runs Wine with a Japanese locale, so the ANSI code page is Shift_JIS as on the
// target systems; everything 8-bit below depends on it.
TEST(TextCodec, AnsiCodePageIsShiftJis) { EXPECT_EQ(932u, GetACP()); }

TEST(TextCodec, KnownJapaneseBytesInEachCodePage) {
  const std::wstring text = L"設定あ";
  EXPECT_EQ("\x90\xdd\x92\xe8\x82\xa0", WideToAnsi(text));
  EXPECT_EQ("\xc0\xdf\xc4\xea\xa4\xa2", WideToEucJp(text));
  EXPECT_EQ("\xe8\xa8\xad\xe5\xae\x9a\xe3\x81\x82", WideToUtf8(text));
  EXPECT_EQ(text, AnsiToWide("\x90\xdd\x92\xe8\x82\xa0"));
  EXPECT_EQ(text, EucJpToWide("\xc0\xdf\xc4\xea\xa4\xa2"));
  EXPECT_EQ(text, Utf8ToWide("\xe8\xa8\xad\xe5\xae\x9a\xe3\x81\x82"));
}

TEST(TextCodec, Utf16InBothByteOrders) {
  EXPECT_EQ(L"A\x8a2d", DecodeCharset(csUtf16LE, "A\0\x2d\x8a", 4));
  EXPECT_EQ(L"A\x8a2d", DecodeCharset(csUtf16BE, "\0A\x8a\x2d", 4));
  EXPECT_EQ(L"A", DecodeCharset(csUtf16LE, "A\0\x2d", 3));  // odd last byte dropped
  EXPECT_EQ(std::string("A\0\x2d\x8a", 4), EncodeCharset(csUtf16LE, L"A\x8a2d"));
}

TEST(TextCodec, InvalidUtf8BecomesReplacementCharacters) {
  std::wstring text = Utf8ToWide("a\xff\xfe" "b");
  EXPECT_EQ(L'a', text.front());
  EXPECT_EQ(L'b', text.back());
  EXPECT_NE(std::wstring::npos, text.find(L'\xfffd'));
}

TEST(TextCodec, TrimTakesEveryControlCharacterAsBlank) {
  EXPECT_EQ(L"a b", Trim(L" \t\r\n\x01" L"a b\x1f "));
  EXPECT_EQ(L"a ", TrimLeft(L"\t a "));
  EXPECT_EQ(L" a", TrimRight(L" a\r\n"));
  EXPECT_EQ(L"", Trim(L" \t "));
  EXPECT_EQ(L"item", LowerCase(L"ITem"));
}

/*
 * Checks three things about TStrStream. Each charset gets its byte-order mark where it has one,
 * then an XML declaration naming that charset, then CR LF after each written line. Text far longer
 * than the buffer still comes out whole and in order. Big-endian UTF-16 is refused as soon as the
 * stream is constructed.
 */
#include "common/StrStream.h"

#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"

TEST(StrStream, MarksLinesAndDeclarationPerCharset) {
  struct Case {
    int charset;
    std::string expected;
  } cases[] = {
      {csUtf16LE, "\xFF\xFE" + EncodeCharset(csUtf16LE,
                                             L"<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n設定\r\n")},
      {csUtf8, "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\r\n\xe8\xa8\xad\xe5\xae\x9a\r\n"},
      {csEucJp, "<?xml version=\"1.0\" encoding=\"EUC_JP\" ?>\r\n\xc0\xdf\xc4\xea\r\n"},
      {csAnsi, "<?xml version=\"1.0\" encoding=\"Shift_JIS\" ?>\r\n\x90\xdd\x92\xe8\r\n"},
  };
  for (const Case& c : cases) {
    TMemoryStream target;
    TStrStream out(target, c.charset);
    out.WriteXMLDeclaration(L"1.0");
    out.WriteLine(L"設定");
    out.Flush();
    EXPECT_EQ(c.expected, target.Bytes()) << c.charset;
  }
}

TEST(StrStream, BufferSmallerThanTheTextStillWritesEverythingInOrder) {
  TMemoryStream target;
  {
    // A buffer size of 16 is far below the text: most lines and the 1000-character Write each need
    // many refills, so output order across refills is what this test checks.
    TStrStream out(target, csUtf16LE, 16);
    for (int i = 0; i < 100; ++i) out.WriteLine(std::to_wstring(i) + std::wstring(i % 13, L'x'));
    out.Write(std::wstring(1000, L'y'));
  }  // the destructor flushes the rest
  std::wstring expected;
  for (int i = 0; i < 100; ++i) expected += std::to_wstring(i) + std::wstring(i % 13, L'x') + L"\r\n";
  expected += std::wstring(1000, L'y');
  EXPECT_EQ(EncodeCharset(csUtf16LE, expected), target.Bytes());
}

TEST(StrStream, BigEndianUtf16CannotBeWritten) {
  TMemoryStream target;
  EXPECT_THROW(TStrStream(target, csUtf16BE), EStreamError);
}

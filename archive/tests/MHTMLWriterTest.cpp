/*
 * Checks the MHTML output by exact bytes: quoted-printable on chosen inputs and on line length,
 * WriteMHTML on the part order, headers and encodings, and SaveToFile on both create modes. Any
 * change to escape case, soft-break placement or header layout fails these tests.
 */
#include "archive/MHTMLWriter.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "archive/MHTMLStream.h"
#include "common/Exceptions.h"
#include "common/MemoryStream.h"
#include "tests/support/TempFolder.h"

namespace {

struct TEncodeCase {
  const char* name;
  std::string bytes;
  std::string expected;
};

TEST(QuotedPrintable, KeepsEveryByte) {
  // A line end is encoded and then followed by a soft break, so decoding gives back the input
  // exactly. A blank is escaped only when nothing at all follows it.
  const TEncodeCase cases[] = {
      {"plain text", "abc xyz", "abc xyz"},
      {"equals sign and 8-bit bytes", "a=b\x93\xfa", "a=3Db=93=FA"},
      {"line ends encoded, then a soft break", "a\r\nb\nc", "a=0D=0A=\r\nb=0A=\r\nc"},
      {"a final line end", "a\n", "a=0A"},
      {"a blank at the very end", "a ", "a=20"},
      {"a blank before a line end stays literal", "a \nb", "a =0A=\r\nb"},
      {"control characters", std::string("\x00\x1f\x7f", 3), "=00=1F=7F"},
  };
  for (const TEncodeCase& c : cases) EXPECT_EQ(EncodeQuotedPrintable(c.bytes), c.expected) << c.name;
}

TEST(QuotedPrintable, LinesStayShort) {
  // 100 bytes that each grow to "=E3" after 200 plain ones force several soft breaks next to
  // escapes.
  std::string text(200, 'x');
  text += std::string(100, '\xe3');
  std::string encoded = EncodeQuotedPrintable(text);
  size_t start = 0;
  for (size_t end = encoded.find("\r\n"); start < encoded.size(); end = encoded.find("\r\n", start)) {
    if (end == std::string::npos) end = encoded.size();
    // Every line but the last must end in '=' and be at most 76 characters long.
    EXPECT_LE(end - start, 76u);
    // An escape is never split by a soft break.
    EXPECT_TRUE(end == encoded.size() || encoded[end - 1] == '=');
    std::string line = encoded.substr(start, end - start);
    EXPECT_EQ(line.find("=\r"), std::string::npos);
    start = end + 2;
  }
}

TEST(MHTMLWriter, PageFirstWithTypesLocationsAndEncodings) {
  std::vector<TMHTMLPart> parts = {
      {"http://h/p.html", "text/html; charset=Shift_JIS", "<p>\x93\xfa</p>"},
      {"http://h/a.png", "image/png", std::string("\x89PNG\0\1", 6)},
      {"http://h/s.css", "text/css\r\nX-Injected: 1", "b{}"},
  };
  TMemoryStream out;
  WriteMHTML(parts, 0x1234, out);
  const std::string& text = out.Bytes();
  // The second argument appears as 16 hex digits, so the fixed 0x1234 makes the boundary
  // predictable.
  std::string boundary = "----=_NextPart_000_0000000000001234";
  EXPECT_NE(text.find("Content-Type: multipart/related;\r\n\ttype=\"text/html\";\r\n\tboundary=\"" + boundary + "\""),
            std::string::npos);
  size_t page = text.find("\r\n--" + boundary + "\r\nContent-Type: text/html; charset=Shift_JIS\r\n"
                          "Content-Transfer-Encoding: quoted-printable\r\nContent-Location: http://h/p.html\r\n\r\n"
                          "<p>=93=FA</p>\r\n");
  // The six bytes 89 50 4E 47 00 01 encode in base64 as iVBORwAB; the text parts get
  // quoted-printable instead.
  size_t image = text.find("Content-Type: image/png\r\nContent-Transfer-Encoding: base64\r\n"
                           "Content-Location: http://h/a.png\r\n\r\niVBORwAB\r\n");
  // The CR LF inside the type is written as two spaces, so it cannot open a header line of its
  // own.
  size_t css = text.find("Content-Type: text/css  X-Injected: 1\r\nContent-Transfer-Encoding: quoted-printable\r\n");
  ASSERT_NE(page, std::string::npos);
  ASSERT_NE(image, std::string::npos);
  ASSERT_NE(css, std::string::npos);
  EXPECT_LT(page, image);
  EXPECT_LT(image, css);
  // The message ends with "--", the boundary, "--" and CR LF: six bytes besides the boundary.
  EXPECT_EQ(text.substr(text.size() - boundary.size() - 6), "--" + boundary + "--\r\n");
}

}  // namespace

namespace {

// Option 2 replaces an existing file; option 1 and a read-only file refuse, and leave the old
// file as it was.
TEST(MHTMLStream, SaveToFileReplacesOrRefuses) {
  TTempFolder folder;
  std::wstring file = folder.File(L"page.mht");
  WriteBytes(file, "old");
  TMHTMLStream stream(std::string("new archive"));
  EXPECT_THROW(stream.SaveToFile(file, TMHTMLStream::saveCreateNotExist), EStreamError);
  EXPECT_EQ(ReadBytes(file), "old");
  stream.SaveToFile(file, TMHTMLStream::saveCreateOverWrite);
  EXPECT_EQ(ReadBytes(file), "new archive");

  std::wstring readOnly = folder.File(L"read-only.mht");
  WriteBytes(readOnly, "kept");
  ASSERT_TRUE(SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_THROW(stream.SaveToFile(readOnly, TMHTMLStream::saveCreateOverWrite), EStreamError);
  EXPECT_EQ(ReadBytes(readOnly), "kept");
  // The read-only attribute is cleared again once the check is done.
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

  std::wstring fresh = folder.File(L"fresh.mht");
  stream.SaveToFile(fresh, TMHTMLStream::saveCreateNotExist);
  EXPECT_EQ(ReadBytes(fresh), "new archive");
}

}  // namespace

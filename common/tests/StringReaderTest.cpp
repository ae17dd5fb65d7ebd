/*
 * Exercises charset detection and line reading. GuessCharset reports a charset and the length of
 * any byte-order mark. TStringReader::Open runs detection from the stream's current position and
 * skips the mark, and ReadLine then yields one line per line end. The helpers build UTF-16 input
 * in either byte order, and the cases cover marks, unmarked Japanese encodings, odd byte counts,
 * buffer refills, a repeated Open and binary input.
 */
#include "common/StringReader.h"

#include <gtest/gtest.h>

#include <vector>

#include "common/Exceptions.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"

namespace {

// Opens a reader on the bytes and optionally reports the detected charset. It then collects lines
// until ReadLine returns false, so empty input gives an empty vector.
std::vector<std::wstring> ReadAllLines(const std::string& bytes, int* charset = nullptr) {
  TMemoryStream stream(bytes);
  TStringReader reader;
  reader.Open(stream);
  if (charset) *charset = reader.Charset();
  std::vector<std::wstring> lines;
  std::wstring line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

std::string Utf16LE(const std::wstring& text) { return EncodeCharset(csUtf16LE, text); }

// Big-endian UTF-16 is made by swapping each byte pair of the little-endian encoding, so L"A" as
// 'A',0 becomes 0,'A'; an odd trailing byte would be left in place.
std::string Utf16BE(const std::wstring& text) {
  std::string le = Utf16LE(text);
  for (size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
  return le;
}

}  // namespace

// mark is how many leading bytes the guess takes as a byte-order mark. Only the three marked cases
// have one, and a lone 0xFF is too short to be one. Unmarked input is judged by scanning its
// bytes, and the last two cases show that the verdict depends on where that scan ends.
TEST(GuessCharset, MarksAndScans) {
  struct Case {
    std::string bytes;
    int charset;
    size_t mark;
  } cases[] = {
      {"", csAnsi, 0},
      {"\xFF", csAnsi, 0},
      {"\xFF\xFE" "a\0", csUtf16LE, 2},
      {"\xFE\xFF\0a", csUtf16BE, 2},
      {"\xEF\xBB\xBF" "abc", csUtf8, 3},
      {"[\xe8\xa8\xad\xe5\xae\x9a]\r\nkey=1\r\n", csUtf8, 0},          // UTF-8 without a mark
      {"[\xc0\xdf\xc4\xea]\r\n\xa4\xa2\xa4\xf3=1\r\n", csEucJp, 0},    // EUC-JP, ん settles it
      {"[\xc0\xdf\xc4\xea]\r\nkey=1\r\n", csEucJp, 0},                 // EUC-JP pairs only
      {"[\x90\xdd\x92\xe8]\r\n\x82\xa0=1\r\n", csAnsi, 0},             // Shift_JIS
      {"plain ascii\r\n", csAnsi, 0},
      {"caf\xc3\xa9 au lait\r\n", csEucJp, 0},  // two-byte UTF-8 does not count as UTF-8
      {"\x1b$B$\"\x1b(B", csAnsi, 0},           // JIS
      {"bin\x01\xa4\xa2\xa4\xf3", csAnsi, 0},   // a control byte: binary
      {"\xe3\x81\x82\x80 then more text", csAnsi, 0},  // broken UTF-8
      {"abc\xe3\x81\x82\x80xyz", csUtf8, 0},  // the scan stops 4 bytes before the end
  };
  for (const Case& c : cases) {
    TCharsetGuess guess = GuessCharset(c.bytes.data(), c.bytes.size());
    // The bytes are streamed on failure so the failing case can be told apart.
    EXPECT_EQ(c.charset, guess.charset) << c.bytes;
    EXPECT_EQ(c.mark, guess.markLength) << c.bytes;
  }
}

// CR, LF, CR LF and LF CR each end exactly one line. So "d\n\r\r\ne" gives "d" ended by LF CR, ""
// ended by CR LF, then "e". A final line end adds no empty line, while each of two bare LFs ends
// an empty one.
TEST(StringReader, EveryLineEndFormCountsOnce) {
  EXPECT_EQ((std::vector<std::wstring>{L"a", L"b", L"c", L"d", L"", L"e"}),
            ReadAllLines("a\rb\nc\r\nd\n\r\r\ne"));
  EXPECT_EQ((std::vector<std::wstring>{L"a"}), ReadAllLines("a\r\n"));
  EXPECT_EQ((std::vector<std::wstring>{L"", L""}), ReadAllLines("\n\n"));
  EXPECT_TRUE(ReadAllLines("").empty());
}

TEST(StringReader, Utf16InBothByteOrdersWithJapanese) {
  int charset = -1;
  // The LF CR pair after the second line is one line end here too, giving three lines, not four.
  auto le = ReadAllLines("\xFF\xFE" + Utf16LE(L"[設定]\r\nキー=値\n\rend"), &charset);
  EXPECT_EQ(csUtf16LE, charset);
  EXPECT_EQ((std::vector<std::wstring>{L"[設定]", L"キー=値", L"end"}), le);
  auto be = ReadAllLines("\xFE\xFF" + Utf16BE(L"[設定]\r\nキー=値"), &charset);
  EXPECT_EQ(csUtf16BE, charset);
  EXPECT_EQ((std::vector<std::wstring>{L"[設定]", L"キー=値"}), be);
}

// The odd trailing byte is dropped before decoding, so a mark followed by a single byte yields no
// text and therefore no lines.
TEST(StringReader, Utf16OddByteCountDropsTheLastByte) {
  auto lines = ReadAllLines("\xFF\xFE" + Utf16LE(L"ab\r\ncd") + "x");
  EXPECT_EQ((std::vector<std::wstring>{L"ab", L"cd"}), lines);
  EXPECT_TRUE(ReadAllLines("\xFF\xFE" "x").empty());
}

// Unmarked EUC-JP and Shift_JIS bytes are each detected and decoded to the same wide text, and
// marked UTF-8 decodes to the same characters without the mark.
TEST(StringReader, EightBitCharsetsConvertToUnicode) {
  EXPECT_EQ((std::vector<std::wstring>{L"[設定]", L"あ=1"}),
            ReadAllLines("[\xc0\xdf\xc4\xea]\r\n\xa4\xa2=1"));
  EXPECT_EQ((std::vector<std::wstring>{L"[設定]", L"あ=1"}),
            ReadAllLines("[\x90\xdd\x92\xe8]\r\n\x82\xa0=1"));
  EXPECT_EQ((std::vector<std::wstring>{L"設定"}), ReadAllLines("\xEF\xBB\xBF\xe8\xa8\xad\xe5\xae\x9a"));
}

// A million-character line spans many refills and must come back whole, including its last
// non-ASCII character.
TEST(StringReader, LongLinesAcrossBufferRefills) {
  std::wstring longLine(1000000, L'x');
  longLine[999999] = L'あ';
  auto lines = ReadAllLines("\xFF\xFE" + Utf16LE(L"first\r\n" + longLine + L"\r\nlast"));
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ(longLine, lines[1]);
  EXPECT_EQ(L"last", lines[2]);

  // A CR LF pair split by the refill boundary still counts as one line end.
  std::string bytes(256 * 1024 - 1, 'y');
  // With 262143 'y' bytes before it, the CR is byte 262144 and the LF the next byte, so the pair
  // straddles the 256 KiB point; two lines rather than three show that it was joined.
  bytes += "\r\nz";
  auto split = ReadAllLines(bytes);
  ASSERT_EQ(2u, split.size());
  EXPECT_EQ(L"z", split[1]);
}

// Starting at position 4 means "junk" is never examined. The UTF-8 mark found there sets the
// charset and does not appear in the text read.
TEST(StringReader, DetectionStartsAtTheCurrentPositionAndSkipsTheMark) {
  TMemoryStream stream(std::string("junk") + "\xEF\xBB\xBF" "line");
  stream.SetPosition(4);
  TStringReader reader;
  reader.Open(stream);
  EXPECT_EQ(csUtf8, reader.Charset());
  EXPECT_EQ(L"line", reader.ReadToEnd());
}

// A second Open on an open reader raises EStringReader, and its message is compared exactly, so a
// change of wording breaks this test.
TEST(StringReader, SecondOpenIsRefused) {
  TMemoryStream stream("abc");
  TStringReader reader;
  reader.Open(stream);
  try {
    reader.Open(stream);
    FAIL() << "second Open accepted";
  } catch (const EStringReader& e) {
    EXPECT_EQ(L"TStringReader.Open: ストリームが開かれています", e.Message());
  }
}

// (i * 7919) & 0xFF with an odd multiplier runs through all 256 byte values, control bytes
// included. Only termination and at least one line are required.
TEST(StringReader, BinaryDataReadsWithoutHanging) {
  std::string bytes;
  for (int i = 0; i < 200000; ++i) bytes += static_cast<char>((i * 7919) & 0xFF);
  auto lines = ReadAllLines(bytes);
  EXPECT_GT(lines.size(), 0u);
}

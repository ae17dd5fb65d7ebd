/*
 * Builds small JPEG marker streams segment by segment and checks the jpegprobe plug-in through its
 * exports, and the segment walk directly through ReadJpegInfo. Picture joins start of image, an
 * APP0, a quantization table, a frame header, a Huffman table, a start of scan, scan data and end
 * of image, so a case can swap the frame code or component count or cut the bytes anywhere.
 * Plug-in cases write bytes to a temporary file and ask Check about it; the PicInfo tests read
 * such files with TReadOnlyFile to see the fields that verdict rests on.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>

#include "checkers/jpeg/PicInfo.h"
#include "checkers/jpeg/ReadOnlyFile.h"
#include "checkers/jpeg/tests/PluginLibrary.h"
#include "common/Handles.h"
#include "tests/support/TempFolder.h"

namespace {

// Marker streams of small pictures, 32 pixels wide and 16 high, built segment by segment.
std::string BigEndian16(size_t value) {
  // High byte first, as the reader's BigEndian16 expects; values above 0xFFFF lose their top bits.
  return {static_cast<char>(value >> 8 & 0xFF), static_cast<char>(value & 0xFF)};
}

std::string Segment(unsigned char code, const std::string& body) {
  // The length field counts its own two bytes plus the body: Comment("first") becomes FF FE 00 07
  // followed by five bytes, and an empty body gives length 2.
  return std::string("\xFF", 1) + static_cast<char>(code) + BigEndian16(body.size() + 2) + body;
}

const std::string kStartOfImage("\xFF\xD8", 2);
const std::string kEndOfImage("\xFF\xD9", 2);
// Entropy-coded data never starts with a marker; a stuffed FF 00 inside is usual.
const std::string kScanData("\x5A\x3C\xFF\x00\x91\x12\x7E\xC4\x08\x33", 10);

// The 14-byte body makes an 18-byte segment. The reader skips the segment after start of image by
// its length alone, so its content never matters.
std::string App0() { return Segment(0xE0, std::string("JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 14)); }
std::string Tables() { return Segment(0xDB, std::string(1, '\0') + std::string(64, '\x10')); }
std::string Huffman() {
  return Segment(0xC4, std::string("\x00\x01", 2) + std::string(15, '\0') + std::string(1, '\0'));
}
std::string Comment(const std::string& text) { return Segment(0xFE, text); }

std::string Frame(unsigned char code, int components) {
  // Body: precision 8, height 16, width 32, component count, then three bytes per component. With
  // three components the body is 15 bytes and the segment 19; with one it is 9 and 13.
  std::string body = "\x08" + BigEndian16(16) + BigEndian16(32) + static_cast<char>(components);
  for (int c = 1; c <= components; ++c) body += std::string{static_cast<char>(c), '\x11', '\0'};
  return Segment(code, body);
}

std::string StartOfScan(int components) {
  std::string body(1, static_cast<char>(components));
  for (int c = 1; c <= components; ++c) body += std::string{static_cast<char>(c), '\0'};
  return Segment(0xDA, body + std::string("\x00\x3F\x00", 3));
}

std::string Picture(unsigned char frameCode, int components) {
  return kStartOfImage + App0() + Tables() + Frame(frameCode, components) + Huffman() +
         StartOfScan(components) + kScanData + kEndOfImage;
}

// The two frame codes the reader reads; other frame codes are stepped over unread.
const unsigned char kBaseline = 0xC0, kProgressive = 0xC2;

class PluginTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_NE(nullptr, plugin.IsSupported);
    ASSERT_NE(nullptr, plugin.Check);
  }
  bool CheckBytes(const std::string& bytes, const std::wstring& name = L"picture.jpg") {
    WriteBytes(folder.File(name), bytes);
    return plugin.Check(folder.File(name).c_str()) != 0;
  }

  TPluginLibrary plugin{L"" JPEGPROBE_FILE_NAME};
  TTempFolder folder;
};

}  // namespace

using JpegProbe = PluginTest;

TEST_F(JpegProbe, ExportsExactlyTheTwoEntryPointsUndecorated) {
  std::vector<std::string> names = plugin.ExportNames();
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"Check", "IsSupported"}), names);
}

TEST_F(JpegProbe, VersionResourceFillsTheOptionsDialogColumns) {
  EXPECT_EQ(L"JPEG チェッカー", VersionString(plugin.Path(), L"ProductName"));
  EXPECT_EQ(L"1.0.0.0", VersionString(plugin.Path(), L"FileVersion"));
  EXPECT_EQ(L"JPEG 画像のヘッダーを調べて、最後までダウンロードできたかを判定します",
            VersionString(plugin.Path(), L"FileDescription"));
  EXPECT_EQ(L"Quarrow 開発チーム", VersionString(plugin.Path(), L"LegalCopyRight"));
}

TEST_F(JpegProbe, SupportsJpegExtensionsByNameAlone) {
  struct { const wchar_t* path; bool supported; } cases[] = {
      {L"C:\\pictures\\a.jpg", true},
      {L"C:\\pictures\\a.JPG", true},
      {L"C:\\pictures\\a.Jpeg", true},
      {L"C:\\pictures\\a.JPE", true},
      {L"C:\\pictures\\archive.zip.jpg", true},
      {L"C:\\ダウンロード\\写真.jpg", true},
      {L"C:a.jpeg", true},
      {L"C:\\pictures\\a.jfif", false},
      {L"C:\\pictures\\a.jpg.part", false},
      {L"C:\\pictures\\a.jpgx", false},
      {L"C:\\pictures\\a.jp", false},
      {L"C:\\photos.jpg\\picture", false},
      {L"C:\\pictures\\jpg", false},
      {L"C:.jpg\\x", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.path);
    EXPECT_EQ(c.supported, plugin.IsSupported(c.path) != 0);
  }
}

TEST_F(JpegProbe, JudgesBySegmentHeaders) {
  const std::string baseline = Picture(kBaseline, 3);
  // headersOnly ends in the 19-byte frame segment; cutting 10 bytes leaves its 4-byte head and
  // only 5 of the 9 header bytes the reader needs, so the walk throws and Check answers false.
  const std::string headersOnly = kStartOfImage + App0() + Tables() + Frame(kBaseline, 3);
  // Traced rows: CMYK gives 32 bits per pixel and two components give 16, neither 8 nor 24; a cut
  // in the scan data still passes because the walk stops where the scan data begins, after the
  // frame was read; a frame right after start of image is skipped by length and never read; the
  // HTML page's bytes 4 and 5 read as a length of 27710, far past its end, so the walk ends
  // without a frame.
  struct { const char* what; std::string bytes; bool complete; } cases[] = {
      {"baseline", baseline, true},
      {"progressive", Picture(kProgressive, 3), true},
      {"grey-scale", Picture(kBaseline, 1), true},
      {"CMYK", Picture(kBaseline, 4), false},
      {"two components", Picture(kProgressive, 2), false},
      {"extended sequential only", Picture(0xC1, 3), false},
      {"lossless only", Picture(0xC3, 3), false},
      {"cut in its scan data", baseline.substr(0, baseline.size() - 7), true},
      {"cut before its frame header", kStartOfImage + App0() + Tables(), false},
      {"cut inside its frame header", headersOnly.substr(0, headersOnly.size() - 10), false},
      {"frame header as first segment",
       kStartOfImage + Frame(kBaseline, 3) + Huffman() + StartOfScan(3) + kScanData + kEndOfImage,
       false},
      {"CMYK frame, then a usable one",
       kStartOfImage + App0() + Frame(kBaseline, 4) + Frame(kProgressive, 3) + kEndOfImage, true},
      {"usable frame, then a CMYK one",
       kStartOfImage + App0() + Frame(kBaseline, 1) + Frame(kBaseline, 4) + kEndOfImage, true},
      {"comments before and after the frame",
       kStartOfImage + App0() + Comment("made by a camera") + Tables() + Frame(kBaseline, 3) +
           Comment("second") + Huffman() + StartOfScan(3) + kScanData,
       true},
      {"comment running past the end",
       kStartOfImage + App0() + Frame(kBaseline, 3) + "\xFF\xFE\x40\x00" + "Copyright", true},
      {"fill byte before the frame", kStartOfImage + App0() + "\xFF" + Frame(kBaseline, 3), false},
      {"reserved marker before the frame",
       kStartOfImage + App0() + Segment(0x02, "ab") + Frame(kBaseline, 3), false},
      {"stray byte before the frame", kStartOfImage + App0() + std::string(1, '\0') + Frame(kBaseline, 3), false},
      {"HTML error page", "<html><head><title>404 Not Found</title></head><body>"
                          "<h1>Not Found</h1></body></html>\r\n", false},
      {"empty", "", false},
  };
  // Each row's label is attached to any failure in its pass.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.complete, CheckBytes(c.bytes));
  }
}

// The smallest picture with a usable frame is 19 bytes; the walk's lead-in read wants 20.
TEST_F(JpegProbe, NeedsTwentyBytesBeforeLookingFurther) {
  // 2 bytes of start of image, a 4-byte empty APP0 and a 13-byte grey-scale frame make 19 bytes.
  const std::string tiny = kStartOfImage + Segment(0xE0, "") + Frame(kBaseline, 1);
  ASSERT_EQ(19u, tiny.size());
  EXPECT_FALSE(CheckBytes(tiny));
  // With a 20th byte the lead-in read succeeds: the APP0 length 2 puts the walk at 6, the frame
  // header is read from bytes 10 to 18, and the next head read at 19 comes up short and ends the
  // walk with the frame found.
  EXPECT_TRUE(CheckBytes(tiny + '\0'));
}

TEST_F(JpegProbe, UnopenableFilesAreIncomplete) {
  EXPECT_FALSE(plugin.Check(folder.File(L"missing.jpg").c_str()));
  EXPECT_FALSE(plugin.Check(folder.Path().c_str()));
  EXPECT_FALSE(plugin.Check(nullptr));

  // A writer still at work keeps the picture from being judged half-written.
  std::wstring busy = folder.File(L"busy.jpg");
  WriteBytes(busy, Picture(kBaseline, 3));
  // An open writer is enough: the checker shares only reading, so its own open fails while a write
  // handle exists, and Check answers false.
  UniqueFile writer(CreateFileW(busy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                               nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(writer);
  EXPECT_FALSE(plugin.Check(busy.c_str()));
  // Once the writer is closed, the same bytes pass.
  writer.Reset();
  EXPECT_TRUE(plugin.Check(busy.c_str()));
}

TEST_F(JpegProbe, JapaneseFileNames) {
  EXPECT_TRUE(CheckBytes(Picture(kBaseline, 3), L"表示用の写真.jpg"));
}

// A huge download with intact headers is judged from its headers. The walk only seeks from
// segment to segment and stops at the compressed data, so the sparse tail is never read; there is
// no way here to make that tail unreadable (byte-range locks do not stop other readers under
// Wine), so this shows the verdict and that nothing chokes on the size.
TEST_F(JpegProbe, LargePictureIsJudgedFromItsHeaders) {
  const std::wstring path = folder.File(L"large.jpg");
  WriteBytes(path, Picture(kBaseline, 3));
  {
    // Share mode 0 would make the checker's open fail, so this handle lives only in the inner
    // block and is closed before Check runs.
    UniqueFile file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(file);
    LARGE_INTEGER end;
    end.QuadPart = 200LL * 1024 * 1024;
    // Extends the file to 200 MiB; the picture's bytes stay at its start and the rest is never
    // reached by the walk.
    EXPECT_TRUE(SetFilePointerEx(file.Get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.Get()));
  }
  EXPECT_TRUE(plugin.Check(path.c_str()));
}

// What the walk gathers beside its verdict, straight from the walk.
TEST(PicInfo, RecordsTheFrameAndKeepsTheFirstComment) {
  TTempFolder folder;
  const std::wstring path = folder.File(L"info.jpg");
  // The CMYK frame leaves frameFound false, so the later one-component frame is read as well and
  // its values replace the first; the second comment is passed over once the first is stored.
  WriteBytes(path, kStartOfImage + App0() + Comment("first") + Frame(kBaseline, 4) +
                       Comment("second") + Frame(kProgressive, 1) + Huffman() + StartOfScan(1) +
                       kScanData);
  TReadOnlyFile file(path);
  TPicInfo info;
  ReadJpegInfo(file, info);
  EXPECT_TRUE(info.frameFound);
  EXPECT_EQ(32, info.width);
  EXPECT_EQ(16, info.height);
  // One component times 8 bits, from the progressive frame that was read last.
  EXPECT_EQ(8, info.bitsPerPixel);
  ASSERT_TRUE(info.comment.has_value());
  EXPECT_EQ("first", *info.comment);
}

TEST(PicInfo, RefusesAnInfoThatAlreadyHoldsAComment) {
  TTempFolder folder;
  const std::wstring path = folder.File(L"info.jpg");
  WriteBytes(path, Picture(kBaseline, 3));
  TReadOnlyFile file(path);
  TPicInfo info;
  info.comment = "left over";
  // The check comes before any read, so nothing in info changes and frameFound stays false.
  EXPECT_THROW(ReadJpegInfo(file, info), std::logic_error);
  EXPECT_FALSE(info.frameFound);
}

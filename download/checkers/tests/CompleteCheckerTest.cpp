/*
 * Exercises TCompleteChecker against plug-in libraries copied into a temporary folder. A checker
 * is built from a path, and construction alone decides Valid. It starts disabled. SetEnabled(true)
 * loads the library, and only then do IsSupported and Check answer. SetEnabled(false) or
 * destruction releases the library again. The tests also cover how answers are read, faults raised
 * inside a plug-in, and the version texts shown in each dialog column.
 */
#include "download/checkers/CompleteChecker.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/TextCodec.h"
#include "download/checkers/tests/PluginFiles.h"
#include "tests/support/TempFolder.h"

namespace {

// GetModuleHandleW neither loads a module nor adds a reference, so it reports whether the checker
// still holds the library without changing that.
bool IsLoaded(const std::wstring& path) { return GetModuleHandleW(path.c_str()) != nullptr; }

}  // namespace

TEST(CompleteChecker, ValidOnlyForALibraryWithBothEntryPoints) {
  TPluginFolder folder;
  // The file has a library's name but text contents, so it cannot be loaded and must give an
  // invalid checker.
  WriteBytes(folder.File(L"x.dll"), "not a library at all\r\n");
  struct {
    std::wstring path;
    bool valid;
  } cases[] = {
      {folder.Add(JpegProbeBuilt(), L"jpegprobe.dll"), true},
      {folder.Add(OddPluginBuilt(), L"oddplugin.dll"), true},
      {folder.Add(HalfPluginBuilt(), L"halfplugin.dll"), false},
      {folder.File(L"x.dll"), false},
      {folder.File(L"missing.dll"), false},
  };
  // For every case the checker is disabled after construction, and whatever load was needed to
  // judge validity is already gone.
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path));
    TCompleteChecker checker(c.path);
    EXPECT_EQ(c.valid, checker.Valid());
    EXPECT_FALSE(checker.Enabled());
    EXPECT_FALSE(IsLoaded(c.path));  // the test load is released at once
  }
}

TEST(CompleteChecker, EnabledWhileLoadedAndAskedOnlyThen) {
  TPluginFolder folder;
  std::wstring path = folder.Add(JpegProbeBuilt(), L"jpegprobe.dll");
  std::wstring picture = folder.Scratch().File(L"photo.jpg");
  WriteBytes(picture, WholeJpeg());
  {
    TCompleteChecker checker(path);
    ASSERT_TRUE(checker.Valid());
    bool complete = false;
    // While disabled, both queries answer false even for a file the plug-in accepts.
    EXPECT_FALSE(checker.IsSupported(picture));
    EXPECT_FALSE(checker.Check(picture, complete));

    checker.SetEnabled(true);
    // If the second call took another reference, the single SetEnabled(false) below would leave
    // the library loaded and IsLoaded would stay true.
    checker.SetEnabled(true);  // already on: must not take a second reference
    EXPECT_TRUE(checker.Enabled());
    EXPECT_TRUE(IsLoaded(path));
    EXPECT_TRUE(checker.IsSupported(picture));
    EXPECT_TRUE(checker.Check(picture, complete));
    EXPECT_TRUE(complete);

    checker.SetEnabled(false);
    EXPECT_FALSE(checker.Enabled());
    EXPECT_FALSE(IsLoaded(path));
    EXPECT_FALSE(checker.IsSupported(picture));
    // Reset first, so the expectation shows that a disabled Check does not set complete.
    complete = false;
    EXPECT_FALSE(checker.Check(picture, complete));
    EXPECT_FALSE(complete);

    checker.SetEnabled(true);
    EXPECT_TRUE(IsLoaded(path));
  }
  EXPECT_FALSE(IsLoaded(path));  // destroying an enabled plug-in releases it
}

TEST(CompleteChecker, FileGoneSinceStartUpStaysOff) {
  TPluginFolder folder;
  std::wstring path = folder.Add(HtmlProbeBuilt(), L"htmlprobe.dll");
  TCompleteChecker checker(path);
  ASSERT_TRUE(checker.Valid());
  // The deletion can succeed because construction released its load. Enabling then fails and
  // leaves the checker off.
  ASSERT_TRUE(DeleteFileW(path.c_str()));
  checker.SetEnabled(true);
  EXPECT_FALSE(checker.Enabled());
  EXPECT_FALSE(checker.IsSupported(L"C:\\page.html"));
}

// Only the low byte of each answer counts. 0x101 reads as supported and 0x100 as not. 0x201 and
// 0x200 both give a judgement, with complete true and false respectively.
TEST(CompleteChecker, OnlyTheLowByteOfAnAnswerCounts) {
  TPluginFolder folder;
  TCompleteChecker checker(folder.Add(OddPluginBuilt(), L"oddplugin.dll"));
  checker.SetEnabled(true);
  ASSERT_TRUE(checker.Enabled());
  EXPECT_TRUE(checker.IsSupported(L"C:\\a.odd"));     // 0x101
  EXPECT_FALSE(checker.IsSupported(L"C:\\a.other"));  // 0x100

  bool complete = false;
  EXPECT_TRUE(checker.Check(L"C:\\whole.odd", complete));  // 0x201
  EXPECT_TRUE(complete);
  EXPECT_TRUE(checker.Check(L"C:\\part.odd", complete));  // 0x200
  EXPECT_FALSE(complete);
}

// A call that faults or throws inside the plug-in yields false and leaves complete false. The same
// checker keeps answering afterwards.
TEST(CompleteChecker, FailuresInsideAPlugInEndAtTheCall) {
  TPluginFolder folder;
  TCompleteChecker checker(folder.Add(OddPluginBuilt(), L"oddplugin.dll"));
  checker.SetEnabled(true);
  ASSERT_TRUE(checker.Enabled());

  EXPECT_FALSE(checker.IsSupported(L"C:\\fault-when-asked.odd"));
  for (const wchar_t* path : {L"C:\\fault.odd", L"C:\\throw.odd"}) {
    SCOPED_TRACE(WideToUtf8(path));
    bool complete = false;
    EXPECT_FALSE(checker.Check(path, complete));  // no judgement, and the program goes on
    EXPECT_FALSE(complete);
  }
  // An exception the plug-in catches itself is none of the host's business.
  bool complete = false;
  EXPECT_TRUE(checker.Check(L"C:\\caught.odd", complete));
  EXPECT_TRUE(complete);
  // Still usable after the faults.
  EXPECT_TRUE(checker.IsSupported(L"C:\\next.odd"));
  EXPECT_TRUE(checker.Check(L"C:\\whole.odd", complete));
  EXPECT_TRUE(complete);
}

TEST(CompleteChecker, VersionTextsFillTheDialogColumns) {
  const wchar_t* captions[] = {L"名前", L"バージョン", L"説明", L"作者"};
  // The captions array and each texts array hold four entries, and this assertion keeps both loops
  // within them.
  ASSERT_EQ(4u, kCheckerColumnCount);
  for (size_t column = 0; column < kCheckerColumnCount; ++column)
    EXPECT_STREQ(captions[column], kCheckerColumns[column].caption);

  TPluginFolder folder;
  struct {
    std::wstring path;
    std::wstring texts[4];
  } cases[] = {
      {folder.Add(JpegProbeBuilt(), L"jpegprobe.dll"),
       {L"JPEG チェッカー", L"1.0.0.0",
        L"JPEG 画像のヘッダーを調べて、最後までダウンロードできたかを判定します",
        L"Quarrow 開発チーム"}},
      // entry names in other case; the table of the first translation, not the first table
      {folder.Add(OddPluginBuilt(), L"oddplugin.dll"),
       {L"癖のあるプラグイン", L"2.5.0.1", L"境目を試すための説明", L"試験担当"}},
      {folder.Add(HalfPluginBuilt(), L"halfplugin.dll"), {L"", L"", L"", L""}},
  };
  // Version texts are read without enabling the checker. The library with a missing entry point
  // yields empty text in every column.
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.path));
    TCompleteChecker checker(c.path);
    for (size_t column = 0; column < kCheckerColumnCount; ++column)
      EXPECT_EQ(c.texts[column], checker.VersionText(column)) << WideToUtf8(captions[column]);
  }
}

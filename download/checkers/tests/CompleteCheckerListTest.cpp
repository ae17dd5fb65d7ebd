#include "download/checkers/CompleteCheckerList.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "common/TextCodec.h"
#include "download/checkers/tests/PluginFiles.h"
#include "settings/options/QuarrowOptions.h"
#include "tests/support/TempFolder.h"

namespace {

std::vector<std::wstring> SortedFileNames(const TCompleteCheckerList& list) {
  std::vector<std::wstring> names;
  for (size_t i = 0; i < list.Count(); ++i) names.push_back(list.Item(i).FileName());
  std::sort(names.begin(), names.end());
  return names;
}

std::string Utf16File(const std::wstring& text) { return "\xFF\xFE" + EncodeCharset(csUtf16LE, text); }

std::wstring Utf16FileText(const std::wstring& path) {
  std::string bytes = ReadBytes(path);
  return DecodeCharset(csUtf16LE, bytes.data() + 2, bytes.size() - 2);
}

}  // namespace

TEST(CompleteCheckerList, LoadFolderKeepsThePlugInsAmongItsLibraries) {
  TPluginFolder folder;
  folder.Add(JpegProbeBuilt(), L"jpegprobe.dll");
  folder.Add(HtmlProbeBuilt(), L"htmlprobe.dll");
  folder.Add(OddPluginBuilt(), L"plugin.dll.bak");   // ".dll" anywhere in the name will do
  folder.Add(OddPluginBuilt(), L"UPPER.DLL");        // in any case
  folder.Add(OddPluginBuilt(), L"oddplugin.plug");   // a plug-in, but not by its name
  folder.Add(HalfPluginBuilt(), L"halfplugin.dll");  // a library, but no plug-in
  WriteBytes(folder.File(L"x.dll"), "text, not a library");
  CreateDirectoryW(folder.File(L"sub.dll").c_str(), nullptr);
  folder.Add(HtmlProbeBuilt(), L"sub.dll\\inner.dll");  // subfolders are not searched

  TCompleteCheckerList list;
  list.LoadFolder(folder.Path());
  EXPECT_EQ((std::vector<std::wstring>{L"UPPER.DLL", L"htmlprobe.dll", L"jpegprobe.dll",
                                       L"plugin.dll.bak"}),
            SortedFileNames(list));
  for (size_t i = 0; i < list.Count(); ++i) {
    EXPECT_TRUE(list.Item(i).Valid());
    EXPECT_FALSE(list.Item(i).Enabled());
    EXPECT_EQ(folder.File(list.Item(i).FileName()), list.Item(i).Path());
  }

  // The folder without its trailing backslash names the same plug-ins.
  TCompleteCheckerList again;
  std::wstring bare = folder.Path();
  bare.pop_back();
  again.LoadFolder(bare);
  EXPECT_EQ(SortedFileNames(list), SortedFileNames(again));
}

TEST(CompleteCheckerList, MissingFolderGivesAnEmptyList) {
  TTempFolder temp;
  TCompleteCheckerList list;
  list.LoadFolder(temp.File(L"CompleteChecker\\"));
  EXPECT_EQ(0u, list.Count());
  EXPECT_EQ(nullptr, list.FindByFileName(L"jpegprobe.dll"));
  bool complete = false;
  EXPECT_FALSE(list.CheckFile(temp.File(L"a.jpg"), complete));
  EXPECT_TRUE(complete);
}

TEST(CompleteCheckerList, FindByFileNameIgnoresCase) {
  TPluginFolder folder;
  folder.Add(JpegProbeBuilt(), L"jpegprobe.dll");
  folder.Add(HtmlProbeBuilt(), L"htmlprobe.dll");
  TCompleteCheckerList list;
  list.LoadFolder(folder.Path());
  ASSERT_EQ(2u, list.Count());
  TCompleteChecker* jpeg = list.FindByFileName(L"JPEGPROBE.DLL");
  ASSERT_NE(nullptr, jpeg);
  EXPECT_EQ(folder.File(L"jpegprobe.dll"), jpeg->Path());
  EXPECT_EQ(nullptr, list.FindByFileName(L"jpegprobe"));
  EXPECT_EQ(nullptr, list.FindByFileName(folder.File(L"jpegprobe.dll")));  // a name, not a path
}

TEST(CompleteCheckerList, DeliveredPlugInsJudgeFinishedFiles) {
  TPluginFolder folder;
  folder.Add(JpegProbeBuilt(), L"jpegprobe.dll");
  folder.Add(HtmlProbeBuilt(), L"htmlprobe.dll");
  TCompleteCheckerList list;
  list.LoadFolder(folder.Path());
  ASSERT_EQ(2u, list.Count());
  for (size_t i = 0; i < list.Count(); ++i) list.Item(i).SetEnabled(true);

  struct {
    const wchar_t* name;
    std::string bytes;
    const wchar_t* judge;  // null: no plug-in takes the file
    bool complete;
  } cases[] = {
      {L"photo.jpg", WholeJpeg(), L"jpegprobe.dll", true},
      {L"cut.JPG", CutJpeg(), L"jpegprobe.dll", false},
      {L"index.html", "<html><body>all there</body></html>", L"htmlprobe.dll", true},
      {L"error.htm", "<html><body>the rest never came", L"htmlprobe.dll", false},
      // an error page saved under a picture's name
      {L"picture.jpeg", "<html><body>404 Not Found</body></html>", L"jpegprobe.dll", false},
      {L"notes.txt", "<html></html>", nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(WideToUtf8(c.name));
    std::wstring path = folder.Scratch().File(c.name);
    WriteBytes(path, c.bytes);
    TCompleteChecker* judge = list.FindFor(path);
    EXPECT_EQ(c.judge ? list.FindByFileName(c.judge) : nullptr, judge);
    bool complete = !c.complete;
    EXPECT_EQ(c.judge != nullptr, list.CheckFile(path, complete));
    EXPECT_EQ(c.complete, complete);
  }
}

TEST(CompleteCheckerList, FirstEnabledSupportingPlugInIsAsked) {
  TPluginFolder folder;
  folder.Add(HtmlProbeBuilt(), L"first.dll");
  folder.Add(HtmlProbeBuilt(), L"second.dll");
  folder.Add(OddPluginBuilt(), L"oddplugin.dll");
  TCompleteCheckerList list;
  list.LoadFolder(folder.Path());
  ASSERT_EQ(3u, list.Count());
  for (size_t i = 0; i < list.Count(); ++i) list.Item(i).SetEnabled(true);

  // Both HTML copies support the page; the list order decides, whatever the folder's order was.
  std::vector<TCompleteChecker*> html;
  for (size_t i = 0; i < list.Count(); ++i)
    if (list.Item(i).FileName() != L"oddplugin.dll") html.push_back(&list.Item(i));
  ASSERT_EQ(2u, html.size());
  EXPECT_EQ(html[0], list.FindFor(L"C:\\page.htm"));
  html[0]->SetEnabled(false);
  EXPECT_EQ(html[1], list.FindFor(L"C:\\page.htm"));

  // A disabled plug-in is never asked, even when it is the only one that knows the file.
  TCompleteChecker* odd = list.FindByFileName(L"oddplugin.dll");
  EXPECT_EQ(odd, list.FindFor(L"C:\\a.odd"));
  odd->SetEnabled(false);
  EXPECT_EQ(nullptr, list.FindFor(L"C:\\a.odd"));
  bool complete = false;
  EXPECT_FALSE(list.CheckFile(L"C:\\a.odd", complete));
  EXPECT_TRUE(complete);
}

TEST(CompleteCheckerList, FaultingPlugInLeavesTheFileUnjudged) {
  TPluginFolder folder;
  folder.Add(OddPluginBuilt(), L"oddplugin.dll");
  TCompleteCheckerList list;
  list.LoadFolder(folder.Path());
  ASSERT_EQ(1u, list.Count());
  list.Item(0).SetEnabled(true);
  bool complete = false;
  EXPECT_FALSE(list.CheckFile(L"C:\\fault.odd", complete));
  EXPECT_TRUE(complete);  // a broken plug-in is no reason to delete a download
  EXPECT_TRUE(list.CheckFile(L"C:\\part.odd", complete));
  EXPECT_FALSE(complete);
}

TEST(CompleteCheckerList, SwitchesFollowTheSettingsFile) {
  TPluginFolder folder;
  folder.Add(JpegProbeBuilt(), L"jpegprobe.dll");
  folder.Add(HtmlProbeBuilt(), L"htmlprobe.dll");
  folder.Add(OddPluginBuilt(), L"oddplugin.dll");
  TCompleteCheckerList list;
  list.LoadFolder(folder.Path());
  ASSERT_EQ(3u, list.Count());
  list.FindByFileName(L"jpegprobe.dll")->SetEnabled(true);

  std::wstring settings = folder.Scratch().File(L"Quarrow.ini");
  WriteBytes(settings, Utf16File(L"<CompleteChecker>\r\n  JPEGPROBE.DLL=0\r\n  htmlprobe.dll=1\r\n"
                                 L"  gone.dll=1\r\n"));
  TQuarrowOptions options;
  options.SetCheckerList(&list);
  options.LoadFromFile(settings);
  const std::map<std::wstring, bool> expected = {
      {L"jpegprobe.dll", false}, {L"htmlprobe.dll", true}, {L"oddplugin.dll", false}};
  for (const auto& [name, enabled] : expected) {
    SCOPED_TRACE(WideToUtf8(name));
    EXPECT_EQ(enabled, list.FindByFileName(name)->Enabled());
    EXPECT_EQ(enabled, GetModuleHandleW(folder.File(name).c_str()) != nullptr);
  }

  // One item per plug-in in list order; the item naming no plug-in is gone.
  options.SaveToFile(settings);
  std::wstring section = L"<CompleteChecker>\r\n";
  for (size_t i = 0; i < list.Count(); ++i)
    section += L"  " + list.Item(i).FileName() +
               (expected.at(list.Item(i).FileName()) ? L"=1\r\n" : L"=0\r\n");
  std::wstring written = Utf16FileText(settings);
  EXPECT_NE(std::wstring::npos, written.find(section + L"\r\n")) << WideToUtf8(written);
  EXPECT_EQ(std::wstring::npos, written.find(L"gone.dll"));
}

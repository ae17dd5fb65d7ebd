/*
 * Loads the built htmlprobe plug-in as a library and drives its two exports the way the host does.
 * The tests check the export names and version strings, which paths are taken by their extension
 * alone, and the verdict on page bytes. CheckBytes writes the bytes to a file in a temporary
 * folder and asks Check about that path, so every case goes through real file reading.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "checkers/jpeg/tests/PluginLibrary.h"
#include "tests/support/TempFolder.h"

namespace {

class HtmlProbe : public ::testing::Test {
protected:
  // Later tests call the exports through these pointers, so a missing export stops the test here
  // instead of crashing it.
  void SetUp() override {
    ASSERT_NE(nullptr, plugin.IsSupported);
    ASSERT_NE(nullptr, plugin.Check);
  }
  bool CheckBytes(const std::string& bytes, const std::wstring& name = L"page.html") {
    WriteBytes(folder.File(name), bytes);
    return plugin.Check(folder.File(name).c_str()) != 0;
  }

  // The empty wide literal in front of the macro's string makes the whole file name a wide string
  // by literal concatenation.
  TPluginLibrary plugin{L"" HTMLPROBE_FILE_NAME};
  TTempFolder folder;
};

// The raw bytes of a wide string: with two-byte wchar_t each ASCII letter is followed by a zero
// byte, so a search for "<html" in these bytes cannot match.
std::string Utf16(const std::wstring& text) {
  return std::string(reinterpret_cast<const char*>(text.data()), text.size() * sizeof(wchar_t));
}

}  // namespace

TEST_F(HtmlProbe, ExportsExactlyTheTwoEntryPointsUndecorated) {
  std::vector<std::string> names = plugin.ExportNames();
  // Sorting makes the comparison independent of the order of the export table.
  std::sort(names.begin(), names.end());
  EXPECT_EQ((std::vector<std::string>{"Check", "IsSupported"}), names);
}

TEST_F(HtmlProbe, VersionResourceFillsTheOptionsDialogColumns) {
  EXPECT_EQ(L"HTML チェッカー", VersionString(plugin.Path(), L"ProductName"));
  EXPECT_EQ(L"1.0.0.0", VersionString(plugin.Path(), L"FileVersion"));
  EXPECT_EQ(L"HTML ページに開始タグと終了タグの両方があるかで、最後までダウンロードできたかを判定します",
            VersionString(plugin.Path(), L"FileDescription"));
  EXPECT_EQ(L"Quarrow 開発チーム", VersionString(plugin.Path(), L"LegalCopyRight"));
}

TEST_F(HtmlProbe, SupportsHtmlExtensionsByNameAlone) {
  // The whole text from the last dot is compared, so ".html.part" and ".htmlx" fail; a dot before
  // the last "\" or ":" does not count, so "C:\site.html\index" fails while "C:index.htm" passes.
  struct { const wchar_t* path; bool supported; } cases[] = {
      {L"C:\\site\\index.html", true},
      {L"C:\\site\\index.HTM", true},
      {L"C:\\site\\index.Shtm", true},
      {L"C:\\site\\index.SHTML", true},
      {L"C:index.htm", true},
      {L"C:\\ダウンロード\\ページ.html", true},
      // "表" ends in the byte of "\" in the ANSI code page of the tests (932).
      {L"C:\\表\\index.htm", true},
      {L"C:\\表.html", true},
      {L"C:\\表.html\\表", false},
      {L"C:\\site\\index.xhtml", false},
      {L"C:\\site\\index.php", false},
      {L"C:\\site\\index.html.part", false},
      {L"C:\\site\\index.htmlx", false},
      {L"C:\\site.html\\index", false},
      {L"C:\\site\\html", false},
      {L"", false},
  };
  for (const auto& c : cases) {
    // The path is attached to any failure inside this loop pass.
    SCOPED_TRACE(testing::Message() << c.path);
    EXPECT_EQ(c.supported, plugin.IsSupported(c.path) != 0);
  }
}

TEST_F(HtmlProbe, WantsBothHtmlTagsAnywhere) {
  // Check lower-cases the ASCII letters and searches for both substrings, so tags inside a comment
  // or a script count, their order does not matter, "</html" without ">" fails, and a doctype
  // naming html is no "<html".
  struct { const char* what; std::string bytes; bool complete; } cases[] = {
      {"plain page", "<html><head><title>t</title></head><body>x</body></html>", true},
      {"capitals with attributes",
       "<!DOCTYPE html>\r\n<HTML lang=\"ja\" class=\"no-js\">\r\n<BODY>本文</BODY>\r\n</Html>\r\n", true},
      {"cut before the closing tag", "<html lang=\"en\"><body><p>the rest never came", false},
      {"no html element", "<!DOCTYPE html><title>short</title><p>the element may be left out", false},
      {"closing tag in a comment",
       "<html><body><!-- old footer </html> --><p>cut in the middle", true},
      {"closing tag in a script", "<html><script>document.write('</HTML>')</script><p>cut", true},
      {"closing tag first", "</html> stray, then <html>", true},
      {"only the doctype names html", "<!doctype html><body></body>", false},
      {"closing tag without its bracket", "<html><body></body></html", false},
      {"UTF-16", Utf16(L"\xFEFF<html><body>x</body></html>"), false},
      {"empty", "", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(c.complete, CheckBytes(c.bytes));
  }
}

// The closing tag sits at the very end of a large page, so a check that looked only at a
// leading part of the file would call the page incomplete.
TEST_F(HtmlProbe, LargePageIsReadWhole) {
  std::string page = "<html><body>";
  // resize pads with 'x' up to exactly 50 MiB, so the closing tag lies past the first 50 MiB of
  // the file.
  page.resize(50 * 1024 * 1024, 'x');
  page += "</HTML>";
  EXPECT_TRUE(CheckBytes(page));
  // Dropping the last byte leaves "</HTML" without its ">", so the same large page must now be
  // judged incomplete.
  page.resize(page.size() - 1);
  EXPECT_FALSE(CheckBytes(page));
}

TEST_F(HtmlProbe, UnopenableFilesAreIncomplete) {
  // A missing file, a folder path and a null pointer each answer false instead of failing.
  EXPECT_FALSE(plugin.Check(folder.File(L"missing.html").c_str()));
  EXPECT_FALSE(plugin.Check(folder.Path().c_str()));
  EXPECT_FALSE(plugin.Check(nullptr));
}

TEST_F(HtmlProbe, JapaneseFileNames) {
  // The non-ASCII wide file name must reach the file open unchanged for the page to be found.
  EXPECT_TRUE(CheckBytes("<html><body>x</body></html>", L"表示テスト.html"));
}

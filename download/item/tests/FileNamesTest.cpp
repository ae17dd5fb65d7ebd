#include "download/item/FileNames.h"

#include "common/Handles.h"

#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "tests/support/TempFolder.h"

namespace {

// Registers file types in the classes root for one test, and removes the ones it added.
class TRegisteredTypes {
public:
  void Register(const std::wstring& extension) {
    if (IsRegisteredFileType(extension)) return;
    HKEY created;
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExW(HKEY_CLASSES_ROOT, extension.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr,
                                             &created, nullptr));
    const UniqueKey key(created);
    added_.push_back(extension);
  }
  ~TRegisteredTypes() {
    for (const std::wstring& extension : added_) RegDeleteKeyW(HKEY_CLASSES_ROOT, extension.c_str());
  }

private:
  std::vector<std::wstring> added_;
};

}  // namespace

TEST(FileNames, SplitExtensionFollowsRegisteredTypes) {
  TRegisteredTypes types;
  types.Register(L".tar");
  types.Register(L".qrwouter");
  RegDeleteKeyW(HKEY_CLASSES_ROOT, L".qrwunknown");
  ASSERT_TRUE(IsRegisteredFileType(L".tar"));
  ASSERT_FALSE(IsRegisteredFileType(L".qrwunknown"));
  struct Case {
    const wchar_t* name;
    const wchar_t* base;
    const wchar_t* extension;
  } cases[] = {
      {L"a.tar.gz", L"a", L".tar.gz"},
      {L"setup-1.2.zip", L"setup-1.2", L".zip"},
      {L"b.qrwunknown.gz", L"b.qrwunknown", L".gz"},
      {L"c.tar.qrwouter.gz", L"c", L".tar.qrwouter.gz"},
      {L"noext", L"noext", L""},
      {L".profile", L"", L".profile"},
      {L"trailing.", L"trailing", L"."},
  };
  for (const Case& c : cases) {
    TSplitName split = SplitExtension(c.name);
    EXPECT_EQ(c.base, split.base) << c.name;
    EXPECT_EQ(c.extension, split.extension) << c.name;
  }
}

TEST(FileNames, NumberedNameTakesTheFirstFreeNumber) {
  TRegisteredTypes types;
  types.Register(L".tar");
  TTempFolder folder;
  std::wstring path = folder.File(L"x.tar.gz");
  EXPECT_EQ(path, NumberedName(path, L" (%d)"));  // free: the name itself
  WriteBytes(path, "");
  WriteBytes(folder.File(L"x (2).tar.gz"), "");
  EXPECT_EQ(folder.File(L"x (3).tar.gz"), NumberedName(path, L" (%d)"));

  CreateDirectoryW(folder.File(L"dir.txt").c_str(), nullptr);  // a folder does not count
  EXPECT_EQ(folder.File(L"dir.txt"), NumberedName(folder.File(L"dir.txt"), L" (%d)"));
  CreateDirectoryW(folder.File(L"x (3).tar.gz").c_str(), nullptr);  // but no candidate may be taken
  EXPECT_EQ(folder.File(L"x (4).tar.gz"), NumberedName(path, L" (%d)"));
}

TEST(FileNames, NumberPatternsAreFormattedThenDated) {
  TTempFolder folder;
  std::wstring path = folder.File(L"f.txt");
  WriteBytes(path, "");
  SYSTEMTIME now;
  GetLocalTime(&now);
  std::wstring year = std::to_wstring(now.wYear);
  EXPECT_EQ(folder.File(L"f_002.txt"), NumberedName(path, L"_%.3d"));
  EXPECT_EQ(folder.File(L"f-2-" + year + L".txt"), NumberedName(path, L"-%d-yyyy"));
  EXPECT_EQ(folder.File(L"f[2].txt"), NumberedName(path, L"'['%d']'"));
}

TEST(FileNames, PatternsThatCannotNumberAreRefused) {
  TTempFolder folder;
  std::wstring path = folder.File(L"f.txt");
  WriteBytes(path, "");
  EXPECT_THROW(NumberedName(path, L" (%s)"), EConvertError);  // a user setting is never a format string
  WriteBytes(folder.File(L"f copy.txt"), "");
  EXPECT_THROW(NumberedName(path, L"' copy'"), Exception);  // no number: every candidate is the same
}

TEST(FileNames, SafeFileNameDisarmsHostileNames) {
  struct Case {
    std::wstring name;
    std::wstring expected;
  } cases[] = {
      {L"../../Windows/win.ini", L"win.ini"},
      {L"..\\..\\evil.exe", L"evil.exe"},
      {L"C:\\autoexec.bat", L"autoexec.bat"},
      {L"mixed/..\\last.txt", L"last.txt"},
      {L"dir/", kFallbackFileName},
      {L"", kFallbackFileName},
      {L".", kFallbackFileName},
      {L"..", kFallbackFileName},
      {L".. ", kFallbackFileName},
      {L" . ", kFallbackFileName},
      {L"a.", L"a"},
      {L"report.pdf ", L"report.pdf"},
      {L"name. . .", L"name"},
      {L".profile", L".profile"},
      {L"CON", L"_CON"},
      {L"con.txt", L"_con.txt"},
      {L"Nul.tar.gz", L"_Nul.tar.gz"},
      {L"aux ", L"_aux"},
      {L"prn .txt", L"_prn .txt"},
      {L"COM1", L"_COM1"},
      {L"lpt9.log", L"_lpt9.log"},
      {L"COM\u00B9.txt", L"_COM\u00B9.txt"},
      {L"CONIN$", L"_CONIN$"},
      {L"COM0", L"COM0"},
      {L"COM10", L"COM10"},
      {L"LPT", L"LPT"},
      {L"CONSOLE.txt", L"CONSOLE.txt"},
      {L"my.con", L"my.con"},
      {L"tab\there\r\n.txt", L"tab_here__.txt"},
      {std::wstring(L"nul\0.txt", 8), L"nul_.txt"},
      {L"a<b>c:d\"e|f?g*h.txt", L"a_b_c_d_e_f_g_h.txt"},
      {L"a,b;c+d.txt", L"a_b_c_d.txt"},
      {L"file.txt:stream", L"file.txt_stream"},
      {L"日本語 名前.zip", L"日本語 名前.zip"},
      {std::wstring(300, L'n') + L".zip", std::wstring(251, L'n') + L".zip"},
      {std::wstring(300, L'n'), std::wstring(255, L'n')},
      {std::wstring(250, L'n') + L"." + std::wstring(60, L'e'), std::wstring(250, L'n') + L"." + std::wstring(4, L'e')},
      {std::wstring(254, L'n') + L"\U0001F600", std::wstring(254, L'n')},
      {std::wstring(254, L'n') + L" .x" + std::wstring(40, L'e'), std::wstring(254, L'n')},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, SafeFileName(c.name)) << c.name;
}

// A numbering pattern is a user setting: date letters that make "/", "\\" or ":" would give a
// name that points into folders or cannot be created at all.
TEST(FileNames, NumberPatternsThatMakeNoFileNameAreRefused) {
  TTempFolder folder;
  std::wstring path = folder.File(L"f.txt");
  WriteBytes(path, "");
  for (const wchar_t* pattern : {L" yyyy/mm/dd (%d)", L"_hh:nn_%d", L"_%d_c", L"\\%d", L"'<'%d'>'"}) {
    try {
      const std::wstring name = NumberedName(path, pattern);
      ADD_FAILURE() << pattern << L" gave " << name;
    } catch (const EConvertError&) {
      ADD_FAILURE() << pattern << L" refused as a format instead of as a name";
    } catch (const Exception& e) {
      EXPECT_NE(std::wstring::npos, e.Message().find(pattern)) << e.Message();
    }
  }
  // Without an extension a trailing dot would be dropped by Windows from the name created.
  std::wstring bare = folder.File(L"bare");
  WriteBytes(bare, "");
  EXPECT_THROW(NumberedName(bare, L" %d."), Exception);
  // The same letters with separators a name may hold are fine, and the name can be created.
  const std::wstring dated = NumberedName(path, L" yyyy-mm-dd hh.nn (%d)");
  WriteBytes(dated, "numbered");
  EXPECT_EQ("numbered", ReadBytes(dated));
  EXPECT_EQ(folder.Path(), dated.substr(0, folder.Path().size()));
  EXPECT_EQ(std::wstring::npos, dated.find_first_of(L"/:", 2));
}

TEST(FileNames, DecodePercent) {
  const struct {
    const wchar_t* name;
    const wchar_t* decoded;
  } cases[] = {
      {L"a%20b.zip", L"a b.zip"},
      {L"%2541.txt", L"A.txt"},          // escaped twice
      {L"%252541", L"A"},
      {L"%e3%81%82", L"\u00e3\u0081\u0082"},  // bytes become characters one by one
      {L"100%", L"100%"},                // too short for an escape
      {L"%4", L"%4"},
      {L"%zz%4G", L"%zz%4G"},            // not hexadecimal
      {L"%25", L"%"},
      {L"%2525", L"%"},                  // a decoded "%" before two digits opens one more escape
      {L"..%5C..%5Cevil.txt", L"..\\..\\evil.txt"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.decoded, DecodePercent(c.name)) << c.name;
}

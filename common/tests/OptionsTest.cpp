/*
 * Exercises TOptions, index-based typed accessors over a TIniTree reached through Tree(), along
 * with TSubOptions and the file-system helpers. An unknown index raises an error naming the class,
 * the accessor and the index. Other tests cover Assign, loading and saving files, and program
 * paths.
 */
#include "common/Options.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "common/FileSystem.h"
#include "common/SubOptions.h"
#include "tests/support/TempFolder.h"

namespace {

// A derived options class as the program defines them: it knows index 1 and passes the rest on.
class TSampleOptions : public TOptions {
public:
  // Error messages begin with this name.
  std::wstring ClassName() const override { return L"TSampleOptions"; }
  bool GetBoolean(int index) override {
    // The && short-circuits, so FindValue runs only once Options is selected.
    if (index == 1) return Tree().SelectSection(L"Options") && Tree().FindValue(L"Flag")->AsBoolean();
    return TOptions::GetBoolean(index);
  }
};

// Returns the message of any Exception thrown, or a marker text when nothing was thrown.
template <typename Call>
std::wstring MessageOf(Call call) {
  try {
    call();
  } catch (const Exception& e) {
    return e.Message();
  }
  return L"(no exception)";
}

}  // namespace

TEST(Options, UnknownIndexesRaiseWithClassAccessorAndIndex) {
  TSampleOptions options;
  options.Tree().MakeSection(L"Options");
  options.Tree().MakeBoolean(L"Flag", true);
  EXPECT_TRUE(options.GetBoolean(1));
  // The message format is "<class>.<accessor>:", CRLF, the index, CRLF, then "invalid index".
  EXPECT_EQ(L"TSampleOptions.GetBoolean:\r\n2\r\ninvalid index", MessageOf([&] { options.GetBoolean(2); }));
  EXPECT_EQ(L"TSampleOptions.SetStrings:\r\n-7\r\ninvalid index", MessageOf([&] { options.SetStrings(-7, {}); }));
  EXPECT_EQ(L"TSampleOptions.GetInt64:\r\n101\r\ninvalid index", MessageOf([&] { options.GetInt64(101); }));
  // Index 1 is known only to GetBoolean; GetDateTime rejects it.
  EXPECT_THROW(options.GetDateTime(1), EOptions);
}

TEST(Options, SubOptionsRefuseReadsAndWritesDifferently) {
  TIniTree tree;
  TSubOptions sub(tree);
  EXPECT_EQ(L"TSubOptions.GetString:\r\n5\r\ninvalid index", MessageOf([&] { sub.GetString(5); }));
  // Reads report "invalid index", while writes report "No implements index".
  EXPECT_EQ(L"TSubOptions.SetInteger:\r\n5\r\nNo implements index", MessageOf([&] { sub.SetInteger(5, 1); }));
}

TEST(Options, AssignTakesOnlyOptions) {
  TOptions source;
  source.Tree().MakeSection(L"S");
  source.Tree().MakeString(L"k", L"v");
  TOptions target;
  target.Assign(source);
  ASSERT_TRUE(target.Tree().SelectSection(L"S"));
  EXPECT_EQ(L"v", target.Tree().FindValue(L"k")->Value());
  TIniTree tree;
  TSubOptions sub(tree);
  EXPECT_EQ(L"Source must be TOption.", MessageOf([&] { target.Assign(sub); }));
}

TEST(Options, LoadKeepsDefaultsWhenTheFileIsMissingOrAFolder) {
  TTempFolder folder;
  TOptions options;
  options.Tree().MakeSection(L"S");
  options.Tree().MakeString(L"k", L"default");
  // A missing file and a folder in the file's place both load nothing and throw nothing.
  options.LoadFromFile(folder.File(L"none.ini"));
  CreateDirectoryW(folder.File(L"dir.ini").c_str(), nullptr);
  options.LoadFromFile(folder.File(L"dir.ini"));
  options.Tree().SelectSection(L"S");
  EXPECT_EQ(L"default", options.Tree().FindValue(L"k")->Value());
}

TEST(Options, SaveCreatesFoldersAndLeavesReadOnlyFilesAlone) {
  TTempFolder folder;
  TOptions options;
  options.Tree().MakeSection(L"S");
  options.Tree().MakeString(L"k", L"v");
  std::wstring deep = folder.File(L"a\\b\\c\\settings.ini");
  options.SaveToFile(deep);
  EXPECT_TRUE(FileExists(deep));

  std::wstring readOnly = folder.File(L"ro.ini");
  WriteBytes(readOnly, "original");
  SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
  // No exception escapes, and the read-only file keeps its bytes.
  options.SaveToFile(readOnly);
  EXPECT_EQ("original", ReadBytes(readOnly));
}

TEST(FileSystem, ForceDirectoriesAcceptsRootsAndEveryLevel) {
  TTempFolder folder;
  // Mixed separators and a trailing separator are accepted.
  ForceDirectories(folder.File(L"x/y\\z\\"));
  EXPECT_TRUE(DirectoryExists(folder.File(L"x\\y\\z")));
  ForceDirectories(L"C:\\");
  WriteBytes(folder.File(L"file.txt"), "");
  // A file in the middle of the path makes it throw.
  EXPECT_THROW(ForceDirectories(folder.File(L"file.txt\\sub")), Exception);
}

TEST(FileSystem, FileNamesOfTheProgram) {
  EXPECT_EQ(L"C:\\a\\prog.ini", ChangeFileExt(L"C:\\a\\prog.exe", L".ini"));
  // The dot in "a.b" belongs to the folder, so ".ini" is appended.
  EXPECT_EQ(L"C:\\a.b\\prog.ini", ChangeFileExt(L"C:\\a.b\\prog", L".ini"));
  std::wstring program = ModuleFileName();
  EXPECT_EQ(AppFolder(), program.substr(0, AppFolder().size()));
  EXPECT_EQ(L'\\', AppFolder().back());
  EXPECT_EQ(ChangeFileExt(program, L".ini"), SettingsFileName());
}

/*
 * Covers the $(NAME) path variables, the splitting of a completion command into a program and
 * quoted parameters, and a real run of a copied recorder program whose output file shows the
 * argument it received.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include "app/notice/CommandSplitter.h"
#include "app/notice/CompletionNotice.h"
#include "app/notice/PathVariables.h"
#include "common/FileSystem.h"
#include "tests/support/TempFolder.h"

TEST(PathVariables, NamesMatchInAnyCaseAndUnknownOnesVanish) {
  SetPathVariable(L"fileName", L"C:\\dl\\a.txt");
  EXPECT_EQ(L"[C:\\dl\\a.txt|C:\\dl\\a.txt]", ExpandPathVariables(L"[$(FILENAME)|$(filename)]"));
  EXPECT_EQ(ExpandPathVariables(L"$(DESKTOP)"), ExpandPathVariables(L"$(desktop)"));
  EXPECT_FALSE(ExpandPathVariables(L"$(DESKTOP)").empty());
  EXPECT_EQ(L"ab", ExpandPathVariables(L"a$(NO_SUCH_NAME)b"));
}

TEST(PathVariables, BuiltInFoldersLoseTheirTrailingBackslash) {
  std::wstring folder = AppFolder();
  // AppFolder ends in a backslash that the variable's value lacks.
  EXPECT_EQ(folder.substr(0, folder.size() - 1), ExpandPathVariables(L"$(EXEPATH)"));
  EXPECT_EQ(ExpandPathVariables(L"$(EXEPATH)"), ExpandPathVariables(L"$(EXEDIR)"));
  for (const wchar_t* name : {L"WINDOWS", L"SYSTEM", L"TEMP", L"APPDATA", L"PROGRAM_FILES", L"PROFILE", L"FONTS"})
    EXPECT_FALSE(PathVariableValue(name).empty()) << name;
}

TEST(PathVariables, CloseBeforeOpenStopsExpansionAndValuesAreNotSearchedAgain) {
  SetPathVariable(L"X", L"$(Y)");
  SetPathVariable(L"Y", L"y");
  // A ) before the ( stops expansion, so the later $(Y) stays as written.
  EXPECT_EQ(L"a) $(Y)", ExpandPathVariables(L"a) $(Y)"));
  // X expands to the text $(Y), which is not searched again.
  EXPECT_EQ(L"$(Y)-y", ExpandPathVariables(L"$(X)-$(Y)"));
  EXPECT_EQ(L"y x) y", ExpandPathVariables(L"$(Y) x) $(y)"));  // every occurrence of the first reference
}

struct TSplitCase {
  const wchar_t* fileName;
  const wchar_t* command;
  const wchar_t* program;
  const wchar_t* parameters;
};

class CommandSplitter : public testing::TestWithParam<TSplitCase> {};

TEST_P(CommandSplitter, QuotesWhatCameFromOutside) {
  SetPathVariable(L"FILENAME", GetParam().fileName);
  TSplitCommand split = SplitCommand(GetParam().command);
  EXPECT_EQ(GetParam().program, split.program);
  EXPECT_EQ(GetParam().parameters, split.parameters);
}

// Parameters always end in one blank, and runs of blanks or tabs collapse to one. An expanded name
// holding a blank or & is quoted, with any quotes inside it dropped. A single-quoted program gets
// double quotes.
INSTANTIATE_TEST_SUITE_P(Cases, CommandSplitter, testing::Values(
    TSplitCase{L"C:\\dl\\a b.txt", L"\"C:\\Program Files\\v.exe\" $(FILENAME)", L"\"C:\\Program Files\\v.exe\"", L"\"C:\\dl\\a b.txt\" "},
    TSplitCase{L"C:\\dl\\ab.txt", L"v.exe  -x\t$(FILENAME)", L"v.exe", L"-x C:\\dl\\ab.txt "},
    TSplitCase{L"C:\\dl\\a&calc.txt", L"cmd /c type $(FILENAME)", L"cmd", L"/c type \"C:\\dl\\a&calc.txt\" "},
    TSplitCase{L"a\" & calc & \"b", L"cmd /c echo \"$(FILENAME)\"", L"cmd", L"/c echo \"a & calc & b\" "},
    TSplitCase{L"a\" & calc", L"cmd /c echo $(FILENAME)", L"cmd", L"/c echo \"a & calc\" "},
    TSplitCase{L"x", L"'a b' \"c d\"", L"\"'a b'\"", L"\"c d\" "}));

TEST(CompletionCommands, QuotedProgramWithBlankGetsTheFileAsOneArgument) {
  TTempFolder folder;
  std::wstring programFolder = folder.Path() + L"program files\\";
  ASSERT_TRUE(CreateDirectoryW(programFolder.c_str(), nullptr));
  ASSERT_TRUE(CopyFileW((AppFolder() + L"argument_recorder.exe").c_str(), (programFolder + L"rec.exe").c_str(), FALSE));
  SetPathVariable(L"FILENAME", L"C:\\dl\\a b & c.txt");
  // The list holds an empty entry, the recorder with the file name, and a .wav path, all separated
  // by ';'.
  RunCompletionCommands(L" ; \"" + programFolder + L"rec.exe\" $(FILENAME) ; " + folder.Path() + L"none.wav", folder.Path());

  std::wstring written = folder.File(L"argv.txt");
  // Polls up to 10 s (200 × 50 ms) for the file, then waits 100 ms more so the writing can finish.
  for (int i = 0; i < 200 && !PathExists(written); ++i) Sleep(50);
  Sleep(100);
  std::string bytes = ReadBytes(written);
  EXPECT_EQ(L"C:\\dl\\a b & c.txt\n", std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2));
}

#include "common/FileStream.h"

#include <windows.h>

#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "common/Handles.h"
#include "common/ReplacingFileStream.h"
#include "tests/support/TempFolder.h"

TEST(FileStream, SixtyFourBitPositionsAndSize) {
  TTempFolder folder;
  std::wstring path = folder.File(L"大きい.bin");
  {
    TFileStream file(path, TFileMode::Create);
    const int64_t beyond4G = (int64_t(1) << 32) + 10;
    file.SetSize(beyond4G);  // sparse enough on the test file systems
    file.Seek(-4, TSeekOrigin::End);
    file.WriteBuffer("tail", 4);
    EXPECT_EQ(beyond4G, file.Size());
    EXPECT_EQ(beyond4G, file.Position());
  }
  TFileStream file(path, TFileMode::OpenRead);
  file.SetPosition((int64_t(1) << 32) + 6);
  char tail[4];
  file.ReadBuffer(tail, 4);
  EXPECT_EQ(std::string("tail"), std::string(tail, 4));
  EXPECT_EQ(0u, file.Read(tail, 4));
  EXPECT_THROW(file.ReadBuffer(tail, 1), EStreamError);
}

TEST(FileStream, OpenErrorsNameThePathAndTheSystemReason) {
  TTempFolder folder;
  try {
    TFileStream file(folder.File(L"missing.txt"), TFileMode::OpenRead);
    FAIL();
  } catch (const EStreamError& e) {
    EXPECT_NE(std::wstring::npos, e.Message().find(L"missing.txt"));
    EXPECT_GT(e.Message().size(), folder.File(L"missing.txt").size() + 10);
  }
}

TEST(ReplacingFileStream, CommitReplacesAndAFailedWriteKeepsTheOldFile) {
  TTempFolder folder;
  std::wstring path = folder.File(L"queue.lst");
  WriteBytes(path, "old content");
  try {
    TReplacingFileStream file(path);
    file.WriteBuffer("half of the new", 15);
    throw std::runtime_error("disk full");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ("old content", ReadBytes(path));

  {
    TReplacingFileStream file(path);
    file.WriteBuffer("new", 3);
    file.Commit();
  }
  EXPECT_EQ("new", ReadBytes(path));

  // Nothing is left behind in the folder but the file itself.
  WIN32_FIND_DATAW data;
  UniqueFind find(FindFirstFileW((folder.Path() + L"*").c_str(), &data));
  ASSERT_TRUE(find);
  int files = 0;
  do {
    if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileW(find.Get(), &data));
  EXPECT_EQ(1, files);
}

TEST(ReplacingFileStream, ReadOnlyTargetFailsWithoutTouchingIt) {
  TTempFolder folder;
  std::wstring path = folder.File(L"ro.ini");
  WriteBytes(path, "keep");
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
  EXPECT_THROW(TReplacingFileStream file(path), EStreamError);
  EXPECT_EQ("keep", ReadBytes(path));
}

#include "download/item/DownloadItem.h"

#include "common/Handles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/Exceptions.h"
#include "common/TextCodec.h"
#include "download/item/DownloadItemProperty.h"
#include "download/log/LogManager.h"
#include "download/log/LogTree.h"
#include "tests/support/TempFolder.h"

namespace {

// An item with the main window's log types, an owner answering DownloadRetryNumber, and a
// record of the state-change events.
struct TItemFixture {
  TLogManager logs;
  std::unique_ptr<TDownloadItem> item;
  std::vector<int> events;
  int retryNumber = 2;

  TItemFixture() {
    logs.SetLogTypes(MainWindowLogTypes());
    item = std::make_unique<TDownloadItem>(logs.NewTree());
    item->location = L"http://h/file.zip";
    item->OnStateChange = [this](TDownloadItem& i) { events.push_back(i.state); };
    item->OnGetValue = [this](TDownloadItem&, int kind, TVariant& value, int key) {
      if (kind == okInteger && key == ovRetryNumber) value = retryNumber;
    };
  }
  // "type: text" of every top-level log entry.
  std::vector<std::wstring> Log() const {
    std::vector<std::wstring> out;
    for (size_t i = 0; i < item->Log->Count(); ++i)
      out.push_back(item->Log->Entry(i)->Type().Name + L": " + item->Log->Entry(i)->Text());
    return out;
  }
};

}  // namespace

TEST(DownloadItem, NewItemDefaults) {
  TDownloadItem item(nullptr);
  EXPECT_EQ(isIdle, item.state);
  EXPECT_TRUE(item.acceptChangeName);
  EXPECT_FALSE(item.acceptAutoFolderChange || item.Aborted || item.Cancelled || item.Started);
  EXPECT_TRUE(item.IsIdle());
  EXPECT_TRUE(item.fileName.empty() && item.text.empty() && item.postData.empty());
  item.AddLog(L"ChangeState", L"no log, no harm");
}

TEST(DownloadItem, StatesWriteTheirTextsLogAndNotify) {
  TItemFixture f;
  f.item->text = L"caller's message";
  const struct {
    int state;
    const wchar_t* text;
  } steps[] = {{isWaiting, L"Waiting..."},  {isPreparing, L"Preparing..."}, {isRunning, L"Starting..."},
               {isComplete, L"Download Complete."}, {isAborted, L"Aborted."}, {isIdle, L""},
               {isPreparing, L"Preparing..."}};
  std::vector<std::wstring> expectedLog;
  std::vector<int> expectedEvents;
  for (const auto& step : steps) {
    f.item->NeedsRepaint = false;
    f.item->SetState(step.state);
    EXPECT_EQ(step.state, f.item->state);
    EXPECT_EQ(step.text, f.item->text);
    EXPECT_TRUE(f.item->NeedsRepaint);
    expectedLog.push_back(std::wstring(L"ChangeState: ") + step.text);
    expectedEvents.push_back(step.state);
  }
  f.item->text = L"404 Not Found";
  f.item->SetState(isFailed);  // a failure keeps the caller's message
  EXPECT_EQ(L"404 Not Found", f.item->text);
  expectedLog.push_back(L"ChangeState: 404 Not Found");
  expectedEvents.push_back(isFailed);
  EXPECT_EQ(expectedLog, f.Log());
  EXPECT_EQ(expectedEvents, f.events);
}

TEST(DownloadItem, SameStateDoesNothing) {
  TItemFixture f;
  f.item->SetState(isRetryWait);
  f.item->SetState(isRetryWait);
  EXPECT_EQ(1, f.item->RetryCount);
  EXPECT_EQ(1u, f.Log().size());
  EXPECT_EQ(1u, f.events.size());
}

TEST(DownloadItem, WithoutAnySchemeTheItemIsCompleteSilently) {
  TItemFixture f;
  f.item->location = L"C:\\local\\file.txt";
  f.item->text = L"kept";
  f.item->SetState(isWaiting);
  EXPECT_EQ(isComplete, f.item->state);
  EXPECT_EQ(L"kept", f.item->text);
  EXPECT_FALSE(f.item->NeedsRepaint);
  EXPECT_TRUE(f.Log().empty());
  EXPECT_TRUE(f.events.empty());
}

TEST(DownloadItem, RetriesAreCountedThenTurnIntoAFailure) {
  TItemFixture f;
  f.retryNumber = 2;
  f.item->SetState(isRunning);
  f.item->text = L"timeout 1";
  f.item->SetState(isRetryWait);
  EXPECT_EQ(isRetryWait, f.item->state);
  EXPECT_EQ(L"Waiting to retry...", f.item->text);
  EXPECT_EQ(1, f.item->RetryCount);
  f.item->SetState(isRunning);
  f.item->SetState(isRetryWait);
  EXPECT_EQ(2, f.item->RetryCount);
  f.item->SetState(isRunning);
  f.item->text = L"timeout 3";
  f.item->SetState(isRetryWait);
  EXPECT_EQ(isFailed, f.item->state);
  EXPECT_EQ(L"timeout 3", f.item->text);
  EXPECT_EQ(2, f.item->RetryCount);
  size_t logSize = f.Log().size();
  f.item->SetState(isRetryWait);  // from failed: nothing
  EXPECT_EQ(isFailed, f.item->state);
  EXPECT_EQ(logSize, f.Log().size());
  EXPECT_EQ(L"ChangeState: timeout 3", f.Log().back());
}

// The failure's text names the URL without its credentials: the text reaches the log.
TEST(DownloadItem, StartWithoutATransferThreadFailsWithoutShowingThePassword) {
  TItemFixture f;
  TTempFolder folder;
  f.item->location = L"ftp://user:secret@127.0.0.1/file.zip";
  f.item->SetFileName(folder.File(L"file.zip"));
  f.item->Start(f.item->location);  // no thread factory
  EXPECT_EQ(isFailed, f.item->state);
  EXPECT_NE(std::wstring::npos, f.item->text.find(L"ftp://127.0.0.1/file.zip")) << WideToUtf8(f.item->text);
  const std::vector<std::wstring> log = f.Log();
  ASSERT_FALSE(log.empty());
  for (const std::wstring& line : log) EXPECT_EQ(std::wstring::npos, line.find(L"secret")) << WideToUtf8(line);
}

TEST(DownloadItem, FailuresInsideSetStateAreReRaisedWithTheOperationName) {
  TItemFixture f;
  f.item->OnStateChange = [](TDownloadItem&) { throw std::runtime_error("handler failed"); };
  try {
    f.item->SetState(isWaiting);
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(L"TDownloadItem.SetState", e.Message());
    EXPECT_NE(std::wstring::npos, DescribeExceptionChain(e).find(L"handler failed"));
  }
}

TEST(DownloadItem, SetFileNameCleansTheNamePartOnly) {
  struct Case {
    const wchar_t* path;
    const wchar_t* expected;
  } cases[] = {
      {L"C:\\dl\\a:b?.txt", L"C:\\dl\\a_b_.txt"},
      // Only the last element counts: "/" separates too, so "a/b" cannot make a subfolder.
      {L"C:\\d,l;\\/:,;*?\"<>|+.x", L"C:\\d,l;\\__________.x"},
      {L"C:name", L"C:name"},
      {L"plain.txt", L"plain.txt"},
      {L"C:\\dl\\日本語 名前.zip", L"C:\\dl\\日本語 名前.zip"},
  };
  for (const Case& c : cases) {
    TDownloadItem item(nullptr);
    item.SetFileName(c.path);
    EXPECT_EQ(c.expected, item.fileName) << c.path;
    EXPECT_EQ(c.expected, item.fileNameOrg) << c.path;
  }
  TDownloadItem item(nullptr);
  // A folder entry holds at most 255 characters on Windows.
  item.SetFileName(L"C:\\dl\\" + std::wstring(300, L'n'));
  EXPECT_EQ(L"C:\\dl\\" + std::wstring(255, L'n'), item.fileName);
  item.SetFileName(L"C:\\other\\b.txt");  // only the first name is the original
  EXPECT_EQ(L"C:\\other\\b.txt", item.fileName);
  EXPECT_EQ(L"C:\\dl\\" + std::wstring(255, L'n'), item.fileNameOrg);
}

// The names a server may suggest, given to SetFileName behind the chosen folder, and then created
// for real: each must be a plain file inside that folder, under the name the item holds.
TEST(DownloadItem, SetFileNameNeverLeavesTheFolderNorOpensADevice) {
  TTempFolder folder;
  const wchar_t* hostile[] = {
      L"CON", L"nul.txt", L"Aux.tar.gz", L"com1", L"LPT9.log", L"prn .txt", L"CONOUT$",
      L"a.", L"trailing. . .", L"blank ", L"..", L".", L".. ", L"../../up.txt", L"sub/",
      L"ctl\x01\x1f.txt", L"stream.txt:ads", L"q?<*>|\".bin",
  };
  std::vector<std::wstring> made;
  for (const wchar_t* name : hostile) {
    TDownloadItem item(nullptr);
    item.SetFileName(folder.Path() + name);
    ASSERT_EQ(folder.Path(), item.fileName.substr(0, folder.Path().size())) << name;
    const std::wstring part = item.fileName.substr(folder.Path().size());
    {
      UniqueFile file(CreateFileW(item.fileName.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
      ASSERT_TRUE(file) << name << L" -> " << part;
      DWORD written = 0;
      EXPECT_TRUE(WriteFile(file.Get(), "x", 1, &written, nullptr));
    }
    // The entry is found in the folder under exactly the name the item holds: Windows neither
    // dropped characters from it nor sent the bytes to a device.
    WIN32_FIND_DATAW entry;
    ASSERT_TRUE(UniqueFind(FindFirstFileW(item.fileName.c_str(), &entry))) << name << L" -> " << part;
    EXPECT_EQ(part, std::wstring(entry.cFileName)) << name;
    EXPECT_FALSE(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) << name;
    EXPECT_EQ(1u, entry.nFileSizeLow) << name;
    made.push_back(part);
  }
  // Nothing landed anywhere else: the folder holds the files made and no more.
  WIN32_FIND_DATAW entry;
  UniqueFind find(FindFirstFileW((folder.Path() + L"*").c_str(), &entry));
  ASSERT_TRUE(find);
  size_t files = 0;
  do {
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) ++files;
  } while (FindNextFileW(find.Get(), &entry));
  std::sort(made.begin(), made.end());
  EXPECT_EQ(static_cast<size_t>(std::unique(made.begin(), made.end()) - made.begin()), files);
  EXPECT_FALSE(PathExists(folder.Path() + L"..\\up.txt"));
}

TEST(DownloadItem, MoveToFolderCreatesFoldersAndAvoidsExistingNames) {
  TTempFolder folder;
  TDownloadItem item(nullptr);
  item.SetFileName(folder.File(L"a.zip"));
  WriteBytes(item.fileName, "first");
  item.MoveToFolder(folder.File(L"sub\\deeper"));
  EXPECT_EQ(folder.File(L"sub\\deeper\\a.zip"), item.fileName);
  EXPECT_EQ("first", ReadBytes(item.fileName));

  TDownloadItem second(nullptr);
  second.OnGetValue = [](TDownloadItem&, int kind, TVariant& value, int key) {
    if (kind == okString && key == ovNumberFormat) value = std::wstring(L"-%d");
  };
  second.SetFileName(folder.File(L"a.zip"));
  WriteBytes(second.fileName, "second");
  second.MoveToFolder(folder.File(L"sub\\deeper\\"));
  EXPECT_EQ(folder.File(L"sub\\deeper\\a-2.zip"), second.fileName);
  EXPECT_EQ("second", ReadBytes(second.fileName));

  second.MoveToFolder(folder.File(L"sub\\deeper"));  // already there: stays as it is
  EXPECT_EQ(folder.File(L"sub\\deeper\\a-2.zip"), second.fileName);

  TDownloadItem missing(nullptr);
  missing.SetFileName(folder.File(L"gone.zip"));
  missing.MoveToFolder(folder.File(L"elsewhere"));  // the move fails quietly, the name follows
  EXPECT_EQ(folder.File(L"elsewhere\\gone.zip"), missing.fileName);
}

TEST(DownloadItemProperty, SeveralItemsKeepTheirOwnFileParts) {
  TDownloadItem a(nullptr), b(nullptr);
  a.location = L"http://old/x/one.zip?sid=1";
  b.location = L"http://old/y/two.zip";
  a.SetFileName(L"C:\\dl\\one.zip");
  b.SetFileName(L"C:\\dl\\two.zip");
  a.headers = L"X: 1";
  b.headers = L"X: 1";
  TDownloadItemProperty props;
  props.AddObject(&a);
  props.AddObject(&b);
  props.Load();
  EXPECT_FALSE(props.Uniform(TDownloadItemProperty::piUrlFolder));
  EXPECT_TRUE(props.Uniform(TDownloadItemProperty::piHeaders));
  EXPECT_TRUE(props.Uniform(TDownloadItemProperty::piFileFolder));
  EXPECT_EQ(L"C:\\dl", VariantToString(props.Value(TDownloadItemProperty::piFileFolder)));
  EXPECT_FALSE(props.Changed(TDownloadItemProperty::piUrlFolder));
  props.SetValue(TDownloadItemProperty::piUrlFolder, std::wstring(L"http://new/z/"));
  props.SetValue(TDownloadItemProperty::piFileFolder, std::wstring(L"D:\\new"));
  props.Apply();
  EXPECT_EQ(L"http://new/z/one.zip", a.location);
  EXPECT_EQ(L"http://new/z/two.zip", b.location);
  EXPECT_EQ(L"D:\\new\\one.zip", a.fileName);
  EXPECT_EQ(L"X: 1", b.headers);  // unchanged values are not written
}

TEST(DownloadItemProperty, OneItemTakesTheWholeUrlAndApplyBeforeLoadFails) {
  TDownloadItem a(nullptr);
  a.location = L"http://h/dir/file.cgi?x=1";
  TDownloadItemProperty props;
  props.AddObject(&a);
  try {
    props.Apply();
    FAIL();
  } catch (const Exception& e) {
    EXPECT_EQ(L"TDownloadItemProperty.WriteProps", e.Message());
    EXPECT_NE(std::wstring::npos, DescribeExceptionChain(e).find(L"初期化されていません"));
  }
  props.Load();
  EXPECT_EQ(L"file.cgi?x=1", VariantToString(props.Value(TDownloadItemProperty::piUrlRest)));
  props.SetValue(TDownloadItemProperty::piUrlFolder, std::wstring(L"http://h/whole"));
  props.Apply();
  EXPECT_EQ(L"http://h/whole", a.location);
}

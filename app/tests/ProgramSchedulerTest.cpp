// Quarrow.exe downloading its queue by itself from the real peers: waiting items in the queue
// file start on the ticks, one at a time when so configured, and a file the JPEG checker finds
// cut goes back to retry and ends as an error.
#include <gtest/gtest.h>

#include <windows.h>

#include "app/tests/ProgramFixture.h"
#include "common/TextCodec.h"
#include "download/checkers/tests/PluginFiles.h"
#include "download/queue/DownloadItemList.h"
#include "settings/options/QuarrowOptions.h"
#include "tests/peers/PeerConfig.h"

namespace {

std::wstring PeerUrl(const std::wstring& name) {
  return L"http://127.0.0.1:" + Utf8ToWide(TPeerConfig::Get().Value("HTTP_PORT")) + L"/" + name;
}

void SaveWaitingQueue(const TProgramFolder& program, const std::vector<std::pair<std::wstring, std::wstring>>& items) {
  TDownloadItemList queue(true);
  for (const auto& [url, name] : items) {
    auto item = std::make_unique<TDownloadItem>(nullptr);
    item->location = url;
    item->fileName = program.File(name);
    item->state = isWaiting;
    queue.Add(std::move(item));
  }
  queue.SaveToFile(program.QueueFile());
}

void SaveSettings(const TProgramFolder& program, int maxDownloads, const wchar_t* checkerSwitch = nullptr) {
  TQuarrowOptions options;
  options.SetFirstRunValues();
  options.SetInteger(oiMaxDownloadNum, maxDownloads);
  options.SetInteger(oiDownloadRetryNumber, 1);
  options.SetInteger(oiDownloadRetryWaitTime, 1);
  options.SetInteger(oiSocketTimeout, 10000);
  if (checkerSwitch) options.Tree().MakeListSection(L"CompleteChecker")->AddChild(checkerSwitch);
  options.SaveToFile(program.SettingsFile());
}

// Closes the program once every item has ended and returns the queue it saved.
std::vector<int> StatesAfterClose(TProgramFolder& program, HWND window, HANDLE process) {
  EXPECT_EQ(0u, program.Close(window, process));
  TDownloadItemList saved(true);
  saved.LoadFromFile(program.QueueFile());
  std::vector<int> states;
  for (int i = 0; i < saved.Count(); ++i) states.push_back(saved.Get(i)->state);
  return states;
}

bool WaitForFiles(const TProgramFolder& program, std::initializer_list<const wchar_t*> names, DWORD ms) {
  for (DWORD waited = 0; waited < ms; waited += 100, Sleep(100)) {
    bool all = true;
    for (const wchar_t* name : names) all = all && PathExists(program.File(name));
    if (all) return true;
  }
  return false;
}

}  // namespace

TEST(ProgramScheduler, WaitingQueueDownloadsByItself) {
  TProgramFolder program;
  SaveSettings(program, 1);
  SaveWaitingQueue(program, {{PeerUrl(L"big.bin"), L"one.bin"}, {PeerUrl(L"small.txt"), L"two.txt"},
                             {PeerUrl(L"lines.txt"), L"three.txt"}});
  UniqueHandle process = program.Start();
  HWND window = program.WaitForMainWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitForFiles(program, {L"one.bin", L"two.txt", L"three.txt"}, 30000));
  Sleep(1500);  // the last one's end reaches the queue
  EXPECT_EQ(std::vector<int>({isComplete, isComplete, isComplete}), StatesAfterClose(program, window, process.Get()));
  std::wstring docroot = TPeerConfig::Get().WindowsPath("DOCROOT");
  EXPECT_EQ(ReadPeerFile(docroot + L"\\big.bin"), ReadBytes(program.File(L"one.bin")));
  EXPECT_EQ(ReadPeerFile(docroot + L"\\small.txt"), ReadBytes(program.File(L"two.txt")));
}

TEST(ProgramScheduler, CutJpegIsRetriedThenFails) {
  TProgramFolder program;
  CreateDirectoryW(program.File(L"CompleteChecker").c_str(), nullptr);
  ASSERT_TRUE(CopyFileW(JpegProbeBuilt().c_str(), program.File(L"CompleteChecker\\jpegprobe.dll").c_str(), FALSE));
  SaveSettings(program, 5, L"jpegprobe.dll=1");
  std::wstring docroot = TPeerConfig::Get().WindowsPath("DOCROOT");
  WriteBytes(docroot + L"\\program-cut.jpg", CutJpeg());
  WriteBytes(docroot + L"\\program-whole.jpg", WholeJpeg());
  SaveWaitingQueue(program, {{PeerUrl(L"program-cut.jpg"), L"cut.jpg"}, {PeerUrl(L"program-whole.jpg"), L"whole.jpg"}});
  UniqueHandle process = program.Start();
  HWND window = program.WaitForMainWindow();
  ASSERT_TRUE(window);
  ASSERT_TRUE(WaitForFiles(program, {L"whole.jpg"}, 30000));
  Sleep(6000);  // two attempts of the cut file, a retry wait of one second between them
  EXPECT_EQ(std::vector<int>({isFailed, isComplete}), StatesAfterClose(program, window, process.Get()));
  EXPECT_FALSE(PathExists(program.File(L"cut.jpg")));
  EXPECT_EQ(WholeJpeg(), ReadBytes(program.File(L"whole.jpg")));
}

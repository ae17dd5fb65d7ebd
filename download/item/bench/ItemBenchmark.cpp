// Downloads one URL into a file through a download item (item -> transfer thread -> engine ->
// file, progress lines on, events on the GUI thread), through the bare transfer thread (its
// progress events counted, nothing else), or through the bare engine on the main thread (no
// thread, no events, no item), and prints how long it took. run-item-benchmark.sh runs them
// beside curl.
//
//   item_benchmark.exe item|thread|engine URL FILE
// Prints one line: bytes=N seconds=S cpu=C state=STATE lines=L (progress lines of the item,
// progress events of the bare thread)
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/FileStream.h"
#include "common/TextCodec.h"
#include "common/Thread.h"
#include "download/item/DownloadItem.h"
#include "download/log/LogManager.h"
#include "download/log/LogTypeItem.h"
#include "net/ftp/FTPSend.h"
#include "net/ftp/FTPThread.h"
#include "net/http/HTTPThread.h"
#include "net/uri/URI.h"

namespace {

double Seconds() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return double(counter.QuadPart) / double(frequency.QuadPart);
}

double ProcessCpu() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  auto value = [](const FILETIME& t) { return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7; };
  return value(kernel) + value(user);
}

bool IsFtp(const std::wstring& url) { return url.compare(0, 4, L"ftp:") == 0; }

struct TResult {
  int state = 0;  // the item's state, or 4 / 6 for the engine's success / failure
  int lines = 0;  // progress lines the item built
};

TResult ThroughItem(const std::wstring& url, const std::wstring& file) {
  TSynchronizer synchronizer;
  TLogManager logs;
  logs.SetLogTypes(MainWindowLogTypes());
  TResult result;
  TDownloadItem item(logs.NewTree());
  item.location = url;
  item.acceptChangeName = false;
  item.SetFileName(file);
  item.OnGetValue = [&](TDownloadItem&, int kind, TVariant& value, int key) {
    if (kind == okString && key == ovProgressTemplate) {
      ++result.lines;
      value = std::wstring(L"%dls%/%tds% %uni1% %spd% %uni2%/s %rem%");
    }
  };
  item.OnCreateThread = [](TDownloadItem&, const std::wstring& u, std::unique_ptr<TTransferThread>& thread) {
    if (IsFtp(u)) {
      auto ftp = std::make_unique<TFTPThread>(u);
      ftp->Client->Password = "bench@example.invalid";
      thread = std::move(ftp);
    } else {
      thread = std::make_unique<THTTPThread>(THTTPThread::methodGet, nullptr, u);
    }
  };
  item.Start(url);
  ProcessMessagesUntil([&] { return item.IsIdle(); }, 3600 * 1000);
  result.state = item.state;
  return result;
}

TResult ThroughThread(const std::wstring& url, const std::wstring& file) {
  TSynchronizer synchronizer;
  TResult result;
  bool done = false;
  std::unique_ptr<TTransferThread> thread;
  if (IsFtp(url)) {
    auto ftp = std::make_unique<TFTPThread>(url);
    ftp->Client->Password = "bench@example.invalid";
    ftp->Client->DataStream = std::make_unique<TFileStream>(file, TFileMode::Create);
    ftp->OnProgress = [&](TFTPThread&, int64_t, int64_t) { ++result.lines; };
    ftp->OnTerminate = [&](TThread& sender) {
      auto& t = static_cast<TFTPThread&>(sender);
      t.Client->DataStream.reset();
      result.state = t.ReturnValue == TFTPThread::resultSucceeded ? 4 : 6;
      done = true;
    };
    thread = std::move(ftp);
  } else {
    auto http = std::make_unique<THTTPThread>(THTTPThread::methodGet, nullptr, url);
    http->OnGetStream = [&](THTTPThread&, const std::string&, std::unique_ptr<TStream>& stream) {
      stream = std::make_unique<TFileStream>(file, TFileMode::Create);
    };
    http->OnProgress = [&](THTTPThread&, int64_t, int64_t) { ++result.lines; };
    http->OnTerminate = [&](TThread& sender) {
      auto& t = static_cast<THTTPThread&>(sender);
      t.ResponseStream.reset();
      result.state = t.Engine->ResultClass() == 2 ? 4 : 6;
      done = true;
    };
    thread = std::move(http);
  }
  TThread::Launch(std::move(thread));
  ProcessMessagesUntil([&] { return done; }, 3600 * 1000);
  return result;
}

TResult ThroughEngine(const std::wstring& url, const std::wstring& file) {
  TResult result;
  bool ok = false;
  if (IsFtp(url)) {
    TURI uri(url);
    TFTPSend client;
    client.TargetHost = WideToAnsi(uri.Host());
    client.TargetPort = WideToAnsi(uri.Port());
    client.Password = "bench@example.invalid";
    client.DataStream = std::make_unique<TFileStream>(file, TFileMode::Create);
    ok = client.Login() && client.RetrieveFile(WideToAnsi(uri.Document()), false);
    client.Logout();
  } else {
    TFileStream stream(file, TFileMode::Create);
    THTTPSend engine;
    engine.Get(url, &stream);
    ok = engine.ResultClass() == 2;
  }
  result.state = ok ? 4 : 6;
  return result;
}

int64_t FileSize(const std::wstring& file) {
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data)) return -1;
  return (int64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: item_benchmark item|thread|engine URL FILE\n");
    return 2;
  }
  const std::wstring mode = argv[1], url = argv[2], file = argv[3];
  const double cpu0 = ProcessCpu(), start = Seconds();
  TResult result = mode == L"engine"   ? ThroughEngine(url, file)
                   : mode == L"thread" ? ThroughThread(url, file)
                                       : ThroughItem(url, file);
  const double seconds = Seconds() - start, cpu = ProcessCpu() - cpu0;
  std::printf("bytes=%lld seconds=%.3f cpu=%.3f state=%d lines=%d\n", static_cast<long long>(FileSize(file)), seconds,
              cpu, result.state, result.lines);
  return result.state == 4 ? 0 : 1;
}

// Prints how long Quarrow.exe takes with a large queue: from start to the restored rows, and
// from the close request to the end of the process (which includes saving the queue), and how
// much processor time it uses while it idles. Figures, not a test. The rows come with the first
// tick, one second after the window. Under Xvfb without a window manager, Wine waits about two
// seconds for a closing window to be withdrawn: that wait is part of "close to exit" here.
//   startup_benchmark.exe [items]          (default 10000; needs DISPLAY, as the tests do)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/tests/ProgramFixture.h"
#include "download/queue/DownloadItemList.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

LARGE_INTEGER Counter() {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now;
}

// Kernel plus user time of a process, in seconds.
double ProcessorSeconds(HANDLE process) {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(process, &created, &exited, &kernel, &user);
  auto value = [](FILETIME t) { return (uint64_t(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 1e7; };
  return value(kernel) + value(user);
}

void WriteQueue(const std::wstring& path, int count) {
  TDownloadItemList queue(true);
  for (int i = 0; i < count; ++i) {
    auto item = std::make_unique<TDownloadItem>(nullptr);
    item->location = L"http://127.0.0.1/files/item" + std::to_wstring(i) + L".bin";
    item->fileName = L"C:\\dl\\item" + std::to_wstring(i) + L".bin";
    item->state = static_cast<uint8_t>(i % 3 == 0 ? isComplete : isIdle);
    queue.Add(std::move(item));
  }
  queue.SaveToFile(path);
}

}  // namespace

int main(int argc, char** argv) {
  int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  TProgramFolder program;
  WriteQueue(program.QueueFile(), count);

  LARGE_INTEGER start = Counter();
  UniqueHandle process = program.Start();
  HWND window = program.WaitForMainWindow();
  LARGE_INTEGER shown = Counter();
  if (!window || !program.WaitForRowCount(window, count)) {
    std::printf("the program did not show its %d rows\n", count);
    return 1;
  }
  LARGE_INTEGER restored = Counter();

  const DWORD idleMilliseconds = 10000;
  double before = ProcessorSeconds(process.Get());
  std::printf("processor time up to rows     %.3f s\n", before);
  Sleep(idleMilliseconds);
  double idle = ProcessorSeconds(process.Get()) - before;

  LARGE_INTEGER closing = Counter();
  DWORD code = program.Close(window, process.Get());
  LARGE_INTEGER ended = Counter();

  std::printf("items                         %d\n", count);
  std::printf("start to window               %.3f s\n", Seconds(start, shown));
  std::printf("start to restored rows        %.3f s\n", Seconds(start, restored));
  std::printf("idle processor use            %.2f %% of one core (over %lu s)\n", idle * 100000.0 / idleMilliseconds,
              idleMilliseconds / 1000);
  std::printf("close to exit (with the save) %.3f s (exit code %lu)\n", Seconds(closing, ended), code);
  return 0;
}

// Downloads one URL into a file the way a download item does (a transfer thread, events on the
// GUI thread, the file opened by OnGetStream, progress after every read) and prints how long
// it took and how much CPU time the process used. run-http-benchmark.sh runs it beside curl.
//
//   http_benchmark.exe URL FILE [--engine] [--no-progress]
//     --engine       the engine alone on the main thread (no thread, no events): the baseline
//                    that shows what the thread and its events cost
//     --no-progress  no OnProgress handler, so no event per read
//     --rcvbuf=N     the socket's receive and send buffer sizes (0: the system's) in place of
//                    the engine's choice
// Prints one line: bytes=N seconds=S cpu=C user=U kernel=K reads=R reports=P result=CODE
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/FileStream.h"
#include "common/TextCodec.h"
#include "common/Thread.h"
#include "net/http/HTTPThread.h"

namespace {

struct TMeasure {
  int64_t bytes = 0;
  int reads = 0;    // receives from the network
  int reports = 0;  // progress events on the GUI thread
  int result = 0;
  std::string message;
};

double Now() {
  LARGE_INTEGER counter, frequency;
  QueryPerformanceCounter(&counter);
  QueryPerformanceFrequency(&frequency);
  return double(counter.QuadPart) / double(frequency.QuadPart);
}

double FileTimeSeconds(const FILETIME& time) {
  ULARGE_INTEGER value;
  value.LowPart = time.dwLowDateTime;
  value.HighPart = time.dwHighDateTime;
  return double(value.QuadPart) / 1e7;
}

void ProcessCpu(double& user, double& kernel) {
  FILETIME created, exited, kernelTime, userTime;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernelTime, &userTime);
  user = FileTimeSeconds(userTime);
  kernel = FileTimeSeconds(kernelTime);
}

struct TOptions {
  bool engineOnly = false;
  bool progress = true;
  int bufferSize = -1;  // -1: as the engine sets it
};

void ApplySocketOptions(THTTPSend& engine, const TOptions& options) {
  if (options.bufferSize >= 0) engine.Socket().BufferSize = options.bufferSize;
}

TMeasure DownloadWithThread(const std::wstring& url, const std::wstring& file,
                            const TOptions& options) {
  TSynchronizer synchronizer;
  TMeasure measure;
  bool done = false;
  auto thread = std::make_unique<THTTPThread>(THTTPThread::methodGet, nullptr, url);
  ApplySocketOptions(*thread->Engine, options);
  // The thread keeps this hook working beside its own (on the transfer thread).
  thread->Engine->Socket().OnRead = [&](size_t) { ++measure.reads; };
  thread->OnGetStream = [&](THTTPThread&, const std::string&, std::unique_ptr<TStream>& stream) {
    stream = std::make_unique<TFileStream>(file, TFileMode::Create);
  };
  if (options.progress)
    thread->OnProgress = [&](THTTPThread&, int64_t position, int64_t) {
      ++measure.reports;
      measure.bytes = position;
    };
  thread->OnTerminate = [&](TThread& sender) {
    auto& http = static_cast<THTTPThread&>(sender);
    measure.result = http.Engine->ResultCode;
    measure.message = http.Engine->ResultString + WideToAnsi(sender.FatalException());
    if (http.ResponseStream) measure.bytes = http.ResponseStream->Size();
    http.ResponseStream.reset();  // closes the file, as the item does
    done = true;
  };
  TThread::Launch(std::move(thread));
  ProcessMessagesUntil([&] { return done; }, 3600 * 1000);
  return measure;
}

TMeasure DownloadWithEngine(const std::wstring& url, const std::wstring& file,
                            const TOptions& options) {
  TMeasure measure;
  THTTPSend engine;
  ApplySocketOptions(engine, options);
  engine.Socket().OnRead = [&](size_t) { ++measure.reads; };
  {
    TFileStream stream(file, TFileMode::Create);
    engine.Get(url, &stream);
    measure.bytes = stream.Size();
  }
  measure.result = engine.ResultCode;
  measure.message = engine.ResultString;
  return measure;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: http_benchmark URL FILE [--engine] [--no-progress] [--rcvbuf=N]\n");
    return 2;
  }
  std::wstring url = argv[1], file = argv[2];
  TOptions options;
  for (int i = 3; i < argc; ++i) {
    std::wstring option = argv[i];
    if (option == L"--engine") options.engineOnly = true;
    if (option == L"--no-progress") options.progress = false;
    if (option.compare(0, 9, L"--rcvbuf=") == 0) options.bufferSize = _wtoi(option.c_str() + 9);
  }

  double user0, kernel0, user1, kernel1;
  ProcessCpu(user0, kernel0);
  double start = Now();
  TMeasure measure = options.engineOnly ? DownloadWithEngine(url, file, options)
                                        : DownloadWithThread(url, file, options);
  double seconds = Now() - start;
  ProcessCpu(user1, kernel1);

  double user = user1 - user0, kernel = kernel1 - kernel0;
  std::printf("bytes=%lld seconds=%.3f cpu=%.3f user=%.3f kernel=%.3f reads=%d reports=%d "
              "result=%d\n",
              static_cast<long long>(measure.bytes), seconds, user + kernel, user, kernel,
              measure.reads, measure.reports, measure.result);
  if (measure.result / 100 != 2) std::printf("message=%s\n", measure.message.c_str());
  return measure.result / 100 == 2 ? 0 : 1;
}

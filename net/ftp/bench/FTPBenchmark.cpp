// Downloads one ftp: URL into a file the way a download item does (the FTP transfer thread,
// events on the GUI thread, progress reports) and prints how long it took and the CPU time the
// process used. run-ftp-benchmark.sh runs it beside curl.
//
//   ftp_benchmark.exe URL FILE [--active] [--extended]
//     --active    the server connects to us for the data (PORT) instead of passive mode
//     --extended  EPSV/EPRT instead of the classic PASV/PORT the item asks for
//     --rcvbuf=N  the passive data socket's receive and send buffer sizes (0: the system's)
// Prints one line: bytes=N seconds=S cpu=C reads=R reports=P result=V
#include <windows.h>

#include <cstdio>
#include <memory>
#include <string>

#include "common/FileStream.h"
#include "common/TextCodec.h"
#include "common/Thread.h"
#include "net/ftp/FTPThread.h"

namespace {

double Seconds(const FILETIME& time) {
  return double((static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e7;
}

double ProcessCpuSeconds() {
  FILETIME created, exited, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
  return Seconds(kernel) + Seconds(user);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: ftp_benchmark URL FILE [--active] [--extended] [--rcvbuf=N]\n");
    return 2;
  }
  bool active = false, extended = false;
  int bufferSize = 0;
  for (int i = 3; i < argc; ++i) {
    std::wstring option = argv[i];
    active |= option == L"--active";
    extended |= option == L"--extended";
    if (option.compare(0, 9, L"--rcvbuf=") == 0) bufferSize = _wtoi(option.c_str() + 9);
  }
  TSynchronizer synchronizer;
  long long bytes = 0;
  int reads = 0, reports = 0, result = -1;
  std::string message;
  bool done = false;

  auto thread = std::make_unique<TFTPThread>(argv[1]);
  thread->Client->UserName = "anonymous";
  thread->Client->Password = "bench@example.invalid";
  thread->Client->PassiveMode = !active;
  thread->Client->ForceOldPort = !extended;
  thread->Client->DSock().BufferSize = bufferSize;
  thread->Client->DataStream = std::make_unique<TFileStream>(argv[2], TFileMode::Create);
  thread->Client->DSock().OnRead = [&, counter = thread->Client->DSock().OnRead](size_t count) {
    ++reads;
    counter(count);
  };
  thread->OnProgress = [&](TFTPThread&, int64_t, int64_t) { ++reports; };
  thread->OnTerminate = [&](TThread& sender) {
    auto& ftp = static_cast<TFTPThread&>(sender);
    result = ftp.ReturnValue;
    bytes = ftp.Client->DataStream ? ftp.Client->DataStream->Size() : 0;
    message = ftp.Client->ResultString + WideToAnsi(ftp.Client->LastErrorDesc());
    ftp.Client->DataStream.reset();  // closes the file, as the item does
    done = true;
  };

  LARGE_INTEGER frequency, begin, end;
  QueryPerformanceFrequency(&frequency);
  double cpu0 = ProcessCpuSeconds();
  QueryPerformanceCounter(&begin);
  TThread::Launch(std::move(thread));
  ProcessMessagesUntil([&] { return done; }, 3600 * 1000);
  QueryPerformanceCounter(&end);
  double seconds = double(end.QuadPart - begin.QuadPart) / double(frequency.QuadPart);
  std::printf("bytes=%lld seconds=%.3f cpu=%.3f reads=%d reports=%d result=%d\n", bytes, seconds,
              ProcessCpuSeconds() - cpu0, reads, reports, result);
  if (result != TFTPThread::resultSucceeded) std::printf("message=%s\n", message.c_str());
  return result == TFTPThread::resultSucceeded ? 0 : 1;
}

// A DLL that uses the thread base inside itself, as the browser plug-in does: the test program
// loads it, calls it, unloads it and loads it again.
#include <windows.h>

#include <exception>

#include "common/Thread.h"

namespace {

class TSynchronizingThread : public TThread {
public:
  DWORD synchronizedOn = 0;

protected:
  void Execute() override {
    Synchronize([this] { synchronizedOn = GetCurrentThreadId(); });
  }
};

}  // namespace

// Makes a synchronizer on the calling thread, lets a worker synchronize a call, and takes it all
// down again. Returns the thread the call ran on (the caller's, when all went well), or 0 with
// the reason in `error`.
extern "C" __declspec(dllexport) DWORD SynchronizeFromWorker(wchar_t* error, int capacity) {
  try {
    TSynchronizer synchronizer;
    TSynchronizingThread thread;
    thread.Start();
    if (!ProcessMessagesUntil([&] { return thread.Finished(); }, 10000)) {
      lstrcpynW(error, L"the worker did not finish", capacity);
      return 0;
    }
    if (!thread.FatalException().empty()) {
      lstrcpynW(error, thread.FatalException().c_str(), capacity);
      return 0;
    }
    return thread.synchronizedOn;
  } catch (const std::exception& e) {
    lstrcpynW(error, ExceptionMessage(e).c_str(), capacity);
    return 0;
  }
}

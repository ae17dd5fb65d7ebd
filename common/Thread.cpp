#include "common/Thread.h"

#include "common/Handles.h"

#include <process.h>

#include <algorithm>

#include "common/Win32Error.h"

namespace {

const wchar_t kWindowClass[] = L"QuarrowSynchronizer";
const UINT kSynchronizeMessage = WM_APP + 0x51;

// The registered synchronizer, read by workers without a lock.
std::atomic<HWND> g_window{nullptr};
std::atomic<DWORD> g_guiThread{0};

// What a worker hands to the GUI thread; lives on the worker's stack while it waits.
struct TSyncRequest {
  const std::function<void()>* function;
  std::exception_ptr error;
  bool ran = false;
};

// Only our own SendMessage calls carry this in wParam: a message that reaches the window from
// elsewhere (another process can find message-only windows) is never taken for a request.
WPARAM RequestToken() { return reinterpret_cast<WPARAM>(&g_window); }

LRESULT CALLBACK SynchronizerProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kSynchronizeMessage || wParam != RequestToken())
    return DefWindowProcW(window, message, wParam, lParam);
  auto* request = reinterpret_cast<TSyncRequest*>(lParam);
  request->ran = true;
  // Nothing may unwind through the system's message dispatch: the error goes back to the
  // worker, which raises it again.
  try {
    (*request->function)();
  } catch (...) {
    request->error = std::current_exception();
  }
  return 1;
}

// The module this code is linked into: the program, or a DLL such as the browser plug-in. The
// window class belongs to it, so a DLL's class never lands on the host program, where it would
// outlive the DLL with a window procedure that points into unloaded code.
HINSTANCE OwnModule() {
  HMODULE module = nullptr;
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          reinterpret_cast<LPCWSTR>(&SynchronizerProc), &module))
    RaiseLastWin32Error(L"TSynchronizer.Create");
  return module;
}

void RegisterSynchronizerClass(HINSTANCE module) {
  WNDCLASSEXW windowClass{};
  windowClass.cbSize = sizeof(windowClass);
  windowClass.lpfnWndProc = SynchronizerProc;
  windowClass.hInstance = module;
  windowClass.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&windowClass) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
    RaiseLastWin32Error(L"TSynchronizer.Create");
}

const int kPlatformPriorities[] = {
    THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,  THREAD_PRIORITY_BELOW_NORMAL,
    THREAD_PRIORITY_NORMAL,       THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
    THREAD_PRIORITY_TIME_CRITICAL,
};

int PriorityFromPlatform(int value) {
  for (int level = tpIdle; level <= tpTimeCritical; ++level)
    if (kPlatformPriorities[level] == value) return level;
  return tpNormal;
}

std::wstring ExceptionText(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return ExceptionMessage(e);
  } catch (...) {
    return L"Unknown exception";
  }
}

}  // namespace

// ---- TSynchronizer ------------------------------------------------------------------------

TSynchronizer::TSynchronizer() : window_(nullptr) {
  HINSTANCE module = OwnModule();
  RegisterSynchronizerClass(module);
  HWND window = CreateWindowExW(0, kWindowClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module,
                                nullptr);
  if (!window) {
    DWORD error = GetLastError();
    UnregisterClassW(kWindowClass, module);
    SetLastError(error);
    RaiseLastWin32Error(L"TSynchronizer.Create");
  }
  HWND none = nullptr;
  if (!g_window.compare_exchange_strong(none, window)) {
    // The class stays: it belongs to the synchronizer that exists.
    DestroyWindow(window);
    throw EThread(L"TSynchronizer.Create: another synchronizer exists");
  }
  g_guiThread = GetCurrentThreadId();
  window_ = window;
}

TSynchronizer::~TSynchronizer() {
  g_guiThread = 0;
  g_window = nullptr;
  // A worker whose request is still queued finds the window gone once this thread looks at
  // its messages again: SendMessage fails and the worker raises instead of waiting for ever.
  DestroyWindow(static_cast<HWND>(window_));
  // A DLL may be unloaded after this: no class may be left pointing at its window procedure,
  // and a later load registers afresh.
  UnregisterClassW(kWindowClass, OwnModule());
}

unsigned long TSynchronizer::GuiThreadId() { return g_guiThread; }

bool ProcessMessagesUntil(const std::function<bool()>& done, unsigned long timeoutMs) {
  const ULONGLONG deadline = GetTickCount64() + timeoutMs;
  for (;;) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      if (message.message == WM_QUIT) {
        // Leave it for the loop that owns the thread's lifetime.
        PostQuitMessage(static_cast<int>(message.wParam));
        return done();
      }
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (done()) return true;
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    // Short slices: done() may turn true without any message arriving.
    DWORD slice = static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 10));
    MsgWaitForMultipleObjectsEx(0, nullptr, slice, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
  }
}

// ---- TThread ------------------------------------------------------------------------------

TThread::TThread() = default;

TThread::~TThread() {
  StopAndWait();
  if (handle_) CloseHandle(handle_);
}

void TThread::StopAndWait() {
  if (!handle_ || IsCurrentThread()) return;
  Terminate();
  WaitFor(INFINITE);
}

bool TThread::IsCurrentThread() const { return handle_ && GetCurrentThreadId() == threadId_; }

void TThread::Start() {
  if (handle_) throw EThread(L"TThread.Start: the thread has been started already");
  unsigned id = 0;
  uintptr_t handle = _beginthreadex(nullptr, 0, ThreadProc, this, CREATE_SUSPENDED, &id);
  if (!handle) RaiseLastWin32Error(L"TThread.Start");
  handle_ = reinterpret_cast<void*>(handle);
  threadId_ = id;
  SetThreadPriority(handle_, kPlatformPriorities[priority_]);
  // From here a FreeOnTerminate thread may be gone at any moment: nothing below touches it.
  if (ResumeThread(reinterpret_cast<HANDLE>(handle)) == static_cast<DWORD>(-1))
    RaiseLastWin32Error(L"TThread.Start");
}

void TThread::LaunchOwned(std::unique_ptr<TThread> thread) {
  thread->FreeOnTerminate = true;
  thread->Start();  // if this raises, the unique_ptr still frees the thread
  thread.release();  // the thread owns itself now; it may already have ended and gone
}

bool TThread::WaitFor(unsigned long timeoutMs) {
  if (!handle_) return true;
  if (IsCurrentThread()) throw EThread(L"TThread.WaitFor: a thread cannot wait for itself");
  // Our own handle: a FreeOnTerminate thread closes its handle when it deletes itself, which
  // may happen while we wait.
  HANDLE duplicate = nullptr;
  if (!DuplicateHandle(GetCurrentProcess(), handle_, GetCurrentProcess(), &duplicate, SYNCHRONIZE,
                       FALSE, 0))
    RaiseLastWin32Error(L"TThread.WaitFor");
  const UniqueHandle ended(duplicate);
  const ULONGLONG start = GetTickCount64();
  DWORD result;
  for (;;) {
    DWORD remaining = INFINITE;
    if (timeoutMs != INFINITE) {
      ULONGLONG elapsed = GetTickCount64() - start;
      remaining = elapsed >= timeoutMs ? 0 : static_cast<DWORD>(timeoutMs - elapsed);
    }
    // The worker may be inside Synchronize waiting for this very thread: serve its sent
    // messages (and only those; posted ones wait for the real message loop).
    result = MsgWaitForMultipleObjectsEx(1, &duplicate, remaining, QS_SENDMESSAGE,
                                         MWMO_INPUTAVAILABLE);
    if (result != WAIT_OBJECT_0 + 1) break;
    MSG message;
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
  }
  DWORD error = GetLastError();
  if (result == WAIT_OBJECT_0) return true;
  if (result == WAIT_TIMEOUT) return false;
  throw EThread(L"TThread.WaitFor: " + SystemErrorText(error));
}

void TThread::SetPriority(int priority) {
  if (priority < tpIdle || priority > tpTimeCritical)
    throw EThread(L"TThread.SetPriority: no priority " + std::to_wstring(priority));
  priority_ = priority;
  if (handle_ && !SetThreadPriority(handle_, kPlatformPriorities[priority]))
    RaiseLastWin32Error(L"TThread.SetPriority");
}

int TThread::Priority() const {
  if (!handle_) return priority_;
  int value = GetThreadPriority(handle_);
  return value == THREAD_PRIORITY_ERROR_RETURN ? priority_ : PriorityFromPlatform(value);
}

void TThread::Synchronize(const std::function<void()>& function) {
  if (GetCurrentThreadId() == g_guiThread) {
    function();
    return;
  }
  HWND window = g_window;
  if (!window) throw EThread(L"TThread.Synchronize: no synchronizer on a GUI thread");
  TSyncRequest request{&function, nullptr};
  SendMessageW(window, kSynchronizeMessage, RequestToken(), reinterpret_cast<LPARAM>(&request));
  if (!request.ran) throw EThread(L"TThread.Synchronize: the synchronizer has gone");
  if (request.error) std::rethrow_exception(request.error);
}

void TThread::RecordFatal(std::exception_ptr error) {
  fatalError_ = error;
  fatalText_ = ExceptionText(error);
}

unsigned __stdcall TThread::ThreadProc(void* parameter) {
  return static_cast<TThread*>(parameter)->Run();
}

unsigned TThread::Run() {
  try {
    Execute();
  } catch (...) {
    RecordFatal(std::current_exception());
  }
  // A program without a GUI thread may still run threads that nobody listens to.
  if (g_guiThread != 0 || OnTerminate) {
    try {
      // OnTerminate is read on the GUI thread: the item may clear it there at any time.
      Synchronize([this] {
        if (OnTerminate) OnTerminate(*this);
      });
    } catch (...) {
      if (!fatalError_) RecordFatal(std::current_exception());
    }
  }
  bool freeSelf = FreeOnTerminate;
  unsigned exitCode = static_cast<unsigned>(ReturnValue);
  finished_ = true;
  if (freeSelf) {
    // The one place a thread frees itself. Who may still point at it: the creator, which
    // drops its pointer in OnTerminate (that has returned above), and WaitFor callers, which
    // wait on a handle of their own. The destructor sees it runs on this thread and does not
    // wait for itself.
    delete this;
  }
  return exitCode;
}

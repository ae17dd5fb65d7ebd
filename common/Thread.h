// Worker threads that report to the GUI thread. Every transfer (HTTP, FTP, page archiving) runs
// on a TThread; the download items it serves live on the GUI thread and are touched only from
// functions the worker hands over with Synchronize, which runs them on the GUI thread while the
// worker waits. So item code needs no locks.
//
// The GUI thread creates one TSynchronizer (the main window does, a test does in its fixture)
// and keeps it while threads may synchronize. The GUI thread must dispatch messages: its
// message loop, ProcessMessagesUntil, or TThread::WaitFor.
//
// Life of a thread: constructed suspended, configured (events, priority), started; Execute runs
// on the new thread; when it returns (or raises: the error is kept in FatalException, the
// process goes on) OnTerminate runs on the GUI thread; then a FreeOnTerminate thread deletes
// itself. Hand such a thread over with TThread::Launch; keep a raw pointer only until its
// OnTerminate has run.
#pragma once
#include <atomic>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>

#include "common/Exceptions.h"

class EThread : public Exception { using Exception::Exception; };

// The platform's seven thread priorities, in the numbering of the option that picks them.
enum TThreadPriority : int {
  tpIdle = 0,
  tpLowest = 1,
  tpLower = 2,
  tpNormal = 3,
  tpHigher = 4,
  tpHighest = 5,
  tpTimeCritical = 6,
};

// The GUI thread's end of Synchronize: a message-only window that runs what workers send it.
// One at a time in each module that links this code (the program, a DLL such as the browser
// plug-in), created and destroyed on the GUI thread. Its window class is registered on that
// module and goes with the synchronizer, so a DLL that holds one may be unloaded and loaded again.
class TSynchronizer {
public:
  TSynchronizer();   // raises EThread when one exists already or the window cannot be made
  ~TSynchronizer();  // workers that synchronize afterwards get EThread
  TSynchronizer(const TSynchronizer&) = delete;
  TSynchronizer& operator=(const TSynchronizer&) = delete;

  // The thread that created the registered synchronizer; 0 without one.
  static unsigned long GuiThreadId();

private:
  void* window_;
};

// Dispatches every message of the calling thread (sent and posted) until done() is true or
// timeoutMs have passed; returns done(). For the GUI thread while it waits for something that
// workers finish through Synchronize (tests, the main window's wait at exit).
bool ProcessMessagesUntil(const std::function<bool()>& done, unsigned long timeoutMs);

class TThread {
public:
  TThread();
  // A thread still running is told to terminate and waited for (sent messages are dispatched
  // meanwhile); a derived class whose Execute uses its own members calls StopAndWait first.
  virtual ~TThread();
  TThread(const TThread&) = delete;
  TThread& operator=(const TThread&) = delete;

  // Runs on the GUI thread after Execute has returned, while the worker waits; the thread
  // object is still whole. Read there, not on the worker: the GUI thread may change or clear
  // it at any time.
  std::function<void(TThread&)> OnTerminate;
  // Delete the object once OnTerminate has run. Set before Start.
  bool FreeOnTerminate = false;
  // Free for Execute to set; the exit code of the system thread.
  int ReturnValue = 0;

  // Creates the system thread and lets it run. Raises EThread when called twice or when the
  // system refuses. Resume is the same.
  void Start();
  void Resume() { Start(); }
  // Hands a thread to itself: sets FreeOnTerminate and starts it. The pointer returned stays
  // valid until the thread's OnTerminate has run on the GUI thread, and no longer.
  template <class T>
  static T* Launch(std::unique_ptr<T> thread) {
    T* running = thread.get();
    LaunchOwned(std::move(thread));
    return running;
  }

  // Asks Execute to end; Execute looks at Terminated where it can stop.
  void Terminate() { terminated_ = true; }
  bool Terminated() const { return terminated_; }

  // Waits until the system thread has ended (true) or timeoutMs have passed (false); INFINITE
  // (0xFFFFFFFF) waits without limit. On the GUI thread, Synchronize calls of the worker are
  // served meanwhile. True at once for a thread never started. Safe on a FreeOnTerminate
  // thread as long as its OnTerminate has not run yet when called.
  bool WaitFor(unsigned long timeoutMs);

  // 0 (idle) to 6 (time-critical); before Start the value is kept and applied at Start.
  // Raises EThread for other values.
  void SetPriority(int priority);
  int Priority() const;

  // Execute has returned and OnTerminate has run.
  bool Finished() const { return finished_; }
  // The message of an exception that escaped Execute or OnTerminate; empty when none did.
  const std::wstring& FatalException() const { return fatalText_; }
  std::exception_ptr FatalExceptionObject() const { return fatalError_; }

  unsigned long ThreadID() const { return threadId_; }
  void* Handle() const { return handle_; }

  // Runs `function` on the GUI thread and returns when it has; an exception it raises comes
  // back out of here. Called on the GUI thread itself it simply runs. Raises EThread on
  // another thread when no TSynchronizer exists.
  static void Synchronize(const std::function<void()>& function);

protected:
  virtual void Execute() = 0;
  // For destructors of derived classes: terminate and wait for a running thread, so that
  // Execute never sees a half-destroyed object. Does nothing on the thread itself.
  void StopAndWait();
  bool IsCurrentThread() const;

private:
  static void LaunchOwned(std::unique_ptr<TThread> thread);
  static unsigned __stdcall ThreadProc(void* parameter);
  unsigned Run();
  void RecordFatal(std::exception_ptr error);

  void* handle_ = nullptr;
  unsigned long threadId_ = 0;
  int priority_ = tpNormal;
  std::atomic<bool> terminated_{false};
  std::atomic<bool> finished_{false};
  std::wstring fatalText_;
  std::exception_ptr fatalError_;
};

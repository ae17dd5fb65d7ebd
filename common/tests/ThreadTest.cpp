/*
 * Tests TThread and TSynchronizer, with the test's main thread acting as the GUI thread. The
 * fixture owns the single TSynchronizer and pumps messages so that Synchronize calls and
 * OnTerminate run there while workers wait. Cases cover the order of a synchronized call,
 * Execute's return and OnTerminate, self-deleting threads from Launch, and WaitFor serving
 * Synchronize. They also cover destroying a running thread, exceptions captured as FatalException,
 * exit codes, priorities and the one-synchronizer rule. A second fixture loads a DLL built on the
 * same thread base, checking that its synchronizer window class appears and goes without touching
 * the program's.
 */
#include "common/Thread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/Handles.h"

namespace {

// A thread whose body the test gives; counts its destructor calls.
class TTestThread : public TThread {
public:
  // body runs as Execute on the worker and receives the thread, so it can poll Terminated or set
  // ReturnValue. When destroyed is given, it counts destructor runs.
  explicit TTestThread(std::function<void(TTestThread&)> body, int* destroyed = nullptr)
      : body_(std::move(body)), destroyed_(destroyed) {}
  // The worker runs body_, a member of this derived class, so the thread is stopped and waited for
  // here, before body_ and the base are destroyed.
  ~TTestThread() override {
    StopAndWait();
    if (destroyed_) ++*destroyed_;
  }

protected:
  void Execute() override { body_(*this); }

private:
  std::function<void(TTestThread&)> body_;
  int* destroyed_;
};

// The test's main thread plays the GUI thread.
class ThreadTest : public ::testing::Test {
protected:
  // Constructed on the thread running the test, making that the thread Synchronize targets; a
  // second synchronizer cannot be made alongside it.
  TSynchronizer synchronizer_;
  const DWORD gui_ = GetCurrentThreadId();

  // Pumps messages on this thread until done returns true, giving up after 10000 ms. Queued
  // synchronized calls and OnTerminate only run while it pumps.
  static bool PumpUntil(const std::function<bool()>& done) {
    return ProcessMessagesUntil(done, 10000);
  }
};

// Synchronize blocks the worker until the call has run on the GUI thread, which is why
// "synchronized" precedes "execute returns". OnTerminate follows Execute on the GUI thread while
// Finished is still false.
TEST_F(ThreadTest, SynchronizeAndOnTerminateRunOnTheGuiThreadInOrder) {
  std::vector<std::string> events;
  DWORD worker = 0, synchronized = 0, terminated = 0;
  TTestThread thread([&](TTestThread&) {
    worker = GetCurrentThreadId();
    TThread::Synchronize([&] {
      synchronized = GetCurrentThreadId();
      events.push_back("synchronized");
    });
    events.push_back("execute returns");
  });
  thread.OnTerminate = [&](TThread& sender) {
    terminated = GetCurrentThreadId();
    EXPECT_EQ(&thread, &sender);
    EXPECT_FALSE(sender.Finished());
    events.push_back("terminate");
  };
  thread.Start();
  ASSERT_TRUE(PumpUntil([&] { return thread.Finished(); }));

  EXPECT_NE(gui_, worker);
  EXPECT_EQ(worker, thread.ThreadID());
  EXPECT_EQ(gui_, synchronized);
  EXPECT_EQ(gui_, terminated);
  EXPECT_EQ((std::vector<std::string>{"synchronized", "execute returns", "terminate"}), events);
}

// On the synchronizer's own thread the function is run directly, not queued, so no pumping is
// needed.
TEST_F(ThreadTest, SynchronizeOnTheGuiThreadRunsAtOnce) {
  bool ran = false;
  TThread::Synchronize([&] { ran = true; });
  EXPECT_TRUE(ran);
}

// Launch hands the thread ownership of itself; it deletes itself exactly once, and OnTerminate
// sees destroyed still 0, so deletion comes after it.
TEST_F(ThreadTest, FreeOnTerminateDeletesOnceAfterOnTerminate) {
  int destroyed = 0;
  int destroyedWhenTerminating = -1;
  auto owned = std::make_unique<TTestThread>([](TTestThread&) { Sleep(20); }, &destroyed);
  owned->OnTerminate = [&](TThread&) { destroyedWhenTerminating = destroyed; };
  TThread::Launch(std::move(owned));
  ASSERT_TRUE(PumpUntil([&] { return destroyed > 0; }));
  EXPECT_EQ(1, destroyed);
  EXPECT_EQ(0, destroyedWhenTerminating);
}

// WaitFor on the GUI thread must serve the worker's Synchronize calls, or both wait for ever.
TEST_F(ThreadTest, WaitForServesSynchronizeAndHonoursItsTimeout) {
  int served = 0;
  UniqueHandle releaseEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
  HANDLE release = releaseEvent.Get();
  TTestThread thread([&](TTestThread&) {
    for (int i = 0; i < 20; ++i) TThread::Synchronize([&] { ++served; });
    WaitForSingleObject(release, 10000);
    TThread::Synchronize([&] { ++served; });
  });
  thread.Start();

  // WaitFor(300) times out and returns false, yet all 20 synchronized calls were served while it
  // waited. The bounds of 280 and 3000 ms allow for tick-count coarseness and slow hosts.
  ULONGLONG before = GetTickCount64();
  EXPECT_FALSE(thread.WaitFor(300));
  ULONGLONG waited = GetTickCount64() - before;
  EXPECT_GE(waited, 280u);
  EXPECT_LT(waited, 3000u);
  EXPECT_EQ(20, served);

  SetEvent(release);
  // After release the worker's last synchronized call must also be served by this second WaitFor
  // before it returns true.
  EXPECT_TRUE(thread.WaitFor(10000));
  EXPECT_EQ(21, served);
  EXPECT_TRUE(thread.Finished());
}

// WaitFor on a Launch thread returns true after the thread has already deleted itself, with
// destroyed at 1.
TEST_F(ThreadTest, WaitForAFreeOnTerminateThreadOutlivesIt) {
  int destroyed = 0;
  TThread* running = TThread::Launch(std::make_unique<TTestThread>(
      [](TTestThread&) { TThread::Synchronize([] { Sleep(50); }); }, &destroyed));
  EXPECT_TRUE(running->WaitFor(10000));
  EXPECT_EQ(1, destroyed);
}

// Deleting a running thread from the GUI thread while it sits in Synchronize.
TEST_F(ThreadTest, DestroyingARunningThreadTerminatesItWithoutDeadlock) {
  // The worker loops on Synchronize until Terminated. reset destroys it on the GUI thread while it
  // may be blocked in Synchronize, so the destructor's stop and wait must release that call or the
  // test hangs.
  std::atomic<bool> started{false};
  int loops = 0;
  auto thread = std::make_unique<TTestThread>([&](TTestThread& self) {
    started = true;
    do TThread::Synchronize([&] { ++loops; }); while (!self.Terminated());
  });
  thread->Start();
  while (!started) Sleep(1);
  thread.reset();
  EXPECT_GT(loops, 0);
}

// Whatever escapes Execute is stored before OnTerminate runs. EThread and std::exception keep
// their message, anything else becomes "Unknown exception", and an exception from a synchronized
// call is raised again on the worker.
TEST_F(ThreadTest, ExceptionsEscapingExecuteBecomeFatalException) {
  struct Case {
    std::function<void()> raise;
    std::wstring text;
  };
  const Case cases[] = {
      {[] { throw EThread(L"TSample.Run: 失敗"); }, L"TSample.Run: 失敗"},
      {[] { throw std::runtime_error("plain failure"); }, L"plain failure"},
      {[] { throw 42; }, L"Unknown exception"},
      // An exception of the synchronized function comes back out of Synchronize.
      {[] { TThread::Synchronize([] { throw EThread(L"raised on the GUI thread"); }); },
       L"raised on the GUI thread"},
  };
  for (const Case& c : cases) {
    std::wstring seenInOnTerminate;
    TTestThread thread([&](TTestThread&) { c.raise(); });
    thread.OnTerminate = [&](TThread& sender) { seenInOnTerminate = sender.FatalException(); };
    thread.Start();
    ASSERT_TRUE(PumpUntil([&] { return thread.Finished(); }));
    EXPECT_EQ(c.text, thread.FatalException());
    EXPECT_EQ(c.text, seenInOnTerminate);
    EXPECT_TRUE(thread.FatalExceptionObject() != nullptr);
  }
}

// ReturnValue set inside Execute becomes the thread's Win32 exit code.
TEST_F(ThreadTest, ReturnValueIsTheExitCode) {
  TTestThread thread([](TTestThread& self) { self.ReturnValue = 2; });
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(10000));
  DWORD code = 0;
  ASSERT_TRUE(GetExitCodeThread(thread.Handle(), &code));
  EXPECT_EQ(2u, code);
}

TEST_F(ThreadTest, PrioritiesMapToThePlatformLevels) {
  // The table is indexed by level, so tpIdle through tpTimeCritical must be 0 through 6 in this
  // order; 7 and -1 are refused with EThread.
  const int platform[] = {THREAD_PRIORITY_IDLE,         THREAD_PRIORITY_LOWEST,
                          THREAD_PRIORITY_BELOW_NORMAL, THREAD_PRIORITY_NORMAL,
                          THREAD_PRIORITY_ABOVE_NORMAL, THREAD_PRIORITY_HIGHEST,
                          THREAD_PRIORITY_TIME_CRITICAL};
  for (int level = tpIdle; level <= tpTimeCritical; ++level) {
    SCOPED_TRACE(level);
    int seenInside = 99;
    UniqueHandle seenEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    UniqueHandle releaseEvent(CreateEventW(nullptr, TRUE, FALSE, nullptr));
    HANDLE seen = seenEvent.Get();
    HANDLE release = releaseEvent.Get();
    TTestThread thread([&](TTestThread&) {
      seenInside = GetThreadPriority(GetCurrentThread());
      SetEvent(seen);
      WaitForSingleObject(release, 10000);
    });
    // A priority set before Start is kept and applied once the thread runs; one set afterwards
    // takes effect at once on the running thread.
    thread.SetPriority(level);  // kept until Start
    EXPECT_EQ(level, thread.Priority());
    thread.Start();
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(seen, 10000));
    EXPECT_EQ(platform[level], seenInside);
    // Changed again while it runs, then back.
    int other = level == tpNormal ? tpHighest : tpNormal;
    thread.SetPriority(other);
    EXPECT_EQ(platform[other], GetThreadPriority(thread.Handle()));
    thread.SetPriority(level);
    EXPECT_EQ(platform[level], GetThreadPriority(thread.Handle()));
    EXPECT_EQ(level, thread.Priority());
    SetEvent(release);
    ASSERT_TRUE(thread.WaitFor(10000));
  }
  TTestThread thread([](TTestThread&) {});
  EXPECT_THROW(thread.SetPriority(7), EThread);
  EXPECT_THROW(thread.SetPriority(-1), EThread);
}

// Resume after Start raises EThread: a thread can be started only once.
TEST_F(ThreadTest, StartingTwiceRaises) {
  TTestThread thread([](TTestThread&) {});
  thread.Start();
  EXPECT_THROW(thread.Resume(), EThread);
}

TEST_F(ThreadTest, OnlyOneSynchronizerAtATime) {
  // The fixture's synchronizer already exists, so a second raises, and the first still reports the
  // GUI thread.
  EXPECT_THROW(TSynchronizer second, EThread);
  EXPECT_EQ(gui_, TSynchronizer::GuiThreadId());
}

// With no synchronizer at all, Synchronize from a worker raises an error naming
// TThread.Synchronize, which surfaces as the thread's FatalException.
TEST(ThreadWithoutSynchronizer, SynchronizeFromAWorkerRaises) {
  TTestThread thread([](TTestThread&) { TThread::Synchronize([] {}); });
  thread.Start();
  ASSERT_TRUE(thread.WaitFor(10000));
  EXPECT_NE(std::wstring::npos, thread.FatalException().find(L"TThread.Synchronize"));
}

// The thread base linked into a DLL that is loaded, used, unloaded and loaded again, while the
// program that hosts it has a synchronizer of its own.
class SynchronizerInADll : public ::testing::Test {
protected:
  using TSynchronizeFromWorker = DWORD (*)(wchar_t* error, int capacity);

  // The DLL's answer: the thread its worker's synchronized call ran on, 0 with `error` set.
  static DWORD SynchronizeInside(HMODULE library, std::wstring& error) {
    // GetProcAddress returns a generic function pointer; going through void* casts it to the
    // export's actual signature.
    auto call = reinterpret_cast<TSynchronizeFromWorker>(
        reinterpret_cast<void*>(GetProcAddress(library, "SynchronizeFromWorker")));
    if (!call) {
      error = L"no SynchronizeFromWorker export";
      return 0;
    }
    // The DLL writes text here only on failure, so error stays empty on success; 512 is passed as
    // the capacity limit.
    wchar_t text[512] = L"";
    DWORD thread = call(text, 512);
    error = text;
    return thread;
  }

  static DWORD SynchronizeHere() {
    DWORD ranOn = 0;
    TTestThread thread([&](TTestThread&) { TThread::Synchronize([&] { ranOn = GetCurrentThreadId(); }); });
    thread.Start();
    EXPECT_TRUE(ProcessMessagesUntil([&] { return thread.Finished(); }, 10000));
    EXPECT_EQ(L"", thread.FatalException());
    return ranOn;
  }

  // True when a class of that name is registered for the given module instance.
  static bool ClassRegisteredOn(HMODULE module) {
    WNDCLASSEXW info{};
    info.cbSize = sizeof info;
    return GetClassInfoExW(module, L"QuarrowSynchronizer", &info) != FALSE;
  }

  const DWORD gui_ = GetCurrentThreadId();
  const HMODULE program_ = GetModuleHandleW(nullptr);
};

// First the DLL alone, then the program's synchronizer, then the DLL twice more beside it. Each
// time the synchronized call must land on the GUI thread. The DLL's class must be gone once its
// call returns, and the program's class exists only while its own synchronizer does.
TEST_F(SynchronizerInADll, ComesAndGoesBesideTheProgramsOwn) {
  std::wstring error;
  {
    UniqueModule library(LoadLibraryW(L"synchronizer_test.dll"));
    ASSERT_TRUE(library) << GetLastError();
    EXPECT_EQ(gui_, SynchronizeInside(library.Get(), error)) << error;
    // Its class went with its synchronizer, and never was the program's.
    EXPECT_FALSE(ClassRegisteredOn(library.Get()));
    EXPECT_FALSE(ClassRegisteredOn(program_));
  }

  // The program's own synchronizer after the DLL has gone: no class of the program's points
  // into the unloaded code.
  TSynchronizer synchronizer;
  // Synchronizing here after the unload shows the program's own registration works.
  EXPECT_EQ(gui_, SynchronizeHere());

  // Loaded again while the program's synchronizer is there: each module has its own window.
  for (int load = 0; load < 2; ++load) {
    UniqueModule library(LoadLibraryW(L"synchronizer_test.dll"));
    ASSERT_TRUE(library) << GetLastError();
    EXPECT_EQ(gui_, SynchronizeInside(library.Get(), error)) << error;
    EXPECT_FALSE(ClassRegisteredOn(library.Get()));
  }
  EXPECT_TRUE(ClassRegisteredOn(program_));
  EXPECT_EQ(gui_, SynchronizeHere());
}

}  // namespace

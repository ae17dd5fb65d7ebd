// A wall-clock limit for one request of the archive builder, and a way to cut the request from
// another thread. The socket's own timeout ends a silent connection, but a server that drips a
// byte now and then keeps it alive for ever; this watchdog aborts the engine when the request
// has run too long. The engine's Abort is made for calls from another thread while a request
// runs; a request that begins forgets earlier aborts, so a late abort does no harm and an early
// one is repeated until the request has ended.
#pragma once
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

class THTTPSend;

class TFetchDeadline {
public:
  explicit TFetchDeadline(THTTPSend& engine);
  ~TFetchDeadline();  // ends the watchdog thread
  TFetchDeadline(const TFetchDeadline&) = delete;
  TFetchDeadline& operator=(const TFetchDeadline&) = delete;

  // A request begins that may run `timeoutMs`; `cuttable` lets Cut end it early.
  void Begin(unsigned timeoutMs, bool cuttable);
  // The request has ended. True when the watchdog aborted it (its time ran out or it was cut).
  bool End();
  // From any thread: the running request ends now if it is cuttable, or whatever it is with
  // `evenUncuttable`.
  void Cut(bool evenUncuttable);

private:
  void Watch();

  THTTPSend& engine_;
  std::mutex lock_;
  std::condition_variable changed_;
  bool running_ = false;  // a request is under watch
  bool cuttable_ = false;
  bool fired_ = false;
  bool quit_ = false;
  std::chrono::steady_clock::time_point deadline_;
  std::thread watcher_;
};

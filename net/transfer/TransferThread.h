// The transfer thread a download item holds while an attempt runs: an HTTP transfer, an FTP
// transfer or a page archive. The item wires the thread's own events (each kind has its own),
// starts it with TThread::Launch and may abort it from the GUI thread; the thread frees itself
// after its OnTerminate has run, and the item keeps its pointer only until then.
#pragma once
#include <atomic>

#include "common/Thread.h"

class TTransferThread : public TThread {
public:
  enum class TKind { Http, Ftp, Archive };

  const TKind Kind;

  // From the GUI thread: the transfer ends as soon as it can, and its result says so. The
  // request is kept: an abort that lands between two steps of the transfer (two requests of a
  // redirect chain, login and retrieval) is seen by the next step, never lost.
  void Abort() {
    abortRequested_ = true;
    BreakTransfer();
  }
  bool AbortRequested() const { return abortRequested_; }

protected:
  explicit TTransferThread(TKind kind) : Kind(kind) {}
  // Breaks the wait the transfer is blocked in (the socket's abort), from the GUI thread.
  virtual void BreakTransfer() = 0;

private:
  std::atomic<bool> abortRequested_{false};
};

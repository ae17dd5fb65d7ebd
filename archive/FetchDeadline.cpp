#include "archive/FetchDeadline.h"

#include "net/http/HTTPSend.h"

namespace {

const std::chrono::milliseconds kRepeat(200);

}  // namespace

TFetchDeadline::TFetchDeadline(THTTPSend& engine) : engine_(engine), watcher_([this] { Watch(); }) {}

TFetchDeadline::~TFetchDeadline() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    quit_ = true;
  }
  changed_.notify_all();
  watcher_.join();
}

void TFetchDeadline::Begin(unsigned timeoutMs, bool cuttable) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    running_ = true;
    cuttable_ = cuttable;
    fired_ = false;
    deadline_ = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  }
  changed_.notify_all();
}

bool TFetchDeadline::End() {
  std::lock_guard<std::mutex> hold(lock_);
  running_ = false;
  return fired_;
}

void TFetchDeadline::Cut(bool evenUncuttable) {
  std::lock_guard<std::mutex> hold(lock_);
  if (!running_ || !(cuttable_ || evenUncuttable) || fired_) return;
  fired_ = true;
  engine_.Abort();
}

// The abort is made under the lock, so it can only hit the request that Begin announced: End
// takes the same lock before the next request may begin. A request that had not yet begun when
// the abort came forgets it as it begins, so the abort is repeated until End.
void TFetchDeadline::Watch() {
  std::unique_lock<std::mutex> hold(lock_);
  while (!quit_) {
    if (!running_) {
      changed_.wait(hold);
    } else if (fired_) {
      if (changed_.wait_for(hold, kRepeat) == std::cv_status::timeout && running_ && fired_) engine_.Abort();
    } else if (changed_.wait_until(hold, deadline_) == std::cv_status::timeout && running_ && !fired_ &&
               std::chrono::steady_clock::now() >= deadline_) {
      fired_ = true;
      engine_.Abort();
    }
  }
}

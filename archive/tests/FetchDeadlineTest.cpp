#include "archive/FetchDeadline.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "archive/tests/ArchiveTestSupport.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "net/http/HTTPSend.h"

namespace {

// Runs one request on a thread of its own; false when it is still running after `waitMs` (it
// is then aborted, so the test can end).
bool RequestEnds(THTTPSend& engine, const std::wstring& url, DWORD waitMs) {
  std::atomic<bool> done{false};
  TMemoryStream body;
  std::thread request([&] {
    engine.Get(url, &body);
    done = true;
  });
  for (DWORD waited = 0; !done && waited < waitMs; waited += 10) Sleep(10);
  bool ended = done;
  while (!done) {
    engine.Abort();
    Sleep(10);
  }
  request.join();
  return ended;
}

// The deadline has passed before the request even began, and a request that begins forgets
// earlier aborts: the watchdog must still end it.
TEST(FetchDeadline, ExpiredBeforeTheRequestBeganStillEndsIt) {
  THTTPSend engine;
  TFetchDeadline deadline(engine);
  deadline.Begin(0, false);
  Sleep(100);
  EXPECT_TRUE(RequestEnds(engine, AnsiToWide(ScriptedBase() + "/stall"), 20000));
  EXPECT_TRUE(deadline.End());
}

// Cut ends a cuttable request and leaves the others to their deadline, unless told to end
// every request.
TEST(FetchDeadline, CutEndsOnlyCuttableRequests) {
  THTTPSend engine;
  TFetchDeadline deadline(engine);
  deadline.Begin(600000, true);
  std::thread cutter([&] {
    Sleep(300);
    deadline.Cut(false);
  });
  EXPECT_TRUE(RequestEnds(engine, AnsiToWide(ScriptedBase() + "/stall"), 20000));
  cutter.join();
  EXPECT_TRUE(deadline.End());

  deadline.Begin(600000, false);
  deadline.Cut(false);
  EXPECT_FALSE(deadline.End());

  deadline.Begin(600000, false);
  deadline.Cut(true);
  EXPECT_TRUE(deadline.End());
}

}  // namespace

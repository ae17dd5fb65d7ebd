// A scheduler as the main window holds it, without the window: real options, checker list,
// cookie store and lists, real items writing into a temporary folder, and a tick that a test
// runs by hand with messages pumped in between, so the transfer threads' events arrive.
#pragma once
#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "app/scheduler/Scheduler.h"
#include "common/Thread.h"
#include "download/checkers/CompleteCheckerList.h"
#include "download/log/LogManager.h"
#include "net/cookies/CookieManager.h"
#include "settings/options/QuarrowOptions.h"
#include "tests/support/TempFolder.h"

// A URL of the nginx peer.
std::wstring HttpUrl(const std::wstring& path);

class SchedulerTest : public ::testing::Test {
protected:
  SchedulerTest();
  ~SchedulerTest() override;

  // An item of the view for `url` saved as `name` in the temporary folder, set to `state`.
  TDownloadItem& AddItem(const std::wstring& url, const std::wstring& name, int state = isWaiting);
  // One tick, then messages for `pumpMs`; returns the tick's number (from 1).
  int TickOnce(unsigned long pumpMs = 150);
  // Ticks until done() or `maxTicks` ticks; false when it never got done.
  bool TickUntil(const std::function<bool()>& done, int maxTicks = 100);
  bool AllIdle() const;
  // Every log entry of the item as "Type: text".
  static bool LogHas(const TDownloadItem& item, const std::wstring& line);

  // What happened, as the tick and the items reported it.
  struct TEvent {
    int tick;
    const TDownloadItem* item;
    int state;
    int active;  // ActiveItems after the scheduler handled the change
  };
  std::vector<TEvent> events;
  int notices = 0;
  int ticks = 0;

  TSynchronizer synchronizer;
  TTempFolder folder;
  TLogManager logs;
  TCookieManager cookies;
  TCompleteCheckerList checkers;
  TQuarrowOptions options;
  TDownloadItemList DownloadItems{true, &logs};
  TDownloadItemList ActiveItems{false};
  TDownloadItemList RemovedItems{true};
  std::deque<TMakeRequestDownloadItem> RequestQueue;
  TScheduler scheduler{options, checkers, cookies, DownloadItems, ActiveItems, RemovedItems, RequestQueue};

  // The ticks at which `item` entered `state`.
  std::vector<int> TicksOf(const TDownloadItem& item, int state) const;
};

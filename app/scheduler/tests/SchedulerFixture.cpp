/*
 * Sets up and drives the scheduler fixture. The constructor fixes the options for short,
 * repeatable runs. AddItem builds an item, lets the scheduler install its callbacks, then wraps
 * the state callback so that each change appends an event. TickOnce runs one scheduler tick and
 * pumps messages so the threads' events arrive, and the destructor aborts everything and waits for
 * the threads.
 */
#include "app/scheduler/tests/SchedulerFixture.h"

#include "common/TextCodec.h"
#include "download/log/LogTree.h"
#include "download/log/LogTypeItem.h"
#include "tests/peers/PeerConfig.h"

SchedulerTest::SchedulerTest() {
  logs.SetLogTypes(MainWindowLogTypes());
  options.SetFirstRunValues();
  options.SetCheckerList(&checkers);
  // Sets a ten-second socket timeout, no retries, a retry wait of one, the collision option 1, no
  // history deletion and normal priority; each test overrides what it needs.
  options.SetInteger(oiSocketTimeout, 10000);
  options.SetInteger(oiDownloadRetryNumber, 0);
  options.SetInteger(oiDownloadRetryWaitTime, 1);
  options.SetInteger(oiCollisionProc, 1);
  options.SetInteger(oiDeleteHistoryTiming, 0);
  options.SetInteger(oiThreadPriority, tpNormal);
  // Keeps the saved queue inside the temporary folder.
  scheduler.QueueFileName = folder.File(L"Quarrow.lst");
  scheduler.OnNotifyCompletion = [this] { ++notices; };
}

SchedulerTest::~SchedulerTest() {
  // A test that failed half-way may leave transfers running: end them before the folder goes.
  scheduler.actionStopAll();
  ProcessMessagesUntil([this] { return AllIdle(); }, 15000);
}

TDownloadItem& SchedulerTest::AddItem(const std::wstring& url, const std::wstring& name, int state) {
  auto owned = std::make_unique<TDownloadItem>(logs.NewTree());
  TDownloadItem& item = *owned;
  item.location = url;
  item.SetFileName(folder.File(name));
  scheduler.InstallItemCallbacks(item);
  // Watch every change after the scheduler has answered it.
  auto handler = item.OnStateChange;
  item.OnStateChange = [this, handler](TDownloadItem& changed) {
    // The scheduler may change the state again inside (a rejected file goes to retry).
    const int state = changed.state;
    handler(changed);
    events.push_back({ticks, &changed, state, ActiveItems.Count()});
  };
  DownloadItems.Add(std::move(owned));
  item.SetState(state);
  return item;
}

int SchedulerTest::TickOnce(unsigned long pumpMs) {
  ++ticks;
  SYSTEMTIME now = {};
  now.wSecond = 30;  // the minute's save has its own test
  scheduler.Tick(now);
  const DWORD until = GetTickCount() + pumpMs;
  // The signed difference keeps the wait correct when GetTickCount wraps around; the extra 100 ms
  // bounds the pump.
  ProcessMessagesUntil([until] { return static_cast<LONG>(GetTickCount() - until) >= 0; }, pumpMs + 100);
  return ticks;
}

bool SchedulerTest::TickUntil(const std::function<bool()>& done, int maxTicks) {
  // done() is checked before every tick and once more for the result, so a condition already met
  // costs no tick.
  for (int i = 0; i < maxTicks && !done(); ++i) TickOnce();
  return done();
}

bool SchedulerTest::AllIdle() const {
  for (int i = 0; i < DownloadItems.Count(); ++i)
    if (!DownloadItems.Get(i)->IsIdle()) return false;
  return true;
}

bool SchedulerTest::LogHas(const TDownloadItem& item, const std::wstring& line) {
  for (size_t i = 0; i < item.Log->EntryCountAll(); ++i) {
    const TLogNode* entry = item.Log->EntryAt(i);
    if (entry->Type().Name + L": " + entry->Text() == line) return true;
  }
  return false;
}

std::wstring HttpUrl(const std::wstring& path) {
  return L"http://127.0.0.1:" + Utf8ToWide(TPeerConfig::Get().Value("HTTP_PORT")) + path;
}

std::vector<int> SchedulerTest::TicksOf(const TDownloadItem& item, int state) const {
  std::vector<int> found;
  for (const TEvent& event : events)
    if (event.item == &item && event.state == state) found.push_back(event.tick);
  return found;
}

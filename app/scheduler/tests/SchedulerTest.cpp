/*
 * Runs the scheduler against the local nginx peer through the fixture. The tests cover the slot
 * limit, a retry wait holding its slot, the per-host limiter's pause, and a checker plugin
 * rejecting a cut picture. They also cover destination rules and the date folder, history
 * deletion, the end-of-batch notice, list saving, request intake and the user's commands. Most
 * tests add items, tick until a state is reached, then read the fixture's events by tick.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "app/scheduler/tests/SchedulerFixture.h"
#include "common/TextCodec.h"
#include "download/checkers/tests/PluginFiles.h"
#include "tests/peers/PeerConfig.h"

namespace {

// A document of the peer's own, written into nginx's document root for this run.
std::wstring ServeDocument(const std::wstring& name, const std::string& bytes) {
  // The file is written under the peer's document root, so nginx serves these bytes at the
  // returned URL.
  WriteBytes(TPeerConfig::Get().WindowsPath("DOCROOT") + L"\\" + name, bytes);
  return HttpUrl(L"/" + name);
}

std::wstring Today() {
  wchar_t name[16] = {};
  // Eight digits, year then month then day, in the invariant locale; this is the folder name the
  // date-folder test below expects.
  GetDateFormatW(LOCALE_INVARIANT, 0, nullptr, L"yyyyMMdd", name, 16);
  return name;
}

}  // namespace

TEST_F(SchedulerTest, OneSlotRunsThreeItemsOneAfterAnother) {
  // With one slot, the active count recorded after any change must never go above 1.
  options.SetInteger(oiMaxDownloadNum, 1);
  TDownloadItem* items[] = {&AddItem(HttpUrl(L"/big.bin"), L"a.bin"), &AddItem(HttpUrl(L"/big.bin"), L"b.bin"),
                            &AddItem(HttpUrl(L"/small.txt"), L"c.txt")};
  ASSERT_TRUE(TickUntil([&] { return items[2]->state == isComplete; }));
  int mostActive = 0;
  for (const TEvent& event : events) mostActive = std::max(mostActive, event.active);
  EXPECT_EQ(1, mostActive);
  // In list order, each starting in a tick after the one before it has ended.
  for (int i = 0; i < 3; ++i) ASSERT_EQ(1u, TicksOf(*items[i], isComplete).size()) << i;
  // Each item's first preparing tick must come later than the completion tick of the item before
  // it.
  for (int i = 1; i < 3; ++i)
    EXPECT_GT(TicksOf(*items[i], isPreparing)[0], TicksOf(*items[i - 1], isComplete)[0]) << i;
  EXPECT_EQ(3, scheduler.SuccessCount);
  EXPECT_EQ(1, notices);  // once, when the last one ended
}

TEST_F(SchedulerTest, RetryWaitKeepsItsSlot) {
  options.SetInteger(oiMaxDownloadNum, 1);
  // The failing item's retry wait holds the only slot, so next must start only after the failing
  // item reaches isFailed, and one error is counted.
  options.SetInteger(oiDownloadRetryNumber, 1);
  options.SetInteger(oiDownloadRetryWaitTime, 4);
  TDownloadItem& failing = AddItem(HttpUrl(L"/not-found-body"), L"missing.txt");
  TDownloadItem& next = AddItem(HttpUrl(L"/small.txt"), L"next.txt");
  ASSERT_TRUE(TickUntil([&] { return next.state == isComplete; }));
  ASSERT_EQ(1u, TicksOf(failing, isFailed).size());
  // The waiting item starts only once the failing one has given up for good.
  EXPECT_GT(TicksOf(next, isPreparing)[0], TicksOf(failing, isFailed)[0]);
  EXPECT_EQ(1, scheduler.ErrorCount);
}

struct TCooldownCase {
  const wchar_t* first;  // what the first item fetches
  int gap;               // ticks from its end to the second item's start
};

class LimiterCooldown : public SchedulerTest, public ::testing::WithParamInterface<TCooldownCase> {};

TEST_P(LimiterCooldown, SecondStartWaitsForTheHostsPause) {
  options.SetLimitterList({{L"127.0.0.1", 1, 5}});
  TDownloadItem& first = AddItem(HttpUrl(GetParam().first), L"first.bin");
  TDownloadItem& second = AddItem(HttpUrl(L"/small.txt"), L"second.txt");
  ASSERT_TRUE(TickUntil([&] { return second.state == isComplete; }));
  // Finds the tick of the first item's last end event, starting from the first event's tick in
  // case none matches.
  int ended = events.front().tick;
  for (const TEvent& event : events)
    if (event.item == &first && IsEnded(event.state)) ended = event.tick;
  ASSERT_EQ(1u, TicksOf(second, isPreparing).size());
  EXPECT_EQ(GetParam().gap, TicksOf(second, isPreparing)[0] - ended);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, LimiterCooldown,
                         ::testing::Values(TCooldownCase{L"/big.bin", 5},          // success: the pause
                                           TCooldownCase{L"/not-found-body", 1}));  // error: no pause

struct TCheckerCase {
  std::string (*picture)();
  int finalState;
  int successes, errors;
  bool fileStays;
};

class CheckerVerdict : public SchedulerTest, public ::testing::WithParamInterface<TCheckerCase> {};

TEST_P(CheckerVerdict, IncompleteFileIsDeletedAndRetried) {
  TPluginFolder plugins;
  plugins.Add(JpegProbeBuilt(), L"jpegprobe.dll");
  checkers.LoadFolder(plugins.Path());
  ASSERT_EQ(1u, checkers.Count());
  checkers.Item(0).SetEnabled(true);
  options.SetInteger(oiDownloadRetryNumber, 1);
  const TCheckerCase& c = GetParam();
  // Each case serves its picture under its own name; the cut one is what the probe rejects.
  std::wstring url = ServeDocument(c.fileStays ? L"sched-whole.jpg" : L"sched-cut.jpg", c.picture());
  TDownloadItem& item = AddItem(url, L"picture.jpg");
  // In the cut case the item completes, is rejected and deleted, waits to retry once, completes
  // again, is rejected again and fails: two completions, one error, no file and no last completed
  // file. In the whole case it completes once and the file is kept.
  ASSERT_TRUE(TickUntil([&] { return item.state == c.finalState && item.IsIdle(); }));
  EXPECT_EQ(c.successes, scheduler.SuccessCount);
  EXPECT_EQ(c.errors, scheduler.ErrorCount);
  EXPECT_EQ(c.fileStays, PathExists(item.fileName));
  // A rejected file went back to retry once (the retry count allows one) and then failed.
  EXPECT_EQ(c.fileStays ? 0u : 1u, TicksOf(item, isRetryWait).size());
  EXPECT_EQ(c.fileStays ? 1u : 2u, TicksOf(item, isComplete).size());
  EXPECT_EQ(c.fileStays ? item.fileName : L"", scheduler.LastCompletedFile);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, CheckerVerdict,
                         ::testing::Values(TCheckerCase{CutJpeg, isFailed, 0, 1, false},
                                           TCheckerCase{WholeJpeg, isComplete, 1, 0, true}));

TEST_F(SchedulerTest, DestinationRuleMovesTheFinishedFile) {
  // The trailing backslash marks a folder; the rule matches names ending in .txt.
  std::wstring target = folder.File(L"texts\\");
  options.Destinations().Rules().push_back({L"\\.txt$", target, dmFileName});
  TDownloadItem& item = AddItem(HttpUrl(L"/small.txt"), L"small.txt");
  ASSERT_TRUE(TickUntil([&] { return item.state == isComplete; }));
  EXPECT_EQ(target + L"small.txt", item.fileName);
  EXPECT_TRUE(PathExists(target + L"small.txt"));
  EXPECT_FALSE(PathExists(folder.File(L"small.txt")));
  // The move is logged with the target folder, while LastCompletedFile keeps the path from before
  // the move.
  EXPECT_TRUE(LogHas(item, L"MatchDest: " + target));
  EXPECT_EQ(folder.File(L"small.txt"), scheduler.LastCompletedFile);  // named before the move
}

TEST_F(SchedulerTest, RuleForTheFilesOwnFolderMovesNothing) {
  // The same folder written in other case is the same folder.
  std::wstring same = folder.Path();
  // CharUpperBuffW uppercases the path in place.
  CharUpperBuffW(&same[0], static_cast<DWORD>(same.size()));
  options.Destinations().Rules().push_back({L"\\.txt$", same, dmFileName});
  TDownloadItem& item = AddItem(HttpUrl(L"/small.txt"), L"small.txt");
  item.acceptAutoFolderChange = true;  // a matching rule keeps the date folder away too
  ASSERT_TRUE(TickUntil([&] { return item.state == isComplete; }));
  EXPECT_EQ(folder.File(L"small.txt"), item.fileName);
  EXPECT_TRUE(PathExists(item.fileName));
  EXPECT_FALSE(LogHas(item, L"MatchDest: " + same));
}

TEST_F(SchedulerTest, WithoutRuleAutoFolderItemGoesIntoTodaysFolder) {
  TDownloadItem& item = AddItem(HttpUrl(L"/small.txt"), L"small.txt");
  item.acceptAutoFolderChange = true;
  TDownloadItem& plain = AddItem(HttpUrl(L"/small.txt"), L"plain.txt");
  ASSERT_TRUE(TickUntil([&] { return item.state == isComplete && plain.state == isComplete; }));
  // Only the item that accepts an automatic folder change goes into today's folder; plain stays
  // where it was named.
  EXPECT_EQ(folder.File(Today() + L"\\small.txt"), item.fileName);
  EXPECT_TRUE(PathExists(item.fileName));
  EXPECT_EQ(folder.File(L"plain.txt"), plain.fileName);
}

TEST_F(SchedulerTest, HistoryDeletedAtCompletion) {
  // With option 1, the item leaves the list as soon as it completes.
  options.SetInteger(oiDeleteHistoryTiming, 1);
  TDownloadItem& item = AddItem(HttpUrl(L"/small.txt"), L"small.txt");
  int removals = 0;
  scheduler.OnRowsRemoved = [&] { ++removals; };
  ASSERT_TRUE(TickUntil([&] { return item.state == isComplete; }));
  EXPECT_EQ(0, DownloadItems.Count());
  ASSERT_EQ(1, RemovedItems.Count());
  EXPECT_EQ(&item, RemovedItems.Get(0));
  EXPECT_EQ(1, removals);
  EXPECT_EQ(1, scheduler.SuccessCount);
  // Waits for the item to go idle before PurgeRemovedItems empties the removed list.
  ProcessMessagesUntil([&] { return item.IsIdle(); }, 10000);
  scheduler.PurgeRemovedItems();
  EXPECT_EQ(0, RemovedItems.Count());
}

TEST_F(SchedulerTest, IdleItemHoldsBackTheEndOfBatchNotice) {
  // This idle item is never started, and while it is in the list no completion notice is sent when
  // the other item ends.
  AddItem(HttpUrl(L"/small.txt"), L"later.txt", isIdle);
  TDownloadItem& item = AddItem(HttpUrl(L"/small.txt"), L"now.txt");
  ASSERT_TRUE(TickUntil([&] { return item.state == isComplete; }));
  EXPECT_EQ(0, notices);
}

TEST_F(SchedulerTest, SaveListOffersRetryUntilTheWriteSucceeds) {
  std::wstring missing = folder.File(L"missing");
  scheduler.QueueFileName = missing + L"\\Quarrow.lst";
  AddItem(HttpUrl(L"/small.txt"), L"a.txt", isIdle);
  std::vector<std::wstring> messages;
  scheduler.OnSaveFailed = [&](const std::wstring& message) {
    messages.push_back(message);
    // On the first failure, true asks for a retry, which fails again. On the second, the folder is
    // made and the retry writes the file, so exactly two messages are seen.
    return messages.size() == 1 ? true : CreateDirectoryW(missing.c_str(), nullptr) != 0;
  };
  scheduler.SaveList();
  EXPECT_EQ(2u, messages.size());
  EXPECT_FALSE(messages[0].empty());
  EXPECT_TRUE(PathExists(scheduler.QueueFileName));
}

TEST_F(SchedulerTest, SaveListGivesUpOnCancel) {
  scheduler.QueueFileName = folder.File(L"missing\\Quarrow.lst");
  int asked = 0;
  // Returning false gives up after the first failure.
  scheduler.OnSaveFailed = [&](const std::wstring&) { return ++asked, false; };
  scheduler.SaveList();
  EXPECT_EQ(1, asked);
  EXPECT_FALSE(PathExists(scheduler.QueueFileName));
}

TEST_F(SchedulerTest, TickTakesOneRequestAndSavesWhenTheQueueRunsDry) {
  for (const wchar_t* url : {L"http://127.0.0.1/one", L"http://127.0.0.1/two"}) {
    RequestQueue.emplace_back();
    RequestQueue.back().location = url;
  }
  // A nonzero IntakeBusy holds back the request queue.
  scheduler.IntakeBusy = 1;
  TickOnce(0);
  EXPECT_EQ(2u, RequestQueue.size());  // intake busy: nothing taken
  scheduler.IntakeBusy = 0;
  // Each tick takes one request; the queue file is written only on the tick that empties the
  // queue.
  TickOnce(0);
  ASSERT_EQ(1u, RequestQueue.size());
  EXPECT_EQ(L"http://127.0.0.1/two", RequestQueue.front().location);
  EXPECT_FALSE(PathExists(scheduler.QueueFileName));
  TickOnce(0);
  EXPECT_TRUE(RequestQueue.empty());
  EXPECT_TRUE(PathExists(scheduler.QueueFileName));
}

// ---- the user's commands ----

TEST_F(SchedulerTest, StartUndoesTheCountersAndSkipsRunningItems) {
  TDownloadItem& done = AddItem(HttpUrl(L"/small.txt"), L"done.txt", isIdle);
  TDownloadItem& failed = AddItem(HttpUrl(L"/small.txt"), L"failed.txt", isIdle);
  // Assigning the state directly skips SetState, so the counters come only from RecountStates, and
  // actionStart must then take them back.
  done.state = isComplete;
  failed.state = isFailed;
  scheduler.RecountStates();
  ASSERT_EQ(1, scheduler.SuccessCount);
  ASSERT_EQ(1, scheduler.ErrorCount);
  scheduler.actionStart({0, 1});
  EXPECT_EQ(isWaiting, done.state);
  EXPECT_EQ(isWaiting, failed.state);
  EXPECT_EQ(0, scheduler.SuccessCount);
  EXPECT_EQ(0, scheduler.ErrorCount);
}

TEST_F(SchedulerTest, StartAllLeavesCompleteItemsAlone) {
  TDownloadItem& done = AddItem(HttpUrl(L"/small.txt"), L"done.txt", isIdle);
  TDownloadItem& aborted = AddItem(HttpUrl(L"/small.txt"), L"aborted.txt", isIdle);
  done.state = isComplete;
  // The complete item must stay as it is, while the aborted one goes to waiting.
  aborted.state = isAborted;
  scheduler.actionStartAll();
  EXPECT_EQ(isComplete, done.state);
  EXPECT_EQ(isWaiting, aborted.state);
}

TEST_F(SchedulerTest, StartNowCutsARetryWaitShortAndResetsItsRetries) {
  options.SetInteger(oiMaxDownloadNum, 0);  // no tick may start it
  options.SetInteger(oiDownloadRetryNumber, 3);
  options.SetInteger(oiDownloadRetryWaitTime, 1000);
  TDownloadItem& item = AddItem(HttpUrl(L"/small.txt"), L"now.txt", isIdle);
  item.state = isRetryWait;
  // A retry wait with two retries spent and a long countdown still to run.
  item.RetryCount = 2;
  item.RetryCountdown = 1000;
  // Start now passes through idle, which resets RetryCount to 0, and it runs with no tick; pumping
  // messages alone brings the item to complete.
  scheduler.actionStartNow({0});
  EXPECT_EQ(0, item.RetryCount);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return item.state == isComplete && item.IsIdle(); }, 15000));
  EXPECT_EQ(1, scheduler.SuccessCount);
}

TEST_F(SchedulerTest, RefreshRemovesCompleteItemsAndWithShiftAbortedOnes) {
  for (bool withAborted : {false, true}) {
    SCOPED_TRACE(withAborted);
    // The list is cleared so each round starts from five fresh items.
    DownloadItems.Clear();
    int states[] = {isComplete, isAborted, isFailed, isIdle, isComplete};
    for (int state : states) AddItem(HttpUrl(L"/small.txt"), L"x.txt", isIdle).state = static_cast<uint8_t>(state);
    scheduler.actionRefresh(withAborted);
    std::vector<int> left;
    for (int i = 0; i < DownloadItems.Count(); ++i) left.push_back(DownloadItems.Get(i)->state);
    EXPECT_EQ(withAborted ? std::vector<int>({isFailed, isIdle}) : std::vector<int>({isAborted, isFailed, isIdle}),
              left);
    // After removal, the recount leaves the one failed item as the only error and no success.
    EXPECT_EQ(1, scheduler.ErrorCount);
    EXPECT_EQ(0, scheduler.SuccessCount);
  }
}

TEST_F(SchedulerTest, RowLabelsDownloadOnlyFromRestingStates) {
  TDownloadItem& failed = AddItem(HttpUrl(L"/small.txt"), L"f.txt", isIdle);
  TDownloadItem& waiting = AddItem(HttpUrl(L"/small.txt"), L"w.txt", isIdle);
  failed.state = isFailed;
  waiting.state = isRetryWait;
  scheduler.RecountStates();
  // Row 0, which failed, goes to waiting and leaves the error count; row 1, in retry wait, is
  // refused and stays.
  scheduler.labelDownloadClick(0);
  scheduler.labelDownloadClick(1);
  EXPECT_EQ(isWaiting, failed.state);
  EXPECT_EQ(0, scheduler.ErrorCount);
  EXPECT_EQ(isRetryWait, waiting.state);
  // Abort also works from retry wait.
  scheduler.labelAbortClick(1);
  EXPECT_EQ(isAborted, waiting.state);
}

TEST_F(SchedulerTest, MinuteTickSavesTheQueueAndFreesEndedRemovedItems) {
  AddItem(HttpUrl(L"/small.txt"), L"kept.txt", isIdle);
  AddItem(HttpUrl(L"/small.txt"), L"removed.txt", isIdle);
  // Moves row 1 into RemovedItems.
  scheduler.RemoveItem(1);
  ASSERT_EQ(1, RemovedItems.Count());
  SYSTEMTIME now = {};
  now.wSecond = 1;
  // At second 1 the tick neither saves nor frees anything; at second 0 it does both.
  scheduler.Tick(now);
  EXPECT_FALSE(PathExists(scheduler.QueueFileName));
  EXPECT_EQ(1, RemovedItems.Count());
  now.wSecond = 0;
  scheduler.Tick(now);
  EXPECT_TRUE(PathExists(scheduler.QueueFileName));
  EXPECT_EQ(0, RemovedItems.Count());
  TDownloadItemList saved(true);
  // The saved list must hold only the item still in the view.
  saved.LoadFromFile(scheduler.QueueFileName);
  ASSERT_EQ(1, saved.Count());
  EXPECT_EQ(folder.File(L"kept.txt"), saved.Get(0)->fileName);
}

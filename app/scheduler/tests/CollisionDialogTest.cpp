/*
 * Drives the real collision dialog. While ShowCollisionDialog blocks the test's thread, a
 * TDialogUser thread finds the dialog, records the path and file line it shows, may tick the
 * remember box, and presses a button or Esc; its destructor then joins that thread. The cases
 * check the choice each button returns and the remember flag, the wording of the file line, and
 * the whole scheduler path with the answer remembered.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/Texts.h"
#include "app/scheduler/CollisionDialog.h"
#include "app/scheduler/tests/SchedulerFixture.h"

namespace {

// Answers the dialog from another thread as a user would: waits for it, reads what it shows,
// ticks the box when told and presses a button (or Esc).
class TDialogUser {
public:
  // thread_ is declared after control_ and tick_, so both are set before Run starts on the new
  // thread.
  TDialogUser(int control, bool tick) : control_(control), tick_(tick), thread_([this] { Run(); }) {}
  ~TDialogUser() { thread_.join(); }

  std::wstring shownPath, shownLine;
  bool found = false;

private:
  static std::wstring Text(HWND dialog, int id) {
    wchar_t text[1024] = {};
    GetDlgItemTextW(dialog, id, text, 1024);
    return text;
  }
  void Run() {
    HWND dialog = nullptr;
    // Polls for a window of the standard dialog class with the collision caption, up to 200 times
    // at 50 ms apart, about ten seconds in all; if none appears, found stays false.
    for (int i = 0; i < 200 && !dialog; ++i, Sleep(50)) dialog = FindWindowW(L"#32770", app_texts::kCollisionCaption);
    if (!dialog) return;
    found = true;
    shownPath = Text(dialog, ccPath);
    shownLine = Text(dialog, ccFileLine);
    // SendMessageW returns only once the box is ticked, so the tick lands before the posted press.
    if (tick_) SendMessageW(GetDlgItem(dialog, ccRemember), BM_CLICK, 0, 0);
    if (control_ == IDCANCEL)  // the Esc key, through the dialog's own keyboard handling
      PostMessageW(GetDlgItem(dialog, ccRemember), WM_KEYDOWN, VK_ESCAPE, 0);
    else
      PostMessageW(GetDlgItem(dialog, control_), BM_CLICK, 0, 0);
  }
  int control_;
  bool tick_;
  std::thread thread_;
};

struct TButtonCase {
  int control;
  bool tick;
  int choice;
};

class CollisionDialog : public ::testing::TestWithParam<TButtonCase> {};

}  // namespace

TEST_P(CollisionDialog, ButtonsGiveTheirChoices) {
  TTempFolder folder;
  std::wstring path = folder.File(L"exists.txt");
  WriteBytes(path, std::string(1234, 'x'));
  // Starts as the opposite of the tick, so the check below proves the dialog wrote the flag; with
  // Esc and a tick, it still comes back true.
  bool remember = !GetParam().tick;
  int choice;
  {
    // The closing brace joins the helper thread before the results are read.
    TDialogUser user(GetParam().control, GetParam().tick);
    choice = ShowCollisionDialog(nullptr, path, remember);
  }
  EXPECT_EQ(GetParam().choice, choice);
  EXPECT_EQ(GetParam().tick, remember);
}

INSTANTIATE_TEST_SUITE_P(Scheduler, CollisionDialog,
                         ::testing::Values(TButtonCase{IDCANCEL, false, 0}, TButtonCase{IDCANCEL, true, 0},
                                           TButtonCase{ccButtonOverwrite, false, 1},
                                           TButtonCase{ccButtonNumbered, true, 2}));

TEST(CollisionDialogText, SizeAndCreationDate) {
  TTempFolder folder;
  std::wstring path = folder.File(L"exists.txt");
  WriteBytes(path, std::string(1234, 'x'));
  std::wstring line = CollisionFileLine(path);
  EXPECT_EQ(0u, line.find(L"サイズ: 1234    作成日: ")) << line;
  SYSTEMTIME now;
  GetLocalTime(&now);
  EXPECT_NE(std::wstring::npos, line.find(std::to_wstring(now.wYear) + L"/")) << line;
}

// The whole way: an existing target, the option that asks, the user's answer remembered.
TEST_F(SchedulerTest, CollisionQuestionAnsweredAndRemembered) {
  options.SetInteger(oiCollisionProc, 3);
  // An existing target with other bytes makes the download collide; these bytes must still be
  // there at the end.
  WriteBytes(folder.File(L"small.txt"), "older");
  scheduler.OnAskCollision = [](TDownloadItem& item, bool& remember) {
    return ShowCollisionDialog(nullptr, item.fileName, remember);
  };
  TDownloadItem& item = AddItem(HttpUrl(L"/small.txt"), L"small.txt");
  TDialogUser user(ccButtonNumbered, true);
  ASSERT_TRUE(TickUntil([&] { return item.state == isComplete && item.IsIdle(); }));
  EXPECT_EQ(folder.File(L"small.txt"), user.shownPath);
  EXPECT_NE(folder.File(L"small.txt"), item.fileName);  // the numbered name of the item's rule
  EXPECT_EQ("small file for the socket and HTTP tests\n", ReadBytes(item.fileName));
  EXPECT_EQ("older", ReadBytes(folder.File(L"small.txt")));
  // With the box ticked, the chosen answer 2 replaces the asking value 3 in the option.
  EXPECT_EQ(2, options.GetInteger(oiCollisionProc));
}

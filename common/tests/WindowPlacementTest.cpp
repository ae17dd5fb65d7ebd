/*
 * Tests SavePlacement and RestorePlacement on a real top-level window. SavePlacement gives the
 * state, followed by the eight placement numbers as comma-separated text. RestorePlacement reads
 * such text back, applies each readable number and the state, and returns the show command it
 * chose. The fixture makes a fresh window per test and can set all eight numbers directly with
 * Place, so each test starts from known values and compares them after a save or restore. Texts
 * with the wrong field count keep the window's own size, moving it to 64, 64 only when the last
 * argument is true.
 */
#include "common/WindowPlacement.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/Handles.h"

namespace {

const wchar_t kFormClass[] = L"QuarrowPlacementTestForm";

// Registers the class at most once per process, and a failed registration is tried again on the
// next call. DefWindowProcW gives the window no behaviour of its own.
void RegisterFormClass() {
  static bool registered = false;
  if (registered) return;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = DefWindowProcW;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = kFormClass;
  registered = RegisterClassW(&windowClass) != 0;
}

// The eight numbers the text carries after the state: minimised x, y, maximised x, y, and the
// normal rectangle left, top, right, bottom.
std::vector<long> PlacementValues(HWND form) {
  // Values come back in the order the text uses, so vectors compare directly with saved and
  // restored numbers.
  WINDOWPLACEMENT p{};
  p.length = sizeof(p);
  EXPECT_TRUE(GetWindowPlacement(form, &p));
  return {p.ptMinPosition.x, p.ptMinPosition.y, p.ptMaxPosition.x, p.ptMaxPosition.y,
          p.rcNormalPosition.left, p.rcNormalPosition.top, p.rcNormalPosition.right,
          p.rcNormalPosition.bottom};
}

// Joins with ", " as SavePlacement writes, so {"0", "1"} gives "0, 1".
std::wstring Join(const std::vector<std::wstring>& fields) {
  std::wstring text;
  for (size_t i = 0; i < fields.size(); ++i) text += (i ? L", " : L"") + fields[i];
  return text;
}

// Builds the text SavePlacement is expected to give: the state, then the eight numbers.
std::wstring PlacementText(int state, const std::vector<long>& values) {
  std::vector<std::wstring> fields{std::to_wstring(state)};
  for (long v : values) fields.push_back(std::to_wstring(v));
  return Join(fields);
}

// The window's current screen rectangle, which for a shown window is where it is now, not its
// stored normal rectangle.
std::vector<long> WindowBounds(HWND form) {
  RECT r{};
  EXPECT_TRUE(GetWindowRect(form, &r));
  return {r.left, r.top, r.right, r.bottom};
}

class WindowPlacementTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterFormClass();
    // Each test gets a new window at 100, 120 sized 400 by 300, hidden since WS_VISIBLE is not
    // set; the screen size feeds the off-screen and shrink cases.
    form_.Reset(CreateWindowExW(0, kFormClass, L"form", WS_OVERLAPPEDWINDOW, 100, 120, 400, 300,
                                nullptr, nullptr, GetModuleHandleW(nullptr), nullptr));
    ASSERT_TRUE(form_);
    screenWidth_ = GetSystemMetrics(SM_CXSCREEN);
    screenHeight_ = GetSystemMetrics(SM_CYSCREEN);
  }

  // Sets all eight values directly, hidden, as a known starting point.
  void Place(const std::vector<long>& v) {
    WINDOWPLACEMENT p{};
    p.length = sizeof(p);
    // WPF_SETMINPOSITION makes the minimised position take effect, and SW_HIDE keeps the window
    // hidden. The read-back assertion below ensures the window took all eight values.
    p.flags = WPF_SETMINPOSITION;
    p.showCmd = SW_HIDE;
    p.ptMinPosition = {v[0], v[1]};
    p.ptMaxPosition = {v[2], v[3]};
    p.rcNormalPosition = {v[4], v[5], v[6], v[7]};
    ASSERT_TRUE(SetWindowPlacement(form_.Get(), &p));
    ASSERT_EQ(PlacementValues(form_.Get()), v);
  }

  void MoveTo(int left, int top, int width, int height) {
    ASSERT_TRUE(SetWindowPos(form_.Get(), nullptr, left, top, width, height,
                             SWP_NOZORDER | SWP_NOACTIVATE));
  }

  UniqueWindow form_;
  int screenWidth_ = 0;
  int screenHeight_ = 0;
};

// Place sets the normal rectangle to 100, 120, 500, 420. Moving to 150, 170 at 350 by 260 makes it
// 150, 170, 500, 430, while the minimised 11, 12 and maximised -1, -1 stay.
TEST_F(WindowPlacementTest, SaveGivesStateAndPlacementAfterMoveAndResize) {
  Place({11, 12, -1, -1, 100, 120, 500, 420});
  MoveTo(150, 170, 350, 260);
  EXPECT_EQ(SavePlacement(form_.Get()), L"0, 11, 12, -1, -1, 150, 170, 500, 430");
}

// State 0 is normal, 1 minimised and 2 maximised, and a hidden window saves 0. When the
// application is flagged minimised, 1 is saved whatever the window shows. ", 100, 120, 500, 420"
// is exactly 20 characters, so the comparison covers the whole normal rectangle.
TEST_F(WindowPlacementTest, SaveReportsWindowStateWithNormalRectangle) {
  struct Case {
    int show;
    bool applicationMinimized;
    wchar_t state;
  };
  const Case cases[] = {
      {SW_SHOWNORMAL, false, L'0'},    {SW_SHOWMAXIMIZED, false, L'2'},
      {SW_SHOWMINIMIZED, false, L'1'}, {SW_SHOWNORMAL, true, L'1'},
      {SW_SHOWMAXIMIZED, true, L'1'},  {SW_HIDE, false, L'0'},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "show " << c.show << " app minimised "
                                    << c.applicationMinimized);
    ShowWindow(form_.Get(), SW_SHOWNORMAL);
    MoveTo(100, 120, 400, 300);
    ShowWindow(form_.Get(), c.show);
    std::wstring text = SavePlacement(form_.Get(), c.applicationMinimized);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text[0], c.state) << text;
    // Whatever the state, the rectangle kept is the one the window returns to.
    EXPECT_EQ(text.substr(text.size() - 20), L", 100, 120, 500, 420") << text;
  }
}

// The saved left becomes 0 when it is greater than the screen width, and the top 0 when it is
// greater than the screen height, with the size kept. With screen width W, left W + 100 saves left
// 0 and right 300, while left exactly W stays.
TEST_F(WindowPlacementTest, SavePullsRectangleBeyondScreenBackToZero) {
  struct Case {
    int left, top;             // offsets from the screen's width and height
    long wantLeft, wantTop;    // -1: unchanged
  };
  const Case cases[] = {
      {100, -500, 0, -1},  // left beyond the right edge
      {-500, 50, -1, 0},   // top beyond the bottom edge
      {1, 1, 0, 0},        // both
      {0, 0, -1, -1},      // exactly at the edge is still on the screen's border
  };
  for (const Case& c : cases) {
    long left = screenWidth_ + c.left, top = screenHeight_ + c.top;
    SCOPED_TRACE(testing::Message() << "at " << left << ", " << top);
    Place({21, 22, -1, -1, 100, 100, 400, 300});
    MoveTo(left, top, 300, 200);
    long wantLeft = c.wantLeft < 0 ? left : c.wantLeft;
    long wantTop = c.wantTop < 0 ? top : c.wantTop;
    EXPECT_EQ(SavePlacement(form_.Get()),
              PlacementText(0, {21, 22, -1, -1, wantLeft, wantTop, wantLeft + 300, wantTop + 200}));
  }
}

TEST_F(WindowPlacementTest, RestoreSetsPlacementAndKeepsHiddenWindowHidden) {
  struct Case {
    const wchar_t* state;
    int showCommand;
  };
  const Case cases[] = {
      {L"0", SW_SHOWNORMAL}, {L"1", SW_SHOWMINIMIZED}, {L"2", SW_SHOWMAXIMIZED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "state " << c.state);
    Place({1, 2, -1, -1, 10, 20, 310, 220});
    std::wstring text = std::wstring(c.state) + L", 5, 6, -1, -1, 110, 130, 610, 530";
    // The returned show command follows the state: 0 gives SW_SHOWNORMAL, 1 SW_SHOWMINIMIZED and 2
    // SW_SHOWMAXIMIZED, yet the hidden window is not shown.
    EXPECT_EQ(RestorePlacement(text, form_.Get(), true), c.showCommand);
    EXPECT_EQ(PlacementValues(form_.Get()), (std::vector<long>{5, 6, -1, -1, 110, 130, 610, 530}));
    EXPECT_FALSE(IsWindowVisible(form_.Get()));
  }
}

TEST_F(WindowPlacementTest, RestoreShowsVisibleWindowInStoredState) {
  ShowWindow(form_.Get(), SW_SHOWNORMAL);
  // A window already visible is shown in the stored state.
  EXPECT_EQ(RestorePlacement(L"2, -1, -1, -1, -1, 110, 130, 610, 530", form_.Get(), false),
            SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsWindowVisible(form_.Get()));
  EXPECT_TRUE(IsZoomed(form_.Get()));

  EXPECT_EQ(RestorePlacement(L"0, -1, -1, -1, -1, 150, 160, 550, 460", form_.Get(), false),
            SW_SHOWNORMAL);
  EXPECT_TRUE(IsWindowVisible(form_.Get()));
  EXPECT_FALSE(IsZoomed(form_.Get()));
  // After state 0 the visible window's bounds equal the stored normal rectangle.
  EXPECT_EQ(WindowBounds(form_.Get()), (std::vector<long>{150, 160, 550, 460}));

  EXPECT_EQ(RestorePlacement(L"1, 0, 0, -1, -1, 150, 160, 550, 460", form_.Get(), false),
            SW_SHOWMINIMIZED);
  EXPECT_TRUE(IsIconic(form_.Get()));
}

TEST_F(WindowPlacementTest, RestoreKeepsEachFieldThatIsNoNumber) {
  // The maximised position reads back as -1, -1 whatever is set while the window is not
  // maximised, so only the other six values can show that a field was kept.
  const std::vector<long> before{1, 2, -1, -1, 10, 20, 310, 220};
  // Each bad text replaces one field at a time, skipping the maximised position. Text outside the
  // signed 32-bit range counts as no number.
  const std::vector<long> after{5, 6, -1, -1, 110, 130, 410, 330};
  const wchar_t* notNumbers[] = {L"", L"abc", L"12abc", L"1.5", L"1 2", L"2147483648",
                                 L"-2147483649", L"99999999999999999999", L"+", L"-", L"0x10"};
  for (const wchar_t* bad : notNumbers) {
    for (size_t field : {0, 1, 4, 5, 6, 7}) {
      SCOPED_TRACE(testing::Message() << "field " << field + 2 << " \"" << bad << "\"");
      Place(before);
      std::vector<std::wstring> fields{L"0"};
      for (long v : after) fields.push_back(std::to_wstring(v));
      // fields[0] is the state, so number i of the eight sits at i + 1.
      fields[field + 1] = bad;
      RestorePlacement(Join(fields), form_.Get(), true);
      std::vector<long> want = after;
      // Only the bad field keeps its old value; every other field takes the new one.
      want[field] = before[field];
      EXPECT_EQ(PlacementValues(form_.Get()), want);
    }
  }
}

TEST_F(WindowPlacementTest, RestoreReadsNumbersWithSignsAndBlanks) {
  Place({1, 2, -1, -1, 10, 20, 310, 220});
  // Blanks and tabs around a number and a leading plus are accepted, and -110 is applied as a
  // negative left.
  RestorePlacement(L"0,+7,  8\t, -1 ,-1, -110 ,+130,  410,330", form_.Get(), false);
  EXPECT_EQ(PlacementValues(form_.Get()), (std::vector<long>{7, 8, -1, -1, -110, 130, 410, 330}));
}

TEST_F(WindowPlacementTest, RestoreKeepsStateForUnknownStateField) {
  // Hidden, so that each restore is quick: hiding a shown window waits on the X server.
  ShowWindow(form_.Get(), SW_SHOWMAXIMIZED);
  ShowWindow(form_.Get(), SW_HIDE);
  // States other than 0, 1 and 2, the empty one included, keep the window's current state, so each
  // returns SW_SHOWMAXIMIZED and the window stays zoomed.
  for (const wchar_t* state : {L"3", L"-1", L"x", L""}) {
    SCOPED_TRACE(testing::Message() << "state \"" << state << "\"");
    std::wstring text = std::wstring(state) + L", 5, 6, -1, -1, 110, 130, 610, 530";
    EXPECT_EQ(RestorePlacement(text, form_.Get(), false), SW_SHOWMAXIMIZED);
    EXPECT_TRUE(IsZoomed(form_.Get()));
  }
}

// Empty text, eight fields, ten fields, a hundred empty fields and a single word all lack exactly
// nine fields. With false the window stays where it is; with true it moves to 64, 64, keeping its
// 300 by 200 size. Both return SW_SHOWNORMAL.
TEST_F(WindowPlacementTest, OtherFieldCountMovesOnlyDesignedWindow) {
  const std::wstring texts[] = {
      L"",
      L"0, 5, 6, 7, 8, 110, 130, 610",
      L"0, 5, 6, 7, 8, 110, 130, 610, 530, 9",
      std::wstring(99, L','),
      L"garbage",
  };
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(testing::Message() << "text of " << text.size() << " characters");
    MoveTo(500, 400, 300, 200);
    EXPECT_EQ(RestorePlacement(text, form_.Get(), false), SW_SHOWNORMAL);
    EXPECT_EQ(WindowBounds(form_.Get()), (std::vector<long>{500, 400, 800, 600}));

    EXPECT_EQ(RestorePlacement(text, form_.Get(), true), SW_SHOWNORMAL);
    EXPECT_EQ(WindowBounds(form_.Get()), (std::vector<long>{64, 64, 364, 264}));
  }
}

// The width shrinks to the screen width less 320 and the height to the screen height less 240. In
// the second move only the width is too large, so the height of 150 stays and the bottom is 64 +
// 150 = 214.
TEST_F(WindowPlacementTest, OtherFieldCountShrinksDesignedWindowToScreen) {
  MoveTo(10, 10, screenWidth_ - 100, screenHeight_ - 100);
  RestorePlacement(L"", form_.Get(), true);
  EXPECT_EQ(WindowBounds(form_.Get()),
            (std::vector<long>{64, 64, 64 + screenWidth_ - 320, 64 + screenHeight_ - 240}));

  // Only the axis that does not fit shrinks.
  MoveTo(10, 10, screenWidth_ - 100, 150);
  RestorePlacement(L"", form_.Get(), true);
  EXPECT_EQ(WindowBounds(form_.Get()), (std::vector<long>{64, 64, 64 + screenWidth_ - 320, 214}));
}

// The two-field text is not applied as a state, so the maximised window stays maximised while its
// normal rectangle moves to 64, 64 at 300 by 200.
TEST_F(WindowPlacementTest, OtherFieldCountKeepsMaximisedStateOfDesignedWindow) {
  ShowWindow(form_.Get(), SW_SHOWNORMAL);
  MoveTo(500, 400, 300, 200);
  ShowWindow(form_.Get(), SW_SHOWMAXIMIZED);
  EXPECT_EQ(RestorePlacement(L"1, 2", form_.Get(), true), SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(form_.Get()));
  std::vector<long> values = PlacementValues(form_.Get());
  EXPECT_EQ(std::vector<long>(values.begin() + 4, values.end()),
            (std::vector<long>{64, 64, 364, 264}));
}

// None of these texts gives nine readable numbers, either by field count or by fields that are no
// numbers. Each must leave all eight values unchanged and the hidden window hidden.
TEST_F(WindowPlacementTest, GarbageLeavesPlacementAlone) {
  const std::vector<long> before{1, 2, -1, -1, 10, 20, 310, 220};
  const std::wstring texts[] = {
      std::wstring(8, L','),
      L"a,b,c,d,e,f,g,h,i",
      Join(std::vector<std::wstring>(9, L"99999999999999999999999999")),
      Join(std::vector<std::wstring>(9, std::wstring(L"1\0" L"2", 3))),
      L"０，１，２，３，４，５，６，７，８",
      std::wstring(100000, L'9'),
      L"\xD83D\xDE00,\xFFFF,\x1,\x7F,\xD800,,,,",
  };
  for (const std::wstring& text : texts) {
    SCOPED_TRACE(testing::Message() << "text of " << text.size() << " characters");
    Place(before);
    RestorePlacement(text, form_.Get(), false);
    EXPECT_EQ(PlacementValues(form_.Get()), before);
    EXPECT_FALSE(IsWindowVisible(form_.Get()));
  }
}

// Reset destroys the window, leaving gone a handle with no window behind it; both calls must raise
// Exception.
TEST_F(WindowPlacementTest, WindowThatIsGoneRaises) {
  HWND gone = form_.Get();
  form_.Reset();
  EXPECT_THROW(SavePlacement(gone), Exception);
  EXPECT_THROW(RestorePlacement(L"0, 5, 6, 7, 8, 110, 130, 610, 530", gone, false), Exception);
}

}  // namespace

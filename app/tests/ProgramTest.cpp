// Quarrow.exe as a user and other programs meet it.
#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include "app/main/CommandIds.h"
#include "app/tests/ProgramFixture.h"
#include "common/FileSystem.h"
#include "download/queue/DownloadItemList.h"
#include "settings/options/QuarrowOptions.h"

namespace {

// Builds a loopback queue item with the given raw state and the state text before, so tests can
// see which items had their text cleared.
std::unique_ptr<TDownloadItem> Item(const std::wstring& name, int state) {
  auto item = std::make_unique<TDownloadItem>(nullptr);
  item->location = L"http://127.0.0.1/" + name;
  item->fileName = L"C:\\dl\\" + name;
  item->state = static_cast<uint8_t>(state);
  item->stateText = L"before";
  return item;
}

// The message box a process shows, among that process's dialog windows, once its text is in.
HWND FindMessageBoxOf(DWORD processId) {
  for (int i = 0; i < 200; ++i) {
    // #32770 is the dialog class; a box counts only once its control 0xFFFF has text, so it is not
    // taken before its content is set.
    for (HWND w = FindWindowExW(nullptr, nullptr, L"#32770", nullptr); w; w = FindWindowExW(nullptr, w, L"#32770", nullptr)) {
      DWORD owner = 0;
      GetWindowThreadProcessId(w, &owner);
      if (owner == processId && !WindowText(GetDlgItem(w, 0xFFFF)).empty()) return w;
    }
    Sleep(50);
  }
  return nullptr;
}

void SaveQueue(const TProgramFolder& program, std::vector<std::unique_ptr<TDownloadItem>> items) {
  TDownloadItemList queue(true);
  for (auto& item : items) queue.Add(std::move(item));
  queue.SaveToFile(program.QueueFile());
}

std::vector<std::unique_ptr<TDownloadItem>> Items(std::initializer_list<std::pair<const wchar_t*, int>> list) {
  std::vector<std::unique_ptr<TDownloadItem>> items;
  for (const auto& [name, state] : list) items.push_back(Item(name, state));
  return items;
}

// Starts the program on the queue in its folder; its window once the queue's rows are shown.
HWND StartOnQueue(TProgramFolder& program, UniqueHandle& process, int rows) {
  process = program.Start();
  HWND window = program.WaitForMainWindow();
  // Null unless the window appears and the list shows exactly rows items within the waits.
  return window && program.WaitForRowCount(window, rows) ? window : nullptr;
}

}  // namespace

TEST(Program, FindsItselfByPropertyAndAnswersTheBrowserQuery) {
  TProgramFolder program;
  UniqueHandle process = program.Start();
  HWND window = program.WaitForMainWindow();
  ASSERT_TRUE(window);
  // The registered query answers 0 while no browser is tracked.
  EXPECT_EQ(0, SendMessageW(window, RegisterWindowMessageW(L"WM_GETIEHANDLE"), 0, 0));  // no browser tracked
  EXPECT_EQ(L"Quarrow", WindowText(window));
  // Commands whose part of the program is not there yet are greyed. (Menus are not readable
  // from another process under Wine; the toolbar answers messages.)
  HWND toolbar = GetDlgItem(window, idToolbar);
  EXPECT_NE(0, SendMessageW(toolbar, TB_ISBUTTONENABLED, cmStopAll, 0));
  // Stop-all is enabled, while cut is greyed.
  EXPECT_EQ(0, SendMessageW(toolbar, TB_ISBUTTONENABLED, cmCut, 0));
  // The manifest makes the window per-monitor DPI aware.
  EXPECT_EQ(DPI_AWARENESS_PER_MONITOR_AWARE, GetAwarenessFromDpiAwarenessContext(GetWindowDpiAwarenessContext(window)));
  // A clean close must exit with code 0.
  EXPECT_EQ(0u, program.Close(window, process.Get()));
}

TEST(Program, SecondStartHandsItsRequestOverAndEnds) {
  TProgramFolder program;
  UniqueHandle first = program.Start({L"http://127.0.0.1/own.bin"});
  HWND window = program.WaitForMainWindow();
  ASSERT_TRUE(window);
  // The first start logs its own argument as accepted.
  EXPECT_TRUE(program.WaitForLogLine(window, L"要求を受け付けました: http://127.0.0.1/own.bin"));

  // Four arguments: a URL, an empty one, headers with a literal backslash-n, and post. The second
  // start must hand them over and end with code 0.
  UniqueHandle second = program.Start({L"http://127.0.0.1/handed.bin", L"", L"X-A: 1\\nX-B: 2", L"post"});
  ASSERT_TRUE(WaitForExit(second.Get()));
  DWORD code = 1;
  GetExitCodeProcess(second.Get(), &code);
  EXPECT_EQ(0u, code);
  EXPECT_TRUE(program.WaitForLogLine(window, L"要求を受け付けました: http://127.0.0.1/handed.bin"));

  // An argument starting with a dash is logged as ignored.
  UniqueHandle dash = program.Start({L"-embedding"});
  ASSERT_TRUE(WaitForExit(dash.Get()));
  EXPECT_TRUE(program.WaitForLogLine(window, L"要求を無視しました: -embedding"));

  UniqueHandle empty = program.Start();
  ASSERT_TRUE(WaitForExit(empty.Get()));  // a second start without arguments just ends
  EXPECT_EQ(0u, program.Close(window, first.Get()));
}

TEST(Program, SecondStartsAtTheSameMomentAllArrive) {
  TProgramFolder program;
  UniqueHandle first = program.Start();
  HWND window = program.WaitForMainWindow();
  ASSERT_TRUE(window);
  std::vector<UniqueHandle> starts;
  // Eight starts at once contend for the one shared block; every URL must still reach the log.
  for (int i = 0; i < 8; ++i) starts.push_back(program.Start({L"http://127.0.0.1/same-moment-" + std::to_wstring(i)}));
  for (UniqueHandle& start : starts) ASSERT_TRUE(WaitForExit(start.Get(), 30000));
  for (int i = 0; i < 8; ++i)
    EXPECT_TRUE(program.WaitForLogLine(window, L"要求を受け付けました: http://127.0.0.1/same-moment-" + std::to_wstring(i))) << i;
  EXPECT_EQ(0u, program.Close(window, first.Get()));
}

TEST(Program, TooLongRequestIsRefusedWithItsMessageAndNothingArrives) {
  TProgramFolder program;
  UniqueHandle first = program.Start();
  HWND window = program.WaitForMainWindow();
  ASSERT_TRUE(window);
  // 490 characters plus CR LF is 492 units: the longest request that fits.
  std::wstring fits = L"http://127.0.0.1/" + std::wstring(490 - 17, L'a');
  UniqueHandle second = program.Start({fits});
  ASSERT_TRUE(WaitForExit(second.Get()));
  EXPECT_TRUE(program.WaitForLogLine(window, L"要求を受け付けました: " + fits));

  // One more character makes 493 units, which the second start refuses.
  UniqueHandle tooLong = program.Start({fits + L"b"});
  // The refusal appears as a message box in the refused process, found by its id.
  HWND box = FindMessageBoxOf(GetProcessId(tooLong.Get()));
  ASSERT_TRUE(box);
  EXPECT_EQ(L"共有メモリを逸脱した書き込み", WindowText(GetDlgItem(box, 0xFFFF)));
  // Confirming the box lets the refused start end.
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  ASSERT_TRUE(WaitForExit(tooLong.Get()));
  // Nothing of the refused URL reached the first program's log.
  EXPECT_EQ(std::wstring::npos, program.LogPaneText(window).find(fits + L"b"));
  EXPECT_EQ(0u, program.Close(window, first.Get()));
}

TEST(Program, KilledWithWaitingItemsRestartsThemAsAborted) {
  TProgramFolder program;
  // Five items with raw states 1, 0, 4, 7 and 6, each with the state text before.
  SaveQueue(program, Items({{L"waiting.bin", 1}, {L"idle.bin", 0}, {L"done.bin", 4}, {L"retry.bin", 7}, {L"failed.bin", 6}}));
  UniqueHandle first, again;
  ASSERT_TRUE(StartOnQueue(program, first, 5));
  // The file is present while the first run is up; after the restart's clean close it must be
  // gone.
  EXPECT_TRUE(PathExists(program.File(L"lastcode.dat")));
  program.Kill(first.Get());

  HWND window = StartOnQueue(program, again, 5);
  ASSERT_TRUE(window);
  EXPECT_EQ(0u, program.Close(window, again.Get()));

  EXPECT_FALSE(PathExists(program.File(L"lastcode.dat")));
  EXPECT_TRUE(PathExists(program.SettingsFile()));
  TDownloadItemList saved(true);
  saved.LoadFromFile(program.QueueFile());
  ASSERT_EQ(5, saved.Count());
  // Waiting and idle items were cut off by the kill: aborted, their state text cleared. The
  // retry wait is no state below complete: it is stopped at the clean exit and keeps its text.
  const int expected[] = {5, 5, 4, 5, 6};
  const wchar_t* stateTexts[] = {L"", L"", L"before", L"before", L"before"};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(expected[i], saved.Get(i)->state) << i;
    EXPECT_EQ(stateTexts[i], saved.Get(i)->stateText) << i;
  }
}

TEST(Program, CleanExitLeavesWaitingItemsIdle) {
  TProgramFolder program;
  // No download slot: a tick before the close must not start the waiting item.
  TQuarrowOptions options;
  // With 0 download slots, the waiting item cannot start before the close.
  options.SetInteger(oiMaxDownloadNum, 0);
  options.SaveToFile(program.SettingsFile());
  SaveQueue(program, Items({{L"waiting.bin", 1}, {L"retry.bin", 7}}));
  UniqueHandle first;
  HWND window = StartOnQueue(program, first, 2);
  ASSERT_TRUE(window);
  EXPECT_EQ(0u, program.Close(window, first.Get()));
  TDownloadItemList saved(true);
  saved.LoadFromFile(program.QueueFile());
  ASSERT_EQ(2, saved.Count());
  // A clean exit turns the waiting item idle and the retry item aborted.
  EXPECT_EQ(isIdle, saved.Get(0)->state);
  EXPECT_EQ(isAborted, saved.Get(1)->state);
}

TEST(Program, ToggleMessageHidesToTrayAndBringsTheWindowBack) {
  TProgramFolder program;
  UniqueHandle process = program.Start();
  HWND window = program.WaitForMainWindow();
  ASSERT_TRUE(window);
  // Polls up to 5 s for the window to be shown.
  for (int i = 0; i < 100 && !IsWindowVisible(window); ++i) Sleep(50);
  ASSERT_TRUE(IsWindowVisible(window));
  // Message 5585 hides the window, and the same message shows it again.
  SendMessageW(window, 5585, 0, 0);
  EXPECT_FALSE(IsWindowVisible(window));
  SendMessageW(window, 5585, 0, 0);
  EXPECT_TRUE(IsWindowVisible(window));
  // The exit command, as the menu sends it.
  PostMessageW(window, WM_COMMAND, cmExit, 0);
  // The process must end within the default 10 s.
  EXPECT_TRUE(WaitForExit(process.Get()));
}

TEST(Program, StartsInTheTrayWhenAskedToStartMinimized) {
  TProgramFolder program;
  TQuarrowOptions options;
  options.SetBoolean(obRunMinimize, true);
  options.SaveToFile(program.SettingsFile());
  UniqueHandle process = program.Start();
  HWND window = program.WaitForMainWindow();
  ASSERT_TRUE(window);
  // Waits a second, so a window that would only be shown late is caught too.
  Sleep(1000);
  EXPECT_FALSE(IsWindowVisible(window));
  SendMessageW(window, 5585, 0, 0);
  EXPECT_TRUE(IsWindowVisible(window));
  EXPECT_EQ(0u, program.Close(window, process.Get()));
}

namespace {
// The balloons the program shows, by its window class.
std::vector<HWND> Balloons() {
  // Only visible windows of that class count, from any process.
  std::vector<HWND> found;
  for (HWND w = FindWindowExW(nullptr, nullptr, L"TformBalloon", nullptr); w; w = FindWindowExW(nullptr, w, L"TformBalloon", nullptr))
    if (IsWindowVisible(w)) found.push_back(w);
  return found;
}
}  // namespace

TEST(Program, BalloonSlidesUpWithTheTemplateTextAndClosesItself) {
  TProgramFolder program;
  WriteBytes(program.File(L"balloon.html"), "<html><head><style>p {}</style></head><body><b>Quarrow</b><br />[%MESSAGE%]</body></html>");
  UniqueHandle process = program.Start();
  HWND window = program.WaitForMainWindow();
  ASSERT_TRUE(window);
  // Message 5584 with wParam 300 is expected to open one balloon.
  PostMessageW(window, 5584, 300, 0);
  for (int i = 0; i < 100 && Balloons().empty(); ++i) Sleep(20);
  ASSERT_EQ(1u, Balloons().size());
  HWND balloon = Balloons()[0];
  EXPECT_EQ(L"Quarrow\n[]", WindowText(balloon));  // no batch has ended: the message is empty

  RECT area, rect;
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
  GetWindowRect(balloon, &rect);
  // The balloon is 214 × 46 pixels, with its right edge 3 pixels inside the work area.
  EXPECT_EQ(214, rect.right - rect.left);
  EXPECT_EQ(46, rect.bottom - rect.top);
  EXPECT_EQ(area.right - 3, rect.right);
  PostMessageW(window, 5584, 300, 0);  // ignored while one is open
  bool rested = false;
  // Polls up to 2 s for the balloon's bottom to reach the work area's bottom, where it comes to
  // rest.
  for (int i = 0; i < 100 && !rested; ++i) {
    Sleep(20);
    GetWindowRect(balloon, &rect);
    rested = rect.bottom == area.bottom;
  }
  EXPECT_TRUE(rested);
  EXPECT_EQ(1u, Balloons().size());
  // Then waits up to 4 s for it to close by itself.
  for (int i = 0; i < 200 && IsWindow(balloon); ++i) Sleep(20);
  EXPECT_FALSE(IsWindow(balloon));
  EXPECT_EQ(0u, program.Close(window, process.Get()));
}

namespace {
// A 24-bit bitmap strip of `tiles` square tiles of `size` pixels, fuchsia around a grey square.
std::string StripBitmap(int tiles, int size) {
  // Rows are padded to a multiple of 4 bytes. With 11 tiles of 24, the width is 264 and a row is
  // 792 bytes, already a multiple of 4; a width of 5 would give 15 bytes, rounded to 16.
  int width = tiles * size, rowBytes = (width * 3 + 3) & ~3;
  BITMAPFILEHEADER file = {};
  BITMAPINFOHEADER info = {};
  info.biSize = sizeof info;
  info.biWidth = width;
  info.biHeight = size;
  info.biPlanes = 1;
  info.biBitCount = 24;
  // 0x4D42 is the BM signature of a bitmap file, stored little-endian.
  file.bfType = 0x4D42;
  // The pixels follow both headers directly, with no palette.
  file.bfOffBits = sizeof file + sizeof info;
  file.bfSize = file.bfOffBits + rowBytes * size;
  std::string bytes(reinterpret_cast<const char*>(&file), sizeof file);
  bytes.append(reinterpret_cast<const char*>(&info), sizeof info);
  for (int y = 0; y < size; ++y) {
    std::string row(rowBytes, '\0');
    for (int x = 0; x < width; ++x) {
      // Each tile keeps a 4-pixel border; for size 24, only x % 24 and y within 4..19 are inner.
      bool inner = x % size > 3 && x % size < size - 4 && y > 3 && y < size - 4;
      // Bytes go blue, green, red: FF 00 FF is fuchsia, and 80 80 80 is grey.
      row[x * 3] = inner ? char(0x80) : char(0xFF);
      row[x * 3 + 1] = inner ? char(0x80) : char(0x00);
      row[x * 3 + 2] = inner ? char(0x80) : char(0xFF);
    }
    bytes += row;
  }
  return bytes;
}
}  // namespace

TEST(Program, OwnToolbarStripSizesTheButtonsToItsTiles) {
  TProgramFolder program;
  WriteBytes(program.File(L"toolbar_n.bmp"), StripBitmap(11, 24));
  UniqueHandle process = program.Start();
  HWND window = program.WaitForMainWindow();
  ASSERT_TRUE(window);
  LRESULT size = SendMessageW(GetDlgItem(window, idToolbar), TB_GETBUTTONSIZE, 0, 0);
  // The button is the tile plus 7 pixels wide and the tile plus 6 pixels high.
  EXPECT_EQ(24 + 7, LOWORD(size));
  EXPECT_EQ(24 + 6, HIWORD(size));
  EXPECT_EQ(0u, program.Close(window, process.Get()));
}

namespace {
// A program folder whose queue holds one item waiting to retry and whose completion command
// records its arguments; stopping everything then ends the batch.
struct TBatchEnd {
  TProgramFolder program;
  UniqueHandle process;
  HWND window = nullptr;

  explicit TBatchEnd(bool closeOnComplete) {
    // The tool folder's name has a blank, so the command's quoting is exercised.
    std::wstring tool = program.File(L"rec tool\\");
    CreateDirectoryW(tool.c_str(), nullptr);
    CopyFileW((AppFolder() + L"argument_recorder.exe").c_str(), (tool + L"rec.exe").c_str(), FALSE);
    TQuarrowOptions options;
    options.SetBoolean(obCommandsOnComplete, true);
    options.SetBoolean(obCloseOnComplete, closeOnComplete);
    // Two entries separated by ';': the recorder with $(MESSAGE) and $(TITLE), and a .wav path.
    options.SetString(osCommandsComplete, L"\"" + tool + L"rec.exe\" $(MESSAGE) $(TITLE);" + tool + L"done.wav");
    options.SaveToFile(program.SettingsFile());
    // The only item is saved with raw state 7, so stopping everything ends the batch.
    SaveQueue(program, Items({{L"retry.bin", 7}}));
    window = StartOnQueue(program, process, 1);
  }
  void StopAll() { PostMessageW(window, WM_COMMAND, cmStopAll, 0); }
  std::wstring RecordedArguments() {
    std::wstring path = program.File(L"argv.txt");
    for (int i = 0; i < 200 && !PathExists(path); ++i) Sleep(50);
    Sleep(100);
    std::string bytes = ReadBytes(path);
    // The recorder writes UTF-16, so there are two bytes per unit.
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / 2);
  }
};
}  // namespace

TEST(Program, StoppingTheLastItemEndsTheBatchWithBalloonAndCommand) {
  TBatchEnd batch(false);
  ASSERT_TRUE(batch.window);
  batch.StopAll();
  // Each argument is on its own line: the message, then the title.
  EXPECT_EQ(L"ダウンロードが完了しました\nQuarrow\n", batch.RecordedArguments());
  for (int i = 0; i < 100 && Balloons().empty(); ++i) Sleep(20);
  ASSERT_EQ(1u, Balloons().size());
  EXPECT_EQ(L"ダウンロードが完了しました", WindowText(Balloons()[0]));
  EXPECT_TRUE(IsWindow(batch.window));  // CloseOnComplete is off
  EXPECT_EQ(0u, batch.program.Close(batch.window, batch.process.Get()));
}

TEST(Program, CloseOnCompleteClosesAndSavesAfterTheBatch) {
  TBatchEnd batch(true);
  ASSERT_TRUE(batch.window);
  batch.StopAll();
  // With CloseOnComplete on, the program must exit by itself within 15 s.
  ASSERT_TRUE(WaitForExit(batch.process.Get(), 15000));
  EXPECT_FALSE(PathExists(batch.program.File(L"lastcode.dat")));
  TDownloadItemList saved(true);
  saved.LoadFromFile(batch.program.QueueFile());
  ASSERT_EQ(1, saved.Count());
  // The stopped retry item is saved as aborted.
  EXPECT_EQ(isAborted, saved.Get(0)->state);
}

TEST(Program, DraggedLogPaneHeightIsSavedWithTheOptions) {
  TProgramFolder program;
  {
    TQuarrowOptions options;
    options.SetBoolean(obLogViewVisible, true);
    options.SetInteger(oiLogViewHeight, 100);
    options.SaveToFile(program.SettingsFile());
  }
  UniqueHandle process = program.Start();
  HWND window = program.WaitForMainWindow();
  ASSERT_TRUE(window);
  for (int i = 0; i < 100 && !IsWindowVisible(window); ++i) Sleep(50);  // shown once created
  HWND pane = GetDlgItem(window, idLogPane);
  RECT rect;
  GetWindowRect(pane, &rect);
  EXPECT_EQ(100, rect.bottom - rect.top);

  POINT top = {rect.left + 10, rect.top};
  ScreenToClient(window, &top);
  // Presses 2 pixels above the pane's top edge and drags 40 pixels up.
  SendMessageW(window, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(top.x, top.y - 2));
  SendMessageW(window, WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(top.x, top.y - 42));
  SendMessageW(window, WM_LBUTTONUP, 0, MAKELPARAM(top.x, top.y - 42));
  GetWindowRect(pane, &rect);
  // The pane grows from 100 by the 40-pixel drag to 140.
  EXPECT_EQ(140, rect.bottom - rect.top);

  EXPECT_EQ(0u, program.Close(window, process.Get()));
  TQuarrowOptions saved;
  saved.LoadFromFile(program.SettingsFile());
  EXPECT_EQ(140, saved.GetInteger(oiLogViewHeight));
  EXPECT_TRUE(saved.GetBoolean(obLogViewVisible));
  // Window state 0 and a non-empty placement are saved as well.
  EXPECT_EQ(0, saved.GetInteger(oiWindowState));
  EXPECT_FALSE(saved.GetString(osMainPlacement).empty());
}

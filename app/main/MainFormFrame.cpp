// The window itself: its controls, their layout and the plain-text rows of the item list.
#include "app/main/MainForm.h"

#include <commctrl.h>
#include <windowsx.h>

#include <algorithm>
#include <iterator>

#include "app/Texts.h"
#include "app/main/CommandIds.h"
#include "common/FileSystem.h"

namespace {

constexpr int kSplitterHeight = 5;
constexpr int kMinimumLogHeight = 16;

// This scales from 96 dpi to the window's DPI. At 144 dpi, 320 becomes 480.
int Scaled(HWND window, int pixels) { return MulDiv(pixels, GetDpiForWindow(window), 96); }

// The toolbar: start all, stop all, start, stop, refresh | paste, copy URL, cut, delete file,
// delete | options. Images come from the system's standard set unless the program folder
// brings its own strips.
struct TToolButton {
  // An image below 0 marks a separator entry.
  int image;
  UINT command;
};
// There are 13 entries: 11 buttons and 2 separators.
const TToolButton kToolButtons[] = {
    {STD_REDOW, cmStartAll}, {STD_DELETE, cmStopAll}, {STD_UNDO, cmStart}, {STD_FIND, cmCancel},
    {STD_REPLACE, cmRefresh}, {-1, 0}, {STD_PASTE, cmPaste}, {STD_COPY, cmCopy}, {STD_CUT, cmCut},
    {STD_FILENEW, cmFileDelete}, {STD_DELETE, cmDelete}, {-1, 0}, {STD_PROPERTIES, cmSetupOptions},
};

}  // namespace

// ApplyFont needs all four controls to exist, and Layout needs their final sizes, so both run
// last.
void TformMain::CreateFrame() {
  CreateToolbar();
  CreateStatusBar();
  CreateItemList();
  CreateLogPane();
  ApplyFont();
  AddSystemCommands();
  Layout();
}

void TformMain::CreateToolbar() {
  toolbar_ = CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr,
                             WS_CHILD | WS_VISIBLE | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS | CCS_NODIVIDER,
                             0, 0, 0, 0, handle_, reinterpret_cast<HMENU>(idToolbar), nullptr, nullptr);
  // This must be sent before any button is added.
  SendMessageW(toolbar_, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
  TBADDBITMAP standard = {HINST_COMMCTRL, IDB_STD_SMALL_COLOR};
  // The standard small bitmaps are added first, so the STD_* values index into them.
  SendMessageW(toolbar_, TB_ADDBITMAP, 0, reinterpret_cast<LPARAM>(&standard));
  for (const TToolButton& tool : kToolButtons) {
    TBBUTTON button = {};
    // A separator still needs a valid image index, so it gets 0.
    button.iBitmap = tool.image < 0 ? 0 : tool.image;
    button.idCommand = static_cast<int>(tool.command);
    button.fsState = TBSTATE_ENABLED;
    button.fsStyle = tool.image < 0 ? BTNS_SEP : BTNS_BUTTON;
    SendMessageW(toolbar_, TB_ADDBUTTONSW, 1, reinterpret_cast<LPARAM>(&button));
  }
  // Own strips may change the button size, so TB_AUTOSIZE runs after them.
  LoadToolbarImages();
  SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
}

// Cuts a bitmap strip into square tiles (tile width = strip height); fuchsia is transparent.
static HIMAGELIST ImageListFromStrip(const std::wstring& path) {
  UniqueGdiObject bitmap(LoadImageW(nullptr, path.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  BITMAP info = {};
  // A missing or unreadable file, or one with zero height, yields nullptr and leaves the standard
  // images in use.
  if (!bitmap || !GetObjectW(bitmap.Get(), sizeof info, &info) || info.bmHeight <= 0) return nullptr;
  // The tile count is width divided by height. A 176×16 strip gives 11 tiles of 16×16.
  HIMAGELIST list = ImageList_Create(info.bmHeight, info.bmHeight, ILC_COLOR24 | ILC_MASK, info.bmWidth / info.bmHeight, 0);
  if (list) ImageList_AddMasked(list, static_cast<HBITMAP>(bitmap.Get()), RGB(255, 0, 255));
  return list;
}

void TformMain::LoadToolbarImages() {
  toolbarImages_ = ImageListFromStrip(ProgramFolderFile(L"toolbar_n.bmp"));
  toolbarDisabledImages_ = ImageListFromStrip(ProgramFolderFile(L"toolbar_d.bmp"));
  if (toolbarImages_) SendMessageW(toolbar_, TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbarImages_));
  if (toolbarDisabledImages_)
    SendMessageW(toolbar_, TB_SETDISABLEDIMAGELIST, 0, reinterpret_cast<LPARAM>(toolbarDisabledImages_));
  // The button size and image indexes below change only when at least one strip loaded.
  if (!toolbarImages_ && !toolbarDisabledImages_) return;
  // Own images: the buttons shrink to fit them.
  int size = 0, ignored = 0;
  // Tile size comes from the normal strip, or from the disabled one when only that loaded.
  ImageList_GetIconSize(toolbarImages_ ? toolbarImages_ : toolbarDisabledImages_, &size, &ignored);
  // The button size is the tile plus 7 by tile plus 6. A 16-pixel tile gives 23×22.
  SendMessageW(toolbar_, TB_SETBUTTONSIZE, 0, MAKELPARAM(size + 7, size + 6));
  // Buttons index the strips from 0 in the order of the toolbar.
  int image = 0;
  for (int i = 0; i < static_cast<int>(std::size(kToolButtons)); ++i) {
    if (kToolButtons[i].image < 0) continue;
    TBBUTTONINFOW info = {};
    info.cbSize = sizeof info;
    info.dwMask = TBIF_IMAGE;
    info.iImage = image++;
    // The button is addressed by its command id, which requires each id to appear once in
    // kToolButtons.
    SendMessageW(toolbar_, TB_SETBUTTONINFOW, kToolButtons[i].command, reinterpret_cast<LPARAM>(&info));
  }
}

void TformMain::CreateStatusBar() {
  statusBar_ = CreateWindowExW(0, STATUSCLASSNAMEW, nullptr, WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 0, 0,
                               handle_, reinterpret_cast<HMENU>(idStatusBar), nullptr, nullptr);
}

void TformMain::CreateItemList() {
  // LVS_OWNERDATA makes the list virtual. It holds only a row count, set in RefreshRows, and asks
  // for text through ItemDisplayText.
  itemList_ = CreateWindowExW(WS_EX_CLIENTEDGE, WC_LISTVIEWW, nullptr,
                              WS_CHILD | WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
                              0, 0, 0, 0, handle_, reinterpret_cast<HMENU>(idItemList), nullptr, nullptr);
  ListView_SetExtendedListViewStyle(itemList_, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  const std::pair<const wchar_t*, int> columns[] = {
      {app_texts::kColumnFileName, 320}, {app_texts::kColumnState, 220}, {app_texts::kColumnProgress, 60}};
  // The columns are file name, state and progress, with widths scaled to the DPI.
  for (int i = 0; i < 3; ++i) {
    LVCOLUMNW column = {};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    column.pszText = const_cast<wchar_t*>(columns[i].first);
    column.cx = Scaled(handle_, columns[i].second);
    column.iSubItem = i;
    ListView_InsertColumn(itemList_, i, &column);
  }
}

// The log pane shows the program's own lines (requests handed over) until the item logs are
// shown there.
void TformMain::CreateLogPane() {
  // The pane is created without WS_VISIBLE. Layout shows it only when logViewVisible_ is set.
  logPane_ = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", nullptr,
                             WS_CHILD | WS_VSCROLL | ES_MULTILINE | ES_READONLY | ES_AUTOVSCROLL, 0, 0, 0, 0,
                             handle_, reinterpret_cast<HMENU>(idLogPane), nullptr, nullptr);
}

void TformMain::ApplyFont() {
  NONCLIENTMETRICSW metrics = {};
  metrics.cbSize = sizeof metrics;
  // This fetches the system message font for the window's DPI.
  SystemParametersInfoForDpi(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0, GetDpiForWindow(handle_));
  // font_ keeps the font alive, because WM_SETFONT does not pass ownership to the controls.
  font_.Reset(CreateFontIndirectW(&metrics.lfMessageFont));
  for (HWND control : {toolbar_, statusBar_, itemList_, logPane_})
    SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(font_.Get()), TRUE);
}

// The system commands sit in the window's system menu from position 5 on.
void TformMain::AddSystemCommands() {
  HMENU system = GetSystemMenu(handle_, FALSE);
  // systemCommands_ must already be loaded, which FormCreate does before CreateFrame.
  HMENU commands = GetSubMenu(systemCommands_, 0);
  int position = 5;
  InsertMenuW(system, position++, MF_BYPOSITION | MF_SEPARATOR, 0, nullptr);
  for (int i = 0; i < GetMenuItemCount(commands); ++i) {
    wchar_t caption[128] = {};
    // Captions longer than 127 characters are truncated.
    GetMenuStringW(commands, i, caption, 128, MF_BYPOSITION);
    UINT id = GetMenuItemID(commands, i);
    // An item id of 0, which is what GetMenuItemID reports for a separator, is inserted as a
    // separator.
    InsertMenuW(system, position++, MF_BYPOSITION | (id == 0 ? MF_SEPARATOR : MF_STRING), id, caption);
  }
}

// This gives 0 when the pane is hidden, 16 when it is minimized, and otherwise the stored height.
int TformMain::LogPaneHeight() const { return logViewVisible_ ? (logViewMinimized_ ? kMinimumLogHeight : logViewHeight_) : 0; }

void TformMain::SetLogPaneHeight(int height) {
  // Heights below kMinimumLogHeight are raised to it, so a drag can never shrink the pane away.
  logViewHeight_ = std::max(kMinimumLogHeight, height);
  Layout();
}

void TformMain::Layout() {
  // Calls made before the status bar exists, for example during creation, do nothing.
  if (!handle_ || !statusBar_) return;
  RECT client;
  GetClientRect(handle_, &client);
  // The status bar and toolbar size themselves first, so their heights can be read below.
  SendMessageW(statusBar_, WM_SIZE, 0, 0);
  SendMessageW(toolbar_, TB_AUTOSIZE, 0, 0);
  RECT bar = {};
  GetWindowRect(statusBar_, &bar);
  int top = 0, bottom = client.bottom - (bar.bottom - bar.top);
  if (toolbarVisible_) {
    RECT tools = {};
    GetWindowRect(toolbar_, &tools);
    top = tools.bottom - tools.top;
  }
  ShowWindow(toolbar_, toolbarVisible_ ? SW_SHOW : SW_HIDE);
  // The pane is capped so the list keeps 40 pixels. With a bottom of 100 and a top of 30, a
  // 200-pixel pane is cut to 30.
  int log = std::min(LogPaneHeight(), std::max(0, bottom - top - 40));
  ShowWindow(logPane_, logViewVisible_ ? SW_SHOW : SW_HIDE);
  // The kSplitterHeight gap left above the pane is the area that OnSplitter reports.
  int listBottom = logViewVisible_ ? bottom - log - kSplitterHeight : bottom;
  MoveWindow(itemList_, 0, top, client.right, std::max(0, listBottom - top), TRUE);
  if (logViewVisible_) MoveWindow(logPane_, 0, bottom - log, client.right, log, TRUE);
  // These are the right edges of five parts. The last part, -1, stretches to the window edge and
  // is part 4, which the status bar texts use.
  int panels[5] = {20, 70, 120, 170, -1};
  for (int& width : panels) width = width < 0 ? -1 : Scaled(handle_, width);
  SendMessageW(statusBar_, SB_SETPARTS, 5, reinterpret_cast<LPARAM>(panels));
}

// The splitter is the gap between the list and the log pane: dragging it sets the pane's height,
// a double click minimizes the pane or opens it again.
bool TformMain::OnSplitter(int y) const {
  if (!logViewVisible_) return false;
  RECT pane;
  GetWindowRect(logPane_, &pane);
  // This turns the pane's screen rectangle into client coordinates, to match the mouse y value.
  MapWindowPoints(nullptr, handle_, reinterpret_cast<POINT*>(&pane), 2);
  // With the pane's top at 300, y values from 295 to 299 hit the splitter.
  return y >= pane.top - kSplitterHeight && y < pane.top;
}

void TformMain::SplitterMouse(UINT message, LPARAM lParam) {
  // GET_Y_LPARAM keeps the sign, so positions above the window stay correct while the mouse is
  // captured.
  int y = GET_Y_LPARAM(lParam);
  if (message == WM_LBUTTONDOWN && OnSplitter(y)) {
    splitterDragStart_ = y;
    // Mouse capture keeps moves arriving when the pointer leaves the window during a drag.
    SetCapture(handle_);
  } else if (message == WM_MOUSEMOVE && splitterDragStart_ >= 0) {
    logViewMinimized_ = false;
    // Each move applies only the delta since the last one. Moving up 10 pixels makes the delta
    // −10, so the pane grows by 10.
    SetLogPaneHeight(logViewHeight_ - (y - splitterDragStart_));
    splitterDragStart_ = y;
  } else if (message == WM_LBUTTONUP && splitterDragStart_ >= 0) {
    // A value of -1 means no drag is in progress.
    splitterDragStart_ = -1;
    ReleaseCapture();
  } else if (message == WM_LBUTTONDBLCLK && OnSplitter(y)) {
    logViewMinimized_ = !logViewMinimized_;
    Layout();
  }
}

void TformMain::RefreshRows() {
  // The flags keep the scroll position and skip a full invalidate. The InvalidateRect call that
  // follows repaints without erasing, which avoids flicker.
  ListView_SetItemCountEx(itemList_, DownloadItems.Count(), LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  InvalidateRect(itemList_, nullptr, FALSE);
  UpdateStatusBar();
}

void TformMain::ItemDisplayText(NMLVDISPINFOW& info) {
  // The row count set in the view can lag behind DownloadItems, so rows past its end get no text.
  if (!(info.item.mask & LVIF_TEXT) || info.item.iItem >= DownloadItems.Count()) return;
  const TDownloadItem& item = *DownloadItems.Get(info.item.iItem);
  std::wstring text;
  if (info.item.iSubItem == 0) {
    // When the path has no backslash, npos + 1 wraps to 0 and the whole name is shown.
    // "C:\d\a.zip" shows as "a.zip".
    text = item.fileName.empty() ? item.location : item.fileName.substr(item.fileName.find_last_of(L'\\') + 1);
  } else if (info.item.iSubItem == 1) {
    // The item's own text takes precedence over the text derived from its state.
    text = item.text.empty() ? StateText(item.state) : item.text;
  } else {
    text = std::to_wstring(item.progress) + L"%";
  }
  // The text is cut to the buffer the list view provides.
  lstrcpynW(info.item.pszText, text.c_str(), info.item.cchTextMax);
}

void TformMain::UpdateStatusBar() {
  int downloading = ActiveItems.Count();
  // Parts 1 to 3 show successes, active transfers and errors.
  SendMessageW(statusBar_, SB_SETTEXTW, 1, reinterpret_cast<LPARAM>(std::to_wstring(SuccessCount).c_str()));
  SendMessageW(statusBar_, SB_SETTEXTW, 2, reinterpret_cast<LPARAM>(std::to_wstring(downloading).c_str()));
  SendMessageW(statusBar_, SB_SETTEXTW, 3, reinterpret_cast<LPARAM>(std::to_wstring(ErrorCount).c_str()));
  wchar_t text[128] = {};
  if (DownloadItems.Count() > 0) {
    // swprintf returns the characters written, so the selected count is appended right after the
    // item count. With no items, part 4 is cleared.
    int length = swprintf(text, 128, app_texts::kItemCountFormat, DownloadItems.Count());
    int selected = ListView_GetSelectedCount(itemList_);
    if (selected > 0) swprintf(text + length, 128 - length, app_texts::kSelectedCountFormat, selected);
  }
  SendMessageW(statusBar_, SB_SETTEXTW, 4, reinterpret_cast<LPARAM>(text));
}

void TformMain::UpdateCaption() {
  std::wstring caption = app_texts::kProgramTitle;
  if (ActiveItems.Count() > 0) {
    int n = 0, m = 0, p = 0;
    for (int i = 0; i < DownloadItems.Count(); ++i) {
      const TDownloadItem& item = *DownloadItems.Get(i);
      n += item.state == isRunning;
      m += item.state == isRunning || item.state == isWaiting;
      if (item.state == isRunning) p += item.progress;
    }
    wchar_t text[128];
    // The percentage is the sum of running progress divided by running plus waiting items. Two
    // running items at 60 and 90 plus one waiting give 150 × 100 / 300 = 50.
    swprintf(text, 128, app_texts::kDownloadingCaptionFormat, m == 0 || p == 0 ? 0 : p * 100 / (100 * m), n, m);
    caption = text;
  }
  SetWindowTextW(handle_, caption.c_str());
  // The tray tip is truncated to szTip. It is always stored, but only sent to the shell while the
  // icon is shown.
  lstrcpynW(tray_.szTip, caption.c_str(), static_cast<int>(std::size(tray_.szTip)));
  if (trayVisible_) Shell_NotifyIconW(NIM_MODIFY, &tray_);
}

void TformMain::AppendLog(const std::wstring& line) {
  // Moving an empty selection to the end and replacing it appends the line without disturbing the
  // existing text.
  int end = GetWindowTextLengthW(logPane_);
  SendMessageW(logPane_, EM_SETSEL, end, end);
  SendMessageW(logPane_, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>((line + L"\r\n").c_str()));
}

void TformMain::SetMenuCheck(UINT command, bool checked) {
  CheckMenuItem(GetMenu(handle_), command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
  CheckMenuItem(GetSystemMenu(handle_, FALSE), command, MF_BYCOMMAND | (checked ? MF_CHECKED : MF_UNCHECKED));
}

std::vector<int> TformMain::SelectedRows() const {
  std::vector<int> rows;
  // The search starts at -1 so row 0 is included. It ends when -1 comes back.
  for (int row = -1; (row = ListView_GetNextItem(itemList_, row, LVNI_SELECTED)) >= 0;) rows.push_back(row);
  return rows;
}

std::wstring TformMain::ProgramFile(const wchar_t* extension) const { return ChangeFileExt(ModuleFileName(), extension); }
std::wstring TformMain::ProgramFolderFile(const wchar_t* name) const { return AppFolder() + name; }

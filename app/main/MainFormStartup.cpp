// Creation of the main window, its options and the first tick that restores the queue.
#include "app/main/MainForm.h"

#include <commctrl.h>

#include "app/Texts.h"
#include "app/main/CommandIds.h"
#include "common/Exceptions.h"
#include "common/FileStream.h"
#include "common/FileSystem.h"
#include "common/StringReader.h"
#include "common/TextCodec.h"
#include "common/WindowPlacement.h"
#include "download/log/MainWindowLog.h"

namespace {
constexpr const wchar_t* kWindowClass = L"TformMain";
// This file exists while the program runs with a loaded queue. It is deleted only at the end of a
// completed FormClose.
constexpr const wchar_t* kCrashMarker = L"lastcode.dat";

void RegisterWindowClass(WNDPROC procedure) {
  WNDCLASSEXW windowClass = {};
  windowClass.cbSize = sizeof windowClass;
  // CS_DBLCLKS is required for the window to receive WM_LBUTTONDBLCLK, which the splitter uses.
  windowClass.style = CS_DBLCLKS;
  windowClass.lpfnWndProc = procedure;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(idAppIcon));
  windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  // System colour brushes are given as the colour index plus one.
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  windowClass.lpszClassName = kWindowClass;
  windowClass.hIconSm = windowClass.hIcon;
  RegisterClassExW(&windowClass);
}
}  // namespace

void TformMain::FormCreate() {
  try {
    RegisterWindowClass(&TformMain::WindowProc);
    HINSTANCE instance = GetModuleHandleW(nullptr);
    HWND window = CreateWindowExW(0, kWindowClass, app_texts::kProgramTitle, WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN,
                                  CW_USEDEFAULT, CW_USEDEFAULT, 720, 480, nullptr,
                                  LoadMenuW(instance, MAKEINTRESOURCEW(idMainMenu)), instance, this);
    if (!window) throw Exception(L"CreateWindowEx");
    accelerators_ = LoadAcceleratorsW(instance, MAKEINTRESOURCEW(idAccelerators));
    // This must load before CreateFrame, because AddSystemCommands copies this menu.
    systemCommands_ = LoadMenuW(instance, MAKEINTRESOURCEW(idSystemCommands));
    ReplaceBrowserQueryAnswer();
    options_.SetStateTextFormat(app_texts::kStateTextFormat);
    appInstances_ = std::make_unique<TAppInstances>(L"hQuarrow.appinst", 1);
    appInstances_->RegisterWindow(handle_);
    CreateLists();
    CreateFrame();
    // Clicking a preset folder makes it the default folder option.
    presets_.OnFolderClick = [this](TFolderItemNode& folder) { options_.SetString(osDefaultFolder, folder.Path()); };
    presetMenus_ = std::make_unique<TFolderTreeMenus>(presets_);
    CreateTrayIcon();
    // The checker list is attached and filled before LoadOptions, which reads options that may
    // refer to it.
    options_.SetCheckerList(&checkers_);
    checkers_.LoadFolder(ProgramFolderFile(L"CompleteChecker\\"));
    LoadOptions();
    // This runs after LoadOptions so that its menu and toolbar states are set last.
    EnableImplementedCommands();
    // StartupTimerTimer kills this same one-second timer and starts it again through StartTicking.
    SetTimer(handle_, kTimerInternal, 1000, nullptr);
    // Other programs find the running program by this property and value: only once the
    // window is complete, so that whoever finds it can talk to all of it.
    SetPropW(handle_, L"hQuarrow.appinst", reinterpret_cast<HANDLE>(static_cast<uintptr_t>(85200)));
  } catch (...) {
    RaiseWrapped(L"TformMain.FormCreate");
  }
}

// The registered message asks for the tracked browser window; the window procedure answers it.
void TformMain::ReplaceBrowserQueryAnswer() { getIEHandleMessage_ = RegisterWindowMessageW(L"WM_GETIEHANDLE"); }

void TformMain::CreateLists() {
  ConfigureMainWindowLog(logManager_);
  hostNames_.clear();
}

void TformMain::ShowInitially() {
  // Window state 1, or the run-minimized option, starts the window minimized without activating
  // it, and in the tray if that is enabled.
  if (options_.GetInteger(oiWindowState) == 1 || options_.GetBoolean(obRunMinimize)) {
    ShowWindow(handle_, SW_SHOWMINNOACTIVE);
    if (minimizeToTray_) MinimizeProgram();
    return;
  }
  ShowWindow(handle_, options_.GetInteger(oiWindowState) == 2 ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL);
}

void TformMain::LoadOptions() {
  try {
    options_.LoadOrInitialize(ProgramFile(L".ini"));
    RestorePlacement(options_.GetString(osMainPlacement), handle_, true);
    if (options_.GetBoolean(obTopMost)) SetWindowPos(handle_, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    toolbarVisible_ = options_.GetBoolean(obToolBarVisible);
    logViewMinimized_ = options_.GetBoolean(obLogViewMinimized);
    // A stored height of 0 or less keeps the current default.
    if (options_.GetInteger(oiLogViewHeight) > 0) logViewHeight_ = options_.GetInteger(oiLogViewHeight);
    logViewVisible_ = options_.GetBoolean(obLogViewVisible);
    minimizeToTray_ = options_.GetBoolean(obMinimizeToTray);
    if (options_.GetBoolean(obImportIECookiesOnStart)) ImportIECookies(cookies_);
    ApplyAlphaBlend();
    SetMenuCheck(cmDownloadManagerEnabled, options_.GetBoolean(obDownloadManagerEnabled));
    SetMenuCheck(cmToggleToolbar, toolbarVisible_);
    SetMenuCheck(cmToggleLogView, logViewVisible_);
    // Layout runs after the visibility flags are loaded, so the first layout uses them.
    Layout();
  } catch (...) {
    RaiseWrapped(L"TformMain.LoadOptions;");
  }
}

void TformMain::ApplyAlphaBlend() {
  // Only the low byte counts, so 300 becomes 44. A value of 255 means opaque and removes the
  // layered style.
  int alpha = options_.GetInteger(oiMainAlphaBlend) & 0xFF;
  LONG_PTR style = GetWindowLongPtrW(handle_, GWL_EXSTYLE);
  if (options_.GetBoolean(obMainAlphaBlendEnabled) && alpha < 255) {
    SetWindowLongPtrW(handle_, GWL_EXSTYLE, style | WS_EX_LAYERED);
    SetLayeredWindowAttributes(handle_, 0, static_cast<BYTE>(alpha), LWA_ALPHA);
  } else if (style & WS_EX_LAYERED) {
    SetWindowLongPtrW(handle_, GWL_EXSTYLE, style & ~WS_EX_LAYERED);
  }
}

void TformMain::SaveOptions() {
  try {
    WINDOWPLACEMENT placement = {};
  placement.length = sizeof placement;
    GetWindowPlacement(handle_, &placement);
    // The codes match ShowInitially: 1 is minimized, 2 is maximized, and 0 is normal.
    int state = ProgramMinimized() ? 1 : placement.showCmd == SW_SHOWMAXIMIZED ? 2 : 0;
    options_.SetInteger(oiWindowState, state);
    options_.SetBoolean(obLogViewMinimized, logViewMinimized_);
    options_.SetInteger(oiLogViewHeight, logViewHeight_);
    options_.SetBoolean(obLogViewVisible, logViewVisible_);
    options_.SetBoolean(obToolBarVisible, toolbarVisible_);
    options_.SetString(osMainPlacement, SavePlacement(handle_, ProgramMinimized()));
    // The top row index is restored later by ScrollToSavedOffset.
    options_.SetInteger(oiOffsetY, ListView_GetTopIndex(itemList_));
    options_.SaveToFile(ProgramFile(L".ini"));
  } catch (...) {
    RaiseWrapped(L"TformMain.SaveOptions");
  }
}

// ---- the first tick ----

void TformMain::StartupTimerTimer() {
  // Killing the timer keeps a second tick from running the start-up again while this one is still
  // busy.
  KillTimer(handle_, kTimerInternal);
  try {
    RestoreList();
    RecountStates();
    LoadPresets();
    LoadHostsFile();
    // Command-line requests are queued after the list and the settings they may need are loaded.
    if (!arguments_.empty()) QueueRequest(arguments_);
  } catch (...) {
    // Ticking resumes before RaiseWrapped, so it resumes even when that call does not return.
    StartTicking();
    RaiseWrapped(L"TformMain.StartupTimerTimer");
  }
  StartTicking();
}

// From now on the timer runs the once-a-second tick, even when the start-up failed half-way.
void TformMain::StartTicking() {
  startupDone_ = true;
  SetTimer(handle_, kTimerInternal, 1000, nullptr);
}

void TformMain::RestoreList() {
  std::wstring queueFile = ProgramFile(L".lst");
  if (!FileExists(queueFile)) { RefreshRows(); return; }
  try {
    // A load failure returns before the marker is written, so that state does not cause an abort
    // on the next start.
    DownloadItems.LoadFromFile(queueFile);
  } catch (const std::exception&) {
    RefreshRows();  // what was read stays; without a marker the next start does not stop it
    return;
  }
  try {
    // A marker left from the last run aborts its unfinished items. The marker is then written
    // again for this run.
    if (FileExists(ProgramFolderFile(kCrashMarker))) AbortInterruptedItems();
    TFileStream marker(ProgramFolderFile(kCrashMarker), TFileMode::Create);
    for (int i = 0; i < DownloadItems.Count(); ++i) InstallItemCallbacks(*DownloadItems.Get(i));
    RefreshRows();
    ScrollToSavedOffset();
  } catch (...) {
    RaiseWrapped(L"TformMain.RestoreList;");
  }
}

// The marker still there means the last run ended without its saves: nothing of its queue
// restarts by itself.
void TformMain::AbortInterruptedItems() {
  for (int i = 0; i < DownloadItems.Count(); ++i) {
    TDownloadItem& item = *DownloadItems.Get(i);
    // This relies on the state order: every state from isComplete up stays as it is.
    if (item.state >= isComplete) continue;
    item.state = isAborted;
    item.stateText.clear();
  }
}

// The saved offset is the top row: rows have one height while they are plain text.
void TformMain::ScrollToSavedOffset() {
  int top = options_.GetInteger(oiOffsetY);
  if (top <= 0 || top >= DownloadItems.Count()) return;
  // To put row 50 at the top with 20 rows per page, row 69 is made visible, which scrolls row 50
  // to the top.
  int last = std::min(DownloadItems.Count() - 1, top + ListView_GetCountPerPage(itemList_) - 1);
  ListView_EnsureVisible(itemList_, last, FALSE);
}

void TformMain::InstallItemCallbacks(TDownloadItem& item) { scheduler_.InstallItemCallbacks(item); }

void TformMain::LoadPresets() {
  std::wstring path = ProgramFolderFile(L"DefaultFolders.xml");
  // A missing presets file leaves the presets empty.
  if (FileExists(path)) presets_.LoadFromXMLFile(path);
}

void TformMain::LoadHostsFile() {
  wchar_t system[MAX_PATH] = {};
  GetSystemDirectoryW(system, MAX_PATH);
  // This is the standard hosts file path under the system directory.
  std::wstring path = std::wstring(system) + L"\\drivers\\etc\\hosts";
  if (!FileExists(path)) return;
  TFileStream file(path, TFileMode::OpenRead);
  TStringReader reader;
  reader.Open(file);
  for (std::wstring line; reader.ReadLine(line);) {
    line = Trim(line);
    size_t space = line.find(L' ');
    // Blank lines, comments and lines without a space are skipped. Lines separated only by tabs
    // are skipped too.
    if (line.empty() || line[0] == L'#' || space == std::wstring::npos) continue;
    hostNames_.push_back(line.substr(space + 1));
  }
}

// ---- requests ----

void TformMain::WMNotifyCommonMemory() {
  try {
    // The text another instance left in shared memory is split into fields and queued like
    // command-line arguments.
    QueueRequest(SplitRequestText(appInstances_->ReadText()));
  } catch (...) {
    RaiseWrapped(L"TformMain.WMNotifyCommonMemory");
  }
}

// Requests wait here for intake, which turns them into items; until then the log pane shows
// each as it comes.
void TformMain::QueueRequest(const std::vector<std::wstring>& fields) {
  std::optional<TMakeRequestDownloadItem> request = RequestFromParams(fields);
  if (!request) {
    // A rejected request is logged with its first field, or with nothing when there are no fields.
    AppendLog(app_texts::kRequestIgnored + (fields.empty() ? std::wstring() : fields[0]));
    return;
  }
  AppendLog(app_texts::kRequestReceived + request->location);
  // The request is moved into the queue, because the optional is not used afterwards.
  RequestQueue.push_back(std::move(*request));
}

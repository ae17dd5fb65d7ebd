/*
 * Shows the file-collision question as a modal dialog whose template is built in memory as a
 * buffer of WORDs. ShowCollisionDialog lays out the controls and hands a TDialogState through the
 * dialog's init parameter. DialogProc stores that pointer under DWLP_USER on WM_INITDIALOG, and
 * InitDialog fills in the path, the file line and the icon. Each button press maps its id to 0, 1
 * or 2, reads the checkbox and ends the dialog. The state sits on ShowCollisionDialog's stack,
 * which lasts through the whole modal loop.
 */
#include "app/scheduler/CollisionDialog.h"

#include <shellapi.h>

#include <vector>

#include "app/Texts.h"
#include "common/Handles.h"

namespace {

// A dialog template built in memory, so the dialog needs no resource of the program that
// shows it: a header, then items, each aligned on a DWORD.
class TDialogTemplate {
public:
  // The header is laid out as style, extended style, item count, position, size, an empty menu,
  // the default class and the caption. DS_SETFONT requires the point size and face name to follow.
  TDialogTemplate(const wchar_t* caption, short cx, short cy) {
    DWORD style = DS_MODALFRAME | DS_SETFONT | DS_CENTER | WS_POPUP | WS_CAPTION | WS_SYSMENU;
    AddDword(style);
    AddDword(0);
    // The position of the item-count word is recorded so that AddItem can raise it for each
    // control.
    countAt_ = words_.size();
    AddWords({0, 0, 0, static_cast<WORD>(cx), static_cast<WORD>(cy), 0, 0});  // count, x, y, cx, cy, menu, class
    AddText(caption);
    words_.push_back(9);
    AddText(L"MS UI Gothic");
  }
  // `kind`: 0x0080 button, 0x0082 static.
  void AddItem(WORD kind, DWORD style, short x, short y, short cx, short cy, WORD id, const wchar_t* text) {
    // Each item must start on a DWORD boundary, and an odd number of WORDs means the next item
    // would sit two bytes off.
    if (words_.size() % 2) words_.push_back(0);
    AddDword(style | WS_CHILD | WS_VISIBLE);
    AddDword(0);
    // 0xFFFF followed by `kind` names a predefined control class by its atom instead of by a
    // string.
    AddWords({static_cast<WORD>(x), static_cast<WORD>(y), static_cast<WORD>(cx), static_cast<WORD>(cy), id, 0xFFFF, kind});
    AddText(text);
    words_.push_back(0);  // no creation data
    // The header's item count has to match the number of items that follow.
    ++words_[countAt_];
  }
  // The pointer stays valid only while this object lives and no more words are added.
  const DLGTEMPLATE* Get() const { return reinterpret_cast<const DLGTEMPLATE*>(words_.data()); }

private:
  void AddDword(DWORD value) { AddWords({LOWORD(value), HIWORD(value)}); }
  void AddWords(std::initializer_list<WORD> values) { words_.insert(words_.end(), values); }
  void AddText(const wchar_t* text) {
    // wchar_t is 16 bits on Windows, so each character fits one WORD.
    for (; *text; ++text) words_.push_back(static_cast<WORD>(*text));
    words_.push_back(0);
  }
  std::vector<WORD> words_;
  size_t countAt_ = 0;
};

struct TDialogState {
  std::wstring path;
  bool remember = false;
  UniqueIcon icon;  // the file's shell icon, shown while the dialog is up
};

constexpr WORD kButton = 0x0080, kStatic = 0x0082;

void InitDialog(HWND dialog, TDialogState& state) {
  SetDlgItemTextW(dialog, ccPath, state.path.c_str());
  SetDlgItemTextW(dialog, ccFileLine, CollisionFileLine(state.path).c_str());
  SHFILEINFOW info = {};
  // When the call returns zero, no icon is set and the icon static stays blank.
  if (SHGetFileInfoW(state.path.c_str(), 0, &info, sizeof info, SHGFI_ICON | SHGFI_LARGEICON)) {
    state.icon.Reset(info.hIcon);
    SendDlgItemMessageW(dialog, ccIcon, STM_SETICON, reinterpret_cast<WPARAM>(state.icon.Get()), 0);
  }
}

INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // Until WM_INITDIALOG stores the pointer, DWLP_USER reads zero, so any messages that come
  // earlier fall through to FALSE below.
  auto* state = reinterpret_cast<TDialogState*>(GetWindowLongPtrW(dialog, DWLP_USER));
  if (message == WM_INITDIALOG) {
    SetWindowLongPtrW(dialog, DWLP_USER, lParam);
    InitDialog(dialog, *reinterpret_cast<TDialogState*>(lParam));
    return TRUE;
  }
  if (message != WM_COMMAND || !state) return FALSE;
  // Overwrite maps to 1 and Numbered to 2, while any other id, such as a checkbox click, maps to
  // -1 and is left to default handling.
  int choice = LOWORD(wParam) == ccButtonOverwrite ? 1 : LOWORD(wParam) == ccButtonNumbered ? 2 : -1;
  // IDCANCEL arrives from Esc, the close box and the Skip button, which carries that id, and all
  // three mean 0.
  if (LOWORD(wParam) == IDCANCEL) choice = 0;
  if (choice < 0) return FALSE;
  // The checkbox is read at the moment a button ends the dialog, so it applies to whichever choice
  // was made.
  state->remember = IsDlgButtonChecked(dialog, ccRemember) == BST_CHECKED;
  EndDialog(dialog, choice);
  return TRUE;
}

std::wstring LocalTimeText(const FILETIME& time) {
  FILETIME local;
  SYSTEMTIME parts;
  // If either conversion fails, the line has no date.
  if (!FileTimeToLocalFileTime(&time, &local) || !FileTimeToSystemTime(&local, &parts)) return L"";
  wchar_t text[32];
  swprintf(text, 32, L"%04u/%02u/%02u %02u:%02u:%02u", parts.wYear, parts.wMonth, parts.wDay, parts.wHour,
           parts.wMinute, parts.wSecond);
  return text;
}

}  // namespace

std::wstring CollisionFileLine(const std::wstring& path) {
  WIN32_FILE_ATTRIBUTE_DATA data = {};
  // When the file is missing or cannot be read, the line is empty.
  if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data)) return L"";
  uint64_t size = (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
  return app_texts::kCollisionSize + std::to_wstring(size) + app_texts::kCollisionCreated +
         LocalTimeText(data.ftCreationTime);
}

int ShowCollisionDialog(HWND owner, const std::wstring& path, bool& remember) {
  using namespace app_texts;
  TDialogTemplate dialog(kCollisionCaption, 280, 104);
  dialog.AddItem(kStatic, SS_ICON, 7, 7, 21, 20, ccIcon, L"");
  dialog.AddItem(kStatic, SS_LEFT | SS_NOPREFIX, 36, 7, 237, 10, 0xFFFF, kCollisionText);
  dialog.AddItem(kStatic, SS_LEFT | SS_NOPREFIX, 36, 20, 237, 20, ccPath, L"");
  dialog.AddItem(kStatic, SS_LEFT | SS_NOPREFIX, 36, 42, 237, 10, ccFileLine, L"");
  dialog.AddItem(kButton, BS_AUTOCHECKBOX | WS_TABSTOP, 7, 62, 200, 10, ccRemember, kCollisionRemember);
  // Skip is the default push button and carries IDCANCEL, so it shares the result 0 with Esc.
  dialog.AddItem(kButton, BS_DEFPUSHBUTTON | WS_TABSTOP, 7, 80, 84, 16, IDCANCEL, kCollisionSkip);
  dialog.AddItem(kButton, BS_PUSHBUTTON | WS_TABSTOP, 98, 80, 84, 16, ccButtonOverwrite, kCollisionOverwrite);
  dialog.AddItem(kButton, BS_PUSHBUTTON | WS_TABSTOP, 189, 80, 84, 16, ccButtonNumbered, kCollisionNumbered);
  TDialogState state;
  state.path = path;
  // The template lives in memory, so the executable's instance handle is enough and no dialog
  // resource is needed.
  INT_PTR choice = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.Get(), owner, DialogProc,
                                           reinterpret_cast<LPARAM>(&state));
  remember = state.remember;
  // A failed DialogBoxIndirectParamW returns -1, which becomes 0, meaning skip; `remember` then
  // keeps its default of false.
  return choice < 0 ? 0 : static_cast<int>(choice);
}

// The texts the main program shows, in one place. Texts of a library the program links (the
// transfer log, the checker host) stay with that library. Menu captions and shortcuts live in
// the resource script (main/Quarrow.rc).
#pragma once
#include <string>

namespace app_texts {
// The preset menus were given something that is not a menu.
inline constexpr const wchar_t* kMenuTargetNotAMenu = L"ターゲットは TMenuItem の派生でなければなりません";

inline constexpr const wchar_t* kProgramTitle = L"Quarrow";

// The shared block of the running program.
inline constexpr const wchar_t* kSharedMemoryOverrun = L"共有メモリを逸脱した書き込み";
inline std::wstring SharedMemoryCannotOpen(const std::wstring& name) { return L"共有メモリ[" + name + L"]を開けません"; }

// End of a batch.
inline constexpr const wchar_t* kDownloadComplete = L"ダウンロードが完了しました";
inline constexpr const wchar_t* kDownloadFailed = L"ダウンロードに失敗しました<br />";
inline constexpr const wchar_t* kDownloadCountsFormat = L"エラー %d, 停止 %d, 成功 %d";

// Closing.
inline constexpr const wchar_t* kConfirmExit = L"ダウンロード中のアイテムがあります．終了しますか？";
inline constexpr const wchar_t* kConfirmCaption = L"確認";

// The row's progress line.
inline constexpr const wchar_t* kStateTextFormat =
    L"%dls% / %tds% %uni1% (転送速度: %spd% %uni2%/sec - 残り時間: %rem%)";

// Status bar and caption.
inline constexpr const wchar_t* kItemCountFormat = L"アイテム数: %d";
inline constexpr const wchar_t* kSelectedCountFormat = L" / 選択数: %d";
inline constexpr const wchar_t* kDownloadingCaptionFormat = L"%d%% (%d / %d) - Downloading";

// The item list's columns while rows are plain text.
inline constexpr const wchar_t* kColumnFileName = L"ファイル名";
inline constexpr const wchar_t* kColumnState = L"状態";
inline constexpr const wchar_t* kColumnProgress = L"進捗";

// Lines of the log pane about requests handed to the program.
inline constexpr const wchar_t* kRequestReceived = L"要求を受け付けました: ";
inline constexpr const wchar_t* kRequestIgnored = L"要求を無視しました: ";

// The question about a download whose file exists already.
inline constexpr const wchar_t* kCollisionCaption = L"ファイルの重複";
inline constexpr const wchar_t* kCollisionText = L"以下のファイルは既に存在しています";
inline constexpr const wchar_t* kCollisionSize = L"サイズ: ";
inline constexpr const wchar_t* kCollisionCreated = L"    作成日: ";
inline constexpr const wchar_t* kCollisionSkip = L"ダウンロードしない";
inline constexpr const wchar_t* kCollisionOverwrite = L"上書きする";
inline constexpr const wchar_t* kCollisionNumbered = L"連番でダウンロード";
inline constexpr const wchar_t* kCollisionRemember = L"今後この確認を行わない";

// A queue file that could not be written.
inline constexpr const wchar_t* kErrorCaption = L"Error";
}  // namespace app_texts

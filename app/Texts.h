// The texts the main program shows, in one place. Texts of a library the program links (the
// transfer log, the checker host) stay with that library.
#pragma once

namespace app_texts {
// The preset menus were given something that is not a menu.
inline constexpr const wchar_t* kMenuTargetNotAMenu = L"ターゲットは TMenuItem の派生でなければなりません";
}  // namespace app_texts

// The texts of the transfer log that a user may see, in one place: the log pane shows them when
// an entry cannot be written.
#pragma once

namespace log_texts {
// Each is followed by a line break and the log type's name.
inline constexpr const wchar_t* kUnknownLogType = L"未定義のログタイプです";
inline constexpr const wchar_t* kNotATopLevelLogType = L"最上位に置けないログタイプです";
}  // namespace log_texts

// The texts of the page archive that reach the user (as the item's status text).
#pragma once

namespace archive_text {
constexpr const wchar_t* Complete = L"Download Complete.";
constexpr const wchar_t* NotWebURL = L"http または https の URL ではありません: ";
constexpr const wchar_t* PageFailed = L"ページを取得できません: ";
constexpr const wchar_t* TimedOut = L"時間切れ";
constexpr const wchar_t* Stopped = L"中止されました";
constexpr const wchar_t* TooManyRedirects = L"リダイレクトが多すぎます";
constexpr const wchar_t* BadRedirect = L"リダイレクト先が http/https ではありません";
constexpr const wchar_t* PartLimit = L"部品の数の上限に達しました";
constexpr const wchar_t* ByteLimit = L"大きさの上限を超えます";
constexpr const wchar_t* NoBody = L"本文がまだ作られていません";
constexpr const wchar_t* FileExists = L"ファイルが既にあります: ";
}  // namespace archive_text

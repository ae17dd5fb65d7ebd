// The figures of a download item's progress line: sizes and speed in automatic units, the
// remaining time, and the row template with its six placeholders filled. Pure text work (and
// the one tick rule for when a line is due): the item's progress handler feeds these.
#pragma once
#include <cstdint>
#include <string>

// Unit names by number: 0 "Byte", 1 "KB", 2 "MB", 3 "GB", 4 "TB", 5 "-".
std::wstring SizeUnitName(int unit);

// The unit a byte count is shown in: kilobytes (a started kilobyte counts whole), then up by
// 1024 while the value stays above 1024, at most terabytes.
int AutoSizeUnit(int64_t bytes);
// `bytes` expressed in `unit` (1 KB and up): kilobytes rounded up, then divided by 1024 per
// further unit without rounding.
double SizeInUnit(int64_t bytes, int unit);
// A value of `unit` as the row shows it: thousands separators of the user's locale, no
// decimals for KB, two for MB and larger.
std::wstring FormatSizeValue(double value, int unit);
// A number with thousands separators and `decimals` decimals, in the user's locale.
std::wstring FormatThousands(double value, int decimals);

// Whether a line due at tick `due` is due at tick `now`. The 32-bit millisecond tick wraps every
// 49.7 days, so the ticks are compared by their difference (right while they are less than 24.8
// days apart); `due` 0 means at once, whatever the tick.
bool ProgressLineDue(uint32_t now, uint32_t due);

// Seconds as hours (not limited), minutes and seconds: 3725 -> "1:02:05".
std::wstring FormatRemaining(uint64_t seconds);

// The six texts of a progress line and the percentage, for a position of a total and the
// milliseconds since the attempt began.
struct TProgressFigures {
  int32_t Percent = 0;
  std::wstring DownloadedText, TotalText, SizeUnit, SpeedText, SpeedUnit, RemainText;
};
// total > 0. The speed is the position per whole second since the start (at least one second),
// so a resumed part counts as received; no remaining time while the speed is 0.
TProgressFigures MakeProgressFigures(int64_t position, int64_t total, uint64_t elapsedMs);

// The template with the first occurrence of each of %dls% %tds% %uni1% %spd% %uni2% %rem%
// replaced (case-sensitive).
std::wstring FillProgressTemplate(const std::wstring& pattern, const TProgressFigures& figures);

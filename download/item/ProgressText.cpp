/*
 * Turns byte counts and elapsed time into the texts of a download's progress line.
 * MakeProgressFigures picks a unit with AutoSizeUnit, scales with SizeInUnit and formats with
 * FormatSizeValue, which adds the user's locale separators through FormatThousands.
 * FillProgressTemplate then puts those texts into the row template. The total picks one unit for
 * both sizes, so downloaded and total always share a unit; the speed picks its own.
 */
#include "download/item/ProgressText.h"

#include <windows.h>

#include <cmath>
#include <cwchar>

namespace {

const int kTopUnit = 4;  // terabytes: the automatic unit goes no higher

// The separators of the user's locale, "," and "." where the locale says nothing.
std::wstring LocaleText(LCTYPE type, const wchar_t* fallback) {
  wchar_t buffer[8] = {};
  // GetLocaleInfoW counts the terminating null, so 0 (failure, including a separator too long for
  // 8 characters) and 1 (empty text) both give the fallback.
  if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 8) <= 1) return fallback;
  return buffer;
}

void ReplaceFirst(std::wstring& text, const std::wstring& placeholder, const std::wstring& value) {
  size_t at = text.find(placeholder);
  // Only the first occurrence is replaced; a repeated placeholder stays as written.
  if (at != std::wstring::npos) text.replace(at, placeholder.size(), value);
}

}  // namespace

std::wstring SizeUnitName(int unit) {
  static const wchar_t* const names[] = {L"Byte", L"KB", L"MB", L"GB", L"TB", L"-"};
  return unit >= 0 && unit <= 5 ? names[unit] : L"-";
}

int AutoSizeUnit(int64_t bytes) {
  // Starts from kilobytes rounded up: 3,000,000 bytes give 2930 KB, which is above 1024, so the
  // result is unit 2 (about 2.86 MB).
  double value = SizeInUnit(bytes, 1);
  int unit = 1;
  while (value > 1024 && unit < kTopUnit) {
    value /= 1024;
    ++unit;
  }
  return unit;
}

double SizeInUnit(int64_t bytes, int unit) {
  // A started kilobyte counts whole, so a few bytes never show as "0 KB".
  double value = static_cast<double>(bytes / 1024 + (bytes % 1024 != 0 ? 1 : 0));
  for (int u = 1; u < unit; ++u) value /= 1024;
  return value;
}

std::wstring FormatThousands(double value, int decimals) {
  wchar_t digits[64];
  std::swprintf(digits, 64, L"%.*f", decimals, value);
  std::wstring text = digits;
  std::wstring decimalPart;
  size_t point = text.find(L'.');
  if (point != std::wstring::npos) {
    decimalPart = LocaleText(LOCALE_SDECIMAL, L".") + text.substr(point + 1);
    text.erase(point);
  }
  bool negative = !text.empty() && text[0] == L'-';
  if (negative) text.erase(0, 1);
  const std::wstring separator = LocaleText(LOCALE_STHOUSAND, L",");
  // Groups are inserted from the right, so earlier insert points stay valid: "1234567" becomes
  // "1234,567", then "1,234,567".
  for (size_t group = text.size(); group > 3; group -= 3) text.insert(group - 3, separator);
  return (negative ? L"-" : L"") + text + decimalPart;
}

std::wstring FormatSizeValue(double value, int unit) { return FormatThousands(value, unit <= 1 ? 0 : 2); }

// The unsigned difference read as signed stays right across the tick's wraparound to 0.
bool ProgressLineDue(uint32_t now, uint32_t due) { return due == 0 || static_cast<int32_t>(now - due) >= 0; }

std::wstring FormatRemaining(uint64_t seconds) {
  wchar_t text[40];
  std::swprintf(text, 40, L"%llu:%.2u:%.2u", static_cast<unsigned long long>(seconds / 3600),
                static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
  return text;
}

TProgressFigures MakeProgressFigures(int64_t position, int64_t total, uint64_t elapsedMs) {
  TProgressFigures f;
  // 128-bit product: a position of many gigabytes times 100 still fits.
  __int128 percent = static_cast<__int128>(position) * 100 / total;
  // Clamped to 0..100, so a position past the total shows as 100.
  f.Percent = static_cast<int32_t>(percent > 100 ? 100 : (percent < 0 ? 0 : percent));

  int sizeUnit = AutoSizeUnit(total);
  f.TotalText = FormatSizeValue(SizeInUnit(total, sizeUnit), sizeUnit);
  f.DownloadedText = FormatSizeValue(SizeInUnit(position, sizeUnit), sizeUnit);
  f.SizeUnit = SizeUnitName(sizeUnit);

  uint64_t seconds = elapsedMs / 1000;
  // At least one second, so the division below never divides by zero.
  if (seconds == 0) seconds = 1;
  int64_t speed = position > 0 ? static_cast<int64_t>(static_cast<uint64_t>(position) / seconds) : 0;
  int speedUnit = AutoSizeUnit(speed);
  f.SpeedText = FormatSizeValue(SizeInUnit(speed, speedUnit), speedUnit);
  f.SpeedUnit = SizeUnitName(speedUnit);

  // The +1 rounds up: 500 bytes left at 1000 bytes per second gives 1 second, "0:00:01", never 0
  // while bytes remain.
  if (speed > 0 && total >= position) f.RemainText = FormatRemaining(static_cast<uint64_t>((total - position) / speed + 1));
  return f;
}

std::wstring FillProgressTemplate(const std::wstring& pattern, const TProgressFigures& figures) {
  std::wstring text = pattern;
  ReplaceFirst(text, L"%dls%", figures.DownloadedText);
  ReplaceFirst(text, L"%tds%", figures.TotalText);
  ReplaceFirst(text, L"%uni1%", figures.SizeUnit);
  ReplaceFirst(text, L"%spd%", figures.SpeedText);
  ReplaceFirst(text, L"%uni2%", figures.SpeedUnit);
  ReplaceFirst(text, L"%rem%", figures.RemainText);
  return text;
}

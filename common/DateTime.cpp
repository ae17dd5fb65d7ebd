/*
 * Converts between calendar fields and TDateTime, a day count from 1899-12-30 whose fraction holds
 * the time of day. Encoding validates every field and counts days with era-based civil-calendar
 * arithmetic, and decoding rounds to the millisecond and runs the inverse. TryParseDateTime reads
 * one fixed text form. FormatDateTime walks a pattern token by token with a formatter object that
 * holds the decoded parts and the 12-hour state, and asks the user locale for names and its own
 * date and time forms. FormatInteger fills a printf-like pattern holding at most one %d field.
 */
#include "common/DateTime.h"

#include <windows.h>

#include <cmath>
#include <cstdlib>

#include "common/Exceptions.h"
#include "common/TextCodec.h"
#include "common/TextParsing.h"

namespace {

// The number of milliseconds in a day, 86,400,000.
constexpr int64_t kMSecsPerDay = 24LL * 60 * 60 * 1000;
// 1970-01-01 in days since 1899-12-30.
constexpr int64_t kUnixEpochSerial = 25569;

// Every fourth year is a leap year, except century years not divisible by 400, so 1900 is not a
// leap year and 2000 is.
bool IsLeapYear(int year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

int DaysInMonth(int year, int month) {
  static const int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month must be 1..12 to index the table; TryEncodeDateTime checks this before calling.
  return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days of the proleptic Gregorian calendar, counted in 400-year eras from 1970-01-01.
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // Years are taken as starting in March so the leap day ends the year, and 146097 is the number
  // of days in 400 Gregorian years. For 1970-01-01, y becomes 1969, era 4, yoe 369, doy 306 and
  // doe 135080, and 4 * 146097 + 135080 - 719468 = 0.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, TDateTimeParts& parts) {
  // This reverses DaysFromCivil. It moves day 0 back to the March-based origin, splits the count
  // into eras, years and days, and the last term counts January and February toward the following
  // year.
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  parts.day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  parts.month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  parts.year = static_cast<int>(yoe + era * 400 + (parts.month <= 2));
}

}  // namespace

// ---- encoding and decoding ----

bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& value) {
  if (year < 1 || year > 9999 || month < 1 || month > 12) return false;
  if (day < 1 || day > DaysInMonth(year, month)) return false;
  if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) return false;
  if (millisecond < 0 || millisecond > 999) return false;
  // The epoch serial turns day numbers counted from 1970-01-01 into days counted from 1899-12-30.
  const double date = static_cast<double>(DaysFromCivil(year, month, day) + kUnixEpochSerial);
  const double time = (((hour * 60 + minute) * 60 + second) * 1000.0 + millisecond) / kMSecsPerDay;
  // Before the epoch the time still runs forwards within the day, away from zero.
  value = date < 0 ? date - time : date + time;
  return true;
}

TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond) {
  TDateTime value;
  if (!TryEncodeDateTime(year, month, day, hour, minute, second, millisecond, value))
    throw EConvertError(L"Invalid argument to date encode");
  return value;
}

TDateTimeParts DecodeDateTime(TDateTime value) {
  // Round the whole value once, so that 23:59:59.9996 carries into the next day.
  const int64_t total = std::llround(value * kMSecsPerDay);
  // Division truncates toward zero and the time comes from the magnitude, which mirrors the
  // encoding: -1.25 gives total -108,000,000, days -1 and ms 21,600,000, which is 06:00.
  const int64_t days = total / kMSecsPerDay;
  int64_t ms = std::llabs(total) % kMSecsPerDay;
  TDateTimeParts parts;
  CivilFromDays(days - kUnixEpochSerial, parts);
  parts.millisecond = static_cast<int>(ms % 1000);
  ms /= 1000;
  parts.second = static_cast<int>(ms % 60);
  ms /= 60;
  parts.minute = static_cast<int>(ms % 60);
  parts.hour = static_cast<int>(ms / 60);
  // 1899-12-30 was a Saturday.
  parts.dayOfWeek = static_cast<int>(((days + 6) % 7 + 7) % 7);
  return parts;
}

TDateTime SystemTimeToDateTime(const SYSTEMTIME& time) {
  // SYSTEMTIME fields out of range make EncodeDateTime raise EConvertError.
  return EncodeDateTime(time.wYear, time.wMonth, time.wDay, time.wHour, time.wMinute, time.wSecond,
                        time.wMilliseconds);
}

SYSTEMTIME DateTimeToSystemTime(TDateTime value) { return PartsToSystemTime(DecodeDateTime(value)); }

// The fields are cast to WORD without any checks here.
SYSTEMTIME PartsToSystemTime(const TDateTimeParts& parts) {
  SYSTEMTIME time{};
  time.wYear = static_cast<WORD>(parts.year);
  time.wMonth = static_cast<WORD>(parts.month);
  time.wDay = static_cast<WORD>(parts.day);
  time.wDayOfWeek = static_cast<WORD>(parts.dayOfWeek);
  time.wHour = static_cast<WORD>(parts.hour);
  time.wMinute = static_cast<WORD>(parts.minute);
  time.wSecond = static_cast<WORD>(parts.second);
  time.wMilliseconds = static_cast<WORD>(parts.millisecond);
  return time;
}

TDateTime Now() {
  SYSTEMTIME time;
  // Reads local time, not UTC.
  GetLocalTime(&time);
  return SystemTimeToDateTime(time);
}

// ---- reading "yyyy-mm-dd hh:nn[:ss]" ----

namespace {

// Reads between minDigits and maxDigits decimal digits at `at`.
bool ReadNumber(const std::wstring& s, size_t& at, size_t minDigits, size_t maxDigits, int& value) {
  return ReadDigits(s, at, minDigits, maxDigits, value);
}

bool Expect(const std::wstring& s, size_t& at, wchar_t c) {
  if (at >= s.size() || s[at] != c) return false;
  ++at;
  return true;
}

}  // namespace

bool TryParseDateTime(const std::wstring& text, TDateTime& value) {
  // After trimming, the text must hold a four-digit year, one- or two-digit month, day, hour and
  // minute, and optional seconds, with at least one space between date and time and nothing after
  // the last field.
  const std::wstring s = Trim(text);
  size_t at = 0;
  // Only second starts at 0, because the seconds are optional; the other fields are always read
  // before they are used.
  int year, month, day, hour, minute, second = 0;
  if (!ReadNumber(s, at, 4, 4, year) || !Expect(s, at, L'-') || !ReadNumber(s, at, 1, 2, month) ||
      !Expect(s, at, L'-') || !ReadNumber(s, at, 1, 2, day) || !Expect(s, at, L' '))
    return false;
  while (at < s.size() && s[at] == L' ') ++at;
  if (!ReadNumber(s, at, 1, 2, hour) || !Expect(s, at, L':') || !ReadNumber(s, at, 1, 2, minute))
    return false;
  // Any text left after the minutes must be a colon followed by one or two digits.
  if (at < s.size() && (!Expect(s, at, L':') || !ReadNumber(s, at, 1, 2, second))) return false;
  if (at != s.size()) return false;
  // Range checks, such as month 13 or a day past the month's end, are left to TryEncodeDateTime.
  return TryEncodeDateTime(year, month, day, hour, minute, second, 0, value);
}

// ---- FormatDateTime ----

namespace {

wchar_t Upper(wchar_t c) { return c >= L'a' && c <= L'z' ? static_cast<wchar_t>(c - 32) : c; }
bool IsLetter(wchar_t c) { return Upper(c) >= L'A' && Upper(c) <= L'Z'; }

// Case-insensitive comparison of the pattern at `at` with an upper-case ASCII word.
bool StartsWithWord(const std::wstring& s, size_t at, const wchar_t* word) {
  for (; *word; ++word, ++at)
    if (at >= s.size() || Upper(s[at]) != *word) return false;
  return true;
}

std::wstring Number(int value, int minDigits) {
  std::wstring digits = std::to_wstring(value);
  if (static_cast<int>(digits.size()) < minDigits) digits.insert(0, minDigits - digits.size(), L'0');
  return digits;
}

std::wstring LocaleText(LCTYPE type) {
  wchar_t buffer[128];
  int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 128);
  // The returned length counts the terminating null, which is dropped.
  return length > 0 ? std::wstring(buffer, length - 1) : std::wstring();
}

// Month 1..12; day of week 0 Sunday..6 Saturday. The locale numbers its days from Monday.
std::wstring MonthName(int month, bool longName) {
  // The locale's month-name constants are consecutive, as are the day-name constants starting at
  // Monday.
  return LocaleText((longName ? LOCALE_SMONTHNAME1 : LOCALE_SABBREVMONTHNAME1) + month - 1);
}

std::wstring DayName(int dayOfWeek, bool longName) {
  // Sunday (0) maps to 6 and Monday (1) maps to 0.
  const int fromMonday = (dayOfWeek + 6) % 7;
  return LocaleText((longName ? LOCALE_SDAYNAME1 : LOCALE_SABBREVDAYNAME1) + fromMonday);
}

class TDateTimeFormatter {
public:
  TDateTimeFormatter(const std::wstring& format, TDateTime value)
      : f_(format), value_(value), parts_(DecodeDateTime(value)) {}

  std::wstring Run() {
    while (at_ < f_.size()) Step();
    return out_;
  }

private:
  // One token: a run of one letter, a quoted text, or a single character.
  void Step() {
    const wchar_t starter = f_[at_++];
    wchar_t token = Upper(starter);
    if (IsLetter(starter)) {
      // An "m" run directly after an hour letter run means minutes, so "hh:mm" shows minutes,
      // while "mm/dd" and the "mm" in "ss mm" show months. A pattern that opens with "m" counts as
      // a month because lastLetter_ starts as a blank.
      if (token == L'M' && lastLetter_ == L'H') token = L'N';
      lastLetter_ = token;
    }
    switch (token) {
      case L'Y': Year(CountRun(starter)); break;
      case L'M': Month(CountRun(starter)); break;
      case L'D': Day(CountRun(starter)); break;
      case L'H': Hour(CountRun(starter)); break;
      // Minutes, seconds and milliseconds are zero-padded to the run length, capped at 2, 2 and 3
      // digits: "n" gives "7", while "nn" and "nnn" both give "07".
      case L'N': out_ += Number(parts_.minute, Clamp(CountRun(starter), 2)); break;
      case L'S': out_ += Number(parts_.second, Clamp(CountRun(starter), 2)); break;
      case L'Z': out_ += Number(parts_.millisecond, Clamp(CountRun(starter), 3)); break;
      // "t" gives the locale's short time without seconds, and "tt" or longer gives the time with
      // seconds.
      case L'T': out_ += CountRun(starter) == 1 ? TimeText(TIME_NOSECONDS) : TimeText(0); break;
      case L'A': Marker(); break;
      case L'C': DateAndTime(CountRun(starter)); break;
      case L'\'':
      case L'"': Quoted(starter); break;
      default: out_ += starter;
    }
  }

  static int Clamp(int count, int most) { return count > most ? most : count; }

  // The run length of the letter just read, the letter included; the run is consumed.
  int CountRun(wchar_t starter) {
    int count = 1;
    while (at_ < f_.size() && Upper(f_[at_]) == Upper(starter)) {
      ++at_;
      ++count;
    }
    return count;
  }

  // "y" and "yy" give the last two digits of the year, and three or more give four digits.
  void Year(int count) { out_ += count <= 2 ? Number(parts_.year % 100, 2) : Number(parts_.year, 4); }

  void Month(int count) {
    // "m" and "mm" give the number padded to the run length, "mmm" the abbreviated name, and
    // "mmmm" or longer the full name.
    if (count <= 2) out_ += Number(parts_.month, count);
    else out_ += MonthName(parts_.month, count > 3);
  }

  void Day(int count) {
    // "ddddd" gives the locale's short date, and six or more letters give its long date.
    switch (count) {
      case 1:
      case 2: out_ += Number(parts_.day, count); break;
      case 3: out_ += DayName(parts_.dayOfWeek, false); break;
      case 4: out_ += DayName(parts_.dayOfWeek, true); break;
      case 5: out_ += DateText(DATE_SHORTDATE); break;
      default: out_ += DateText(DATE_LONGDATE);
    }
  }

  void Hour(int count) {
    // Once a marker lies ahead, or one has already been output, hours run 1..12: hour 0 becomes 12
    // and 13 becomes 1.
    if (MarkerFollows()) twelveHour_ = true;
    int hour = parts_.hour;
    if (twelveHour_) hour = hour == 0 ? 12 : hour > 12 ? hour - 12 : hour;
    out_ += Number(hour, Clamp(count, 2));
  }

  // Whether a 12-hour marker comes before the next hour letters (outside quotes). Only the first
  // "a" decides, as it always has.
  bool MarkerFollows() const {
    bool quoted = false;
    for (size_t p = at_; p < f_.size(); ++p) {
      const wchar_t c = f_[p];
      if (c == L'\'' || c == L'"') quoted = !quoted;
      if (quoted) continue;
      // Scanning stops at the next hour letter, so a marker placed after a later hour field
      // affects only that field.
      if (c == L'h' || c == L'H') return false;
      if (c == L'a' || c == L'A')
        return StartsWithWord(f_, p, L"AM/PM") || StartsWithWord(f_, p, L"A/P") ||
               StartsWithWord(f_, p, L"AMPM");
    }
    return false;
  }

  void Marker() {
    const size_t p = at_ - 1;
    const bool pm = parts_.hour >= 12;
    // "AM/PM" copies two letters from the pattern itself, keeping their case, so "am/pm" at 14:00
    // outputs "pm". "A/P" copies one letter, and "AMPM" uses the locale's designators.
    if (StartsWithWord(f_, p, L"AM/PM")) {
      out_ += f_.substr(pm ? p + 3 : p, 2);
      at_ = p + 5;
      twelveHour_ = true;
    } else if (StartsWithWord(f_, p, L"A/P")) {
      out_ += f_[pm ? p + 2 : p];
      at_ = p + 3;
      twelveHour_ = true;
    } else if (StartsWithWord(f_, p, L"AMPM")) {
      out_ += LocaleText(pm ? LOCALE_S2359 : LOCALE_S1159);
      at_ = p + 4;
      twelveHour_ = true;
    } else if (StartsWithWord(f_, p, L"AAAA")) {
      out_ += DayName(parts_.dayOfWeek, true);
      at_ = p + 4;
    } else if (StartsWithWord(f_, p, L"AAA")) {
      out_ += DayName(parts_.dayOfWeek, false);
      at_ = p + 3;
    } else {
      // An "a" that starts none of the words is copied as it is, and scanning moves on by one
      // character.
      out_ += f_[p];
    }
  }

  void DateAndTime(int) {
    out_ += DateText(DATE_SHORTDATE);
    // The time is appended only when it is not exactly midnight to the second; milliseconds are
    // ignored.
    if (parts_.hour != 0 || parts_.minute != 0 || parts_.second != 0) out_ += L" " + TimeText(0);
  }

  void Quoted(wchar_t quote) {
    // The text up to the next quote of the same kind is copied without the quotes, and an unclosed
    // quote copies the rest of the pattern.
    const size_t end = f_.find(quote, at_);
    out_ += f_.substr(at_, end == std::wstring::npos ? std::wstring::npos : end - at_);
    at_ = end == std::wstring::npos ? f_.size() : end + 1;
  }

  // The locale's own date and time forms. Before 1601 the system refuses; our own form stands in.
  std::wstring DateText(DWORD flags) const {
    SYSTEMTIME time = PartsToSystemTime(parts_);
    wchar_t buffer[128];
    int length = GetDateFormatW(LOCALE_USER_DEFAULT, flags, &time, nullptr, buffer, 128);
    if (length > 0) return std::wstring(buffer, length - 1);
    // Fallback form year/month/day, padded to 4, 2 and 2 digits.
    return Number(parts_.year, 4) + L"/" + Number(parts_.month, 2) + L"/" + Number(parts_.day, 2);
  }

  std::wstring TimeText(DWORD flags) const {
    SYSTEMTIME time = PartsToSystemTime(parts_);
    wchar_t buffer[128];
    int length = GetTimeFormatW(LOCALE_USER_DEFAULT, flags, &time, nullptr, buffer, 128);
    if (length > 0) return std::wstring(buffer, length - 1);
    std::wstring text = Number(parts_.hour, 2) + L":" + Number(parts_.minute, 2);
    return flags & TIME_NOSECONDS ? text : text + L":" + Number(parts_.second, 2);
  }

  // A reference, so the formatter must not outlive the pattern; FormatDateTime builds and runs it
  // within one expression.
  const std::wstring& f_;
  TDateTime value_;
  TDateTimeParts parts_;
  size_t at_ = 0;
  std::wstring out_;
  wchar_t lastLetter_ = L' ';
  bool twelveHour_ = false;
};

}  // namespace

std::wstring FormatDateTime(const std::wstring& format, TDateTime value) {
  return TDateTimeFormatter(format, value).Run();
}

// ---- FormatInteger ----

namespace {

// Wider fields than this are no file name part; refusing them keeps a mistyped setting from
// asking for gigabytes of blanks.
constexpr int kMaxFieldWidth = 1024;

struct TIntegerField {
  bool leftAlign = false;
  bool zeroPad = false;
  int width = 0;
  int precision = -1;  // -1: none given
};

[[noreturn]] void RaiseInvalidFormat(const std::wstring& pattern) {
  throw EConvertError(L"Format '" + pattern + L"' invalid or incompatible with argument");
}

bool ReadFieldNumber(const std::wstring& s, size_t& at, int& value) {
  // Digits are optional here (minimum 0), and a value over kMaxFieldWidth fails the field.
  return ReadDigits(s, at, 0, std::wstring::npos, value) && value <= kMaxFieldWidth;
}

// Reads flags, width, precision and the conversion after a '%'; `at` ends past the 'd'.
bool ReadIntegerField(const std::wstring& s, size_t& at, TIntegerField& field) {
  // The "-" and "0" flags may come in any order and repeat, so every leading zero is taken as a
  // flag: "%005d" means zero padding with width 5.
  for (; at < s.size() && (s[at] == L'-' || s[at] == L'0'); ++at) {
    if (s[at] == L'-') field.leftAlign = true;
    else field.zeroPad = true;
  }
  if (!ReadFieldNumber(s, at, field.width)) return false;
  if (at < s.size() && s[at] == L'.') {
    ++at;
    if (!ReadFieldNumber(s, at, field.precision)) return false;
  }
  if (at >= s.size() || (s[at] != L'd' && s[at] != L'D')) return false;
  ++at;
  return true;
}

std::wstring FormatOne(const TIntegerField& field, int32_t value) {
  const int64_t wide = value;
  // Widening to 64 bits first lets -2147483648 be negated to its magnitude.
  std::wstring digits = std::to_wstring(wide < 0 ? -wide : wide);
  // Precision sets a minimum digit count, so "%.3d" with 7 gives "007".
  if (field.precision > static_cast<int>(digits.size()))
    digits.insert(0, field.precision - digits.size(), L'0');
  const std::wstring sign = value < 0 ? L"-" : L"";
  const int pad = field.width - static_cast<int>(sign.size() + digits.size());
  // Width counts the sign, so "%04d" with -7 pads two places and gives "-007"; a width at or below
  // the text's length never truncates.
  if (pad <= 0) return sign + digits;
  if (field.leftAlign) return sign + digits + std::wstring(pad, L' ');
  // As in printf, zeros fill the field only when no precision says how many digits there are.
  if (field.zeroPad && field.precision < 0) return sign + std::wstring(pad, L'0') + digits;
  // Right-aligned with blanks: "%5.3d" with 42 gives "  042".
  return std::wstring(pad, L' ') + sign + digits;
}

}  // namespace

std::wstring FormatInteger(const std::wstring& pattern, int32_t value) {
  std::wstring out;
  bool argumentUsed = false;
  size_t at = 0;
  while (at < pattern.size()) {
    const wchar_t c = pattern[at++];
    if (c != L'%') {
      out += c;
      continue;
    }
    // "%%" yields one percent sign and uses no argument.
    if (at < pattern.size() && pattern[at] == L'%') {
      out += L'%';
      ++at;
      continue;
    }
    TIntegerField field;
    // A second conversion, or a malformed one, raises EConvertError naming the whole pattern. A
    // pattern with no conversion returns its text without the value.
    if (argumentUsed || !ReadIntegerField(pattern, at, field)) RaiseInvalidFormat(pattern);
    out += FormatOne(field, value);
    argumentUsed = true;
  }
  return out;
}

// Local date-times as the program keeps them: days since 1899-12-30, the fraction the time of day.
// Used by the transfer log (entry times, its text form), the date folders and numbered file
// names of the destination rules, and the debug file names.
//
// FormatDateTime knows the classic date-time letters, case-insensitively:
//   y, yy        two-digit year          yyyy        four-digit year
//   m, mm        month (minutes when it follows an h/hh, with only non-letters between)
//   mmm, mmmm    short / long month name of the user's locale
//   d, dd        day                     ddd, dddd   short / long day name
//   ddddd        short date of the user's locale     dddddd   long date of the locale
//   h, hh        hour                    n, nn       minutes        s, ss   seconds
//   z, zzz       milliseconds            t, tt       short / long time of the locale
//   am/pm, a/p   12-hour clock marker, written in the case of the pattern (the hours follow it)
//   ampm         the locale's AM/PM text
//   aaa, aaaa    short / long day name
//   c            short date, then a blank and the long time unless the time is midnight
//   '...' "..."  copied as they stand
// "/" and ":" stay "/" and ":" (the locale's separators are not substituted: the program's
// patterns mean these exact characters, as in file names and log lines); any other character is
// copied.
#pragma once
#include <cstdint>
#include <string>

using TDateTime = double;

struct _SYSTEMTIME;
typedef struct _SYSTEMTIME SYSTEMTIME;

// The parts of a date-time. dayOfWeek: 0 Sunday ... 6 Saturday, as in SYSTEMTIME.
struct TDateTimeParts {
  int year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int dayOfWeek = 0;
};

TDateTime Now();
// Raises EConvertError for a part out of range (years 1 to 9999).
TDateTime EncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond);
bool TryEncodeDateTime(int year, int month, int day, int hour, int minute, int second, int millisecond,
                       TDateTime& value);
// Rounded to the millisecond. Values before 1899-12-30 count their fraction forwards from the
// start of their day, as EncodeDateTime writes them (-1.25 is 1899-12-29 06:00).
TDateTimeParts DecodeDateTime(TDateTime value);

TDateTime SystemTimeToDateTime(const SYSTEMTIME& time);
SYSTEMTIME DateTimeToSystemTime(TDateTime value);
SYSTEMTIME PartsToSystemTime(const TDateTimeParts& parts);

// Reads "yyyy-mm-dd hh:nn" or "yyyy-mm-dd hh:nn:ss" (blanks around it allowed; month, day and
// time parts may have one digit). False for any other text or a date that does not exist.
bool TryParseDateTime(const std::wstring& text, TDateTime& value);

// Date-time letters of the pattern replaced (see above).
std::wstring FormatDateTime(const std::wstring& format, TDateTime value);
// printf-style with one integer argument, safely, because the pattern is a user setting: only %d
// (flags '-' and '0', width, .precision) and %% are understood. Any other conversion, a second %d
// or a lone % raises EConvertError "Format '<pattern>' invalid or incompatible with argument".
std::wstring FormatInteger(const std::wstring& pattern, int32_t value);

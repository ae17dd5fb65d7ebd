#include "net/cookies/HttpDate.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>
#include <vector>

#include "common/TextCodec.h"
#include "common/TextParsing.h"

namespace {

const wchar_t* const kMonths[12] = {L"jan", L"feb", L"mar", L"apr", L"may", L"jun",
                                    L"jul", L"aug", L"sep", L"oct", L"nov", L"dec"};
const wchar_t* const kDays[7] = {L"sunday",   L"monday", L"tuesday", L"wednesday",
                                 L"thursday", L"friday", L"saturday"};

// Blanks, commas and dashes separate the fields in every form; the time keeps its colons.
std::vector<std::wstring> Tokens(const std::wstring& text) {
  std::vector<std::wstring> tokens;
  std::wstring current;
  for (wchar_t c : text) {
    if (IsBlank(c) || c == L',' || c == L'-') {
      if (!current.empty()) tokens.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) tokens.push_back(current);
  return tokens;
}

bool AllDigits(const std::wstring& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](wchar_t c) { return text_parsing::DigitValue(c, 10) >= 0; });
}

int MonthNumber(const std::wstring& lower) {
  for (int i = 0; i < 12; ++i)
    if (lower == kMonths[i]) return i + 1;
  return 0;
}

bool IsDayName(const std::wstring& lower) {
  for (const wchar_t* day : kDays) {
    const std::wstring full = day;
    if (lower == full || lower == full.substr(0, 3)) return true;
  }
  return false;
}

// "hh:mm" or "hh:mm:ss", one or two digits each.
bool ReadTime(const std::wstring& token, TDateTimeParts& parts) {
  std::vector<std::wstring> fields;
  size_t start = 0;
  for (;;) {
    const size_t colon = token.find(L':', start);
    fields.push_back(token.substr(start, colon - start));
    if (colon == std::wstring::npos) break;
    start = colon + 1;
  }
  if (fields.size() < 2 || fields.size() > 3) return false;
  int values[3] = {0, 0, 0};
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].size() > 2 || !AllDigits(fields[i]) || !ParseDecimal(fields[i], values[i]))
      return false;
  }
  parts.hour = values[0];
  parts.minute = values[1];
  parts.second = values[2];
  return true;
}

// Two or four digits, checked by the caller.
int ExpandYear(const std::wstring& digits) {
  int year = 0;
  ParseDecimal(digits, year);
  if (digits.size() == 4) return year;
  return year >= 70 ? 1900 + year : 2000 + year;
}

// Local SYSTEMTIME to TDateTime with the cap; false when the system could not convert.
bool LocalSystemTimeToDateTime(const SYSTEMTIME& local, TDateTime& value) {
  if (local.wYear > 9999) {
    value = MaxCookieExpires;
    return true;
  }
  if (!TryEncodeDateTime(local.wYear, local.wMonth, local.wDay, local.wHour, local.wMinute,
                         local.wSecond, local.wMilliseconds, value))
    return false;
  value = std::min(value, MaxCookieExpires);
  return true;
}

}  // namespace

bool ParseHttpDate(const std::wstring& text, TDateTimeParts& utc) {
  utc = TDateTimeParts();
  bool haveTime = false, haveZone = false;
  std::wstring dayDigits, yearDigits;
  for (const std::wstring& token : Tokens(text)) {
    const std::wstring lower = LowerCase(token);
    if (token.find(L':') != std::wstring::npos) {
      if (haveTime || !ReadTime(token, utc)) return false;
      haveTime = true;
    } else if (AllDigits(token)) {
      // The day comes before the year in every form; a four-digit number can only be the year.
      if (dayDigits.empty() && token.size() <= 2) {
        dayDigits = token;
      } else if (yearDigits.empty() && (token.size() == 2 || token.size() == 4)) {
        yearDigits = token;
      } else {
        return false;
      }
    } else if (MonthNumber(lower) != 0) {
      if (utc.month != 0) return false;
      utc.month = MonthNumber(lower);
    } else if (lower == L"gmt" || lower == L"utc") {
      if (haveZone) return false;
      haveZone = true;
    } else if (!IsDayName(lower)) {
      return false;
    }
  }
  if (!haveTime || dayDigits.empty() || yearDigits.empty() || utc.month == 0) return false;
  if (!ParseDecimal(dayDigits, utc.day)) return false;
  utc.year = ExpandYear(yearDigits);
  TDateTime check;
  return TryEncodeDateTime(utc.year, utc.month, utc.day, utc.hour, utc.minute, utc.second, 0, check);
}

bool HttpDateToLocal(const std::wstring& text, TDateTime& local) {
  TDateTimeParts parts;
  if (!ParseHttpDate(text, parts)) return false;
  SYSTEMTIME utc = PartsToSystemTime(parts);
  // The zone rules of the date itself (summer time then, not now).
  SYSTEMTIME localTime;
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &localTime)) return false;
  return LocalSystemTimeToDateTime(localTime, local);
}

TDateTime FileTimeToLocalDateTime(uint64_t fileTime) {
  // The system converts no file time with the top bit set; such a time lies after year 30000.
  if (fileTime >= 0x8000000000000000ULL) return MaxCookieExpires;
  FILETIME ft;
  ft.dwLowDateTime = static_cast<DWORD>(fileTime);
  ft.dwHighDateTime = static_cast<DWORD>(fileTime >> 32);
  SYSTEMTIME utc, localTime;
  if (!FileTimeToSystemTime(&ft, &utc)) return MaxCookieExpires;
  if (!SystemTimeToTzSpecificLocalTime(nullptr, &utc, &localTime)) return utc.wYear > 9999 ? MaxCookieExpires : 0;
  TDateTime value;
  return LocalSystemTimeToDateTime(localTime, value) ? value : 0;
}

// Date-times of the cookie store: the dates servers write into a Set-Cookie expiry, and the file
// times of the browser's cookie files, both UTC, turned into the program's local TDateTime.
// Used by the cookie records (CookieList) only.
#pragma once
#include <cstdint>
#include <string>

#include "common/DateTime.h"

// No expiry date may lie beyond 9999-12-30; later ones are lowered to this value.
constexpr TDateTime MaxCookieExpires = 2958464;

// Reads the date forms servers send, all taken as UTC:
//   "Sun, 06 Nov 1994 08:49:37 GMT"     (the usual form)
//   "Sunday, 06-Nov-94 08:49:37 GMT"    (the old form with a two-digit year)
//   "Sun Nov  6 08:49:37 1994"          (the C library's form)
//   "Sun, 06-Nov-1994 08:49:37 GMT"     (dashes with a four-digit year)
// The day name is optional and not checked against the date; the zone may be GMT or UTC or
// missing; seconds may be missing. Two-digit years 70-99 are 19xx, 00-69 20xx. False for any
// other text or a date that does not exist (the parts are then unspecified).
bool ParseHttpDate(const std::wstring& text, TDateTimeParts& utc);

// ParseHttpDate, then converted to local time and capped at MaxCookieExpires.
bool HttpDateToLocal(const std::wstring& text, TDateTime& local);

// A UTC file time (100 ns since 1601) as local time, capped at MaxCookieExpires. A time too
// early to convert gives 0, one too late for the system to convert gives the cap.
TDateTime FileTimeToLocalDateTime(uint64_t fileTime);

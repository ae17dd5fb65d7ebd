#include "net/cookies/HttpDate.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cmath>

namespace {

TDateTime EncodeUtc(const TDateTimeParts& p) {
  return EncodeDateTime(p.year, p.month, p.day, p.hour, p.minute, p.second, 0);
}

}  // namespace

TEST(HttpDate, ReadsEveryServerForm) {
  const struct {
    const wchar_t* text;
    int year, month, day, hour, minute, second;
  } cases[] = {
      {L"Sun, 06 Nov 1994 08:49:37 GMT", 1994, 11, 6, 8, 49, 37},
      {L"Sunday, 06-Nov-94 08:49:37 GMT", 1994, 11, 6, 8, 49, 37},
      {L"Sun Nov  6 08:49:37 1994", 1994, 11, 6, 8, 49, 37},
      {L"Wed, 09-Jun-2021 10:18:14 GMT", 2021, 6, 9, 10, 18, 14},
      {L"Thursday, 01-Jan-70 00:00:00 GMT", 1970, 1, 1, 0, 0, 0},
      {L"Monday, 31-Dec-69 23:59:59 GMT", 2069, 12, 31, 23, 59, 59},
      {L"Tue, 29 Feb 00 12:00:00 GMT", 2000, 2, 29, 12, 0, 0},
      {L"sat, 1 JAN 2000 1:2:3 utc", 2000, 1, 1, 1, 2, 3},
      {L"06 Nov 1994 08:49 GMT", 1994, 11, 6, 8, 49, 0},
      {L"  Fri, 31 Dec 9999 23:59:59 GMT  ", 9999, 12, 31, 23, 59, 59},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    TDateTimeParts parts;
    ASSERT_TRUE(ParseHttpDate(c.text, parts));
    EXPECT_EQ(c.year, parts.year);
    EXPECT_EQ(c.month, parts.month);
    EXPECT_EQ(c.day, parts.day);
    EXPECT_EQ(c.hour, parts.hour);
    EXPECT_EQ(c.minute, parts.minute);
    EXPECT_EQ(c.second, parts.second);
  }
}

TEST(HttpDate, RefusesWhatIsNotADate) {
  const wchar_t* cases[] = {
      L"",
      L"tomorrow",
      L"Sun, 06 Nov 1994",                    // no time
      L"Sun, 06 Nov 1994 25:00:00 GMT",       // no such hour
      L"Sun, 31 Nov 1994 08:49:37 GMT",       // no such day
      L"Sun, 29 Feb 1900 08:49:37 GMT",       // not a leap year
      L"Sun, 06 Foo 1994 08:49:37 GMT",       // no such month
      L"Sun, 06 Nov 1994 08:49:37 +0100",     // only UTC is understood
      L"Sun, 06 Nov 1994 08:49:37 PST",
      L"Sun, 06 Nov 994 08:49:37 GMT",        // three-digit year
      L"Sun, 06 Nov 1994 08:49:37:01 GMT",
      L"Sun, 06 Nov Dec 1994 08:49:37 GMT",
      L"1784163600",                          // seconds since 1970 are not a date here
  };
  for (const wchar_t* text : cases) {
    SCOPED_TRACE(text);
    TDateTimeParts parts;
    EXPECT_FALSE(ParseHttpDate(text, parts));
    TDateTime local = 123;
    EXPECT_FALSE(HttpDateToLocal(text, local));
  }
}

// The test runs in a zone nine hours east of UTC (see the CMakeLists), so a missing or reversed
// conversion shows as a nine-hour error.
TEST(HttpDate, ConvertsUtcToLocalTime) {
  TIME_ZONE_INFORMATION zone;
  GetTimeZoneInformation(&zone);
  ASSERT_EQ(-540, zone.Bias) << "the test expects TZ=Asia/Tokyo";
  for (const wchar_t* text : {L"Sun, 06 Nov 1994 20:49:37 GMT", L"Wed, 15 Jul 2037 08:00:00 GMT"}) {
    SCOPED_TRACE(text);
    TDateTimeParts utc;
    ASSERT_TRUE(ParseHttpDate(text, utc));
    TDateTime local;
    ASSERT_TRUE(HttpDateToLocal(text, local));
    EXPECT_NEAR(EncodeUtc(utc) + 9.0 / 24, local, 1e-7);
  }
  TDateTime local;
  ASSERT_TRUE(HttpDateToLocal(L"Sun, 06 Nov 1994 20:49:37 GMT", local));
  const TDateTimeParts parts = DecodeDateTime(local);
  EXPECT_EQ(7, parts.day);
  EXPECT_EQ(5, parts.hour);
}

TEST(HttpDate, CapsTheLastDays) {
  TDateTime local = 0;
  ASSERT_TRUE(HttpDateToLocal(L"Fri, 31 Dec 9999 23:59:59 GMT", local));
  EXPECT_EQ(MaxCookieExpires, local);
  ASSERT_TRUE(HttpDateToLocal(L"Thu, 30 Dec 9999 00:00:00 GMT", local));
  EXPECT_EQ(MaxCookieExpires, local);  // 09:00 local, still beyond the cap
  ASSERT_TRUE(HttpDateToLocal(L"Wed, 29 Dec 9999 00:00:00 GMT", local));
  EXPECT_NEAR(MaxCookieExpires - 1 + 9.0 / 24, local, 1e-7);
}

TEST(HttpDate, FileTimesBecomeLocalTimes) {
  SYSTEMTIME utc{};
  utc.wYear = 2030;
  utc.wMonth = 5;
  utc.wDay = 17;
  utc.wHour = 22;
  utc.wMinute = 30;
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&utc, &ft));
  const uint64_t fileTime = (static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  EXPECT_NEAR(EncodeDateTime(2030, 5, 18, 7, 30, 0, 0), FileTimeToLocalDateTime(fileTime), 1e-7);
  EXPECT_EQ(MaxCookieExpires, FileTimeToLocalDateTime(0xFFFFFFFF00000000ULL));
  EXPECT_EQ(MaxCookieExpires, FileTimeToLocalDateTime(0x7FFFFFFF00000000ULL));
  EXPECT_LT(FileTimeToLocalDateTime(0), EncodeDateTime(1602, 1, 1, 0, 0, 0, 0));
}

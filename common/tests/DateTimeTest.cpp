#include "common/DateTime.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <climits>
#include <cstring>

#include "common/Exceptions.h"

namespace {

std::wstring LocaleText(LCTYPE type) {
  wchar_t buffer[128];
  int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 128);
  return length > 0 ? std::wstring(buffer, length - 1) : std::wstring();
}

void ExpectParts(const TDateTimeParts& p, int y, int mo, int d, int h, int mi, int s, int ms) {
  EXPECT_EQ(y, p.year);
  EXPECT_EQ(mo, p.month);
  EXPECT_EQ(d, p.day);
  EXPECT_EQ(h, p.hour);
  EXPECT_EQ(mi, p.minute);
  EXPECT_EQ(s, p.second);
  EXPECT_EQ(ms, p.millisecond);
}

}  // namespace

// ---- encoding and decoding ----

TEST(DateTime, KnownSerialDays) {
  struct Case {
    int y, m, d;
    double serial;
  } cases[] = {
      {1899, 12, 30, 0},   {1899, 12, 31, 1},   {1900, 1, 1, 2},     {1900, 3, 1, 61},
      {1970, 1, 1, 25569}, {2000, 1, 1, 36526}, {1899, 12, 29, -1},  {1, 1, 1, -693593},
      {9999, 12, 31, 2958465},
  };
  for (const Case& c : cases) EXPECT_EQ(c.serial, EncodeDateTime(c.y, c.m, c.d, 0, 0, 0, 0)) << c.y;
  EXPECT_EQ(0.5, EncodeDateTime(1899, 12, 30, 12, 0, 0, 0));
  EXPECT_EQ(36526.75, EncodeDateTime(2000, 1, 1, 18, 0, 0, 0));
}

// Every day from 1599 to 2401 decodes to what encoded it, consecutive days are one apart and the
// calendar has exactly the right days (29 February only in leap years).
TEST(DateTime, RoundTripOverCenturiesAndLeapYears) {
  double previous = EncodeDateTime(1598, 12, 31, 0, 0, 0, 0);
  int leapDays = 0;
  for (int y = 1599; y <= 2401; ++y) {
    for (int m = 1; m <= 12; ++m) {
      for (int d = 1; d <= 31; ++d) {
        TDateTime v;
        if (!TryEncodeDateTime(y, m, d, 0, 0, 0, 0, v)) continue;
        if (m == 2 && d == 29) ++leapDays;
        ASSERT_EQ(previous + 1, v) << y << "-" << m << "-" << d;
        previous = v;
        const TDateTimeParts p = DecodeDateTime(EncodeDateTime(y, m, d, 12, 0, 0, 0));
        ASSERT_EQ(y, p.year);
        ASSERT_EQ(m, p.month);
        ASSERT_EQ(d, p.day);
        ASSERT_EQ(12, p.hour);
      }
    }
  }
  // 803 years, leap every 4th except 1700, 1800, 1900, 2100, 2200, 2300.
  EXPECT_EQ(201 - 6, leapDays);
}

TEST(DateTime, InvalidPartsAreRefused) {
  TDateTime v;
  EXPECT_TRUE(TryEncodeDateTime(2024, 2, 29, 0, 0, 0, 0, v));
  EXPECT_TRUE(TryEncodeDateTime(2000, 2, 29, 23, 59, 59, 999, v));
  EXPECT_FALSE(TryEncodeDateTime(2023, 2, 29, 0, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(1900, 2, 29, 0, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(2024, 4, 31, 0, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(2024, 13, 1, 0, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(0, 1, 1, 0, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(2024, 1, 1, 24, 0, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(2024, 1, 1, 0, 60, 0, 0, v));
  EXPECT_FALSE(TryEncodeDateTime(2024, 1, 1, 0, 0, 0, 1000, v));
  EXPECT_THROW(EncodeDateTime(2023, 2, 29, 0, 0, 0, 0), EConvertError);
}

TEST(DateTime, TimeOfDayRoundTrips) {
  struct Case {
    int y, m, d, h, mi, s, ms;
  } cases[] = {
      {2024, 3, 5, 14, 7, 9, 45}, {2024, 12, 31, 23, 59, 59, 999}, {1999, 1, 1, 0, 0, 0, 1},
      {1899, 12, 29, 6, 0, 0, 0}, {1600, 2, 29, 18, 30, 15, 500},  {9999, 12, 31, 23, 59, 59, 999},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.y);
    ExpectParts(DecodeDateTime(EncodeDateTime(c.y, c.m, c.d, c.h, c.mi, c.s, c.ms)), c.y, c.m, c.d, c.h,
                c.mi, c.s, c.ms);
  }
  // Before the epoch the fraction still counts forwards from the start of the day.
  EXPECT_EQ(-1.25, EncodeDateTime(1899, 12, 29, 6, 0, 0, 0));
  // Rounding to the millisecond carries into the next day.
  ExpectParts(DecodeDateTime(EncodeDateTime(2024, 2, 28, 0, 0, 0, 0) + 1 - 1e-10), 2024, 2, 29, 0, 0, 0, 0);
}

// The day of the week must agree with the system's own calendar.
TEST(DateTime, SystemTimeConversionAgreesWithWindows) {
  const int dates[][3] = {{1601, 1, 1}, {1899, 12, 30}, {1900, 3, 1}, {2000, 2, 29},
                          {2024, 3, 5}, {2038, 1, 19},  {2100, 3, 1}};
  for (const auto& d : dates) {
    SYSTEMTIME in{};
    in.wYear = static_cast<WORD>(d[0]);
    in.wMonth = static_cast<WORD>(d[1]);
    in.wDay = static_cast<WORD>(d[2]);
    in.wHour = 7;
    in.wMinute = 8;
    in.wSecond = 9;
    in.wMilliseconds = 10;
    FILETIME file;
    SYSTEMTIME windows;
    ASSERT_TRUE(SystemTimeToFileTime(&in, &file));
    ASSERT_TRUE(FileTimeToSystemTime(&file, &windows));

    SYSTEMTIME ours = DateTimeToSystemTime(SystemTimeToDateTime(in));
    EXPECT_EQ(windows.wDayOfWeek, ours.wDayOfWeek) << d[0] << "-" << d[1] << "-" << d[2];
    EXPECT_EQ(0, memcmp(&windows, &ours, sizeof ours)) << d[0] << "-" << d[1] << "-" << d[2];
  }
}

TEST(DateTime, NowIsTheLocalTime) {
  SYSTEMTIME before, after;
  GetLocalTime(&before);
  const TDateTime now = Now();
  GetLocalTime(&after);
  EXPECT_GE(now, SystemTimeToDateTime(before));
  EXPECT_LE(now, SystemTimeToDateTime(after));
}

// ---- parsing ----

TEST(DateTime, ParsesLogTimes) {
  struct Case {
    const wchar_t* text;
    bool ok;
    int y = 0, m = 0, d = 0, h = 0, mi = 0, s = 0;
  } cases[] = {
      {L"2024-03-05 14:07", true, 2024, 3, 5, 14, 7, 0},
      {L"2024-03-05 14:07:09", true, 2024, 3, 5, 14, 7, 9},
      {L" 2024-3-5 9:07 ", true, 2024, 3, 5, 9, 7, 0},
      {L"2024-02-29 00:00", true, 2024, 2, 29, 0, 0, 0},
      {L"2023-02-29 00:00", false},
      {L"2024-13-01 00:00", false},
      {L"2024-03-05 24:00", false},
      {L"2024-03-05 14:60", false},
      {L"2024-03-05", false},
      {L"2024-03-05 14", false},
      {L"2024-03-05 14:07:", false},
      {L"2024-03-05 14:07:09x", false},
      {L"2024-03-05T14:07", false},
      {L"24-03-05 14:07", false},
      {L"2024/03/05 14:07", false},
      {L"2024-003-05 14:07", false},
      {L"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    TDateTime v = -7;
    ASSERT_EQ(c.ok, TryParseDateTime(c.text, v));
    if (c.ok) ExpectParts(DecodeDateTime(v), c.y, c.m, c.d, c.h, c.mi, c.s, 0);
  }
}

// ---- FormatDateTime ----

TEST(FormatDateTime, Letters) {
  // A Tuesday afternoon.
  const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9, 45);
  struct Case {
    const wchar_t* format;
    const wchar_t* expected;
  } cases[] = {
      {L"yyyy-MM-dd hh:nn:ss", L"2024-03-05 14:07:09"},
      {L"yyyy-mm-dd hh:nn", L"2024-03-05 14:07"},
      {L"yyyymmdd", L"20240305"},
      {L"yyyyMMdd-hhnnss", L"20240305-140709"},
      {L"YYYY-MM-DD HH:NN:SS", L"2024-03-05 14:07:09"},
      {L"y yy yyy", L"24 24 2024"},
      {L"m/d/yy", L"3/5/24"},
      {L"d dd", L"5 05"},
      {L"h:n:s", L"14:7:9"},
      {L"z zz zzz zzzz", L"45 45 045 045"},
      {L"hh:mm", L"14:07"},         // m after h: minutes
      {L"hh'h'mm", L"14h07"},       // non-letters between do not matter
      {L"hh dd mm", L"14 05 03"},   // another letter between: month again
      {L"mm/dd hh", L"03/05 14"},
      {L"hhmmss", L"140709"},
      {L"hh:nn:sss", L"14:07:09"},  // runs longer than two stay two digits
      {L"yyyy年mm月dd日", L"2024年03月05日"},
      {L"'yyyy' yyyy", L"yyyy 2024"},
      {L"\"mm\"dd", L"mm05"},
      {L"'it''s' d", L"its 5"},
      {L"'open", L"open"},
      {L" (2)", L" (2)"},
      {L"[bqx] #2", L"[bqx] #2"},
      {L"h:nn am/pm", L"2:07 pm"},
      {L"h:nn AM/PM", L"2:07 PM"},
      {L"h:nn Am/Pm", L"2:07 Pm"},
      {L"hh a/p", L"02 p"},
      {L"hh 'a' hh", L"14 a 14"},    // a quoted "a" is no marker
      {L"a", L"a"},
      {L"", L""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, FormatDateTime(c.format, t)) << c.format;
}

TEST(FormatDateTime, TwelveHourClockAroundMidnightAndNoon) {
  struct Case {
    int hour;
    const wchar_t* expected;
  } cases[] = {{0, L"12:30 am"}, {1, L"1:30 am"}, {11, L"11:30 am"}, {12, L"12:30 pm"}, {23, L"11:30 pm"}};
  for (const Case& c : cases)
    EXPECT_EQ(c.expected, FormatDateTime(L"h:nn am/pm", EncodeDateTime(2024, 1, 1, c.hour, 30, 0, 0)));
  EXPECT_EQ(L"a 12:30", FormatDateTime(L"a/p h:nn", EncodeDateTime(2024, 1, 1, 0, 30, 0, 0)));
  // The marker before the hour still switches the clock for the hours after it.
  EXPECT_EQ(L"p 1", FormatDateTime(L"a/p h", EncodeDateTime(2024, 1, 1, 13, 0, 0, 0)));
}

// Names come from the user's locale; the day index must be right (the locale counts from Monday).
TEST(FormatDateTime, LocaleNames) {
  const TDateTime tuesday = EncodeDateTime(2024, 3, 5, 0, 0, 0, 0);
  const TDateTime sunday = EncodeDateTime(2024, 12, 29, 0, 0, 0, 0);
  EXPECT_EQ(LocaleText(LOCALE_SABBREVMONTHNAME3), FormatDateTime(L"mmm", tuesday));
  EXPECT_EQ(LocaleText(LOCALE_SMONTHNAME3), FormatDateTime(L"mmmm", tuesday));
  EXPECT_EQ(LocaleText(LOCALE_SMONTHNAME12), FormatDateTime(L"MMMMM", sunday));
  EXPECT_EQ(LocaleText(LOCALE_SABBREVDAYNAME2), FormatDateTime(L"ddd", tuesday));
  EXPECT_EQ(LocaleText(LOCALE_SDAYNAME2), FormatDateTime(L"dddd", tuesday));
  EXPECT_EQ(LocaleText(LOCALE_SDAYNAME7), FormatDateTime(L"dddd", sunday));
  EXPECT_EQ(LocaleText(LOCALE_SABBREVDAYNAME7), FormatDateTime(L"aaa", sunday));
  EXPECT_EQ(LocaleText(LOCALE_S2359), FormatDateTime(L"ampm", EncodeDateTime(2024, 1, 1, 15, 0, 0, 0)));
  EXPECT_NE(LocaleText(LOCALE_SMONTHNAME3), LocaleText(LOCALE_SMONTHNAME12));
}

TEST(FormatDateTime, LocaleDateAndTimeForms) {
  const TDateTime afternoon = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  const TDateTime midnight = EncodeDateTime(2024, 3, 5, 0, 0, 0, 0);
  const std::wstring shortDate = FormatDateTime(L"ddddd", afternoon);
  EXPECT_NE(std::wstring::npos, shortDate.find(L"2024"));
  EXPECT_NE(std::wstring::npos, FormatDateTime(L"dddddd", afternoon).find(L"2024"));
  EXPECT_NE(std::wstring::npos, FormatDateTime(L"tt", afternoon).find(L"09"));
  EXPECT_EQ(std::wstring::npos, FormatDateTime(L"t", afternoon).find(L"09"));
  EXPECT_EQ(shortDate + L" " + FormatDateTime(L"tt", afternoon), FormatDateTime(L"c", afternoon));
  EXPECT_EQ(FormatDateTime(L"ddddd", midnight), FormatDateTime(L"c", midnight));
}

// ---- FormatInteger ----

TEST(FormatInteger, Conversions) {
  struct Case {
    const wchar_t* pattern;
    int32_t value;
    const wchar_t* expected;
  } cases[] = {
      {L" (%d)", 2, L" (2)"},
      {L"%d", -15, L"-15"},
      {L"%d", INT32_MIN, L"-2147483648"},
      {L"%D", 7, L"7"},
      {L"%03d", 7, L"007"},
      {L"%03d", -7, L"-07"},
      {L"%03d", 1234, L"1234"},
      {L"%4d|", 7, L"   7|"},
      {L"%4d|", -7, L"  -7|"},
      {L"%-4d|", 7, L"7   |"},
      {L"%-04d|", 7, L"7   |"},
      {L"%.3d", 7, L"007"},
      {L"%.3d", -7, L"-007"},
      {L"%6.3d|", -7, L"  -007|"},
      {L"%06.3d|", 7, L"   007|"},
      {L"%.d", 0, L"0"},
      {L"100%%", 1, L"100%"},
      {L"%d%%", 50, L"50%"},
      {L"%%d", 1, L"%d"},
      {L"no number", 1, L"no number"},
      {L"", 1, L""},
      {L"_%d_yyyy", 3, L"_3_yyyy"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.expected, FormatInteger(c.pattern, c.value)) << c.pattern;
}

TEST(FormatInteger, AnythingElseIsRefused) {
  const wchar_t* patterns[] = {L"%s",    L"%n",     L"%x",    L"%p",   L"%u",        L"abc%",
                               L"%",     L"%5",     L"%-",    L"%.",   L"%*d",       L"%0:d",
                               L"%+d",   L"% d",    L"%ld",   L"%d %d", L"%2000d",   L"%.99999999999d",
                               L"(%d)%"};
  for (const wchar_t* p : patterns) {
    try {
      FormatInteger(p, 1);
      ADD_FAILURE() << "accepted " << p;
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::wstring(L"Format '") + p + L"' invalid or incompatible with argument", e.Message());
    }
  }
}

// A numbered-name pattern: the number first, then the date letters.
TEST(FormatInteger, ThenDateLettersAsForNumberedNames) {
  const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  EXPECT_EQ(L" (2)", FormatDateTime(FormatInteger(L" (%d)", 2), t));
  EXPECT_EQ(L"_003_20240305", FormatDateTime(FormatInteger(L"_%03d_yyyymmdd", 3), t));
}

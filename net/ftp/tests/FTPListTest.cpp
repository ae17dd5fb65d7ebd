/*
 * Checks the listing parser against single lines and against a whole listing. Every line is read
 * as of the fixed moment kNow, so year-less Unix times resolve to the same year on every run. A
 * parameterised suite feeds Unix and DOS lines, each paired with the name, time, size and kind it
 * should yield. A second test feeds lines that must be rejected, and a third parses a multi-line
 * listing with mixed line ends.
 */
#include "net/ftp/FTPList.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Listings are read as if on 2024-06-15 12:00 (UTC).
const TDateTime kNow = EncodeDateTime(2024, 6, 15, 12, 0, 0, 0);

// One listing line and the entry it should give. The time has no seconds, and directories are
// expected to carry size -1.
struct TLineCase {
  const char* line;
  const char* name;
  int year, month, day, hour, minute;
  int64_t size;
  bool directory;
};

class FTPListLine : public ::testing::TestWithParam<TLineCase> {};

TEST_P(FTPListLine, ReadsNameTimeSizeAndKind) {
  const TLineCase& c = GetParam();
  TFTPListRec entry;
  ASSERT_TRUE(ParseFTPListLine(c.line, kNow, entry)) << c.line;
  EXPECT_EQ(c.name, entry.FileName);
  // The expected time is encoded from the case's fields with zero seconds, so a line that gives a
  // year but no time of day must yield midnight.
  EXPECT_DOUBLE_EQ(EncodeDateTime(c.year, c.month, c.day, c.hour, c.minute, 0, 0), entry.FileTime);
  EXPECT_EQ(c.size, entry.FileSize);
  EXPECT_EQ(c.directory, entry.Directory);
}

// Worked against kNow: "Jun 14 13:57" is already past, so it stays in 2024, while "Dec 24" would
// lie ahead and falls back to 2023. The DOS "12-03-26  01:57PM" reads month-day-year and gives
// 2026-12-03 13:57, "12:05AM" gives 00:05, and "99" gives 1999.
INSTANTIATE_TEST_SUITE_P(
    Forms, FTPListLine,
    ::testing::Values(
        // Unix with a year, and with a time (this year, or last year when that date is ahead)
        TLineCase{"-rw-r--r--    1 0        0         3145735 Mar 04  2021 big.bin", "big.bin",
                  2021, 3, 4, 0, 0, 3145735, false},
        TLineCase{"-rw-r--r--   1 ftp ftp  12 Jun 14 13:57 recent.txt", "recent.txt", 2024, 6, 14,
                  13, 57, 12, false},
        TLineCase{"-rw-r--r--   1 ftp ftp  12 Dec 24 09:05 last-year.txt", "last-year.txt", 2023,
                  12, 24, 9, 5, 12, false},
        TLineCase{"drwxr-xr-x    2 0        0            4096 Jan 02  2020 pub", "pub", 2020, 1, 2,
                  0, 0, -1, true},
        // blanks inside the name stay; a link names itself, not its target
        TLineCase{"-rw-r--r-- 1 a b 7 Feb 29  2020 two  blanks here.txt", "two  blanks here.txt",
                  2020, 2, 29, 0, 0, 7, false},
        TLineCase{"lrwxrwxrwx 1 a b 11 May 01  2019 latest -> big.bin", "latest", 2019, 5, 1, 0, 0,
                  11, false},
        // no owner and group columns; sizes beyond 4 GiB
        TLineCase{"-rw-r--r-- 1 5000000000 Aug 08  2018 huge.iso", "huge.iso", 2018, 8, 8, 0, 0,
                  5000000000LL, false},
        // Shift_JIS name bytes (the second byte of "表" is a backslash) with a blank
        TLineCase{"-rw-r--r-- 1 a b 3 Jan 05  2022 \x95\x5c \x8e\xa6.txt", "\x95\x5c \x8e\xa6.txt",
                  2022, 1, 5, 0, 0, 3, false},
        // DOS
        TLineCase{"12-03-26  01:57PM              3145735 big.bin", "big.bin", 2026, 12, 3, 13, 57,
                  3145735, false},
        TLineCase{"01-02-99  12:05AM       <DIR>          old folder", "old folder", 1999, 1, 2, 0,
                  5, -1, true},
        TLineCase{"07-04-2023  12:30PM  1,234 with comma.txt", "with comma.txt", 2023, 7, 4, 12,
                  30, 1234, false}));

// Each line breaks one rule: no date at all, a date or time that does not exist (Feb 30, hour 25,
// 13 with PM), a size beyond int64_t, or nothing after the date.
TEST(FTPList, LinesInNoFormAreSkipped) {
  const char* garbage[] = {
      "total 12",
      "",
      "-rw-r--r-- 1 a b notanumber Foo 99 12:00 name",
      "-rw-r--r-- 1 a b 12 Feb 30  2020 no-such-day",
      "-rw-r--r-- 1 a b 12 Jan 05 25:00 no-such-hour",
      "99-99-99  99:99XM <DIR> a",
      "12-03-26  13:57PM  5 thirteen-pm",
      "-rw-r--r-- 1 a b 99999999999999999999 Jan 05  2020 too-big",
      "\x00\xff\xfe garbage -rw-r--r-- x",
      "-rw-r--r-- 1 a b 12 Jan 05  2020",
  };
  for (const char* line : garbage) {
    TFTPListRec entry;
    EXPECT_FALSE(ParseFTPListLine(line, kNow, entry)) << line;
  }
}

// The listing mixes CRLF and LF endings and stops without one. The total line and the junk line
// are dropped, and the three entries keep their order.
TEST(FTPList, ListingKeepsReadableEntriesInOrder) {
  std::string listing =
      "total 8\r\n"
      "-rw-r--r-- 1 a b 5 Mar 04  2021 first.txt\r\n"
      "\x01\x02 junk\r\n"
      "12-03-26  01:57PM  7 second.txt\n"
      "-rw-r--r-- 1 a b 9 Mar 04  2021 last-without-line-end";
  std::vector<TFTPListRec> entries = ParseFTPList(listing, kNow);
  ASSERT_EQ(3u, entries.size());
  EXPECT_EQ("first.txt", entries[0].FileName);
  EXPECT_EQ("second.txt", entries[1].FileName);
  EXPECT_EQ("last-without-line-end", entries[2].FileName);
}

}  // namespace

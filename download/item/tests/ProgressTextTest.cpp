#include "download/item/ProgressText.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {
constexpr int64_t KiB = 1024;
constexpr int64_t MiB = 1024 * KiB;
constexpr int64_t GiB = 1024 * MiB;
constexpr int64_t TiB = 1024 * GiB;
}  // namespace

// The test programs run with the Japanese locale: "," groups thousands, "." starts decimals.
TEST(ProgressText, SizesInAutomaticUnits) {
  const struct {
    int64_t bytes;
    const wchar_t* text;
    const wchar_t* unit;
  } cases[] = {
      {0, L"0", L"KB"},
      {1, L"1", L"KB"},          // a started kilobyte counts whole
      {1023, L"1", L"KB"},
      {1025, L"2", L"KB"},
      {MiB, L"1,024", L"KB"},    // up only above 1024
      {MiB + 1, L"1.00", L"MB"},
      {3 * MiB / 2, L"1.50", L"MB"},
      {5 * GiB + GiB / 4, L"5.25", L"GB"},
      {3 * TiB, L"3.00", L"TB"},
      {6 * 1024 * TiB, L"6,144.00", L"TB"},  // no unit beyond terabytes
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bytes);
    int unit = AutoSizeUnit(c.bytes);
    EXPECT_EQ(c.text, FormatSizeValue(SizeInUnit(c.bytes, unit), unit));
    EXPECT_EQ(c.unit, SizeUnitName(unit));
  }
  EXPECT_EQ(L"Byte", SizeUnitName(0));
  EXPECT_EQ(L"-", SizeUnitName(5));
}

TEST(ProgressText, RemainingTimeAsHoursMinutesSeconds) {
  EXPECT_EQ(L"1:02:05", FormatRemaining(3725));
  EXPECT_EQ(L"0:00:01", FormatRemaining(1));
  EXPECT_EQ(L"100:00:00", FormatRemaining(360000));  // hours are not limited
}

TEST(ProgressText, FiguresOfAPosition) {
  // 10 KB in 10 s is 1 KB/s; 3724 KB still to come take 3724 s, plus one.
  TProgressFigures f = MakeProgressFigures(10 * KiB, 10 * KiB + 3724 * KiB, 10999);
  EXPECT_EQ(L"1:02:05", f.RemainText);
  EXPECT_EQ(L"1", f.SpeedText);
  EXPECT_EQ(L"KB", f.SpeedUnit);
  EXPECT_EQ(L"MB", f.SizeUnit);
  EXPECT_EQ(L"0.01", f.DownloadedText);  // the position in the total's unit
  EXPECT_EQ(L"3.65", f.TotalText);
  EXPECT_EQ(0, f.Percent);

  // Past 2 GiB and 4 GiB: percent, units and time stay right.
  f = MakeProgressFigures(3 * GiB, 6 * GiB, 3000);
  EXPECT_EQ(50, f.Percent);
  EXPECT_EQ(L"3.00", f.DownloadedText);
  EXPECT_EQ(L"6.00", f.TotalText);
  EXPECT_EQ(L"GB", f.SizeUnit);
  EXPECT_EQ(L"1,024.00", f.SpeedText);  // 1024 MB is not above 1024: no step up
  EXPECT_EQ(L"MB", f.SpeedUnit);
  EXPECT_EQ(L"0:00:04", f.RemainText);

  // Less than a second counts as one; no speed, no remaining time.
  f = MakeProgressFigures(0, 100, 0);
  EXPECT_EQ(L"", f.RemainText);
  EXPECT_EQ(L"0", f.SpeedText);
  f = MakeProgressFigures(2048, 1024, 500);
  EXPECT_EQ(100, f.Percent);  // never above 100
}

TEST(ProgressText, TemplateTakesTheFirstOfEachPlaceholder) {
  TProgressFigures f;
  f.DownloadedText = L"1";
  f.TotalText = L"2";
  f.SizeUnit = L"MB";
  f.SpeedText = L"3";
  f.SpeedUnit = L"KB";
  f.RemainText = L"0:00:09";
  EXPECT_EQ(L"1/2 MB 3 KB/s 0:00:09 %dls% %DLS%",
            FillProgressTemplate(L"%dls%/%tds% %uni1% %spd% %uni2%/s %rem% %dls% %DLS%", f));
  EXPECT_EQ(L"no figures", FillProgressTemplate(L"no figures", f));
}

// A line is due by the ticks' difference, so the 32-bit tick's wrap neither stops the lines for
// weeks nor shows one early; 0 (nothing shown yet) is due at once, also on a tick past 2^31.
TEST(ProgressText, LineDueAcrossTheTickWrap) {
  const struct {
    uint32_t now, due;
    bool expected;
  } cases[] = {
      {1000, 2000, false},
      {2000, 2000, true},
      {2500, 2000, true},
      {0x00000010u, 0xFFFFFF00u, true},   // due before the wrap, now after it
      {0xFFFFFF00u, 0x000001E8u, false},  // due after the wrap, now before it
      {0x000001E8u, 0x000001E8u, true},
      {0x90000000u, 0x8FFFFFFFu, true},
      {5, 0, true},
      {0x90000000u, 0, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, ProgressLineDue(c.now, c.due)) << std::hex << c.now << " " << c.due;
}

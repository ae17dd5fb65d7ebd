/*
 * Checks rule matching by mask and order, the round trip through the "Destination" section and the
 * editor's pattern normalization. The rule lists are built directly through Rules(), so matching
 * is tested without any settings file.
 */
#include "settings/destination/DestinationList.h"

#include <gtest/gtest.h>

#include "common/IniTree.h"
#include "common/RegExpr.h"

namespace {

// Fills a list from braces in the order given, and that order is the order matching walks.
TDestinationList Rules(std::initializer_list<TDestinationRec> rules) {
  TDestinationList list;
  list.Rules().assign(rules);
  return list;
}

}  // namespace

// Rows skipped for every text: flags 0 never match, and both ">" rules are disabled, including
// ".*\.jpg(>)?", whose ">" stands inside. The URL therefore meets ".*\.JPG", which matches
// ignoring case. A file name skips that URL-only rule and meets "\.jpg$".
TEST(DestinationList, FirstEnabledMatchingRuleForTheMaskWins) {
  TDestinationList list = Rules({
      {L".*\\.zip", L"D:\\never", dmNone},
      {L">.*\\.jpg", L"D:\\disabled", dmBoth},
      {L".*\\.jpg(>)?", L"D:\\has-gt", dmBoth},
      {L".*\\.JPG", L"D:\\pictures", dmURL},
      {L"\\.jpg$", L"D:\\second", dmBoth},
      {L"photos", L"E:\\files\\", dmFileName},
      {L"", L"", dmFileName},
  });
  struct Case {
    const wchar_t* text;
    int32_t mask;
    bool matched;
    const wchar_t* folder;
  } cases[] = {
      {L"http://h/a/b.jpg", dmURL, true, L"D:\\pictures\\"},  // ignores case, backslash added
      {L"C:\\dl\\b.jpg", dmFileName, true, L"D:\\second\\"},  // the URL-only rule is skipped
      {L"C:\\photos\\x.png", dmFileName, true, L"E:\\files\\"},
      {L"http://h/photos/x.png", dmURL, false, L"(unchanged)"},
      {L"http://h/x.zip", dmURL, false, L"(unchanged)"},     // flags 0: never
      {L"C:\\other.txt", dmFileName, true, L""},             // an empty pattern matches, an empty folder stays empty
  };
  for (const Case& c : cases) {
    // The folder is preset so that a row without a match can show the folder left as it was.
    std::wstring folder = L"(unchanged)";
    EXPECT_EQ(c.matched, list.MatchDestination(c.text, c.mask, folder)) << c.text;
    EXPECT_EQ(c.folder, folder) << c.text;
  }
}

TEST(DestinationList, AHandEditedBadPatternEndsTheSearchWithTheEnginesError) {
  TDestinationList list = Rules({{L"(", L"D:\\x", dmURL}});
  std::wstring folder;
  // "(" is rejected by the engine, and the error comes out of MatchDestination itself.
  EXPECT_THROW(list.MatchDestination(L"http://h/", dmURL, folder), ERegExpr);
}

// Of the five items, "no tab at all" is skipped. "one\ttab" gets folder "tab" and flags 0, and
// "p\tf\tjunk" gets flags 0. The old rule is replaced rather than kept, so four rules remain.
TEST(DestinationList, SettingsItemsReadAndWrite) {
  TIniTree tree;
  TIniNode* section = tree.MakeListSection(L"Destination");
  for (const wchar_t* item : {L" .*\\.mp3 \t D:\\Music \t 3 ", L"no tab at all", L"one\ttab", L"p\tf\tjunk",
                              L"ソフト\tD:\\ソフト\\\t1"})
    section->AddChild(item);
  TDestinationList list;
  list.Rules().push_back({L"old", L"old", 1});
  list.ReadFrom(tree);
  ASSERT_EQ(4u, list.Rules().size());
  EXPECT_EQ(L".*\\.mp3", list.Rules()[0].Pattern);
  EXPECT_EQ(L"D:\\Music", list.Rules()[0].Folder);
  EXPECT_EQ(3, list.Rules()[0].Flags);
  EXPECT_EQ(L"tab", list.Rules()[1].Folder);
  EXPECT_EQ(0, list.Rules()[1].Flags);  // a single TAB: flags 0
  EXPECT_EQ(0, list.Rules()[2].Flags);  // flags that are no number: 0

  // Writing trims the blanks that the first item had and keeps non-ASCII text as it was read.
  list.WriteTo(tree);
  ASSERT_EQ(4u, section->Count());
  EXPECT_EQ(L".*\\.mp3\tD:\\Music\t3", section->Item(0)->Name());
  EXPECT_EQ(L"ソフト\tD:\\ソフト\\\t1", section->Item(3)->Name());
}

TEST(DestinationList, NormalizePattern) {
  EXPECT_EQ(L".*\\.mp3", NormalizePattern(L"*.mp3"));
  EXPECT_EQ(L".*abc", NormalizePattern(L"*abc"));
  EXPECT_EQ(L"", NormalizePattern(L""));
  EXPECT_EQ(L">(", NormalizePattern(L">("));
  EXPECT_EQ(L"^http://h/", NormalizePattern(L"^http://h/"));
  // The disabled form is "> " + "(" + " (" + reason + ")". Only the frame is checked, because the
  // reason text comes from the engine.
  std::wstring disabled = NormalizePattern(L"(");
  EXPECT_EQ(L"> ( (", disabled.substr(0, 5));
  EXPECT_EQ(L')', disabled.back());
  EXPECT_GT(disabled.size(), 6u);  // the engine's reason is kept between the parentheses
}

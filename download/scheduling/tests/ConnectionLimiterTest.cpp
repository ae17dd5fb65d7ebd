#include "download/scheduling/ConnectionLimiter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/IniTree.h"
#include "download/scheduling/HostCooldowns.h"
#include "download/scheduling/Limiter.h"

namespace {

// A settings tree whose "LimitterList" holds `items` as written in the file.
class LimiterTree {
public:
  explicit LimiterTree(const std::vector<std::wstring>& items) {
    tree_.MakeSection(L"LimitterList")->SetSorted(false);
    for (const std::wstring& item : items) tree_.AddNode(tree_.Current(), item);
  }
  TIniTree& Tree() { return tree_; }

private:
  TIniTree tree_;
};

std::vector<std::wstring> SectionItems(TIniTree& tree) {
  TIniNode* section = nullptr;
  std::vector<std::wstring> items;
  if (tree.FindSection(L"LimitterList", section))
    for (size_t i = 0; i < section->Count(); ++i) items.push_back(section->Item(i)->Name());
  return items;
}

}  // namespace

TEST(LimitterList, ItemsParseWithDefaultsAndSkips) {
  const struct {
    const wchar_t* item;
    bool read;
    const wchar_t* host;
    int32_t maxDownloads, waitSeconds;
  } cases[] = {
      {L"example.com, 2, 5", true, L"example.com", 2, 5},
      {L"example.com=3", true, L"example.com", 3, 0},
      {L" img.example = 4 , 7 ", true, L"img.example", 4, 7},
      {L"a.example,", true, L"a.example", 1, 0},
      {L"b.example, many, soon", true, L"b.example", 1, 0},
      {L"c.example, 0, -1", true, L"c.example", 0, -1},
      {L"d.example, , 9", true, L"d.example", 1, 9},
      {L"e.example=2,3,4", true, L"e.example", 2, 3},  // the rest splits at its first comma only
      {L"no separator here", false, L"", 0, 0},
  };
  std::vector<std::wstring> items;
  for (const auto& c : cases) items.push_back(c.item);
  LimiterTree fixture(items);
  TLimitterDataList list = GetLimitterList(fixture.Tree());
  size_t at = 0;
  for (const auto& c : cases) {
    if (!c.read) continue;
    ASSERT_LT(at, list.size()) << c.item;
    EXPECT_EQ(c.host, list[at].Host) << c.item;
    EXPECT_EQ(c.maxDownloads, list[at].MaxDownloads) << c.item;
    EXPECT_EQ(c.waitSeconds, list[at].WaitSeconds) << c.item;
    ++at;
  }
  EXPECT_EQ(at, list.size());
}

TEST(LimitterList, SetReplacesTheSectionInOrder) {
  LimiterTree fixture({L"old.example, 9, 9"});
  SetLimitterList(fixture.Tree(), {{L"z.example", 2, 0}, {L"a.example", 1, 30}});
  EXPECT_EQ((std::vector<std::wstring>{L"z.example, 2, 0", L"a.example, 1, 30"}),
            SectionItems(fixture.Tree()));

  TIniTree empty;  // no section yet: created as a list
  SetLimitterList(empty, {{L"z.example", 2, 0}, {L"a.example", 1, 30}});
  EXPECT_EQ(2u, GetLimitterList(empty).size());
  EXPECT_EQ(L"z.example", GetLimitterList(empty)[0].Host);
}

TEST(ConnectionLimiter, StartVerdicts) {
  const struct {
    const char* name;
    std::vector<std::wstring> items;
    std::wstring url;
    std::vector<std::wstring> running;
    std::vector<std::wstring> cooling;
    bool canStart;
  } cases[] = {
      {"no entry matches", {L"other.example, 1, 0"}, L"http://www.example.com/a",
       {L"http://www.example.com/b"}, {}, true},
      {"common domain part: one to each host", {L"example.com, 2, 0"}, L"http://b.example.com/x",
       {L"http://a.example.com/y"}, {}, true},
      {"common domain part: a third is held", {L"example.com, 2, 0"}, L"http://a.example.com/z",
       {L"http://a.example.com/y", L"http://b.example.com/x"}, {}, false},
      {"running elsewhere does not count", {L"example.com, 1, 0"}, L"http://a.example.com/",
       {L"http://example.org/"}, {}, true},
      {"host match is case-sensitive", {L"Example.com, 1, 0"}, L"http://a.example.com/",
       {L"http://a.example.com/"}, {}, true},
      {"limit 0 disables the entry", {L"example.com, 0, 0"}, L"http://a.example.com/",
       {L"http://a.example.com/"}, {}, true},
      {"cooling host is held", {L"example.com, 5, 10"}, L"http://a.example.com/", {}, {L"EXAMPLE.com"},
       false},
      {"later entry allows", {L"example.com, 1, 0", L"a.example.com, 3, 0"}, L"http://a.example.com/",
       {L"http://a.example.com/1"}, {}, true},
      {"later entry forbids", {L"a.example.com, 3, 0", L"example.com, 1, 0"}, L"http://a.example.com/",
       {L"http://a.example.com/1"}, {}, false},
      {"disabled later entry leaves the verdict", {L"example.com, 1, 0", L"a.example.com, 0, 0"},
       L"http://a.example.com/", {L"http://a.example.com/1"}, {}, false},
      {"empty pattern matches nothing", {L"=1"}, L"http://a.example.com/", {L"http://a.example.com/1"}, {},
       true},
  };
  for (const auto& c : cases) {
    LimiterTree fixture(c.items);
    THostCooldowns cooldowns;
    for (const std::wstring& host : c.cooling) cooldowns.Add(host, 5);
    EXPECT_EQ(c.canStart, CanStartByLimiter(fixture.Tree(), c.url, c.running, cooldowns)) << c.name;
  }
}

TEST(ConnectionLimiter, FirstMatchingEntryWithAWaitStartsTheCooldown) {
  LimiterTree fixture({L"example.com, 1, 0", L"a.example.com, 1, 4", L"example.com, 1, 9"});
  THostCooldowns cooldowns;
  StartHostCooldown(fixture.Tree(), L"http://a.example.com/file", cooldowns);
  ASSERT_EQ(1u, cooldowns.Count());
  EXPECT_EQ(L"a.example.com", cooldowns.Host(0));
  EXPECT_EQ(4, cooldowns.Remaining(0));

  TickHostCooldowns(cooldowns);
  StartHostCooldown(fixture.Tree(), L"http://a.example.com/again", cooldowns);  // keeps its time
  EXPECT_EQ(3, cooldowns.Remaining(0));

  StartHostCooldown(fixture.Tree(), L"http://www.example.com/", cooldowns);  // third entry
  StartHostCooldown(fixture.Tree(), L"http://example.org/", cooldowns);      // no entry
  ASSERT_EQ(2u, cooldowns.Count());
  EXPECT_EQ(9, cooldowns.Remaining(cooldowns.Find(L"EXAMPLE.COM")));
}

// The scheduler ticks, then decides its starts: a wait of W seconds blocks W - 1 ticks.
TEST(ConnectionLimiter, WaitSecondsAgainstSchedulerTicks) {
  for (int32_t wait : {1, 3}) {
    LimiterTree fixture({L"example.com, 1, " + std::to_wstring(wait)});
    THostCooldowns cooldowns;
    StartHostCooldown(fixture.Tree(), L"http://a.example.com/done", cooldowns);
    int blockedTicks = 0;
    for (int tick = 0; tick < 10; ++tick) {
      TickHostCooldowns(cooldowns);
      bool canStart = CanStartByLimiter(fixture.Tree(), L"http://a.example.com/next", {}, cooldowns);
      if (!canStart) ++blockedTicks;
    }
    EXPECT_EQ(wait - 1, blockedTicks) << "wait " << wait;
    EXPECT_TRUE(cooldowns.Empty());
  }
}

TEST(HostCooldowns, SortedIgnoringCaseAndUnique) {
  THostCooldowns cooldowns;
  for (const wchar_t* host : {L"mid.example", L"Zeta.example", L"alpha.example", L"MID.example"})
    cooldowns.Add(host, 3);
  ASSERT_EQ(3u, cooldowns.Count());
  EXPECT_EQ(L"alpha.example", cooldowns.Host(0));
  EXPECT_EQ(L"mid.example", cooldowns.Host(1));
  EXPECT_EQ(L"Zeta.example", cooldowns.Host(2));
  EXPECT_TRUE(cooldowns.Contains(L"zeta.EXAMPLE"));
  EXPECT_EQ(THostCooldowns::npos, cooldowns.Find(L"beta.example"));
}

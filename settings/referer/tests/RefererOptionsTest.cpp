/*
 * Checks that TRefererOptions creates its five unsorted list sections and picks rules by section
 * order with substring host matching. It also checks each kind of Referer value, and that rules
 * survive a load and save round trip through the editor tree while empty ones are dropped.
 */
#include "settings/referer/RefererOptions.h"

#include <gtest/gtest.h>

#include "common/Exceptions.h"

namespace {

// Appends one rule text to a section, creating the section when it is missing.
void AddRule(TIniTree& tree, const wchar_t* section, const wchar_t* rule) {
  tree.MakeListSection(section)->AddChild(rule);
}

}  // namespace

TEST(RefererOptions, CreatesItsFiveListSections) {
  TIniTree tree;
  TRefererOptions referer(tree);
  for (const wchar_t* name : TRefererOptions::kSections) {
    TIniNode* section = nullptr;
    ASSERT_TRUE(tree.FindSection(name, section)) << name;
    // Items must stay in insertion order, since FindRule takes the first matching item.
    EXPECT_FALSE(section->Sorted());
  }
}

TEST(RefererOptions, RulesInSectionOrder) {
  TIniTree tree;
  TRefererOptions referer(tree);
  AddRule(tree, L"Referer::None", L"silent.example.com");
  AddRule(tree, L"Referer::SameAs", L"both.example.com");
  // both.example.com is also a SameAs rule, and SameAs comes earlier in section order, so this
  // Server rule never applies.
  AddRule(tree, L"Referer::Server", L"both.example.com");
  AddRule(tree, L"Referer::Server", L"http://server.example.com/anything");
  AddRule(tree, L"Referer::Directory", L"dir.example.com");
  AddRule(tree, L"Referer::Directory", L"example.org");
  AddRule(tree, L"Referer::Equal", L"fixed.example.com = http://portal/ ");
  // This rule has no '=', so the expected header carries an empty value.
  AddRule(tree, L"Referer::Equal", L"noequals.example.com");
  // Each case pairs a download URL with the whole expected header line, which is empty when no
  // Referer is sent.
  struct Case {
    const wchar_t* url;
    const wchar_t* referer;
  } cases[] = {
      {L"http://free.example.com/a/b.zip", L"Referer: http://free.example.com/a/index.html"},
      {L"http://silent.example.com/a/b.zip", L""},
      {L"http://both.example.com/a/b.zip?x=1", L"Referer: http://both.example.com/a/b.zip?x=1"},
      {L"https://server.example.com:8443/a/b.zip", L"Referer: https://server.example.com/"},
      {L"http://dir.example.com/a/b/c.zip", L"Referer: http://dir.example.com/a/b/"},
      {L"http://fixed.example.com/x", L"Referer: http://portal/"},
      {L"http://noequals.example.com/x", L"Referer: "},
      {L"http://www.example.org/x", L"Referer: http://www.example.org/index.html"},  // a rule with part of the host: no match
      {L"http://BOTH.example.com/x.zip", L"Referer: http://BOTH.example.com/index.html"},  // case counts
      {L"file.zip", L"Referer: index.html"},
  };
  // The URL goes into the failure message to show which case failed.
  for (const Case& c : cases) EXPECT_EQ(c.referer, referer.GetReferer(c.url)) << c.url;
}

TEST(RefererOptions, EditorRoundTripDropsEmptyRules) {
  TIniTree tree;
  TRefererOptions referer(tree);
  AddRule(tree, L"Referer::SameAs", L"a.example.com");
  TIniTree editor;
  referer.LoadToEditor(editor);
  TIniNode* sameAs = nullptr;
  ASSERT_TRUE(editor.FindSection(L"Referer::SameAs", sameAs));
  ASSERT_EQ(1u, sameAs->Count());
  // SaveFromEditor must drop this empty rule, leaving a.example.com and b.example.com, which the
  // count of two below checks.
  sameAs->AddChild(L"");
  sameAs->AddChild(L"b.example.com");
  // This section held nothing in the settings. After saving, its rule must suppress the header for
  // its host.
  editor.MakeListSection(L"Referer::None")->AddChild(L"c.example.com");
  referer.SaveFromEditor(editor);
  TIniNode* saved = nullptr;
  tree.FindSection(L"Referer::SameAs", saved);
  ASSERT_EQ(2u, saved->Count());
  EXPECT_EQ(L"b.example.com", saved->Item(1)->Name());
  EXPECT_EQ(L"", referer.GetReferer(L"http://c.example.com/x"));
}

#include "download/log/LogTree.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <functional>
#include <vector>

#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "download/log/LogManager.h"
#include "download/log/MainWindowLog.h"

namespace {

// The main window's types plus one of each remaining attribute.
class LogTreeFixture : public ::testing::Test {
protected:
  LogTreeFixture() {
    ConfigureMainWindowLog(manager);
    manager.LogTypeItems().Add(L"Par", laParent);
    manager.LogTypeItems().Add(L"Fin", laFinish);
    manager.LogTypeItems().Add(L"Sub", laSubRootParent);
    manager.LogTypeItems().Add(L"Hang", laHangerOn);
    tree = manager.NewTree();
  }

  TLogNode* FindText(const std::wstring& text) const {
    for (size_t i = 0; i < tree->EntryCountAll(); ++i)
      if (tree->EntryAt(i)->Text() == text) return tree->EntryAt(i);
    return nullptr;
  }

  TLogManager manager;
  std::unique_ptr<TLogTree> tree;
};

// The entries' texts, children in parentheses: "R(a b) s".
std::wstring Shape(const TCustomNode& parent) {
  std::wstring out;
  for (size_t i = 0; i < parent.Count(); ++i) {
    auto* entry = static_cast<const TLogNode*>(parent.Child(i));
    if (i) out += L" ";
    out += entry->Text();
    if (entry->Count()) out += L"(" + Shape(*entry) + L")";
  }
  return out;
}

std::wstring Shape(const TLogTree& tree) { return Shape(*tree.RootNode()); }

struct Step {
  const wchar_t* type;
  const wchar_t* text;
  const wchar_t* parent = nullptr;  // text of an earlier entry
};

}  // namespace

TEST_F(LogTreeFixture, PlacementByAttribute) {
  struct Case {
    const char* name;
    std::vector<Step> steps;
    const wchar_t* shape;
  } cases[] = {
      {"one HTTP exchange",
       {{L"ChangeState", L"s1"}, {L"Request", L"GET"}, {L"RequestData", L"Host"}, {L"RequestData", L"UA"},
        {L"OK", L"ok1"}, {L"Response", L"200"}, {L"ResponseData", L"Type"}, {L"OK", L"ok2"},
        {L"ChangeState", L"s2"}},
       L"s1 GET(Host UA ok1) 200(Type ok2) s2"},
      {"data goes under any root parent", {{L"ChangeState", L"s"}, {L"RequestData", L"d"}}, L"s(d)"},
      {"data in an empty log stays on top", {{L"ResponseData", L"d"}}, L"d"},
      {"a plain top-level entry takes no children", {{L"ResponseData", L"d1"}, {L"RequestData", L"d2"}}, L"d1 d2"},
      {"a finish closes its parent",
       {{L"Request", L"R"}, {L"Par", L"P"}, {L"RequestData", L"a"}, {L"Fin", L"f"}, {L"RequestData", L"b"}},
       L"R(P(a f) b)"},
      {"an OK closes its parent",
       {{L"Request", L"R"}, {L"Par", L"P"}, {L"OK", L"k"}, {L"RequestData", L"b"}}, L"R(P(k) b)"},
      {"open parents nest", {{L"Request", L"R"}, {L"Par", L"P1"}, {L"Par", L"P2"}, {L"RequestData", L"x"}},
       L"R(P1(P2(x)))"},
      {"after an OK the root parent still takes the entry",
       {{L"Request", L"R"}, {L"RequestData", L"a"}, {L"OK", L"k"}, {L"RequestData", L"b"}}, L"R(a k b)"},
      {"a hanger-on goes under the last plain entry",
       {{L"Request", L"R"}, {L"RequestData", L"n"}, {L"Hang", L"h"}}, L"R(n(h))"},
      {"a hanger-on keeps a plain top-level entry", {{L"ResponseData", L"n"}, {L"Hang", L"h"}}, L"n(h)"},
      {"a hanger-on in an empty log", {{L"Hang", L"h"}}, L"h"},
      {"a hanger-on after a finish",
       {{L"Request", L"R"}, {L"Par", L"P"}, {L"Fin", L"f"}, {L"Hang", L"h"}}, L"R(P(f) h)"},
      {"a sub-root goes under the open parent", {{L"Request", L"R"}, {L"Sub", L"S1"}}, L"R(S1)"},
      {"a sub-root goes beside the last sub-root, not below it",
       {{L"Request", L"R"}, {L"Sub", L"S1"}, {L"Par", L"P", L"S1"}, {L"Sub", L"S2"}}, L"R(S1(P) S2)"},
      {"a given parent", {{L"ChangeState", L"s1"}, {L"ChangeState", L"s2"}, {L"RequestData", L"x", L"s1"}},
       L"s1(x) s2"},
      {"an open parent below the given one",
       {{L"Request", L"R1"}, {L"Par", L"P"}, {L"Request", L"R2"}, {L"RequestData", L"x", L"R1"}},
       L"R1(P(x)) R2"},
      {"a given plain parent", {{L"ResponseData", L"d"}, {L"RequestData", L"x", L"d"}}, L"d(x)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tree->Clear();
    for (const Step& s : c.steps) {
      TLogNode* parent = s.parent ? FindText(s.parent) : nullptr;
      ASSERT_TRUE(!s.parent || parent);
      TLogNode* added = tree->AddLog(s.type, s.text, parent);
      ASSERT_NE(nullptr, added);
      EXPECT_EQ(s.text, added->Text());
      EXPECT_EQ(s.parent != nullptr, tree->ExplicitParent());
    }
    EXPECT_EQ(c.shape, Shape(*tree));
  }
}

TEST_F(LogTreeFixture, RootParentRefusesAGivenParent) {
  TLogNode* s = tree->AddLog(L"ChangeState", L"s");
  tree->SetChanged(false);
  EXPECT_EQ(nullptr, tree->AddLog(L"Request", L"R", s));
  EXPECT_EQ(L"s", Shape(*tree));
  EXPECT_FALSE(tree->IsChanged());
}

TEST_F(LogTreeFixture, UndefinedTypeRaises) {
  try {
    tree->AddLog(L"Nonsense", L"x");
    FAIL() << "no exception";
  } catch (const ELogTree& e) {
    EXPECT_EQ(L"TLogTree.Log:\r\n未定義のログタイプです\r\nNonsense", e.Message());
  }
  EXPECT_EQ(0u, tree->Count());
  // Type names are matched ignoring case.
  EXPECT_EQ(L"ChangeState", tree->AddLog(L"changestate", L"s")->Type().Name);
}

TEST_F(LogTreeFixture, SubRootNeedsSomethingToGoUnder) {
  EXPECT_THROW(tree->AddLog(L"Sub", L"S"), ELogTree);
  tree->AddLog(L"ResponseData", L"d");
  EXPECT_THROW(tree->AddLog(L"Sub", L"S"), ELogTree);
  EXPECT_EQ(L"d", Shape(*tree));
}

TEST_F(LogTreeFixture, NewEntriesAreStampedExpandedAndMarkChanged) {
  const TDateTime before = Now();
  TLogNode* s = tree->AddLog(L"ChangeState", L"s");
  EXPECT_GE(s->Time(), before);
  EXPECT_LE(s->Time(), Now());
  EXPECT_TRUE(s->Expanded());
  EXPECT_TRUE(tree->IsChanged());
}

TEST_F(LogTreeFixture, NewestEntryIsTheLastDescendantOfTheLastTopLevelEntry) {
  EXPECT_EQ(nullptr, tree->NewestEntry());
  tree->AddLog(L"Request", L"R");
  tree->AddLog(L"Par", L"P");
  TLogNode* x = tree->AddLog(L"RequestData", L"x");
  EXPECT_EQ(x, tree->NewestEntry());
  TLogNode* s = tree->AddLog(L"ChangeState", L"s");
  tree->AddLog(L"RequestData", L"y", FindText(L"R"));  // added later, but under an older entry
  EXPECT_EQ(s, tree->NewestEntry());
}

// ---- trimming ----

TEST_F(LogTreeFixture, The201stTopLevelEntryDropsTheOldestWithItsChildren) {
  for (int i = 0; i < 200; ++i) {
    tree->AddLog(L"Request", L"R" + std::to_wstring(i));
    tree->AddLog(L"RequestData", L"d" + std::to_wstring(i));
  }
  ASSERT_EQ(200u, tree->Count());
  tree->AddLog(L"ChangeState", L"new");
  EXPECT_EQ(200u, tree->Count());
  EXPECT_EQ(L"R1", tree->Entry(0)->Text());
  EXPECT_EQ(nullptr, FindText(L"d0"));
  EXPECT_EQ(399u, tree->EntryCountAll());
}

TEST_F(LogTreeFixture, ALoweredLimitIsReachedOneEntryPerAddition) {
  for (int i = 0; i < 20; ++i) tree->AddLog(L"ChangeState", std::to_wstring(i));
  manager.SetMaxLogCount(10);
  tree->AddLog(L"ChangeState", L"a");
  EXPECT_EQ(20u, tree->Count());
  EXPECT_EQ(L"1", tree->Entry(0)->Text());
  // Adding under an entry also trims.
  tree->AddLog(L"RequestData", L"b");
  EXPECT_EQ(19u, tree->Count());
}

TEST(LogManager, MaxLogCountIgnoresValuesOfNineOrLess) {
  TLogManager manager;
  EXPECT_EQ(50u, manager.MaxLogCount());
  struct Case {
    unsigned set, expected;
  } cases[] = {{5, 50}, {9, 50}, {0, 50}, {10, 10}, {3, 10}, {200, 200}};
  for (const Case& c : cases) {
    manager.SetMaxLogCount(c.set);
    EXPECT_EQ(c.expected, manager.MaxLogCount()) << c.set;
  }
}

// ---- text form ----

TEST_F(LogTreeFixture, SavesOneQuotedLinePerEntry) {
  const TDateTime t = EncodeDateTime(2024, 3, 5, 14, 7, 9, 0);
  tree->AddLog(L"Request", L"GET / HTTP/1.1")->SetTime(t);
  tree->AddLog(L"ResponseData", L"say \"hi\", then 状態")->SetTime(t);
  tree->AddLog(L"OK", L"OK")->SetTime(t);
  TMemoryStream stream;
  tree->SaveToStream(stream);
  const std::wstring expected =
      L"\xFEFF"
      L"     Request, \"2024-03-05 14:07\", \"GET / HTTP/1.1\"\r\n"
      L"ResponseData, \"2024-03-05 14:07\", \"say \"\"hi\"\", then 状態\"\r\n"
      L"          OK, \"2024-03-05 14:07\", \"OK\"\r\n";
  EXPECT_EQ(EncodeCharset(csUtf16LE, expected), stream.Bytes());
}

TEST_F(LogTreeFixture, LoadRebuildsTheTreeWithTheSavedTimes) {
  const wchar_t* texts[][2] = {{L"ChangeState", L"待機中"}, {L"Request", L"GET /a,b HTTP/1.1"},
                               {L"RequestData", L"X: \"q\""}, {L"OK", L"OK"},
                               {L"Response", L"200 OK"},      {L"ResponseData", L""}};
  for (int i = 0; i < 6; ++i)
    tree->AddLog(texts[i][0], texts[i][1])->SetTime(EncodeDateTime(2023, 12, 31, 23, 50 + i, 30, 0));
  TMemoryStream stream;
  tree->SaveToStream(stream);

  std::unique_ptr<TLogTree> loaded = manager.NewTree();
  loaded->AddLog(L"ChangeState", L"replaced");
  stream.SetPosition(0);
  loaded->LoadFromStream(stream);
  EXPECT_EQ(Shape(*tree), Shape(*loaded));
  ASSERT_EQ(6u, loaded->EntryCountAll());
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(tree->EntryAt(i)->Type().Name, loaded->EntryAt(i)->Type().Name);
    // The file keeps minutes only.
    EXPECT_EQ(FormatDateTime(L"yyyy-mm-dd hh:nn:00", tree->EntryAt(i)->Time()),
              FormatDateTime(L"yyyy-mm-dd hh:nn:ss", loaded->EntryAt(i)->Time()));
  }
}

TEST_F(LogTreeFixture, LoadSkipsLinesThatAreNotEntries) {
  const std::wstring text =
      L"\xFEFF"
      L"  ChangeState, \"2024-01-02 03:04\", \"a\"\r\n"
      L"\r\n"
      L"garbage without commas\r\n"
      L"ChangeState, \"not a time\", \"b\"\r\n"
      L"ChangeState,\"2024-01-02 03:05\",c, d\r\n";
  TMemoryStream stream(EncodeCharset(csUtf16LE, text));
  tree->LoadFromStream(stream);
  EXPECT_EQ(L"a b c, d", Shape(*tree));
  EXPECT_EQ(L"2024-01-02 03:04", FormatDateTime(L"yyyy-mm-dd hh:nn", tree->Entry(0)->Time()));
  EXPECT_EQ(L"2024-01-02 03:05", FormatDateTime(L"yyyy-mm-dd hh:nn", tree->Entry(2)->Time()));

  TMemoryStream unknown(EncodeCharset(csUtf16LE, L"\xFEFF   Mystery, \"2024-01-02 03:04\", \"a\"\r\n"));
  EXPECT_THROW(tree->LoadFromStream(unknown), ELogTree);
}

TEST(SplitLogLine, Fields) {
  struct Case {
    const wchar_t* line;
    bool ok;
    const wchar_t* type = L"";
    const wchar_t* time = L"";
    const wchar_t* text = L"";
  } cases[] = {
      {L"     Request, \"2024-03-05 14:07\", \"GET\"", true, L"Request", L"2024-03-05 14:07", L"GET"},
      {L"OK,\"t\",\"a \"\"b\"\", c\"", true, L"OK", L"t", L"a \"b\", c"},
      {L"OK, \"t\", \"unterminated", true, L"OK", L"t", L"unterminated"},
      {L"OK, t, bare text, more", true, L"OK", L"t", L"bare text, more"},
      {L"OK, \"t\", \"\"", true, L"OK", L"t", L""},
      {L"OK, \"t\"", false},
      {L"OK", false},
      {L"", false},
      {L", \"t\", \"x\"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    std::wstring type, time, text;
    ASSERT_EQ(c.ok, SplitLogLine(c.line, type, time, text));
    if (!c.ok) continue;
    EXPECT_EQ(c.type, type);
    EXPECT_EQ(c.time, time);
    EXPECT_EQ(c.text, text);
  }
}

// ---- lifetime ----

TEST(LogTreeLifetime, TreesLeaveTheirManager) {
  TLogManager manager;
  ConfigureMainWindowLog(manager);
  std::unique_ptr<TLogTree> a = manager.NewTree();
  std::unique_ptr<TLogTree> b = manager.NewTree();
  EXPECT_EQ(&manager, a->Manager());
  EXPECT_EQ(2u, manager.TreeCount());
  a.reset();
  EXPECT_EQ(1u, manager.TreeCount());
}

TEST(LogTreeLifetime, ATreeMayOutliveItsManager) {
  std::unique_ptr<TLogTree> tree;
  {
    TLogManager manager;
    ConfigureMainWindowLog(manager);
    tree = manager.NewTree();
    tree->AddLog(L"Request", L"R");
  }
  EXPECT_EQ(nullptr, tree->Manager());
  EXPECT_EQ(L"Request", tree->Entry(0)->Type().Name);
  EXPECT_THROW(tree->AddLog(L"Request", L"R2"), ELogTree);
}

TEST(LogTypeItem, DisplayNameAndColours) {
  TLogManager manager;
  ConfigureMainWindowLog(manager);
  auto request = manager.LogTypeItems().Find(L"Request");
  ASSERT_NE(nullptr, request);
  EXPECT_EQ(L"Request (laRootParent)", request->DisplayName());
  EXPECT_EQ(L"OK (laOK)", manager.LogTypeItems().Find(L"OK")->DisplayName());
  EXPECT_EQ(33023u, ColorToRGB(request->Color));
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), ColorToRGB(manager.LogTypeItems().Find(L"ChangeState")->Color));
  EXPECT_EQ(200u, manager.MaxLogCount());
}

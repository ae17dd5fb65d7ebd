#include "download/log/LogManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "download/log/MainWindowLog.h"

namespace {

// Stands in for the log pane: keeps the rows it was given, as a tree view would.
class TRecordingViewer : public ILogViewer {
public:
  struct Row {
    TLogNode* parent;
    bool hidden;
    bool expanded;
  };

  void ClearRows() override {
    rows.clear();
    focused = nullptr;
  }
  void AddRow(TLogNode& entry, TLogNode* parent, bool hidden) override {
    EXPECT_EQ(0u, rows.count(&entry)) << "row added twice";
    EXPECT_TRUE(!parent || rows.count(parent)) << "parent row missing";
    rows[&entry] = Row{parent, hidden, false};
  }
  void RemoveRow(TLogNode& entry) override {
    ASSERT_EQ(1u, rows.count(&entry));
    removed.push_back(&entry);
    for (auto it = rows.begin(); it != rows.end();) {
      if (IsWithin(it->first, &entry)) {
        if (focused == it->first) focused = nullptr;
        it = rows.erase(it);
      } else {
        ++it;
      }
    }
  }
  bool IsRowExpanded(const TLogNode& entry) const override {
    auto it = rows.find(&entry);
    return it != rows.end() && it->second.expanded;
  }
  void SetRowExpanded(TLogNode& entry, bool expanded) override {
    ASSERT_EQ(1u, rows.count(&entry));
    rows[&entry].expanded = expanded;
  }
  TLogNode* FocusedRow() const override { return focused; }
  void FocusRow(TLogNode* entry) override {
    EXPECT_TRUE(!entry || (rows.count(entry) && !rows[entry].hidden));
    focused = entry;
  }
  void ScheduleScrollToLast() override { ++scrollRequests; }

  bool IsWithin(const TLogNode* row, const TLogNode* ancestor) const {
    for (; row; row = rows.at(row).parent)
      if (row == ancestor) return true;
    return false;
  }

  std::map<const TLogNode*, Row> rows;
  std::vector<TLogNode*> removed;
  TLogNode* focused = nullptr;
  int scrollRequests = 0;
};

class LogPane : public ::testing::Test {
protected:
  LogPane() {
    ConfigureMainWindowLog(manager);
    manager.SetViewer(&viewer);
    tree = manager.NewTree();
    manager.SetCurrentTree(tree.get());
  }

  // Request, two header lines and the closing OK.
  TLogNode* LogRequest(TLogTree& log) {
    TLogNode* request = log.AddLog(L"Request", L"GET / HTTP/1.1");
    log.AddLog(L"RequestData", L"Host: a");
    log.AddLog(L"RequestData", L"Accept: */*");
    log.AddLog(L"OK", L"OK");
    return request;
  }

  TRecordingViewer viewer;
  TLogManager manager;
  std::unique_ptr<TLogTree> tree;
};

}  // namespace

TEST_F(LogPane, EachEntryAddsItsRowUnderItsParent) {
  TLogNode* request = LogRequest(*tree);
  ASSERT_EQ(tree->EntryCountAll(), viewer.rows.size());
  for (size_t i = 0; i < tree->EntryCountAll(); ++i) {
    TLogNode* entry = tree->EntryAt(i);
    EXPECT_EQ(entry->ParentEntry(), viewer.rows[entry].parent);
    EXPECT_EQ(entry->Attribute() == laOK, viewer.rows[entry].hidden);
  }
  EXPECT_TRUE(viewer.IsRowExpanded(*request));
}

// The focus follows the newest row while the user leaves it on the previous row; hidden OK rows
// do not interrupt it.
TEST_F(LogPane, FocusFollowsTheNewestRow) {
  TLogNode* state = tree->AddLog(L"ChangeState", L"接続中");
  EXPECT_EQ(state, viewer.focused);
  LogRequest(*tree);
  EXPECT_EQ(L"Accept: */*", viewer.focused->Text());
  const int scrolls = viewer.scrollRequests;
  TLogNode* response = tree->AddLog(L"Response", L"200 OK");
  EXPECT_EQ(response, viewer.focused);
  EXPECT_EQ(scrolls + 1, viewer.scrollRequests);
}

TEST_F(LogPane, FocusStaysWhereTheUserPutIt) {
  TLogNode* request = LogRequest(*tree);
  viewer.FocusRow(request);
  const int scrolls = viewer.scrollRequests;
  tree->AddLog(L"Response", L"200 OK");
  tree->AddLog(L"ResponseData", L"Server: x");
  EXPECT_EQ(request, viewer.focused);
  EXPECT_EQ(scrolls, viewer.scrollRequests);
}

TEST_F(LogPane, AnEntryUnderAGivenParentLeavesTheFocus) {
  TLogNode* state = tree->AddLog(L"ChangeState", L"s");
  ASSERT_EQ(state, viewer.focused);
  TLogNode* child = tree->AddLog(L"RequestData", L"x", state);
  EXPECT_EQ(state, viewer.focused);
  EXPECT_EQ(1u, viewer.rows.count(child));
  EXPECT_TRUE(viewer.IsRowExpanded(*state));
}

TEST_F(LogPane, TrimmingRemovesTheOldestRowWithItsChildren) {
  manager.SetMaxLogCount(10);
  TLogNode* oldest = LogRequest(*tree);
  for (int i = 0; i < 9; ++i) tree->AddLog(L"ChangeState", std::to_wstring(i));
  EXPECT_TRUE(viewer.removed.empty());
  tree->AddLog(L"ChangeState", L"last");
  ASSERT_EQ(std::vector<TLogNode*>{oldest}, viewer.removed);
  EXPECT_EQ(10u, viewer.rows.size());
  EXPECT_EQ(tree->EntryCountAll(), viewer.rows.size());
}

TEST_F(LogPane, AnotherLogDoesNotReachThePane) {
  std::unique_ptr<TLogTree> other = manager.NewTree();
  tree->AddLog(L"ChangeState", L"shown");
  LogRequest(*other);
  other->Clear();
  EXPECT_EQ(1u, viewer.rows.size());
  tree->Clear();
  EXPECT_TRUE(viewer.rows.empty());
}

// Switching logs keeps each one's expanded rows and selection; the pane is rebuilt each time.
TEST_F(LogPane, SwitchingLogsKeepsExpandedRowsAndSelection) {
  TLogNode* first = LogRequest(*tree);
  TLogNode* second = LogRequest(*tree);
  viewer.SetRowExpanded(*first, false);
  viewer.FocusRow(first);

  std::unique_ptr<TLogTree> other = manager.NewTree();
  other->AddLog(L"ChangeState", L"a");
  TLogNode* last = other->AddLog(L"ChangeState", L"b");
  other->AddLog(L"OK", L"OK");  // hidden: never selected
  manager.SetCurrentTree(other.get());
  EXPECT_EQ(other.get(), manager.CurrentTree());
  EXPECT_EQ(3u, viewer.rows.size());
  EXPECT_EQ(last, viewer.focused);  // nothing saved yet: the last visible row
  EXPECT_FALSE(first->Expanded());
  EXPECT_TRUE(second->Expanded());
  EXPECT_EQ(first, tree->SelectedEntry());

  manager.SetCurrentTree(tree.get());
  ASSERT_EQ(tree->EntryCountAll(), viewer.rows.size());
  EXPECT_FALSE(viewer.IsRowExpanded(*first));
  EXPECT_TRUE(viewer.IsRowExpanded(*second));
  EXPECT_EQ(first, viewer.focused);
  for (size_t i = 0; i < tree->EntryCountAll(); ++i)
    EXPECT_EQ(tree->EntryAt(i)->Attribute() == laOK, viewer.rows[tree->EntryAt(i)].hidden);
}

// A row without children has no expanded state of its own to keep.
TEST_F(LogPane, ChildrenAddedWhileHiddenShowUnfolded) {
  TLogNode* state = tree->AddLog(L"ChangeState", L"s");
  std::unique_ptr<TLogTree> other = manager.NewTree();
  manager.SetCurrentTree(other.get());
  tree->AddLog(L"RequestData", L"x");
  manager.SetCurrentTree(tree.get());
  EXPECT_TRUE(viewer.IsRowExpanded(*state));
}

TEST_F(LogPane, ASelectedEntryThatWasTrimmedIsForgotten) {
  manager.SetMaxLogCount(10);
  TLogNode* first = tree->AddLog(L"ChangeState", L"first");
  viewer.FocusRow(first);
  std::unique_ptr<TLogTree> other = manager.NewTree();
  manager.SetCurrentTree(other.get());
  ASSERT_EQ(first, tree->SelectedEntry());
  for (int i = 0; i < 10; ++i) tree->AddLog(L"ChangeState", std::to_wstring(i));
  EXPECT_EQ(nullptr, tree->SelectedEntry());
  manager.SetCurrentTree(tree.get());
  EXPECT_EQ(tree->NewestEntry(), viewer.focused);
}

TEST_F(LogPane, FreeingTheShownLogClearsThePane) {
  LogRequest(*tree);
  tree.reset();
  EXPECT_EQ(nullptr, manager.CurrentTree());
  EXPECT_TRUE(viewer.rows.empty());
  EXPECT_EQ(0u, manager.TreeCount());
}

TEST_F(LogPane, ShowingAnUnboundTreeBindsIt) {
  TLogTree loose;
  EXPECT_THROW(loose.AddLog(L"ChangeState", L"s"), ELogTree);
  manager.SetCurrentTree(&loose);
  EXPECT_EQ(&manager, loose.Manager());
  EXPECT_EQ(2u, manager.TreeCount());
  TLogNode* s = loose.AddLog(L"ChangeState", L"s");
  EXPECT_EQ(s, viewer.focused);
}

TEST_F(LogPane, NoneShownClearsThePane) {
  LogRequest(*tree);
  manager.SetCurrentTree(nullptr);
  EXPECT_TRUE(viewer.rows.empty());
  tree->AddLog(L"ChangeState", L"s");
  EXPECT_TRUE(viewer.rows.empty());
}

TEST(LogCells, TextAndColours) {
  TLogManager manager;
  ConfigureMainWindowLog(manager);
  std::unique_ptr<TLogTree> tree = manager.NewTree();
  TLogNode* request = tree->AddLog(L"Request", L"GET / HTTP/1.1");
  TLogNode* data = tree->AddLog(L"RequestData", L"Host: a");
  request->SetTime(EncodeDateTime(2024, 3, 5, 14, 7, 9, 0));

  EXPECT_EQ(L"Request", TLogManager::CellText(*request, 0));
  EXPECT_EQ(L"2024-03-05 14:07:09", TLogManager::CellText(*request, 1));
  EXPECT_EQ(L"GET / HTTP/1.1", TLogManager::CellText(*request, 2));

  // Root parents are coloured across the row, other entries only in the text column.
  for (int column = 0; column < 3; ++column) {
    TColor color = 0;
    EXPECT_TRUE(TLogManager::CellBackground(*request, column, color));
    EXPECT_EQ(33023u, color);
    EXPECT_EQ(column == 2, TLogManager::CellBackground(*data, column, color)) << column;
  }
  TColor color = 0;
  TLogManager::CellBackground(*data, 2, color);
  EXPECT_EQ(13296895u, color);
}

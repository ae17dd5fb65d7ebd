#include "download/log/LogManager.h"

#include <algorithm>

namespace {

// An OK entry closes its parent and takes no row; whatever hangs below it is out of sight too.
bool IsHiddenRow(const TLogNode& entry) {
  for (const TLogNode* e = &entry; e; e = e->ParentEntry())
    if (e->Attribute() == laOK) return true;
  return false;
}

// The entry before `entry` in row order: the last descendant of its previous sibling, or its
// parent.
TLogNode* PreviousInRowOrder(const TLogNode& entry) {
  const TCustomNode* parent = entry.Parent();
  size_t index = parent->Count();
  while (index > 0 && parent->Child(index - 1) != &entry) --index;
  if (index <= 1) return entry.ParentEntry();
  auto* previous = static_cast<TLogNode*>(parent->Child(index - 2));
  while (TLogNode* last = previous->LastEntry()) previous = last;
  return previous;
}

TLogNode* PreviousRow(const TLogNode& entry) {
  TLogNode* previous = PreviousInRowOrder(entry);
  while (previous && IsHiddenRow(*previous)) previous = PreviousInRowOrder(*previous);
  return previous;
}

}  // namespace

TLogManager::~TLogManager() {
  for (TLogTree* tree : trees_) tree->manager_ = nullptr;
}

void TLogManager::SetMaxLogCount(unsigned count) {
  if (count > 9) maxLogCount_ = count;
}

// ---- trees ----

std::unique_ptr<TLogTree> TLogManager::NewTree() {
  auto tree = std::make_unique<TLogTree>();
  Bind(*tree);
  return tree;
}

void TLogManager::Bind(TLogTree& tree) {
  if (tree.manager_ == this) return;
  if (tree.manager_) tree.manager_->Unbind(tree);
  tree.manager_ = this;
  trees_.insert(&tree);
}

void TLogManager::Unbind(TLogTree& tree) {
  trees_.erase(&tree);
  tree.manager_ = nullptr;
  if (current_ != &tree) return;
  current_ = nullptr;
  if (viewer_) viewer_->ClearRows();
}

// ---- the pane ----

void TLogManager::SetViewer(ILogViewer* viewer) {
  viewer_ = viewer;
  if (!viewer_) return;
  viewer_->ClearRows();
  if (current_) ShowRows(*current_);
}

void TLogManager::SetCurrentTree(TLogTree* tree) {
  if (tree) Bind(*tree);
  if (tree == current_) return;
  if (viewer_ && current_) SaveViewState(*current_);
  current_ = tree;
  if (!viewer_) return;
  viewer_->ClearRows();
  if (current_) ShowRows(*current_);
}

// Only rows with children have an expanded state worth keeping; a childless entry keeps its
// "expanded" from creation, so children it gets while another log is shown appear unfolded.
void TLogManager::SaveViewState(TLogTree& tree) {
  TLogNode* focused = viewer_->FocusedRow();
  tree.selected_ = nullptr;
  for (size_t i = 0; i < tree.EntryCountAll(); ++i) {
    TLogNode* entry = tree.EntryAt(i);
    if (entry->Count()) entry->SetExpanded(viewer_->IsRowExpanded(*entry));
    if (entry == focused) tree.selected_ = entry;
  }
}

void TLogManager::ShowRows(TLogTree& tree) {
  const size_t count = tree.EntryCountAll();
  for (size_t i = 0; i < count; ++i) {
    TLogNode* entry = tree.EntryAt(i);
    viewer_->AddRow(*entry, entry->ParentEntry(), entry->Attribute() == laOK);
  }
  for (size_t i = 0; i < count; ++i) {
    TLogNode* entry = tree.EntryAt(i);
    if (entry->Count()) viewer_->SetRowExpanded(*entry, entry->Expanded());
  }
  TLogNode* selected = tree.SelectedEntry();
  for (size_t i = count; !selected && i-- > 0;)
    if (!IsHiddenRow(*tree.EntryAt(i))) selected = tree.EntryAt(i);
  viewer_->FocusRow(selected);
}

// The pane follows the newest entry only while the user has left the focus on the row before it.
void TLogManager::EntryAdded(TLogTree& tree, TLogNode& entry) {
  if (!Shows(tree)) return;
  TLogNode* parent = entry.ParentEntry();
  viewer_->AddRow(entry, parent, entry.Attribute() == laOK);
  if (parent) viewer_->SetRowExpanded(*parent, true);
  if (IsHiddenRow(entry) || tree.ExplicitParent()) return;
  if (viewer_->FocusedRow() != PreviousRow(entry)) return;
  viewer_->FocusRow(&entry);
  viewer_->ScheduleScrollToLast();
}

void TLogManager::EntryRemoving(TLogTree& tree, TLogNode& entry) {
  if (Shows(tree)) viewer_->RemoveRow(entry);
}

void TLogManager::TreeCleared(TLogTree& tree) {
  if (Shows(tree)) viewer_->ClearRows();
}

// ---- cells ----

std::wstring TLogManager::CellText(const TLogNode& entry, int column) {
  switch (column) {
    case 0: return entry.Type().Name;
    case 1: return FormatDateTime(L"yyyy-MM-dd hh:nn:ss", entry.Time());
    case 2: return entry.Text();
    default: return std::wstring();
  }
}

// Root parents stand out across the whole row; other entries colour only their text.
bool TLogManager::CellBackground(const TLogNode& entry, int column, TColor& color) {
  if (entry.Attribute() != laRootParent && column != 2) return false;
  color = entry.Type().Color;
  return true;
}

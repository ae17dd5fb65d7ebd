// Owns the log types and keeps track of every item's log (TLogTree); shows one log at a time in
// the log pane through ILogViewer. The main window has one manager (ConfigureMainWindowLog);
// items get their trees from NewTree and free them with themselves.
#pragma once
#include <memory>
#include <unordered_set>
#include <string>
#include <vector>

#include "download/log/LogTree.h"
#include "download/log/LogTypeItem.h"
#include "download/log/LogViewer.h"

class TLogManager {
public:
  TLogManager() = default;
  // Trees still alive stay usable as plain trees; they no longer know any type.
  ~TLogManager();
  TLogManager(const TLogManager&) = delete;
  TLogManager& operator=(const TLogManager&) = delete;

  TLogTypeItems& LogTypeItems() { return types_; }
  const TLogTypeItems& LogTypeItems() const { return types_; }
  // Replaces the types; entries made before keep theirs.
  void SetLogTypes(TLogTypeItems types) { types_ = std::move(types); }

  // Top-level entries a log keeps. Values of 9 or less are ignored.
  unsigned MaxLogCount() const { return maxLogCount_; }
  void SetMaxLogCount(unsigned count);

  // The pane; null for none. A new pane is given the shown tree at once.
  ILogViewer* Viewer() const { return viewer_; }
  void SetViewer(ILogViewer* viewer);

  // A new empty log bound to this manager; the caller owns it.
  std::unique_ptr<TLogTree> NewTree();
  size_t TreeCount() const { return trees_.size(); }

  // Shows `tree` in the pane (null clears it). The outgoing tree keeps its rows' expanded states
  // and selection, the incoming one gets them back. A tree of no manager (or another) is bound
  // to this one first.
  TLogTree* CurrentTree() const { return current_; }
  void SetCurrentTree(TLogTree* tree);

  // What the pane draws. Columns: 0 the type name, 1 the time, 2 the text.
  static std::wstring CellText(const TLogNode& entry, int column);
  // False where the cell keeps the pane's own background.
  static bool CellBackground(const TLogNode& entry, int column, TColor& color);
  static const TLogFont& CellFont(const TLogNode& entry) { return entry.Type().Font; }

private:
  friend class TLogTree;
  void Bind(TLogTree& tree);
  void Unbind(TLogTree& tree);
  void EntryAdded(TLogTree& tree, TLogNode& entry);
  void EntryRemoving(TLogTree& tree, TLogNode& entry);
  void TreeCleared(TLogTree& tree);

  bool Shows(const TLogTree& tree) const { return viewer_ && current_ == &tree; }
  void SaveViewState(TLogTree& tree);
  void ShowRows(TLogTree& tree);

  TLogTypeItems types_;
  unsigned maxLogCount_ = 50;
  ILogViewer* viewer_ = nullptr;
  std::unordered_set<TLogTree*> trees_;  // one per item: removal must not scan them all
  TLogTree* current_ = nullptr;
};

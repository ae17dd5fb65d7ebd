// What the log manager needs of the log pane below the item list. The pane implements it; the
// manager tells it row by row what changed in the tree it shows, so a busy log costs one row per
// entry. Rows are named by their entries; a parent of null means the top level.
#pragma once

class TLogNode;

class ILogViewer {
public:
  virtual ~ILogViewer() = default;

  virtual void ClearRows() = 0;
  // The new row goes last under the parent's row. A hidden row stays in the pane's tree but is
  // not drawn (nor, through it, anything below it).
  virtual void AddRow(TLogNode& entry, TLogNode* parent, bool hidden) = 0;
  // Removes the row together with the rows below it.
  virtual void RemoveRow(TLogNode& entry) = 0;

  virtual bool IsRowExpanded(const TLogNode& entry) const = 0;
  virtual void SetRowExpanded(TLogNode& entry, bool expanded) = 0;

  // The focused (and selected) row; null for none.
  virtual TLogNode* FocusedRow() const = 0;
  virtual void FocusRow(TLogNode* entry) = 0;

  // Scroll to the last row a little later (about 300 ms), restarting the wait on each request,
  // so that a burst of entries scrolls once.
  virtual void ScheduleScrollToLast() = 0;
};

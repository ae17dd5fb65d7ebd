// One download item's log: a small tree of time-stamped entries (state changes, HTTP requests
// and responses with their header lines, FTP control traffic, destination moves). The item owns
// its tree (TLogManager::NewTree) and calls AddLog(typeName, text); the tree decides from the
// types' attributes where the entry goes, trims the oldest entries, and tells its manager so that
// the log pane follows when this tree is the one shown.
#pragma once
#include <memory>
#include <string>

#include "common/CustomTree.h"
#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "download/log/LogTypeItem.h"

class TLogManager;

class ELogTree : public Exception { using Exception::Exception; };

class TLogNode : public TCustomNode {
public:
  TLogNode(std::shared_ptr<const TLogTypeItem> type, TDateTime time, std::wstring text);

  const TLogTypeItem& Type() const { return *type_; }
  TLogAttribute Attribute() const { return type_->Attribute; }
  TDateTime Time() const { return time_; }
  void SetTime(TDateTime time) { time_ = time; }
  const std::wstring& Text() const { return text_; }
  // Whether the row was expanded when its tree was last shown.
  bool Expanded() const { return expanded_; }
  void SetExpanded(bool expanded) { expanded_ = expanded; }

  // The entry this one is under; null for a top-level entry.
  TLogNode* ParentEntry() const;
  TLogNode* Entry(size_t index) const { return static_cast<TLogNode*>(Child(index)); }
  TLogNode* LastEntry() const { return Count() ? Entry(Count() - 1) : nullptr; }

private:
  std::shared_ptr<const TLogTypeItem> type_;
  TDateTime time_;
  bool expanded_ = true;
  std::wstring text_;
};

class TLogTree : public TCustomTree {
public:
  // Unbound: entries can only be added once a manager knows the tree (NewTree, SetCurrentTree).
  TLogTree();
  // Leaves the manager, which clears the pane if this tree was shown.
  ~TLogTree() override;

  std::wstring ClassName() const override { return L"TLogTree"; }
  TLogManager* Manager() const { return manager_; }

  // Adds an entry of the named type with the current local time. Null when a root-parent type is
  // given a parent. Raises ELogTree for a type the manager does not define, or for a sub-root
  // type that finds nothing to go under.
  TLogNode* AddLog(const std::wstring& typeName, const std::wstring& text, TLogNode* parent = nullptr);
  // Removes every entry (and every row when the tree is shown).
  void Clear();

  size_t Count() const { return RootNode()->Count(); }  // top-level entries
  TLogNode* Entry(size_t index) const { return static_cast<TLogNode*>(RootNode()->Child(index)); }
  // The last descendant of the last top-level entry; null for an empty log.
  TLogNode* NewestEntry() const;
  // Every entry in row order (parents before their children).
  TLogNode* EntryAt(size_t rowIndex) const { return static_cast<TLogNode*>(Nodes()[rowIndex]); }
  size_t EntryCountAll() const { return Nodes().size(); }

  bool IsChanged() const { return changed_; }
  void SetChanged(bool changed) { changed_ = changed; }
  // Whether the last entry was added under a given parent.
  bool ExplicitParent() const { return explicitParent_; }
  // The entry selected when the tree was last shown; null for none. Forgotten when it is removed.
  TLogNode* SelectedEntry() const { return selected_; }
  void SetSelectedEntry(TLogNode* entry) { selected_ = entry; }

  // The log's stream form is text, one line per entry (see LogLineText), UTF-16 with a byte-order
  // mark; it stands in for the binary form of the generic tree. Loading replaces the entries and
  // adds each line with AddLog, so placement follows the types as they are now defined.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

protected:
  void NodeRemoving(TCustomNode* node) override;

private:
  friend class TLogManager;
  std::shared_ptr<const TLogTypeItem> FindType(const std::wstring& typeName) const;
  TCustomNode* ChoosePlace(TLogAttribute attribute, TLogNode* parent, const std::wstring& typeName);
  TLogNode* FindOpenParent(TLogNode& candidate, TLogAttribute attribute) const;
  TLogNode* NewestTopLevel() const;
  void Trim();

  TLogManager* manager_ = nullptr;
  bool changed_ = false;
  bool explicitParent_ = false;
  TLogNode* selected_ = nullptr;
};

// The text form of one entry, for the log file and the pane's copy command: the type name
// right-aligned in 12 characters, ", ", the time in double quotes as "yyyy-MM-dd hh:nn", ", ",
// the text in double quotes (quotes inside doubled).
std::wstring LogLineText(const TLogNode& node);
// Reads such a line back into type name, time text and text; false when it has fewer fields.
bool SplitLogLine(const std::wstring& line, std::wstring& typeName, std::wstring& time, std::wstring& text);

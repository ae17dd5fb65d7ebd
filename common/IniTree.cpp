/*
 * Keeps settings as a two-level tree: the root's children are sections, theirs are keys or list
 * items. A keyed section ("[name]", sorted) finds and inserts keys by case-insensitive binary
 * search; a list section ("<name>", unsorted) keeps lines in order, duplicates included. Writes
 * through MakeValue and the Make* setters go to the section current_ points at, so MakeSection or
 * SelectSection comes first; loading moves current_ with each header line, and ReadLine handles
 * one line at a time.
 */
#include "common/IniTree.h"

#include <windows.h>

#include "common/Exceptions.h"
#include "common/FileStream.h"
#include "common/IntegerText.h"
#include "common/ReplacingFileStream.h"
#include "common/StrStream.h"
#include "common/StringReader.h"
#include "common/TextCodec.h"

// ---- TIniNode ----

TIniNode::TIniNode(std::wstring name, std::wstring value, bool hasChildList)
    : TCustomNode(hasChildList), name_(std::move(name)), value_(std::move(value)) {}

void TIniNode::SetSorted(bool sorted) {
  // Only nodes at Level 0 or below change their ordering; deeper nodes keep the flag as it is.
  if (Level() <= 0) sorted_ = sorted;
}

size_t TIniNode::InsertionIndex(const std::wstring& name) const {
  size_t lo = 0, hi = Count();
  while (lo < hi) {
    // Lower bound: with children A, C, E and name "c" it returns 1, the first child not ordered
    // before the name, which is also where a new child keeps the order.
    size_t mid = (lo + hi) / 2;
    if (CompareTextIgnoringCase(Item(mid)->Name(), name) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

TIniNode* TIniNode::AddChild(const std::wstring& name, const std::wstring& value) {
  // Sections (children of the root) hold children; keys and items do not.
  bool childCanHaveChildren = Level() < 0;
  auto child = std::make_unique<TIniNode>(name, value, childCanHaveChildren);
  // Unsorted nodes append, so list items keep the order they were added in.
  size_t at = sorted_ ? InsertionIndex(name) : Count();
  return static_cast<TIniNode*>(Insert(at, std::move(child)));
}

TIniNode* TIniNode::FindChild(const std::wstring& name) const {
  if (sorted_) {
    size_t at = InsertionIndex(name);
    // A lower bound past the end or on a different name means the name is absent.
    return at < Count() && CompareTextIgnoringCase(Item(at)->Name(), name) == 0 ? Item(at) : nullptr;
  }
  for (size_t i = 0; i < Count(); ++i)
    if (CompareTextIgnoringCase(Item(i)->Name(), name) == 0) return Item(i);
  return nullptr;
}

bool TIniNode::AsBoolean() const {
  // Any text starting with "True" in any case counts, so "TRUEx" is true; every other text, "0"
  // and empty included, is false.
  if (value_ == L"1") return true;
  return value_.size() >= 4 && CompareStringOrdinal(value_.c_str(), 4, L"True", 4, TRUE) == CSTR_EQUAL;
}

int32_t TIniNode::AsInteger() const { return ParseInteger(value_); }

void TIniNode::SaveToStream(TStream&) const {
  throw EIniNode(TreeErrorText(L"TIniNode", L"SaveToStream", L"このメソッドは利用できません\r\n"));
}

void TIniNode::LoadFromStream(TStream&) {
  throw EIniNode(TreeErrorText(L"TIniNode", L"LoadFromStream", L"このメソッドは利用できません\r\n"));
}

// ---- TIniTree: sections and keys ----

TIniTree::TIniTree() : TCustomTree(std::make_unique<TIniNode>(L"", L"", true)) {}

// Forgets current_ when it is the node passed in, so later writes raise instead of reaching a
// removed section.
void TIniTree::NodeRemoving(TCustomNode* node) {
  if (node == current_) current_ = nullptr;
}

bool TIniTree::FindSection(const std::wstring& name, TIniNode*& node) const {
  node = Root()->FindChild(name);
  return node != nullptr;
}

TIniNode* TIniTree::MakeSection(const std::wstring& name) {
  TIniNode* section = Root()->FindChild(name);
  if (!section) section = Root()->AddChild(name);
  current_ = section;
  return section;
}

TIniNode* TIniTree::MakeListSection(const std::wstring& name) {
  TIniNode* section = Root()->FindChild(name);
  if (!section) {
    section = Root()->AddChild(name);
    // Unlike MakeSection, current_ is left where it was.
    section->SetSorted(false);
  }
  return section;
}

bool TIniTree::SelectSection(const std::wstring& name) {
  current_ = Root()->FindChild(name);
  return current_ != nullptr;
}

void TIniTree::ClearSection(const std::wstring& name) {
  if (TIniNode* section = Root()->FindChild(name)) section->Clear();
}

TIniNode* TIniTree::FindValue(const std::wstring& name) const {
  return current_ ? current_->FindChild(name) : nullptr;
}

TIniNode* TIniTree::AddNode(TIniNode* parent, const std::wstring& name) {
  return (parent ? parent : Root())->AddChild(name);
}

TIniNode* TIniTree::MakeValue(const std::wstring& name, const std::wstring& value) {
  if (!current_) throw EIniTree(L"Assertion failed: Current (IniTrees)");
  return PutValue(name, value);
}

TIniNode* TIniTree::PutValue(const std::wstring& name, const std::wstring& value) {
  // In a list section every call appends a new item, even for a name already there; in a keyed
  // section an existing key is overwritten.
  TIniNode* node = current_->Sorted() ? current_->FindChild(name) : nullptr;
  if (!node) node = current_->AddChild(name);
  node->SetValue(value);
  return node;
}

TIniNode* TIniTree::RequireCurrent(const wchar_t* operation) const {
  if (!current_)
    throw EIniTree(TreeErrorText(L"TIniTree", operation, L"Current プロパティは nil であってはなりません\r\n"));
  return current_;
}

TIniNode* TIniTree::MakeString(const std::wstring& name, const std::wstring& value) {
  RequireCurrent(L"MakeString");
  return PutValue(name, value);
}

TIniNode* TIniTree::MakeInteger(const std::wstring& name, int32_t value) {
  RequireCurrent(L"MakeInteger");
  return PutValue(name, std::to_wstring(value));
}

TIniNode* TIniTree::MakeBoolean(const std::wstring& name, bool value) {
  RequireCurrent(L"MakeBoolean");
  return PutValue(name, value ? L"True" : L"False");
}

void TIniTree::Assign(const TCustomTree& other) {
  auto* tree = dynamic_cast<const TIniTree*>(&other);
  if (!tree) throw EIniTree(TreeErrorText(L"TIniTree", L"Assign", L"Source must be TIniTree.\r\n"));
  const TIniTree& source = *tree;
  Clear();
  // Reset after Clear; the sections are rebuilt with MakeSection, which leaves current_ on the
  // last section copied.
  current_ = nullptr;
  for (size_t s = 0; s < source.Root()->Count(); ++s) {
    const TIniNode* from = source.Root()->Item(s);
    TIniNode* section = MakeSection(from->Name());
    section->SetSorted(from->Sorted());
    for (size_t i = 0; i < from->Count(); ++i) section->AddChild(from->Item(i)->Name(), from->Item(i)->Value());
  }
}

// ---- the settings text ----

void TIniTree::SaveToStream(TStream& stream) const {
  TStrStream out(stream, Charset());
  out.WriteByteOrderMark();
  for (size_t s = 0; s < Root()->Count(); ++s) {
    const TIniNode* section = Root()->Item(s);
    // Keyed sections are written as "[name]" and list sections as "<name>", the two forms ReadLine
    // tells apart.
    out.WriteLine(section->Sorted() ? L"[" + section->Name() + L"]" : L"<" + section->Name() + L">");
    for (size_t i = 0; i < section->Count(); ++i) {
      const TIniNode* item = section->Item(i);
      // Lines are indented two blanks, which ReadLine trims; an empty value is written as the name
      // alone.
      out.WriteLine(item->Value().empty() ? L"  " + item->Name() : L"  " + item->Name() + L"=" + item->Value());
    }
    out.WriteLine(L"");
  }
  out.Flush();
}

// With fixed sections, list sections are refilled from the file while keyed sections keep
// their keys as defaults; otherwise the file alone decides.
void TIniTree::PrepareForLoad() {
  current_ = nullptr;
  if (!fixedSections_) {
    Clear();
    return;
  }
  for (size_t s = 0; s < Root()->Count(); ++s)
    if (!Root()->Item(s)->Sorted()) Root()->Item(s)->Clear();
}

void TIniTree::SelectHeader(const std::wstring& name, bool keyed) {
  current_ = Root()->FindChild(name);
  // With fixed sections, a header naming an unknown section leaves current_ null, so its lines are
  // skipped until the next known header.
  if (current_ || fixedSections_) return;
  current_ = Root()->AddChild(name);
  current_->SetSorted(keyed);
}

void TIniTree::ReadLine(const std::wstring& raw) {
  size_t first = raw.find_first_not_of(L" \t");
  if (first == std::wstring::npos || raw[first] == L';') return;
  std::wstring line = Trim(raw);
  if (line.empty()) return;
  if (line.size() >= 2 && line.front() == L'<' && line.back() == L'>') return SelectHeader(line.substr(1, line.size() - 2), false);
  if (line.size() >= 2 && line.front() == L'[' && line.back() == L']') return SelectHeader(line.substr(1, line.size() - 2), true);
  // Lines before any header, or under a skipped section, are dropped.
  if (!current_) return;
  if (!current_->Sorted()) {
    // In a list section the whole trimmed line is one item, "=" included.
    current_->AddChild(line);
    return;
  }
  size_t equals = line.find(L'=');
  // A keyed line without "=" is ignored; "a = b = c" gives key "a" and value "b = c".
  if (equals == std::wstring::npos) return;
  std::wstring key = Trim(line.substr(0, equals));
  std::wstring value = Trim(line.substr(equals + 1));
  TIniNode* node = current_->FindChild(key);
  if (!node) node = current_->AddChild(key);
  node->SetValue(value);
}

void TIniTree::LoadFromStream(TStream& stream) {
  PrepareForLoad();
  TStringReader reader;
  reader.Open(stream);
  std::wstring line;
  while (reader.ReadLine(line)) ReadLine(line);
}

void TIniTree::LoadFromFile(const std::wstring& path) {
  TFileStream file(path, TFileMode::OpenRead);
  LoadFromStream(file);
}

void TIniTree::SaveToFile(const std::wstring& path) const {
  // The new text is made final only by Commit, which is not reached if SaveToStream throws.
  TReplacingFileStream file(path);
  SaveToStream(file);
  file.Commit();
}

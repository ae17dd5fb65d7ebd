#include "download/log/LogTree.h"

#include <vector>

#include "common/StrStream.h"
#include "common/StringReader.h"
#include "common/TextCodec.h"
#include "download/log/LogManager.h"
#include "download/log/Texts.h"

namespace {

class TLogRoot : public TCustomNode {
public:
  TLogRoot() : TCustomNode(true) {}
};

bool IsClosing(const TLogNode& entry) {
  return entry.Attribute() == laFinish || entry.Attribute() == laOK;
}

// Which entries an entry of `attribute` may go under in the open-parent search.
bool TakesChildren(const TLogNode& entry, TLogAttribute attribute) {
  const TLogAttribute a = entry.Attribute();
  return a == laParent || a == laRootParent || (attribute == laHangerOn && a == laNormal);
}

}  // namespace

// ---- nodes ----

TLogNode::TLogNode(std::shared_ptr<const TLogTypeItem> type, TDateTime time, std::wstring text)
    : TCustomNode(true), type_(std::move(type)), time_(time), text_(std::move(text)) {}

TLogNode* TLogNode::ParentEntry() const {
  TCustomNode* parent = Parent();
  return parent && parent->Parent() ? static_cast<TLogNode*>(parent) : nullptr;
}

// ---- tree ----

TLogTree::TLogTree() : TCustomTree(std::make_unique<TLogRoot>()) {}

TLogTree::~TLogTree() {
  if (manager_) manager_->Unbind(*this);
}

std::shared_ptr<const TLogTypeItem> TLogTree::FindType(const std::wstring& typeName) const {
  std::shared_ptr<const TLogTypeItem> type = manager_ ? manager_->LogTypeItems().Find(typeName) : nullptr;
  if (!type) throw ELogTree(TreeErrorText(ClassName(), L"Log", std::wstring(log_texts::kUnknownLogType) + L"\r\n" + typeName));
  return type;
}

TLogNode* TLogTree::AddLog(const std::wstring& typeName, const std::wstring& text, TLogNode* parent) {
  std::shared_ptr<const TLogTypeItem> type = FindType(typeName);
  TCustomNode* place = ChoosePlace(type->Attribute, parent, typeName);
  if (!place) return nullptr;
  auto* node = static_cast<TLogNode*>(place->Append(std::make_unique<TLogNode>(type, Now(), text)));
  changed_ = true;
  explicitParent_ = parent != nullptr;
  if (manager_) manager_->EntryAdded(*this, *node);
  Trim();
  return node;
}

// Null when the entry cannot be placed under the given parent.
TCustomNode* TLogTree::ChoosePlace(TLogAttribute attribute, TLogNode* parent, const std::wstring& typeName) {
  TLogNode* candidate = parent;
  if (parent) {
    if (attribute == laRootParent) return nullptr;
  } else {
    // Only a root parent keeps collecting entries; a hanger-on attaches to whatever came last.
    candidate = NewestTopLevel();
    if (candidate && candidate->Attribute() != laRootParent && attribute != laHangerOn) candidate = nullptr;
  }
  if (!candidate) {
    if (attribute == laSubRootParent)
      throw ELogTree(TreeErrorText(ClassName(), L"Log", std::wstring(log_texts::kNotATopLevelLogType) + L"\r\n" + typeName));
    return RootNode();
  }
  if (attribute == laRootParent) return RootNode();
  return FindOpenParent(*candidate, attribute);
}

TLogNode* TLogTree::NewestTopLevel() const { return Count() ? Entry(Count() - 1) : nullptr; }

// Walks up the chain of last children from the bottom: the first entry that takes children and
// has not been closed by the entry below it (a finish or OK) is the place. A sub-root entry goes
// beside the nearest sub-root entry, never under it, so its walk starts there.
TLogNode* TLogTree::FindOpenParent(TLogNode& candidate, TLogAttribute attribute) const {
  std::vector<TLogNode*> chain{&candidate};
  while (TLogNode* last = chain.back()->LastEntry()) chain.push_back(last);
  size_t start = chain.size() - 1;
  if (attribute == laSubRootParent) {
    for (size_t i = chain.size(); i-- > 0;) {
      if (chain[i]->Attribute() != laSubRootParent) continue;
      start = i;
      break;
    }
  }
  const TLogNode* below = nullptr;
  for (size_t i = start + 1; i-- > 0;) {
    TLogNode* entry = chain[i];
    const bool closed = below && IsClosing(*below);
    if (!closed && TakesChildren(*entry, attribute)) return entry;
    below = entry;
  }
  return &candidate;
}

// One entry at most per addition: the pane removes one row, and a lowered limit is reached
// gradually rather than in one long stall.
void TLogTree::Trim() {
  if (!manager_ || Count() <= manager_->MaxLogCount()) return;
  TLogNode* oldest = Entry(0);
  manager_->EntryRemoving(*this, *oldest);
  RootNode()->DestroyChild(oldest);
}

void TLogTree::Clear() {
  TCustomTree::Clear();
  changed_ = true;
  if (manager_) manager_->TreeCleared(*this);
}

TLogNode* TLogTree::NewestEntry() const {
  TLogNode* entry = NewestTopLevel();
  while (entry && entry->LastEntry()) entry = entry->LastEntry();
  return entry;
}

void TLogTree::NodeRemoving(TCustomNode* node) {
  if (node == selected_) selected_ = nullptr;
}

// ---- text form ----

std::wstring LogLineText(const TLogNode& node) {
  std::wstring name = node.Type().Name;
  if (name.size() < 12) name.insert(0, 12 - name.size(), L' ');
  std::wstring text;
  for (wchar_t c : node.Text()) {
    text += c;
    if (c == L'"') text += c;
  }
  return name + L", \"" + FormatDateTime(L"yyyy-MM-dd hh:nn", node.Time()) + L"\", \"" + text + L"\"";
}

namespace {

void SkipBlanks(const std::wstring& s, size_t& at) {
  while (at < s.size() && IsBlank(s[at])) ++at;
}

// One comma-separated field from `at`: in double quotes (doubled quotes inside), or bare up to
// the next comma, or with `rest`, bare up to the end. `at` ends past the comma.
std::wstring ReadField(const std::wstring& s, size_t& at, bool rest) {
  SkipBlanks(s, at);
  std::wstring field;
  if (at < s.size() && s[at] == L'"') {
    for (++at; at < s.size(); ++at) {
      if (s[at] == L'"') {
        if (at + 1 < s.size() && s[at + 1] == L'"') ++at;
        else break;
      }
      field += s[at];
    }
    at = s.find(L',', at);
  } else {
    const size_t end = rest ? std::wstring::npos : s.find(L',', at);
    field = Trim(s.substr(at, end == std::wstring::npos ? std::wstring::npos : end - at));
    at = end;
  }
  at = at == std::wstring::npos ? s.size() + 1 : at + 1;
  return field;
}

}  // namespace

bool SplitLogLine(const std::wstring& line, std::wstring& typeName, std::wstring& time, std::wstring& text) {
  size_t at = 0;
  typeName = ReadField(line, at, false);
  if (at > line.size()) return false;
  time = ReadField(line, at, false);
  if (at > line.size()) return false;
  text = ReadField(line, at, true);
  return !typeName.empty();
}

void TLogTree::SaveToStream(TStream& stream) const {
  TStrStream out(stream, csUtf16LE);
  out.WriteByteOrderMark();
  for (TCustomNode* node : Nodes()) out.WriteLine(LogLineText(*static_cast<TLogNode*>(node)));
  out.Flush();
}

// Lines that are not three fields (a text that held a line break, a hand-edited file) are
// skipped; a type the manager does not know raises, as AddLog does.
void TLogTree::LoadFromStream(TStream& stream) {
  TStringReader reader;
  reader.Open(stream);
  Clear();
  std::wstring line, typeName, time, text;
  while (reader.ReadLine(line)) {
    if (!SplitLogLine(line, typeName, time, text)) continue;
    TLogNode* node = AddLog(typeName, text);
    TDateTime written;
    if (node && TryParseDateTime(time, written)) node->SetTime(written);
  }
}

#include "net/http/HeaderList.h"

#include <algorithm>

#include "common/TextCodec.h"
#include "common/TextParsing.h"

namespace {

// Header names are ASCII tokens; folding only A-Z keeps the comparison independent of the
// user's locale.
wchar_t FoldAscii(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c + 32) : c; }

bool SameName(const std::wstring& a, const std::wstring& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return false;
  return true;
}

bool StartsWithBlank(const std::wstring& line) {
  return !line.empty() && (line[0] == L' ' || line[0] == L'\t');
}

}  // namespace

void THeaderList::Add(const std::wstring& line) { Insert(records_.size(), line); }

void THeaderList::Insert(size_t index, const std::wstring& text) {
  size_t at = std::min(index, records_.size());
  // The record a continuation line belongs to: the one the previous line made or changed; none
  // after a dropped line, so its continuation goes with it.
  size_t last = at > 0 ? at - 1 : records_.size();
  for (const std::wstring& line : SplitLines(text)) {
    if (line.empty()) continue;
    if (StartsWithBlank(line)) {
      if (last < records_.size()) records_[last].Value += L"\r\n" + line;
      continue;
    }
    size_t colon = line.find(L':');
    if (colon == std::wstring::npos) continue;
    TFieldValueRec record{Trim(line.substr(0, colon)), Trim(line.substr(colon + 1))};
    // Responses keep every line: no scan then, so a flood of header lines stays linear.
    size_t existing = DuplicatePolicy == dpAddAnyway ? records_.size() : IndexOf(record.Name);
    if (existing < records_.size() && DuplicatePolicy != dpAddAnyway) {
      switch (DuplicatePolicy) {
        case dpReplace:
          records_[existing].Value = record.Value;
          last = existing;
          continue;
        case dpRaise:
          throw EHeaderList(L"Duplicate Error: THeaderList.Insert: " + line);
        default:  // dpDrop
          last = records_.size();
          continue;
      }
    }
    records_.insert(records_.begin() + static_cast<std::ptrdiff_t>(at), std::move(record));
    last = at++;
  }
}

void THeaderList::Clear() { records_.clear(); }

void THeaderList::Assign(const THeaderList& source) {
  if (&source == this) return;
  Clear();
  for (size_t i = 0; i < source.Count(); ++i) Add(source.Line(i));
}

void THeaderList::SetText(const std::wstring& text) {
  Clear();
  Insert(0, text);
}

std::wstring THeaderList::GetValue(const std::wstring& name) const {
  std::wstring wanted = Trim(name);
  if (!wanted.empty() && wanted.back() == L':') wanted.pop_back();
  size_t index = IndexOf(wanted);
  return index < records_.size() ? records_[index].Value : std::wstring();
}

std::wstring THeaderList::GetText() const {
  std::wstring text;
  for (size_t i = 0; i < records_.size(); ++i) text += Line(i) + L"\r\n";
  return text;
}

size_t THeaderList::IndexOf(const std::wstring& name) const {
  for (size_t i = 0; i < records_.size(); ++i)
    if (SameName(records_[i].Name, name)) return i;
  return records_.size();
}

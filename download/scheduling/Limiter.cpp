#include "download/scheduling/Limiter.h"

#include "common/IniTree.h"
#include "common/IntegerText.h"
#include "common/TextCodec.h"

namespace {

const wchar_t kSection[] = L"LimitterList";

}  // namespace

bool ParseLimitterItem(const std::wstring& text, TLimitterDataRec& entry) {
  // People write both "host, 2, 5" and "host=2".
  size_t split = text.find_first_of(L",=");
  if (split == std::wstring::npos) return false;
  entry = TLimitterDataRec();
  entry.Host = Trim(text.substr(0, split));
  std::wstring rest = text.substr(split + 1);
  size_t comma = rest.find(L',');
  entry.MaxDownloads = ParseIntegerOr(Trim(rest.substr(0, comma)), entry.MaxDownloads);
  if (comma != std::wstring::npos)
    entry.WaitSeconds = ParseIntegerOr(Trim(rest.substr(comma + 1)), entry.WaitSeconds);
  return true;
}

std::wstring LimitterItemText(const TLimitterDataRec& entry) {
  return entry.Host + L", " + std::to_wstring(entry.MaxDownloads) + L", " +
         std::to_wstring(entry.WaitSeconds);
}

TLimitterDataList GetLimitterList(const TIniTree& tree) {
  TLimitterDataList list;
  TIniNode* section = nullptr;
  if (!tree.FindSection(kSection, section)) return list;
  for (size_t i = 0; i < section->Count(); ++i) {
    TLimitterDataRec entry;
    if (ParseLimitterItem(section->Item(i)->Name(), entry)) list.push_back(entry);
  }
  return list;
}

void SetLimitterList(TIniTree& tree, const TLimitterDataList& list) {
  TIniNode* section = tree.MakeListSection(kSection);
  section->Clear();
  for (const TLimitterDataRec& entry : list) tree.AddNode(section, LimitterItemText(entry));
}

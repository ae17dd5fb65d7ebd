#include "settings/proxy/ProxyList.h"

#include <algorithm>
#include <chrono>
#include <random>

#include "common/CustomTree.h"
#include "common/Exceptions.h"
#include "common/FileSystem.h"
#include "common/FileStream.h"
#include "common/IniTree.h"
#include "common/ReplacingFileStream.h"
#include "common/TextCodec.h"
#include "settings/proxy/ProxyPassword.h"

namespace {

const char kSignature[] = "PROXLIST";
constexpr int32_t kSignatureLength = 8;
constexpr int32_t kCurrentVersion = 2;
// Length, signature and version: anything not longer than this cannot hold a list.
constexpr int64_t kShortestList = 10;

// ---- the settings-file item form ----

// A run of commas is one separator. A field the program wrote empty survives because its
// separators carry a blank; an empty last field also survives the settings reader trimming the
// line's trailing blank, since the piece after a trailing comma still counts.
std::vector<std::wstring> SplitFields(const std::wstring& text) {
  std::vector<std::wstring> fields;
  size_t at = 0;
  for (;;) {
    size_t comma = text.find(L',', at);
    fields.push_back(Trim(text.substr(at, comma - at)));  // without a comma: the rest
    if (comma == std::wstring::npos) return fields;
    at = text.find_first_not_of(L',', comma);
    if (at == std::wstring::npos) at = text.size();
  }
}

const wchar_t* FlagText(bool value) { return value ? L"1" : L"0"; }

bool BooleanValue(const TIniTree& tree, const wchar_t* key) {
  TIniNode* node = tree.FindValue(key);
  return node && node->AsBoolean();
}

// ---- the binary form ----

void WriteFlag(TStream& stream, bool value) {
  uint8_t byte = value ? 1 : 0;
  stream.WriteBuffer(&byte, 1);
}

bool ReadFlag(TStream& stream) {
  uint8_t byte = 0;
  stream.ReadBuffer(&byte, 1);
  return byte != 0;
}

bool ReadSignature(TStream& stream) {
  if (ReadInt32(stream) != kSignatureLength) return false;
  char bytes[kSignatureLength];
  stream.ReadBuffer(bytes, kSignatureLength);
  return std::equal(bytes, bytes + kSignatureLength, kSignature);
}

int CompareEntries(const TProxyRec& a, const TProxyRec& b, TProxySortKey key) {
  return key == TProxySortKey::Host ? CompareTextIgnoringCase(a.Host, b.Host)
                                    : CompareTextIgnoringCase(a.User, b.User);
}

std::mt19937& RandomEngine() {
  static std::mt19937 engine(static_cast<std::mt19937::result_type>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  return engine;
}

}  // namespace

// ---- entries ----

TProxyRec& TProxyList::Add(const TProxyRec& entry) {
  entries_.push_back(entry);
  return entries_.back();
}

void TProxyList::Delete(size_t index) {
  if (index < entries_.size()) entries_.erase(entries_.begin() + static_cast<ptrdiff_t>(index));
}

void TProxyList::Assign(const TProxyList& source) {
  Enabled = source.Enabled;
  NoCache = source.NoCache;
  RandomSelect = source.RandomSelect;
  entries_ = source.entries_;
}

void TProxyList::Sort() {
  std::stable_sort(entries_.begin(), entries_.end(), [this](const TProxyRec& a, const TProxyRec& b) {
    int order = CompareEntries(a, b, SortKey);
    return SortDescending ? order > 0 : order < 0;
  });
}

// ---- choosing ----

const TProxyRec* TProxyList::SelectProxy() const {
  if (!Enabled || entries_.empty()) return nullptr;
  if (RandomSelect) {
    std::uniform_int_distribution<size_t> pick(0, entries_.size() - 1);
    return &entries_[pick(RandomEngine())];
  }
  for (const TProxyRec& entry : entries_)
    if (entry.Selected) return &entry;
  return nullptr;
}

void TProxyList::SelectOnly(size_t index) {
  for (size_t i = 0; i < entries_.size(); ++i) entries_[i].Selected = i == index;
}

// ---- the settings file ----

bool TProxyList::ParseItem(const std::wstring& text, TProxyRec& entry) const {
  std::vector<std::wstring> fields = SplitFields(text);
  if (fields.size() < FieldCount()) return false;
  entry.Selected = fields[0] == L"1";
  entry.Host = fields[1];
  entry.Port = fields[2];
  entry.User = fields[3];
  entry.Password = DecryptProxyPassword(fields[4]);
  if (kind_ == TProxyKind::HTTP) {
    entry.UseForHTTPS = fields[5] == L"1";
    entry.UseForFTP = fields[6] == L"1";
  }
  return true;
}

std::wstring TProxyList::ItemText(const TProxyRec& entry) const {
  std::wstring text = std::wstring(FlagText(entry.Selected)) + L", " + entry.Host + L", " + entry.Port +
                      L", " + entry.User + L", " + EncryptProxyPassword(entry.Password);
  if (kind_ == TProxyKind::HTTP)
    text += std::wstring(L", ") + FlagText(entry.UseForHTTPS) + L", " + FlagText(entry.UseForFTP);
  return text;
}

void TProxyList::ReadProxyList(TIniTree& tree) {
  tree.MakeSection(L"Proxy::" + SettingsName());
  Enabled = BooleanValue(tree, L"Enabled");
  NoCache = BooleanValue(tree, L"NoCache");
  RandomSelect = BooleanValue(tree, L"RandomSelect");

  entries_.clear();
  TIniNode* section = tree.MakeListSection(L"ProxyList::" + SettingsName());
  for (size_t i = 0; i < section->Count(); ++i) {
    TProxyRec entry;
    if (ParseItem(section->Item(i)->Name(), entry)) entries_.push_back(entry);
  }
}

void TProxyList::WriteProxyList(TIniTree& tree) const {
  tree.MakeSection(L"Proxy::" + SettingsName());
  tree.MakeBoolean(L"Enabled", Enabled);
  tree.MakeBoolean(L"NoCache", NoCache);
  tree.MakeBoolean(L"RandomSelect", RandomSelect);

  TIniNode* section = tree.MakeListSection(L"ProxyList::" + SettingsName());
  section->Clear();
  for (const TProxyRec& entry : entries_) tree.AddNode(section, ItemText(entry));
}

// ---- the binary form ----

void TProxyList::SaveToStream(TStream& stream) const {
  WriteInt32(stream, kSignatureLength);
  stream.WriteBuffer(kSignature, kSignatureLength);
  WriteInt32(stream, kCurrentVersion);
  WriteFlag(stream, RandomSelect);
  WriteFlag(stream, NoCache);
  WriteFlag(stream, Enabled);
  for (const TProxyRec& entry : entries_) {
    WriteFlag(stream, entry.Selected);
    WriteWideString(stream, entry.Host);
    WriteWideString(stream, entry.Port);
    WriteWideString(stream, entry.User);
    WriteWideString(stream, EncryptProxyPassword(entry.Password));
    WriteFlag(stream, entry.UseForHTTPS);
    WriteFlag(stream, entry.UseForFTP);
  }
}

void TProxyList::ReadEntries(TStream& stream, int version) {
  while (stream.Position() < stream.Size()) {
    TProxyRec entry;
    try {
      entry.Selected = ReadFlag(stream);
      entry.Host = ReadWideString(stream);
      entry.Port = ReadWideString(stream);
      entry.User = ReadWideString(stream);
      entry.Password = DecryptProxyPassword(ReadWideString(stream));
      if (version >= 2) {
        entry.UseForHTTPS = ReadFlag(stream);
        entry.UseForFTP = ReadFlag(stream);
      }
    } catch (const EStreamError&) {
      return;  // a cut-off last entry is dropped; the complete ones before it stay
    }
    entries_.push_back(entry);
  }
}

void TProxyList::LoadFromStream(TStream& stream) {
  entries_.clear();
  if (stream.Size() - stream.Position() <= kShortestList) return;
  try {
    if (!ReadSignature(stream)) return;
    int32_t version = ReadInt32(stream);
    // A later version may have grown fields we would misread as entries.
    if (version < 1 || version > kCurrentVersion) return;
    bool randomSelect = version >= 2 ? ReadFlag(stream) : false;
    bool noCache = version >= 2 ? ReadFlag(stream) : false;
    Enabled = ReadFlag(stream);
    RandomSelect = randomSelect;
    NoCache = noCache;
    ReadEntries(stream, version);
  } catch (const EStreamError&) {
    // The header itself is cut off: nothing to read.
  }
}

void TProxyList::SaveToFile(const std::wstring& path) const {
  try {
    TReplacingFileStream file(path);
    SaveToStream(file);
    file.Commit();
  } catch (...) {
    RaiseWrapped(L"TProxyList.SaveToFile");
  }
}

void TProxyList::LoadFromFile(const std::wstring& path) {
  if (!FileExists(path)) return;
  try {
    TFileStream file(path, TFileMode::OpenRead);
    LoadFromStream(file);
  } catch (...) {
    RaiseWrapped(L"TProxyList.LoadFromFile");
  }
}

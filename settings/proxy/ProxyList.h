// A proxy list: the HTTP proxies or the FTP proxies, their list-wide switches and the choice of
// the proxy for a transfer. The program options read and write it in the settings file, the
// options dialog edits a copy (and sorts it by its column headers), the transfer set-up asks
// it for a proxy. It also has a binary form of its own, for its stream and file operations.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "common/Stream.h"
#include "settings/proxy/ProxyRec.h"

class TIniTree;

// The two lists differ in their stored item form: FTP entries have no UseFor fields.
enum class TProxyKind { HTTP, FTP };
enum class TProxySortKey { Host, User };

class TProxyList {
public:
  explicit TProxyList(TProxyKind kind) : kind_(kind) {}

  TProxyKind Kind() const { return kind_; }

  bool Enabled = false;
  bool NoCache = false;  // HTTP only: requests carry no-cache headers
  bool RandomSelect = false;
  // The dialog's column-header sort; names compare ignoring case.
  TProxySortKey SortKey = TProxySortKey::Host;
  bool SortDescending = false;

  size_t Count() const { return entries_.size(); }
  TProxyRec& Item(size_t index) { return entries_[index]; }
  const TProxyRec& Item(size_t index) const { return entries_[index]; }
  // The entries in list order; the dialog edits them in place.
  std::vector<TProxyRec>& Entries() { return entries_; }
  const std::vector<TProxyRec>& Entries() const { return entries_; }
  TProxyRec& Add(const TProxyRec& entry);
  void Delete(size_t index);
  void Clear() { entries_.clear(); }

  // Copies the three switches and every entry (not the kind or the sort settings).
  void Assign(const TProxyList& source);
  // Orders the entries by SortKey and SortDescending; equal names keep their order.
  void Sort();

  // None when the list is off or empty; else a random entry (RandomSelect) or the first
  // selected one. The pointer is valid until the list changes.
  const TProxyRec* SelectProxy() const;
  // Clears Selected everywhere and sets it on `index` (an index out of range selects none).
  void SelectOnly(size_t index);

  // The settings-file form: keyed section "Proxy::HTTP"/"Proxy::FTP" and list section
  // "ProxyList::HTTP"/"ProxyList::FTP". Items that do not parse are skipped silently.
  void ReadProxyList(TIniTree& tree);
  void WriteProxyList(TIniTree& tree) const;

  // The binary form. Loading replaces the entries; a stream too short or without the form's
  // signature leaves the list empty, a damaged last entry is dropped. Loading a missing file
  // changes nothing.
  void SaveToStream(TStream& stream) const;
  void LoadFromStream(TStream& stream);
  void SaveToFile(const std::wstring& path) const;
  void LoadFromFile(const std::wstring& path);

private:
  std::wstring SettingsName() const { return kind_ == TProxyKind::HTTP ? L"HTTP" : L"FTP"; }
  size_t FieldCount() const { return kind_ == TProxyKind::HTTP ? 7 : 5; }
  bool ParseItem(const std::wstring& text, TProxyRec& entry) const;
  std::wstring ItemText(const TProxyRec& entry) const;
  void ReadEntries(TStream& stream, int version);

  TProxyKind kind_;
  std::vector<TProxyRec> entries_;
};

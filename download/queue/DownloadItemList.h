// The ordered list of download items, and the queue file it is kept in between runs: a small
// UTF-16 XML document with thirteen fields per item. A list may own its items (the main list)
// or only refer to them (the scheduler's working lists).
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/Stream.h"
#include "download/item/DownloadItem.h"

class TLogManager;

class TDownloadItemList {
public:
  explicit TDownloadItemList(bool ownsItems, TLogManager* logManager = nullptr);
  ~TDownloadItemList();
  TDownloadItemList(const TDownloadItemList&) = delete;
  TDownloadItemList& operator=(const TDownloadItemList&) = delete;

  // Appends unless the same item is already listed; its index, or -1 when it was present.
  int Add(TDownloadItem* item);
  // For an owning list only: it takes the item over.
  int Add(std::unique_ptr<TDownloadItem> item);
  // Raises "TDownloadItemList.Get" for an index out of range.
  TDownloadItem* Get(int index) const;
  int Count() const { return static_cast<int>(items_.size()); }
  int IndexOf(const TDownloadItem* item) const;
  // Takes the item out of the list; an owning list hands it over to the caller.
  std::unique_ptr<TDownloadItem> Extract(int index);
  // Empties the list, freeing the items when it owns them.
  void Clear();

  bool OwnsItems() const { return ownsItems_; }
  TLogManager* LogManager() const { return logManager_; }

  // The queue file. Saving replaces the file in one step; loading replaces the list's content
  // and keeps the items read before an error.
  void SaveToStream(TStream& stream) const;
  void SaveToFile(const std::wstring& path) const;
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::wstring& path);

private:
  void WriteDocument(TStream& stream) const;
  void ReadDocument(TStream& stream);
  void Free(TDownloadItem* item) const;

  bool ownsItems_;
  TLogManager* logManager_;
  std::vector<TDownloadItem*> items_;
};

#include "download/queue/DownloadItemList.h"

#include <algorithm>

#include "common/Exceptions.h"
#include "common/FileStream.h"
#include "common/IntegerText.h"
#include "common/ReplacingFileStream.h"
#include "common/StrStream.h"
#include "common/TextCodec.h"
#include "common/XMLTree.h"
#include "download/log/LogManager.h"
#include "download/log/LogTree.h"

TDownloadItemList::TDownloadItemList(bool ownsItems, TLogManager* logManager)
    : ownsItems_(ownsItems), logManager_(logManager) {}

TDownloadItemList::~TDownloadItemList() { Clear(); }

// The one place an owning list frees an item it was given.
void TDownloadItemList::Free(TDownloadItem* item) const {
  if (!ownsItems_) return;
  std::unique_ptr<TDownloadItem> owned(item);
}

int TDownloadItemList::Add(TDownloadItem* item) {
  if (IndexOf(item) >= 0) return -1;
  items_.push_back(item);
  return Count() - 1;
}

// A new item cannot be listed already, so no search: loading a large queue stays linear.
int TDownloadItemList::Add(std::unique_ptr<TDownloadItem> item) {
  if (!ownsItems_) throw Exception(L"TDownloadItemList.Add: this list does not own its items");
  items_.push_back(item.release());
  return Count() - 1;
}

TDownloadItem* TDownloadItemList::Get(int index) const {
  try {
    return items_.at(static_cast<size_t>(index));
  } catch (...) {
    RaiseWrapped(L"TDownloadItemList.Get");
  }
}

int TDownloadItemList::IndexOf(const TDownloadItem* item) const {
  auto it = std::find(items_.begin(), items_.end(), item);
  return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

std::unique_ptr<TDownloadItem> TDownloadItemList::Extract(int index) {
  TDownloadItem* item = Get(index);
  items_.erase(items_.begin() + index);
  return ownsItems_ ? std::unique_ptr<TDownloadItem>(item) : nullptr;
}

void TDownloadItemList::Clear() {
  std::vector<TDownloadItem*> items;
  items.swap(items_);
  for (TDownloadItem* item : items) Free(item);
}

// ---- writing ----

void TDownloadItemList::WriteDocument(TStream& stream) const {
  TStrStream out(stream, csUtf16LE, 500000);
  out.WriteXMLDeclaration(L"1.0");
  out.WriteLine(L"<document>");
  const std::wstring indent = L"    ";
  for (const TDownloadItem* item : items_) {
    out.WriteLine(L"  <item>");
    out.WriteLine(XMLElementLine(indent, L"fileName", item->fileName));
    out.WriteLine(XMLElementLine(indent, L"fileNameOrg", item->fileNameOrg));
    out.WriteLine(XMLElementLine(indent, L"location", item->location));
    out.WriteLine(XMLElementLine(indent, L"progress", std::to_wstring(item->progress)));
    out.WriteLine(XMLElementLine(indent, L"headers", item->headers));
    out.WriteLine(XMLElementLine(indent, L"state", std::to_wstring(item->state)));
    out.WriteLine(XMLElementLine(indent, L"stateText", item->stateText));
    out.WriteLine(XMLElementLine(indent, L"text", item->text));
    out.WriteLine(XMLElementLine(indent, L"acceptAutoFolderChange", item->acceptAutoFolderChange ? L"1" : L"0"));
    out.WriteLine(XMLElementLine(indent, L"acceptChangeName", item->acceptChangeName ? L"1" : L"0"));
    out.WriteLine(XMLElementLine(indent, L"postData", AnsiToWide(item->postData)));
    out.WriteLine(XMLElementLine(indent, L"methodType", std::to_wstring(item->methodType)));
    out.WriteLine(XMLElementLine(indent, L"ftpLogonPattern", std::to_wstring(item->ftpLogonPattern)));
    out.WriteLine(L"  </item>");
  }
  out.WriteLine(L"</document>");
  out.Flush();
}

void TDownloadItemList::SaveToStream(TStream& stream) const {
  try {
    WriteDocument(stream);
  } catch (...) {
    RaiseWrapped(L"TDownloadItemList.SaveToStream");
  }
}

void TDownloadItemList::SaveToFile(const std::wstring& path) const {
  try {
    TReplacingFileStream file(path);
    SaveToStream(file);
    file.Commit();
  } catch (...) {
    RaiseWrapped(L"TDownloadItemList.SaveToFile");
  }
}

// ---- reading ----

static void ReadField(TDownloadItem& item, const TXMLNode& element) {
  const std::wstring& name = element.Name();  // lower-cased: field names match in any case
  const std::wstring& value = element.Text();
  if (name == L"filename") item.fileName = value;
  else if (name == L"filenameorg") item.fileNameOrg = value;
  else if (name == L"location") item.location = value;
  else if (name == L"progress") item.progress = ParseWholeInteger(value);
  else if (name == L"headers") item.headers = value;
  else if (name == L"state") {
    int state = ParseWholeInteger(value);
    item.state = static_cast<uint8_t>(state == isRunning ? isIdle : state);  // nothing runs after a restart
  }
  else if (name == L"statetext") item.stateText = value;
  else if (name == L"text") item.text = value;
  else if (name == L"acceptautofolderchange") item.acceptAutoFolderChange = value != L"0";
  else if (name == L"acceptchangename") item.acceptChangeName = value != L"0";
  else if (name == L"postdata") item.postData = WideToAnsi(value);
  else if (name == L"methodtype") item.methodType = ParseWholeInteger(value);
  else if (name == L"ftplogonpattern") item.ftpLogonPattern = ParseWholeInteger(value);
}

// Items of a document cut short by an error are read up to the first that did not close.
static void ReadItems(TDownloadItemList& list, const TXMLNode& document) {
  for (size_t i = 0; i < document.Count(); ++i) {
    const TXMLNode& element = *document.Child(i);
    if (element.SourceName() != L"item") continue;
    if (!element.Closed()) return;
    TLogManager* logs = list.LogManager();
    auto item = std::make_unique<TDownloadItem>(logs ? logs->NewTree() : nullptr);
    for (size_t f = 0; f < element.Count(); ++f) ReadField(*item, *element.Child(f));
    if (!item->location.empty()) list.Add(std::move(item));
  }
}

static const TXMLNode* FindDocument(const TXMLTree& xml) {
  for (size_t i = 0; i < xml.Root().Count(); ++i)
    if (xml.Root().Child(i)->SourceName() == L"document") return xml.Root().Child(i);
  return nullptr;
}

void TDownloadItemList::ReadDocument(TStream& stream) {
  Clear();
  TXMLTree xml;
  std::exception_ptr syntaxError;
  try {
    xml.LoadFromStream(stream);
  } catch (const EXMLTree&) {
    syntaxError = std::current_exception();  // the items before the error still load
  }
  if (const TXMLNode* document = FindDocument(xml)) ReadItems(*this, *document);
  if (syntaxError) std::rethrow_exception(syntaxError);
}

void TDownloadItemList::LoadFromStream(TStream& stream) {
  try {
    ReadDocument(stream);
  } catch (...) {
    RaiseWrapped(L"TDownloadItemList.LoadFromStream");
  }
}

void TDownloadItemList::LoadFromFile(const std::wstring& path) {
  try {
    TFileStream file(path, TFileMode::OpenRead);
    LoadFromStream(file);
  } catch (...) {
    RaiseWrapped(L"TDownloadItemList.LoadFromFile");
  }
}

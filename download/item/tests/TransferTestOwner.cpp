/*
 * Stands in for a download item's owner in tests. NewItem builds one item on a fresh log tree and
 * wires its callbacks: option queries are answered from the public fields, collisions and state
 * changes are recorded, and threads are built as the main window's factory builds them. Each
 * progress-template query also records the tick, the target's attributes and the item's text.
 * RunAttempt, WaitIdle and Pump drive the item by pumping messages until it is idle or the time is
 * up.
 */
#include "download/item/tests/TransferTestOwner.h"

#include "common/TextCodec.h"
#include "download/log/LogTree.h"
#include "download/log/LogTypeItem.h"
#include "archive/MHTDownloadThread.h"
#include "net/ftp/FTPThread.h"
#include "net/http/HTTPThread.h"

// Without the main window's types, the item's AddLog calls would raise ELogTree for unknown type
// names.
TTransferTestOwner::TTransferTestOwner() { logs.SetLogTypes(MainWindowLogTypes()); }

TTransferTestOwner::~TTransferTestOwner() {
  // A test that failed half-way may leave a transfer running: let it end before the folder goes.
  if (item && !item->IsIdle()) {
    item->Abort();
    WaitIdle(15000);
  }
  item.reset();
}

TDownloadItem& TTransferTestOwner::NewItem(const std::wstring& url, const std::wstring& name) {
  item = std::make_unique<TDownloadItem>(logs.NewTree());
  item->location = url;
  item->SetFileName(folder.File(name));
  item->OnGetValue = [this](TDownloadItem&, int kind, TVariant& value, int key) {
    // A query is answered only when both kind and key match; any other query leaves `value` as it
    // came.
    if (kind == okInteger && key == ovRetryNumber) value = retryNumber;
    if (kind == okInteger && key == ovRetryWaitTime) value = retryWaitTime;
    if (kind == okInteger && key == ovRetryRollback) value = retryRollback;
    if (kind == okBoolean && key == ovSaveHtmlAsMhtml) value = saveHtmlAsMhtml;
    if (kind == okBoolean && key == ovTimeStamping) value = timeStamping;
    if (kind == okString && key == ovNumberFormat) value = numberFormat;
    if (kind == okString && key == ovProgressTemplate) {
      // The item asks for the template each time it builds a progress line, so this query marks
      // that moment.
      progressLines.push_back(GetTickCount());
      targetAttributes.push_back(AttributesOf(item->fileName));
      textsSeen.push_back(item->text);
      value = progressTemplate;
    }
  };
  item->OnCollision = [this](TDownloadItem&, int& choice) {
    ++collisionsAsked;
    choice = collisionChoice;
  };
  item->OnStateChange = [this](TDownloadItem& i) { states.push_back(i.state); };
  // The main window's factory: the page-archive thread when the item asks for it (StartTick
  // 0), an FTP thread for ftp: (unless told to give HTTP threads for everything, as an HTTP
  // proxy carrying FTP would), an HTTP thread otherwise; engines set up from the options.
  item->OnCreateThread = [this](TDownloadItem& i, const std::wstring& url, std::unique_ptr<TTransferThread>& thread) {
    threadURLs.push_back(url);
    auto engine = std::make_unique<THTTPSend>();
    engine->Timeout = timeoutMs;
    engine->UserAgent = "Quarrow-test";
    if (i.StartTick == 0) {
      thread = std::make_unique<TMHTDownloadThread>(url, std::move(engine));
    } else if (url.compare(0, 4, L"ftp:") == 0 && !httpForEverything) {
      auto ftp = std::make_unique<TFTPThread>(url);
      ftp->Client->Password = "quarrow@example.invalid";
      ftp->Client->Timeout = timeoutMs;
      thread = std::move(ftp);
    } else {
      thread = std::make_unique<THTTPThread>(static_cast<uint8_t>(i.methodType + 1), std::move(engine), url);
    }
  };
  return *item;
}

bool TTransferTestOwner::RunAttempt(unsigned long timeoutMs) {
  item->Start(item->location);
  return WaitIdle(timeoutMs);
}

bool TTransferTestOwner::WaitIdle(unsigned long timeoutMs) {
  return ProcessMessagesUntil([this] { return item->IsIdle(); }, timeoutMs);
}

void TTransferTestOwner::Pump(unsigned long ms) {
  const DWORD until = GetTickCount() + ms;
  // The deadline is tested by signed difference, so the wait still ends across the tick wrap: with
  // until = 0x100, tick 0xFFFFFFF0 gives a negative difference and the wait goes on. The extra 100
  // ms keeps the timeout from ending the wait first.
  ProcessMessagesUntil([until] { return static_cast<LONG>(GetTickCount() - until) >= 0; }, ms + 100);
}

std::vector<std::wstring> TTransferTestOwner::LogLines() const {
  std::vector<std::wstring> lines;
  for (size_t i = 0; i < item->Log->EntryCountAll(); ++i) {
    const TLogNode* entry = item->Log->EntryAt(i);
    lines.push_back(entry->Type().Name + L": " + entry->Text());
  }
  return lines;
}

bool TTransferTestOwner::LogHas(const std::wstring& line) const {
  for (const std::wstring& l : LogLines())
    if (l == line) return true;
  return false;
}

DWORD AttributesOf(const std::wstring& path) { return GetFileAttributesW(path.c_str()); }

bool IsHidden(const std::wstring& path) {
  DWORD attributes = AttributesOf(path);
  // INVALID_FILE_ATTRIBUTES has every bit set, including the hidden one, so without this check a
  // missing file would count as hidden.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

void WriteHidden(const std::wstring& path, const std::string& bytes) {
  WriteBytes(path, bytes);
  // This sets the whole attribute set, so only the hidden attribute remains.
  SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_HIDDEN);
}

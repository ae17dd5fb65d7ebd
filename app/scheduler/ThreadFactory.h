// The transfer threads the main window hands to its download items: the page-archive thread,
// an FTP thread or an HTTP thread for a URL, each set up from the program's options (headers,
// user agent, cookies, timeout, proxies, priority) and still suspended, so the item can wire
// its events before it starts the transfer.
#pragma once
#include <memory>
#include <string>

#include "net/transfer/TransferThread.h"

class TDownloadItem;
class TQuarrowOptions;
class TCookieManager;

// Raises what the engines' set-up raises (a referer rule that fails, a bad priority).
std::unique_ptr<TTransferThread> CreateTransferThread(TQuarrowOptions& options, TCookieManager& cookies,
                                                      const TDownloadItem& item, const std::wstring& url);

// The page-archive transfer: saves URL with everything it refers to as an MHTML file on a
// thread of its own. The main window's thread factory creates it suspended with an engine
// configured like the HTTP thread's (user agent, proxy, the shared cookie store, header lines,
// timeout) and sets its priority; the item sets FileName and OnTerminate and hands it over with
// TThread::Launch; it frees itself after OnTerminate.
//
// Abort cuts the request under way (the page's too) and fetches nothing more, so a program that
// waits for its transfers at exit is not held up by a page of many parts; an archive stopped
// that way lacks what it did not fetch, so nothing is written and the result is resultAborted.
// An abort that comes once every part is in changes nothing: the archive is whole.
#pragma once
#include <memory>
#include <string>

#include "archive/MHTDownloadThreadCI.h"
#include "archive/MHTMLMessage.h"

class THTTPSend;

class TMHTDownloadThread : public TMHTDownloadThreadCI {
public:
  // Suspended and FreeOnTerminate. Without an engine the builder makes its own.
  explicit TMHTDownloadThread(const std::wstring& url, std::unique_ptr<THTTPSend> engine = nullptr);
  ~TMHTDownloadThread() override;

  // The archive builder, reachable before the start for its limits and engine.
  const std::unique_ptr<TMHTMLMessage> Builder;

protected:
  void Execute() override;
  void BreakTransfer() override;
};

// Builds the archive of `url` with `builder` and writes it to `fileName`. An existing file of
// that name is replaced once the new one is complete with `replaceExisting`, and is an error
// without it. True on success; false with the reason in `message`.
bool SaveUrlAsMhtml(TMHTMLMessage& builder, const std::wstring& url, const std::wstring& fileName,
                    bool replaceExisting, std::wstring& message);
// The same with a builder of default settings.
bool SaveUrlAsMhtml(const std::wstring& url, const std::wstring& fileName, bool replaceExisting,
                    std::wstring& message);

// The page archive builder: fetches a web page with the program's HTTP engine together with
// what it refers to (images, style sheets and what they import, scripts, frames one level deep,
// the icon) and makes one MHTML message of it. Every part is stored as served, except that a
// document's relative base element is written out absolute, which browsers need to find the
// parts in the archive. The builder takes the place of a messaging component that the page
// saver would otherwise call, and keeps that component's contract: create the body from a URL,
// get the whole message as a stream, save the stream to a file replacing an existing one; a
// failure is an exception whose text is shown to the user.
//
// Requests go through the engine the creator configured (user agent, proxy, cookie store,
// header lines, timeout), so a page behind a login archives as the browser shows it. The
// builder is bounded: only http and https parts, each part once, at most Limits.MaxParts parts
// and Limits.MaxBytes bytes, each request within Limits.PartTimeoutMs. A part that fails is
// left out; only the page failing fails the body. Runs on one thread; StopFetching may be
// called from any other.
#pragma once
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "archive/MHTMLStream.h"
#include "archive/MHTMLWriter.h"
#include "archive/PageReferences.h"
#include "common/Exceptions.h"
#include "net/http/HTTPSend.h"

class TFetchDeadline;

class EMHTMLMessage : public Exception { using Exception::Exception; };

struct TArchiveLimits {
  int MaxParts = 500;                      // the page included
  int64_t MaxBytes = 200 * 1024 * 1024;    // bodies as received (decoded), the page included
  unsigned PartTimeoutMs = 60000;          // each request (the page's too), redirects each on their own
  int MaxRedirects = 7;                    // requests per part: the first and six redirects
};

// A reference that did not become a part, and why.
struct TSkippedPart {
  std::wstring URL;
  std::wstring Reason;
};

class TMHTMLMessage {
public:
  // Without an engine the builder makes one with the engine's defaults.
  explicit TMHTMLMessage(std::unique_ptr<THTTPSend> engine = nullptr);
  ~TMHTMLMessage();
  TMHTMLMessage(const TMHTMLMessage&) = delete;
  TMHTMLMessage& operator=(const TMHTMLMessage&) = delete;

  TArchiveLimits Limits;
  // The engine every request goes through; its settings and header lines apply to all of them
  // (a part's Referer is the document that refers to it).
  THTTPSend& Engine() { return *engine_; }

  // Fetches the page and its parts and builds the body, replacing any built before. Raises
  // EMHTMLMessage with the reason when the URL is no http/https URL or the page cannot be had.
  void CreateMHTMLBody(const std::wstring& url);
  // The whole message, headers included. Raises EMHTMLMessage before a body was created.
  std::unique_ptr<TMHTMLStream> GetStream() const;

  // From any thread: no part is fetched after this, and the part being fetched is cut short
  // (it is left out like a failed one). The page is never cut: the body still gets made.
  void StopFetching();
  // From any thread: as StopFetching, and the page's own request is cut too; CreateMHTMLBody
  // then raises instead of making a body that lacks what was not fetched.
  void Abort();

  // The parts of the last body, the page first, and the references that were left out.
  const std::vector<TMHTMLPart>& Parts() const { return parts_; }
  const std::vector<TSkippedPart>& Skipped() const { return skipped_; }

private:
  struct TFetched;
  struct TPending;

  void FetchPage(const std::wstring& url);
  void FetchParts();
  void FetchPart(const TPending& pending);
  std::wstring Fetch(const std::wstring& url, const std::wstring& referer, bool isPage, TFetched& out);
  std::wstring FetchOnce(const std::wstring& url, const std::wstring& referer, bool isPage, int64_t cap,
                         TFetched& out, std::wstring& location);
  void UseHeaders(const std::wstring& referer, bool isPage);
  void QueueDocument(TMHTMLPart& part, const std::wstring& url, unsigned codePage, int frameDepth);
  void MakeBaseAbsolute(TMHTMLPart& part, const TPageReferences& references, const std::wstring& base);
  void QueueStyleSheet(const TMHTMLPart& part, const std::wstring& url, unsigned codePage, int frameDepth);
  void Queue(const std::wstring& base, const std::wstring& referer, const std::string& reference, bool markup,
             TReferenceKind kind, unsigned codePage, int frameDepth);
  void Skip(const std::wstring& url, const std::wstring& reason);

  std::unique_ptr<THTTPSend> engine_;
  std::unique_ptr<TFetchDeadline> deadline_;
  std::atomic<bool> stopRequested_{false};
  std::atomic<bool> abortRequested_{false};
  THeaderList givenHeaders_;
  std::vector<TMHTMLPart> parts_;
  std::vector<TSkippedPart> skipped_;
  std::vector<TPending> pending_;
  size_t nextPending_ = 0;
  std::set<std::wstring> seen_;  // every URL queued or fetched, so that each becomes one part
  int64_t bytes_ = 0;
  bool created_ = false;
};

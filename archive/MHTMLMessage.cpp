#include "archive/MHTMLMessage.h"

#include <windows.h>

#include <utility>

#include "archive/ArchiveTexts.h"
#include "archive/CssReferences.h"
#include "archive/FetchDeadline.h"
#include "archive/PartURL.h"
#include "common/HtmlCharRefs.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "net/http/HTTPSend.h"
#include "net/http/RequestURL.h"

namespace {

// A response body in memory that refuses to grow beyond what the archive may still take. The
// engine grows its target to the announced length before the body comes, so an oversized part
// is refused before a byte of it is read; a body without a length is cut at the limit.
class TCappedMemoryStream : public TMemoryStream {
public:
  explicit TCappedMemoryStream(int64_t cap) : cap_(cap) {}
  size_t Write(const void* buffer, size_t count) override {
    if (Position() + static_cast<int64_t>(count) > cap_) throw EStreamError(archive_text::ByteLimit);
    return TMemoryStream::Write(buffer, count);
  }
  void SetSize(int64_t size) override {
    if (size > cap_) throw EStreamError(archive_text::ByteLimit);
    TMemoryStream::SetSize(size);
  }

private:
  int64_t cap_;
};

bool IsRedirect(int code) { return code == 301 || code == 302 || code == 303 || code == 307 || code == 308; }

bool SameName(const std::wstring& a, const std::wstring& b) { return LowerCase(a) == LowerCase(b); }

// The name a part is stored and looked up under: the user's credentials stay out of the file
// (and out of every Referer).
std::wstring PublicURL(const std::wstring& url) { return UrlWithoutUserInfo(url); }

}  // namespace

struct TMHTMLMessage::TFetched {
  std::string ContentType;
  std::string Bytes;
  std::wstring FinalURL;
};

struct TMHTMLMessage::TPending {
  std::wstring URL;
  std::wstring Referer;
  TReferenceKind Kind;
  unsigned CodePage;  // of the referring document, for a style sheet that names none
  int FrameDepth;     // 0 the page's own references, 1 those of a frame
};

TMHTMLMessage::TMHTMLMessage(std::unique_ptr<THTTPSend> engine)
    : engine_(engine ? std::move(engine) : std::make_unique<THTTPSend>()),
      deadline_(std::make_unique<TFetchDeadline>(*engine_)) {}

TMHTMLMessage::~TMHTMLMessage() {
  deadline_.reset();  // first: its watchdog points at the engine
}

void TMHTMLMessage::CreateMHTMLBody(const std::wstring& url) {
  parts_.clear();
  skipped_.clear();
  pending_.clear();
  nextPending_ = 0;
  seen_.clear();
  bytes_ = 0;
  created_ = false;
  givenHeaders_.Assign(engine_->RequestHeaders);
  try {
    FetchPage(url);
    FetchParts();
  } catch (...) {
    engine_->RequestHeaders.Assign(givenHeaders_);
    throw;
  }
  engine_->RequestHeaders.Assign(givenHeaders_);
  if (abortRequested_) throw EMHTMLMessage(archive_text::Stopped);
  created_ = true;
}

std::unique_ptr<TMHTMLStream> TMHTMLMessage::GetStream() const {
  if (!created_) throw EMHTMLMessage(archive_text::NoBody);
  auto stream = std::make_unique<TMHTMLStream>();
  // Two archives made in the same tick by one process still get different boundaries.
  static std::atomic<unsigned> counter{0};
  unsigned long long unique = (GetTickCount64() << 24) ^ (static_cast<unsigned long long>(GetCurrentProcessId()) << 8) ^
                              counter.fetch_add(1);
  WriteMHTML(parts_, unique, *stream);
  stream->SetPosition(0);
  return stream;
}

void TMHTMLMessage::StopFetching() {
  stopRequested_ = true;
  deadline_->Cut(false);
}

// The flag comes before the cut: a request that began before it is cut, and one that begins
// after it sees the flag and is never sent.
void TMHTMLMessage::Abort() {
  abortRequested_ = true;
  stopRequested_ = true;
  deadline_->Cut(true);
}

void TMHTMLMessage::FetchPage(const std::wstring& url) {
  std::wstring canonical = CanonicalPartURL(url, CP_ACP);
  if (canonical.empty()) throw EMHTMLMessage(archive_text::NotWebURL + url);
  seen_.insert(canonical);
  TFetched page;
  std::wstring reason = Fetch(canonical, std::wstring(), true, page);
  if (!reason.empty()) throw EMHTMLMessage(archive_text::PageFailed + reason);
  seen_.insert(page.FinalURL);
  bytes_ += static_cast<int64_t>(page.Bytes.size());
  parts_.push_back(TMHTMLPart{WideToUtf8(PublicURL(page.FinalURL)), page.ContentType, std::move(page.Bytes)});
  QueueDocument(parts_.back(), page.FinalURL, CodePageOfCharset(CharsetOfContentType(parts_.back().ContentType)), 0);
}

void TMHTMLMessage::FetchParts() {
  while (nextPending_ < pending_.size()) {
    TPending pending = pending_[nextPending_++];  // a copy: fetching queues more
    if (stopRequested_)
      Skip(pending.URL, archive_text::Stopped);
    else if (static_cast<int>(parts_.size()) >= Limits.MaxParts)
      Skip(pending.URL, archive_text::PartLimit);
    else
      FetchPart(pending);
  }
}

void TMHTMLMessage::FetchPart(const TPending& pending) {
  TFetched fetched;
  std::wstring reason = Fetch(pending.URL, pending.Referer, false, fetched);
  if (!reason.empty()) {
    Skip(pending.URL, reason);
    return;
  }
  bytes_ += static_cast<int64_t>(fetched.Bytes.size());
  // Stored under the URL the document names: that is what a reader of the archive looks up,
  // and what the part's own references resolve against there.
  parts_.push_back(TMHTMLPart{WideToUtf8(PublicURL(pending.URL)), fetched.ContentType, std::move(fetched.Bytes)});
  TMHTMLPart& part = parts_.back();
  std::string charset = CharsetOfContentType(part.ContentType);
  unsigned codePage = charset.empty() ? pending.CodePage : CodePageOfCharset(charset);
  if (pending.Kind == TReferenceKind::StyleSheet)
    QueueStyleSheet(part, pending.URL, codePage, pending.FrameDepth);
  else if (pending.Kind == TReferenceKind::Frame)
    QueueDocument(part, pending.URL, charset.empty() ? CP_ACP : codePage, pending.FrameDepth + 1);
}

// The document's references in document order; its base element, when it has one, is the
// base they resolve against. A character set that only the document names goes into the
// part's Content-Type, so a reader decodes the text as the browser did.
void TMHTMLMessage::QueueDocument(TMHTMLPart& part, const std::wstring& url, unsigned codePage, int frameDepth) {
  TPageReferences references = FindPageReferences(part.Bytes);
  if (CharsetOfContentType(part.ContentType).empty() && !references.Charset.empty()) {
    codePage = CodePageOfCharset(references.Charset);
    if (part.ContentType.empty()) part.ContentType = "text/html";
    part.ContentType += "; charset=" + references.Charset;
  }
  std::wstring base = url;
  if (references.BaseHrefStart != std::string::npos) {
    std::wstring href = DecodeHTMLCharRefs(CodePageToWide(codePage, references.BaseHref.data(), references.BaseHref.size()));
    std::wstring resolved = ResolvePartURL(url, href, codePage);
    if (!resolved.empty()) {
      base = resolved;
      if (CanonicalPartURL(href, codePage).empty()) MakeBaseAbsolute(part, references, resolved);
    }
  }
  std::wstring referer = PublicURL(url);
  for (const TPageReference& reference : references.Items)
    Queue(base, referer, reference.Url, true, reference.Kind, codePage, frameDepth);
}

// A browser that opens the archive resolves a relative base against something else than the
// page's URL, and then finds none of the parts: the stored page gets the base it had on the web,
// written out. Nothing else of the page changes.
void TMHTMLMessage::MakeBaseAbsolute(TMHTMLPart& part, const TPageReferences& references, const std::wstring& base) {
  std::string absolute;
  for (char c : WideToUtf8(PublicURL(base))) {
    if (c == '&') absolute += "&amp;";
    else if (c == '\'') absolute += "%27";
    else absolute += c;
  }
  part.Bytes.replace(references.BaseHrefStart, references.BaseHref.size(), absolute);
}

void TMHTMLMessage::QueueStyleSheet(const TMHTMLPart& part, const std::wstring& url, unsigned codePage,
                                    int frameDepth) {
  std::wstring referer = PublicURL(url);
  for (const TCssReference& reference : FindCssReferences(part.Bytes))
    Queue(url, referer, reference.Url, false,
          reference.Import ? TReferenceKind::StyleSheet : TReferenceKind::Image, codePage, frameDepth);
}

// A reference becomes a pending part once: only http and https, frames one level deep.
void TMHTMLMessage::Queue(const std::wstring& base, const std::wstring& referer, const std::string& reference,
                          bool markup, TReferenceKind kind, unsigned codePage, int frameDepth) {
  if (kind == TReferenceKind::Frame && frameDepth >= 1) return;
  std::wstring text = CodePageToWide(codePage, reference.data(), reference.size());
  if (markup) text = DecodeHTMLCharRefs(text);
  std::wstring url = ResolvePartURL(base, text, codePage);
  if (url.empty() || !seen_.insert(url).second) return;
  pending_.push_back(TPending{url, referer, kind, codePage, frameDepth});
}

void TMHTMLMessage::Skip(const std::wstring& url, const std::wstring& reason) {
  skipped_.push_back(TSkippedPart{PublicURL(url), reason});
}

// One part with the redirects it takes. Empty when it came, the reason otherwise.
std::wstring TMHTMLMessage::Fetch(const std::wstring& url, const std::wstring& referer, bool isPage, TFetched& out) {
  std::wstring current = url;
  for (int request = 0; request < Limits.MaxRedirects; ++request) {
    int64_t cap = Limits.MaxBytes - bytes_;
    if (cap <= 0) return archive_text::ByteLimit;
    std::wstring location;
    std::wstring reason = FetchOnce(current, referer, isPage, cap, out, location);
    if (!reason.empty()) return reason;
    if (location.empty()) {
      out.FinalURL = current;
      return std::wstring();
    }
    current = ResolvePartURL(current, location, CP_UTF8);
    if (current.empty()) return archive_text::BadRedirect;
  }
  return archive_text::TooManyRedirects;
}

// One request. A redirect leaves its target in `location`.
std::wstring TMHTMLMessage::FetchOnce(const std::wstring& url, const std::wstring& referer, bool isPage, int64_t cap,
                                      TFetched& out, std::wstring& location) {
  UseHeaders(referer, isPage);
  TCappedMemoryStream body(cap);
  bool complete = false;
  std::wstring error;
  deadline_->Begin(Limits.PartTimeoutMs, !isPage);
  if (!abortRequested_ && (isPage || !stopRequested_)) {
    try {
      complete = engine_->Get(url, &body);
    } catch (const std::exception& e) {
      error = ExceptionMessage(e);
    }
  }
  bool cut = deadline_->End();
  if (abortRequested_ || (!isPage && stopRequested_)) return archive_text::Stopped;
  if (cut) return archive_text::TimedOut;
  if (!error.empty()) return error;
  int code = engine_->ResultCode;
  if (IsRedirect(code)) {
    location = engine_->ResponseHeaders.GetValue(L"Location");
    if (!location.empty()) return std::wstring();
  }
  if (code != 200 || !complete) {
    std::wstring text = std::to_wstring(code);
    if (!engine_->ResultString.empty()) text += L" " + AnsiToWide(engine_->ResultString);
    return text;
  }
  out.ContentType = WideToAnsi(engine_->ResponseHeaders.GetValue(L"Content-Type"));
  out.Bytes = body.Bytes();
  return std::wstring();
}

// The page goes with the header lines the creator gave; a part with the same lines except that
// its Referer is the document that refers to it, as a browser sends it. Both ask for gzip, which
// the engine decodes, unless the creator's lines say otherwise: text parts shrink several times.
void TMHTMLMessage::UseHeaders(const std::wstring& referer, bool isPage) {
  THeaderList lines;
  if (isPage) {
    lines.Assign(givenHeaders_);
  } else {
    for (size_t i = 0; i < givenHeaders_.Count(); ++i)
      if (!SameName(givenHeaders_.Record(i).Name, L"Referer")) lines.Add(givenHeaders_.Line(i));
    if (!referer.empty()) lines.Add(L"Referer: " + referer);
  }
  if (lines.IndexOf(L"Accept-Encoding") == lines.Count()) lines.Add(L"Accept-Encoding: gzip");
  engine_->RequestHeaders.Assign(lines);
}

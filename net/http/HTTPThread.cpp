#include "net/http/HTTPThread.h"

#include <windows.h>

#include <utility>

#include "net/uri/URI.h"

namespace {

// Requests one transfer may make: the first one and six redirects.
const int kRedirectBudget = 7;
// Reads come thousands of times a second on a fast link, and each report costs a round trip
// to the GUI thread (hundreds of microseconds under Wine), while the item shows at most one a
// second. Reads closer together than this are not reported; the body's begin and end always are.
const ULONGLONG kProgressIntervalMs = 50;

}  // namespace

THTTPThread::THTTPThread(uint8_t method, std::unique_ptr<THTTPSend> engine, const std::wstring& url)
    : TTransferThread(TKind::Http),
      Engine(engine ? std::move(engine) : std::make_unique<THTTPSend>()),
      URL(url),
      Method(method) {
  FreeOnTerminate = true;
  WireEngine();
}

THTTPThread::~THTTPThread() {
  // Only an owner that cleared FreeOnTerminate can delete a running transfer; cutting the
  // request short keeps the wait short.
  if (!IsCurrentThread() && !Finished()) Abort();
  StopAndWait();
  Engine.reset();  // first: it may still point at the streams
  ResponseStream.reset();
  PostStream.reset();
}

// The engine calls its hooks on this thread; each becomes an event on the GUI thread. The
// stream hook is wired in Execute, and only when someone listens.
void THTTPThread::WireEngine() {
  Engine->OwnerAbortRequested = [this] { return AbortRequested(); };
  Engine->OnRequest = [this](THTTPSend&) { Notify(&THTTPThread::OnRequest); };
  Engine->OnHeaders = [this](THTTPSend&) { Notify(&THTTPThread::OnResponse); };
  Engine->OnBodyBegin = [this](THTTPSend&) { BodyBeginStep(); };
  Engine->OnBodyDone = [this](THTTPSend&) { BodyDoneStep(); };
}

void THTTPThread::Execute() {
  RedirectedURL.clear();
  if (Terminated()) return;
  bool wantsStream = false;
  Synchronize([&] {
    if (OnBegin) OnBegin(*this);
    wantsStream = static_cast<bool>(OnGetStream);
  });
  if (wantsStream)
    Engine->OnGetStream = [this](THTTPSend&, const std::string& name, TStream*& stream) {
      StreamStep(name, stream);
    };

  // The engine adds its own lines for each URL (Host, Referer, cookies): every request starts
  // again from the lines the factory and the item gave.
  THeaderList givenHeaders;
  givenHeaders.Assign(Engine->RequestHeaders);
  for (int budget = kRedirectBudget; !Terminated();) {
    // The engine forgets its own abort when a request begins; the thread's is kept, so one
    // that came after the last response still ends the transfer here (and one that comes after
    // this look is seen by the engine when the request begins).
    if (AbortRequested() || Engine->AbortRequested) break;
    SendRequest(RedirectedURL.empty() ? URL : RedirectedURL);
    DetachProgress();  // in case the body ended without its done-hook
    if (Engine->ResultClass() != 3 || Terminated()) break;
    std::wstring location = Engine->ResponseHeaders.GetValue(L"Location");
    if (location.empty() || !FollowLocation(location)) break;
    Engine->RequestHeaders.Assign(givenHeaders);
    if (--budget == 0) break;
  }
}

void THTTPThread::BreakTransfer() { Engine->Abort(); }

void THTTPThread::SendRequest(const std::wstring& url) {
  switch (Method) {
    case methodHead:
      Engine->Head(url);
      break;
    case methodGet:
      Engine->Get(url, ResponseStream.get());
      break;
    case methodPost:
      // A redirected POST carries the same body again.
      if (PostStream) PostStream->SetPosition(0);
      Engine->Post(url, PostStream.get(), ResponseStream.get());
      break;
    default:
      break;  // no request: the result stays outside class 3 and the loop ends
  }
}

// False when the transfer ends with this response.
bool THTTPThread::FollowLocation(const std::wstring& location) {
  switch (Engine->ResultCode) {
    case 300:
    case 301:
    case 302:
    case 303:
    case 307:
      return FollowRedirect(location);
    case 305:
      UseProxy(location);
      return true;
    default:
      return false;  // 304 and the rest: nothing to follow
  }
}

bool THTTPThread::FollowRedirect(const std::wstring& location) {
  RedirectTarget = location;
  RedirectAccepted = true;
  Synchronize([this] {
    if (OnRedirect) OnRedirect(*this, URL, RedirectAccepted, RedirectTarget);
  });
  if (!RedirectAccepted) return false;
  // Relative targets resolve against the folder of the URL the transfer began with, however
  // many redirects came before.
  TURI target;
  target.Resolve(UrlFolder(URL), RedirectTarget);
  RedirectedURL = target.GetTextWithFlags(TURI::flagsAll);
  return true;
}

// "Use Proxy": the same URL again, through the proxy the Location names.
void THTTPThread::UseProxy(const std::wstring& location) {
  TURI proxy(location);
  Engine->ProxyHost = proxy.Host();
  Engine->ProxyPass = proxy.Password();
  Engine->ProxyPort = proxy.Port();
  Engine->ProxyUser = proxy.User();
}

// The event is looked up on the GUI thread, where it may be changed.
void THTTPThread::Notify(TNotifyEvent THTTPThread::*event) {
  Synchronize([this, event] {
    if (this->*event) (this->*event)(*this);
  });
}

void THTTPThread::StreamStep(const std::string& fileName, TStream*& stream) {
  SuggestedFileName = fileName;
  ResponseStream.reset();
  Synchronize([this] {
    if (OnGetStream) OnGetStream(*this, SuggestedFileName, ResponseStream);
  });
  stream = ResponseStream.get();
}

// On the GUI thread, while the transfer waits: the engine and the stream hold still.
void THTTPThread::ProgressStep() {
  if (!OnProgress || !ResponseStream) return;
  if (Engine->ResultCode != 200 && Engine->ResultCode != 206) return;
  int64_t total = Engine->TotalSize >= 0 ? Engine->TotalSize : ResponseStream->Size();
  OnProgress(*this, ResponseStream->Position(), total);
}

void THTTPThread::BodyBeginStep() {
  bool reportProgress = false;
  Synchronize([&] {
    if (OnBodyBeginEvent) OnBodyBeginEvent(*this);
    reportProgress = static_cast<bool>(OnProgress);
    if (reportProgress) ProgressStep();
  });
  if (reportProgress) AttachProgress();
}

void THTTPThread::BodyDoneStep() {
  DetachProgress();
  Synchronize([this] {
    ProgressStep();
    if (OnBodyDoneEvent) OnBodyDoneEvent(*this);
  });
}

// Completed reads of the socket report progress; a hook someone else set on the socket keeps
// working.
void THTTPThread::AttachProgress() {
  if (progressAttached_) return;
  TSocketClient& socket = Engine->Socket();
  previousOnRead_ = socket.OnRead;
  socket.OnRead = [this](size_t count) {
    if (previousOnRead_) previousOnRead_(count);
    ULONGLONG now = GetTickCount64();
    if (now - lastProgressTick_ < kProgressIntervalMs) return;
    lastProgressTick_ = now;
    Synchronize([this] { ProgressStep(); });
  };
  lastProgressTick_ = GetTickCount64();  // the body-begin step has just reported
  progressAttached_ = true;
}

void THTTPThread::DetachProgress() {
  if (!progressAttached_) return;
  Engine->Socket().OnRead = std::move(previousOnRead_);
  previousOnRead_ = nullptr;
  progressAttached_ = false;
}

#include "net/http/HTTPSend.h"

#include <winsock2.h>

#include <utility>

#include "common/Base64.h"
#include "common/TextCodec.h"
#include "common/TextParsing.h"
#include "net/cookies/CookieManager.h"
#include "net/gzip/GzipDecompressStream.h"
#include "net/http/RequestURL.h"
#include "net/http/ResponseFields.h"
#include "net/socket/SocketErrorText.h"
#include "net/transfer/TransferResult.h"

namespace {

// How much of an unreadable chunk-size line the result text shows.
const size_t kShownChunkLine = 64;
// The system's own socket buffers: a fixed 64 KiB receive buffer stops the automatic window
// growth and halves each receive, which costs more than half the throughput of a large body.
const int kSocketBufferSize = 0;
// Real header blocks stay far below this; a peer that sends header lines without end must not
// make the engine keep them all.
const size_t kMaxHeaderBlock = 4 * 1024 * 1024;

std::string ToAnsi(const std::wstring& text) { return WideToAnsi(text); }

bool SameText(const std::wstring& a, const std::wstring& b) { return LowerCase(a) == LowerCase(b); }

// Statuses that never carry a body, whatever Content-Length says.
bool HasNoBody(int code) { return (code >= 100 && code <= 199) || code == 204 || code == 304; }

// The log shows that credentials were sent, never what they were.
std::wstring MaskedCredentials(const std::wstring& value) {
  size_t blank = value.find(L' ');
  return (blank == std::wstring::npos ? L"" : value.substr(0, blank + 1)) + L"********";
}

bool IsCredentialHeader(const std::wstring& name) {
  return SameText(name, L"Authorization") || SameText(name, L"Proxy-Authorization");
}

// The gzip decoder's Write counts the bytes it consumed, which may differ from those it was
// given although it always takes them all; the socket writes with WriteBuffer, which would take
// a smaller count for a failed write. This sink says "all taken", which is the truth.
class TGzipBodySink : public TStream {
public:
  explicit TGzipBodySink(TStream& destination) : decoder_(destination) {}
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void* buffer, size_t count) override {
    decoder_.Write(buffer, count);
    return count;
  }
  int64_t Seek(int64_t offset, TSeekOrigin origin) override { return decoder_.Seek(offset, origin); }
  void SetSize(int64_t size) override { decoder_.SetSize(size); }
  bool Finished() const { return decoder_.Finished(); }

private:
  TGzipDecompressStream decoder_;
};

// Where the body of an answer that nobody wants goes: it must still leave the connection.
class TDiscardStream : public TStream {
public:
  size_t Read(void*, size_t) override { return 0; }
  size_t Write(const void*, size_t count) override {
    written_ += static_cast<int64_t>(count);
    return count;
  }
  int64_t Seek(int64_t, TSeekOrigin) override { return written_; }
  void SetSize(int64_t) override {}

private:
  int64_t written_ = 0;
};

}  // namespace

struct THTTPSend::TExchange {
  std::wstring method;
  std::wstring url;
  TRequestURL parts;
  bool isHead = false;
  bool tls = false;
  bool plainProxy = false;
  TStream* response = nullptr;
  TStream* body = nullptr;
  int64_t bodyStart = 0;
  int64_t bodySize = 0;
  bool expectContinue = false;
  bool finalStatusRead = false;  // the status came instead of "100 Continue"
  size_t nextRange = 0;
  const THTTPRange* range = nullptr;  // the entry of Ranges this request asks for
  // The Content-Range of a 206 answer, checked against what was asked before any byte is written.
  TContentRange answered;
  std::wstring requestLine;
  bool closeAfter = false;       // the connection cannot serve another request
};

THTTPSend::THTTPSend() : socket_(std::make_unique<TSocketClient>()) {
  socket_->BufferSize = kSocketBufferSize;
  socket_->ConvertLineEnd = true;
}

THTTPSend::~THTTPSend() = default;

// ---- public calls --------------------------------------------------------------------------

bool THTTPSend::Get(const std::wstring& url, TStream* response) {
  if (!response && !OnGetStream) throw EHTTPSend(L"THTTPSend.Get: Response must not be nil !");
  return HTTPMethod(L"GET", url, response, nullptr);
}

bool THTTPSend::Post(const std::wstring& url, TStream* body, TStream* response) {
  if (!body) throw EHTTPSend(L"THTTPSend.Post: Source must not be nil !");
  if (!response && !OnGetStream) throw EHTTPSend(L"THTTPSend.Post: Response must not be nil !");
  return HTTPMethod(L"POST", url, response, body);
}

bool THTTPSend::Head(const std::wstring& url) { return HTTPMethod(L"HEAD", url, nullptr, nullptr); }

void THTTPSend::Abort() {
  AbortRequested = true;
  socket_->Abort();
}

void THTTPSend::Clear() {
  RequestHeaders.Clear();
  ResponseHeaders.Clear();
  MimeType.clear();
  ContentLength = 0;
  TotalSize = -1;
}

bool THTTPSend::HTTPMethod(const std::wstring& method, const std::wstring& url, TStream* response,
                           TStream* body) {
  bool bodyRead = false;
  try {
    if (Perform(method, url, response, body, bodyRead) == TStep::Stop) return false;
  } catch (const Exception& e) {
    FailOnException(ToAnsi(e.Message()));
    throw;
  } catch (const std::exception& e) {
    FailOnException(e.what());
    throw;
  } catch (...) {
    CloseConnection();
    throw;
  }
  return bodyRead;
}

// ---- the request ---------------------------------------------------------------------------

THTTPSend::TStep THTTPSend::Perform(const std::wstring& method, const std::wstring& url,
                                    TStream* response, TStream* body, bool& bodyRead) {
  BeginRequest();
  TExchange x;
  x.method = method;
  x.url = url;
  x.isHead = SameText(method, L"HEAD");
  x.parts = SplitRequestURL(url);
  if (x.parts.User.empty()) {
    x.parts.User = UserName;
    x.parts.Password = Password;
  }
  x.response = response;
  x.body = body;
  if (body) {
    x.bodyStart = body->Position();
    x.bodySize = body->Size() - x.bodyStart;
  }
  if (SameText(method, L"POST") && MimeType.empty()) MimeType = L"application/x-www-form-urlencoded";
  x.expectContinue = body && x.bodySize > 0 && ExpectContinue && Protocol == L"1.1";
  if (!ChooseProtocol(x)) return TStep::Stop;
  AddRequestHeaders(x);
  x.requestLine = method + L" " + RequestTarget(x) + L" HTTP/" + Protocol;

  RequestHeaders.DuplicatePolicy = dpReplace;    // a Range line of this request replaces the last
  ResponseHeaders.DuplicatePolicy = dpAddAnyway;  // several Set-Cookie lines must all survive
  do {
    if (RequestOnce(x, bodyRead) == TStep::Stop) return TStep::Stop;
  } while (ResultCode == 206 && x.nextRange < Ranges.size());
  StoreCookies(x);
  return TStep::Go;
}

void THTTPSend::BeginRequest() {
  AbortRequested = false;
  socket_->ResetAbort();
  // An abort the owner keeps (the transfer thread's) may have come between its own check and
  // the reset above; it must not be the one that is lost. The owner raises its flag before it
  // aborts the socket, so an abort after this look reaches the socket after the reset.
  if (OwnerAbortRequested && OwnerAbortRequested()) Abort();
  ResultCode = transfer_result::ConnectFailed;
  ResultString.clear();
  ContentLength = 0;
  TotalSize = -1;
  UploadSize = 0;
  Decompressing = false;
  // Lines the caller put in the list before the request win over the engine's own.
  RequestHeaders.DuplicatePolicy = dpDrop;
  socket_->Timeout = Timeout;
}

bool THTTPSend::ChooseProtocol(TExchange& x) {
  if (x.parts.Scheme == L"https") {
    socket_->Tunnel = TProxyTunnel{ToAnsi(ProxyHost), ToAnsi(ProxyPort), ToAnsi(ProxyUser), ToAnsi(ProxyPass)};
    x.tls = true;
    return true;
  }
  if (x.parts.Scheme == L"http") {
    socket_->Tunnel = TProxyTunnel();
    x.plainProxy = !ProxyHost.empty();
    return true;
  }
  ResultCode = transfer_result::UnknownScheme;
  ResultString = ToAnsi(x.parts.Scheme) + " is unknown protocol.";
  return false;
}

void THTTPSend::AddRequestHeaders(const TExchange& x) {
  THeaderList& lines = RequestHeaders;
  if (x.body) {
    lines.Add(L"Content-Length: " + std::to_wstring(x.bodySize));
    if (x.bodySize > 0) {
      if (x.expectContinue) lines.Add(L"Expect: 100-continue");
      if (!MimeType.empty()) lines.Add(L"Content-Type: " + MimeType);
    }
  }
  if (EndsWith(LowerCase(x.parts.Target()), L".gz") && lines.IndexOf(L"Accept-Encoding") == lines.Count())
    lines.Add(L"Accept-Encoding: compress, gzip");
  if (!UserAgent.empty()) lines.Add(L"User-Agent: " + AnsiToWide(UserAgent));
  if (CookieManager) {
    std::wstring cookie = CookieHeaderFor(x.url, *CookieManager);
    if (!cookie.empty()) lines.Add(cookie);
  }
  if (!x.parts.User.empty())
    lines.Add(L"Authorization: Basic " +
              AnsiToWide(Base64Encode(ToAnsi(x.parts.User + L":" + x.parts.Password))));
  if (x.plainProxy && !ProxyUser.empty())
    lines.Add(L"Proxy-Authorization: Basic " + AnsiToWide(Base64Encode(ToAnsi(ProxyUser + L":" + ProxyPass))));
  std::wstring host = x.parts.HostForHeader();
  if (x.parts.Port != L"80") host += L":" + x.parts.Port;
  lines.Add(L"Host: " + host);
  KeepAlive = Protocol == L"1.1";
  lines.Add(KeepAlive ? L"Connection: Keep-Alive" : L"Connection: close");
  // Credentials in the URL are the user's secret, not part of where the request came from.
  lines.Add(L"Referer: " + UrlFolder(UrlWithoutUserInfo(x.url)) + L"index.html");
}

std::wstring THTTPSend::RequestTarget(const TExchange& x) const {
  std::wstring target = x.parts.Target();
  if (x.plainProxy)
    target = x.parts.Scheme + L"://" + x.parts.HostForHeader() + L":" + x.parts.Port + target;
  return target == L"/*" ? L"*" : target;
}

bool THTTPSend::OpenConnection(const TExchange& x) {
  TargetHost = x.plainProxy ? ProxyHost : x.parts.Host;
  TargetPort = x.plainProxy ? ProxyPort : x.parts.Port;
  std::string route = x.tls ? "tls " + socket_->Tunnel.Host + ":" + socket_->Tunnel.Port : "plain";
  if (TargetHost == ConnectedHost && TargetPort == ConnectedPort && route == connectedRoute_ &&
      socket_->IsConnected() && !socket_->IsReadable())
    return true;
  CloseConnection();
  socket_->IPInterface = ToAnsi(IPInterface);
  if (!socket_->Connect(ToAnsi(TargetHost), ToAnsi(TargetPort))) return false;
  if (x.tls && !socket_->StartTls()) {
    CloseConnection();
    ResultString = ToAnsi(socket_->LastErrorDesc());
    return false;
  }
  ConnectedHost = TargetHost;
  ConnectedPort = TargetPort;
  connectedRoute_ = route;
  return true;
}

THTTPSend::TStep THTTPSend::RequestOnce(TExchange& x, bool& bodyRead) {
  bodyRead = false;
  // Each range asks the same endpoint, but the server may have closed the connection after the
  // last one (or the request was HTTP/1.0): then it is made again.
  ResultCode = transfer_result::ConnectFailed;
  ResultString.clear();
  if (!OpenConnection(x)) return TStep::Stop;
  ResponseHeaders.Clear();
  ApplyNextRange(x);
  if (!SendHead(x)) {
    CloseConnection();
    return TStep::Stop;
  }
  x.finalStatusRead = false;
  x.closeAfter = false;
  bool sendBody = x.body != nullptr && (!x.expectContinue || AwaitContinue(x));
  if (sendBody && !SendBody(x)) {
    CloseConnection();
    return TStep::Stop;
  }
  // The server answered before taking the body it was announced: nothing more can follow.
  if (x.body && !sendBody) x.closeAfter = true;
  MimeType.clear();
  TransferMode = 0;
  if (!x.finalStatusRead && !ReadStatus()) return TStep::Go;
  if (ResultCode <= 0) {
    CloseConnection();
    return TStep::Go;
  }
  return ReadResponse(x, bodyRead);
}

void THTTPSend::ApplyNextRange(TExchange& x) {
  x.range = nullptr;
  if (x.nextRange >= Ranges.size()) return;
  const THTTPRange& range = Ranges[x.nextRange++];
  x.range = &range;
  std::wstring entry = Trim(range.Text);
  size_t dash = entry.find(L'-');
  if (dash == std::wstring::npos) throw EHTTPSend(L"Out of Value - Range: " + entry);
  RequestHeaders.Add(L"Range: bytes=" + entry);
  int64_t first = 0;
  if (x.response && range.PositionStream && ParseDecimal(Trim(entry.substr(0, dash)), first) &&
      first >= 0 && x.response->Size() >= first)
    x.response->SetPosition(first);
}

bool THTTPSend::SendHead(const TExchange& x) {
  std::wstring logged = x.requestLine + L"\r\n";
  for (size_t i = 0; i < RequestHeaders.Count(); ++i) {
    const TFieldValueRec& record = RequestHeaders.Record(i);
    logged += IsCredentialHeader(record.Name) ? record.Name + L": " + MaskedCredentials(record.Value)
                                               : RequestHeaders.Line(i);
    logged += L"\r\n";
  }
  RequestText = ToAnsi(logged + L"\r\n");
  if (OnRequest) OnRequest(*this);
  return socket_->SendString(ToAnsi(x.requestLine + L"\r\n" + RequestHeaders.GetText() + L"\r\n"));
}

// True when the server asks for the body; otherwise its answer is the final status.
bool THTTPSend::AwaitContinue(TExchange& x) {
  x.finalStatusRead = true;
  if (!ReadStatus()) return false;
  if (ResultClass() != 1) return false;
  for (size_t skipped = 0; skipped < kMaxHeaderBlock;) {
    std::string line = socket_->ReadLine();
    if (socket_->LastError() || line.empty()) break;
    skipped += line.size() + 2;
  }
  x.finalStatusRead = false;
  return true;
}

bool THTTPSend::SendBody(TExchange& x) {
  UploadSize = x.bodySize;
  x.body->SetPosition(x.bodyStart);
  return socket_->SendStream(*x.body);
}

bool THTTPSend::ReadStatus() {
  std::string line;
  for (size_t skipped = 0; skipped < kMaxHeaderBlock; skipped += 2) {
    line = socket_->ReadLine();
    if (socket_->LastError() || !line.empty()) break;
  }
  TStatusLine status;
  if (!socket_->LastError() && ParseStatusLine(line, status)) {
    ResultCode = status.Code;
    ResultString = status.ReasonPhrase;
    return true;
  }
  FailWithoutStatus();
  return false;
}

// What came is no HTTP answer. None of it goes into the response stream: that may be a partial
// file being resumed, and a line of anything there would pass for a piece of the download.
void THTTPSend::FailWithoutStatus() {
  ResultCode = transfer_result::NoStatus;
  ResultString = "Socket Error: " + ToAnsi(socket_->LastErrorDesc());
  CloseConnection();
}

bool THTTPSend::ReadHeaderBlock() {
  size_t total = 0;
  for (;;) {
    std::string line = socket_->ReadLine();
    if (socket_->LastError()) {
      ResultString = "Socket Error: " + ToAnsi(socket_->LastErrorDesc());
      return false;
    }
    if (line.empty()) return true;
    total += line.size() + 2;
    if (total > kMaxHeaderBlock) {
      ResultString = "Socket Error: " + ToAnsi(SocketErrorText(WSAEMSGSIZE));
      return false;
    }
    ResponseHeaders.Add(AnsiToWide(line));
  }
}

THTTPSend::TStep THTTPSend::ReadResponse(TExchange& x, bool& bodyRead) {
  if (!ReadHeaderBlock()) {
    // Without its whole header block the answer cannot be told from its body.
    ResultCode = transfer_result::NoStatus;
    CloseConnection();
    return TStep::Go;
  }
  if (OnHeaders) OnHeaders(*this);
  if (SameText(ResponseHeaders.GetValue(L"Connection"), L"close")) x.closeAfter = true;
  if (x.isHead) {
    if (x.closeAfter || Protocol != L"1.1") CloseConnection();
    return TStep::Go;
  }
  ReadBodyFields();
  if (ResultCode == 200 || ResultCode == 206) return ReceiveEntity(x, bodyRead);
  DiscardBody(x, bodyRead);
  return TStep::Go;
}

void THTTPSend::ReadBodyFields() {
  ContentLength = ParseContentLength(ResponseHeaders.GetValue(L"Content-Length"));
  if (ContentLength >= 0) TransferMode = 1;
  MimeType = ResponseHeaders.GetValue(L"Content-Type");
  if (StartsWithNoCase(ResponseHeaders.GetValue(L"Transfer-Encoding"), L"chunked")) TransferMode = 2;
}

THTTPSend::TStep THTTPSend::ReceiveEntity(TExchange& x, bool& bodyRead) {
  // A partial answer is checked before the target is even asked for: a wrong range must leave
  // a resumed file exactly as it was.
  if (ResultCode == 206 && !CheckContentRange(x)) {
    CloseConnection();  // the body is still on its way
    return TStep::Stop;
  }
  if (!x.response) {
    std::string fileName;
    if (OnGetStream && ResultClass() == 2)
      fileName = ToAnsi(SuggestedFileName(ResponseHeaders.GetValue(L"Content-Disposition")));
    int before = ResultCode;
    TStream* stream = nullptr;
    if (OnGetStream) OnGetStream(*this, fileName, stream);
    x.response = stream;
    if (!x.response) {
      if (ResultCode == before) {
        ResultCode = transfer_result::NoStream;
        ResultString = "User Abort";
      }
      CloseConnection();  // the body is still on its way
      return TStep::Stop;
    }
  }
  if (ResultCode == 200) {
    if (!StartWholeBody(*x.response)) {
      CloseConnection();
      return TStep::Stop;
    }
    TotalSize = ContentLength;
  } else {
    TotalSize = x.answered.Total;
  }

  std::unique_ptr<TGzipBodySink> gzip;
  std::wstring encoding = LowerCase(ResponseHeaders.GetValue(L"Content-Encoding"));
  if (encoding == L"gzip" || encoding == L"x-gzip") {
    gzip = std::make_unique<TGzipBodySink>(*x.response);
    Decompressing = true;
  }
  // The length of a gzip body says nothing about the size of the decoded file.
  TBodyOutcome outcome = ReadBody(gzip ? *gzip : *x.response, true, !gzip && PreallocateTarget);
  if (outcome == TBodyOutcome::PreallocationFailed) {
    CloseConnection();
    return TStep::Stop;
  }
  if (outcome == TBodyOutcome::Complete && gzip && !gzip->Finished())
    throw EGzipCorruptDataError(L"Unexpected End of gzip Data");
  if (outcome == TBodyOutcome::SocketFailed && ResultClass() == 2) FailWithSocketError();
  if (outcome == TBodyOutcome::BadChunk && ResultClass() == 2) FailWithBadChunk();
  if (outcome == TBodyOutcome::Complete && ResultCode == 206 && !EndAtTheResourcesEnd(x))
    outcome = TBodyOutcome::WriteFailed;
  if (OnBodyDone) OnBodyDone(*this);
  if (outcome != TBodyOutcome::Complete || TransferMode == 0 || x.closeAfter || Protocol != L"1.1")
    CloseConnection();
  bodyRead = outcome == TBodyOutcome::Complete;
  return TStep::Go;
}

void THTTPSend::DiscardBody(TExchange& x, bool& bodyRead) {
  bool clean = HasNoBody(ResultCode) || ContentLength == 0;
  if (!HasNoBody(ResultCode) && ContentLength > 0) {
    TDiscardStream sink;
    bodyRead = ReadBody(sink, false, false) == TBodyOutcome::Complete;
    clean = bodyRead;
  }
  if (!clean || x.closeAfter || Protocol != L"1.1") CloseConnection();
}

// ---- body readers --------------------------------------------------------------------------

THTTPSend::TBodyOutcome THTTPSend::ReadBody(TStream& target, bool notify, bool preallocate) {
  bool extended = false;
  try {
    TBodyOutcome outcome = TBodyOutcome::SocketFailed;
    switch (TransferMode) {
      case 1:
        if (preallocate && ContentLength > 0 && !Preallocate(target, extended))
          return TBodyOutcome::PreallocationFailed;
        if (ReceiveExact(target, ContentLength, notify)) outcome = TBodyOutcome::Complete;
        break;
      case 2:
        outcome = ReadChunked(target, notify);
        break;
      default:
        if (ReadUntilClose(target, notify)) outcome = TBodyOutcome::Complete;
        break;
    }
    // The caller reports the socket's error or the broken chunk.
    if (outcome != TBodyOutcome::Complete && extended) CutBack(target);
    return outcome;
  } catch (const EStreamError& e) {
    ResultCode = transfer_result::StoreFailed;
    ResultString = ToAnsi(e.Message());
    if (extended) CutBack(target);
    return TBodyOutcome::WriteFailed;
  } catch (...) {
    if (extended) CutBack(target);
    throw;
  }
}

// The target grows to its final size once, before the body comes, instead of with every block.
bool THTTPSend::Preallocate(TStream& target, bool& extended) {
  int64_t position = 0;
  if (TryStoring([&] {
        position = target.Position();
        if (ContentLength > INT64_MAX - position) throw EStreamError(L"Content-Length が大きすぎます");
        if (target.Size() < position + ContentLength) {
          target.SetSize(position + ContentLength);
          extended = true;
          target.SetPosition(position);
        }
      }))
    return true;
  if (extended) {
    try {
      target.SetSize(position);
    } catch (const std::exception&) {
      // The write error already explains the failure.
    }
  }
  return false;
}

// A body that ended early must not leave preallocated zeros behind: a later attempt resumes
// from the file's size.
void THTTPSend::CutBack(TStream& target) {
  try {
    int64_t position = target.Position();
    if (position < target.Size()) target.SetSize(position);
  } catch (const std::exception&) {
    // the write failure already reported says more than this one would
  }
}

bool THTTPSend::ReceiveExact(TStream& target, int64_t count, bool notify) {
  if (count < 1) return true;
  if (notify && OnBodyBegin) OnBodyBegin(*this);
  return socket_->ReadExact(target, count);
}

THTTPSend::TBodyOutcome THTTPSend::ReadChunked(TStream& target, bool notify) {
  if (notify && OnBodyBegin) OnBodyBegin(*this);
  for (;;) {
    std::string line = socket_->ReadLine();
    if (socket_->LastError()) return TBodyOutcome::SocketFailed;
    if (line.empty()) continue;
    int64_t size = 0;
    // Only a size of 0 that reads as such is the last chunk; anything unreadable is a body
    // whose framing broke, which must not pass for a complete one.
    if (!ParseChunkSize(line, size)) {
      badChunkLine_ = line.substr(0, kShownChunkLine);
      return TBodyOutcome::BadChunk;
    }
    if (size == 0) return TBodyOutcome::Complete;
    if (!socket_->ReadExact(target, size)) return TBodyOutcome::SocketFailed;
    // The data ends with its own line end; anything else there means the size was wrong.
    line = socket_->ReadLine();
    if (socket_->LastError()) return TBodyOutcome::SocketFailed;
    if (!line.empty()) {
      badChunkLine_ = line.substr(0, kShownChunkLine);
      return TBodyOutcome::BadChunk;
    }
  }
}

bool THTTPSend::ReadUntilClose(TStream& target, bool notify) {
  if (notify && OnBodyBegin) OnBodyBegin(*this);
  for (;;) {
    std::string packet = socket_->ReadPacket();
    if (packet.empty()) break;
    target.WriteBuffer(packet.data(), packet.size());
  }
  // Only the peer's orderly end completes such a body (its FIN; under TLS its close_notify): a
  // reset, a TLS stream cut short, a silent server or an abort leave it unfinished.
  return socket_->PeerClosed();
}

// ---- results and the connection ------------------------------------------------------------

void THTTPSend::FailWithSocketError() {
  ResultCode = socket_->LastError();
  ResultString = ToAnsi(socket_->LastErrorDesc());
}

void THTTPSend::FailWithBadChunk() {
  ResultCode = transfer_result::BadChunk;
  ResultString = ToAnsi(L"チャンクのサイズを読めません: ") + badChunkLine_;
}

// A resumed file of a resource that has since become shorter holds old bytes beyond the new end:
// when the answer reached the end of the resource, nothing after it belongs to the file.
bool THTTPSend::EndAtTheResourcesEnd(TExchange& x) {
  const TContentRange& answered = x.answered;
  if (Decompressing || answered.Total < 0 || answered.Last + 1 != answered.Total) return true;
  try {
    if (x.response->Size() > answered.Total) x.response->SetSize(answered.Total);
    return true;
  } catch (const EStreamError& e) {
    ResultCode = transfer_result::StoreFailed;
    ResultString = ToAnsi(e.Message());
    return false;
  }
}

// True when a 206 answer is the range this request asked for. TotalSize is not set on failure.
bool THTTPSend::CheckContentRange(TExchange& x) {
  std::wstring value = ResponseHeaders.GetValue(L"Content-Range");
  TRequestedRange asked;
  const bool known = ParseContentRange(value, x.answered);
  std::wstring why;
  if (!ParseRequestedRange(RequestHeaders.GetValue(L"Range"), asked))
    why = L"範囲を要求していない応答です";
  else if (!known)
    why = L"Content-Range を読めません";
  else if (x.answered.First != asked.First)
    why = L"先頭の位置が要求と違います";
  else if (asked.Last >= 0 && x.answered.Last > asked.Last)
    why = L"末尾の位置が要求を超えています";
  // "first-" asks for everything from there: an answer that stops short of a known end would
  // leave the file's tail missing behind a body that arrived whole.
  else if (asked.Last < 0 && x.answered.Total >= 0 && x.answered.Last + 1 != x.answered.Total)
    why = L"末尾が全体の終わりに届きません";
  else if (x.range && x.range->KnownTotal >= 0 && x.answered.Total >= 0 &&
           x.answered.Total != x.range->KnownTotal)
    why = L"全体のサイズが前と違います";
  else if (ContentLength >= 0 && !IsEncoded() && ContentLength != x.answered.Last - x.answered.First + 1)
    why = L"Content-Length が範囲の長さと違います";
  if (why.empty()) return true;
  ResultCode = transfer_result::RangeMismatch;
  ResultString = ToAnsi(L"部分応答が要求と合いません (" + why + L"): Content-Range: " + value);
  return false;
}

// A whole body replaces whatever the stream held: a resumed file whose Range the server ignored
// must not keep its old tail behind a shorter new body. Cut before the first byte, so that a
// body that breaks off leaves no old bytes after it either.
bool THTTPSend::StartWholeBody(TStream& target) {
  return TryStoring([&] {
    target.SetPosition(0);
    if (target.Size() > 0) target.SetSize(0);
  });
}

bool THTTPSend::TryStoring(const std::function<void()>& step) {
  try {
    step();
    return true;
  } catch (const Exception& e) {
    ResultString = ToAnsi(e.Message());
  } catch (const std::exception& e) {
    ResultString = e.what();
  }
  ResultCode = transfer_result::StoreFailed;
  return false;
}

bool THTTPSend::IsEncoded() const {
  std::wstring encoding = Trim(ResponseHeaders.GetValue(L"Content-Encoding"));
  return !encoding.empty() && LowerCase(encoding) != L"identity";
}

// An exception leaves the request unfinished; an answer of class 2 must not look like success.
void THTTPSend::FailOnException(const std::string& message) {
  CloseConnection();
  if (ResultClass() == 2) {
    ResultCode = transfer_result::StoreFailed;
    ResultString = message;
  }
}

void THTTPSend::CloseConnection() {
  socket_->Close();
  ConnectedHost.clear();
  ConnectedPort.clear();
  connectedRoute_.clear();
}

void THTTPSend::StoreCookies(const TExchange& x) {
  if (!CookieManager || x.isHead || !ProcessCookies) return;
  std::vector<std::wstring> lines;
  lines.reserve(ResponseHeaders.Count());
  for (size_t i = 0; i < ResponseHeaders.Count(); ++i) lines.push_back(ResponseHeaders.Line(i));
  StoreSetCookies(x.parts.Host, x.parts.Path, lines, *CookieManager);
}

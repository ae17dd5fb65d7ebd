// One HTTP or HTTPS request over the socket layer, with what a download manager needs: byte
// ranges, preallocation of the target, the server's suggested file name, gzip bodies decoded on
// the fly, the shared cookie store, and hooks that let the caller log the exchange and open the
// target file only once the response headers are in. Runs on a transfer thread; only Abort is
// called from another thread. Socket errors never raise: they end the request with a result
// code and ResultString.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Exceptions.h"
#include "common/Stream.h"
#include "net/http/HeaderList.h"
#include "net/socket/SocketClient.h"
#include "net/uri/URI.h"

class TCookieManager;

// A request that cannot be made as asked ("Out of Value - Range: ...", a nil stream).
class EHTTPSend : public Exception { using Exception::Exception; };

// A byte range to request: "first-" or "first-last"; PositionStream asks for the response
// stream to be positioned at `first` when it is at least that long. KnownTotal is the size of
// the whole resource when the caller knows it (from an earlier answer); a 206 that names
// another total is refused.
struct THTTPRange {
  std::wstring Text;
  bool PositionStream = false;
  int64_t KnownTotal = -1;
};

class THTTPSend {
public:
  THTTPSend();
  ~THTTPSend();

  // ---- settings ----
  std::wstring TargetHost, TargetPort = L"80";  // the endpoint actually connected to
  std::wstring IPInterface;
  int Timeout = 90000;
  std::wstring UserName, Password;
  bool ProcessCookies = true;
  TCookieManager* CookieManager = nullptr;      // not owned; none: no cookies
  std::vector<THTTPRange> Ranges;
  THeaderList RequestHeaders, ResponseHeaders;
  bool KeepAlive = true;
  std::wstring MimeType;
  std::wstring Protocol = L"1.1";
  std::wstring ProxyHost, ProxyPass, ProxyPort = L"8080", ProxyUser;
  bool ExpectContinue = false;
  // Grow the target to its final size before a body of known length arrives (one extension
  // instead of one per block). A caller whose target may be resumed after a crash turns it off:
  // a file grown in advance and cut off by a crash has its final size and no sign of the gap.
  bool PreallocateTarget = true;
  std::string UserAgent = "Mozilla/4.0 (compatible; MSIE 6.0; Win32)";

  // An abort its owner keeps across requests (the transfer thread's), asked when a request
  // begins: while it answers true, the request fails at once as aborted. The engine's own
  // AbortRequested is cleared by every request; this one is not the engine's to clear.
  std::function<bool()> OwnerAbortRequested;

  // ---- state and results ----
  std::atomic<bool> AbortRequested{false};
  std::wstring ConnectedHost, ConnectedPort;
  int64_t ContentLength = 0;   // of the current response, -1 when absent
  int64_t TotalSize = -1;      // of the whole resource
  // Besides the server's status codes, the codes of net/transfer/TransferResult.h: 500 set when
  // a request begins (it stays when no connection could be made), 99 unknown scheme, 0 no status
  // line or no complete header block (nothing is written then), 1 "User Abort" (no stream for
  // the body), 10/11 set by the stream provider, 12 the stream refused the body or a gzip body
  // could not be decoded (its exception still passes through), 13 a 206 that is not the range
  // asked for (nothing written), 14 a chunk size that cannot be read, and a socket error number
  // (10054, 10060, 10004, ...) for a body cut short: by a reset, a timeout, an abort, or a TLS
  // stream that ended without close_notify.
  int ResultCode = 0;
  int ResultClass() const { return ResultCode / 100; }
  int ResultDetail() const { return ResultCode % 100; }
  std::string ResultString;    // reason phrase or error message (8-bit)
  uint8_t TransferMode = 0;    // 0 until close, 1 Content-Length, 2 chunked
  int64_t UploadSize = 0;
  std::string RequestText;     // the last request line and header block as sent
  bool Decompressing = false;

  // ---- hooks, called on the transfer thread in this order ----
  std::function<void(THTTPSend&)> OnRequest;
  std::function<void(THTTPSend&)> OnHeaders;
  // Only for a 200/206 class-2 response when no response stream was given: store a writable
  // stream positioned where the body goes, or leave it null (and maybe set ResultCode/String).
  std::function<void(THTTPSend&, const std::string& fileName, TStream*& stream)> OnGetStream;
  std::function<void(THTTPSend&)> OnBodyBegin;
  std::function<void(THTTPSend&)> OnBodyDone;

  // True when the body was read completely. method: "GET", "POST" or "HEAD".
  bool HTTPMethod(const std::wstring& method, const std::wstring& url, TStream* response, TStream* body);
  bool Get(const std::wstring& url, TStream* response);
  bool Post(const std::wstring& url, TStream* body, TStream* response);
  bool Head(const std::wstring& url);
  // From the GUI thread while a request runs: the blocked receive fails at once.
  void Abort();
  void Clear();

  TSocketClient& Socket() { return *socket_; }

private:
  struct TExchange;
  enum class TStep { Go, Stop };  // Stop: the request ends at once with false
  enum class TBodyOutcome { Complete, SocketFailed, BadChunk, WriteFailed, PreallocationFailed };

  TStep Perform(const std::wstring& method, const std::wstring& url, TStream* response, TStream* body,
                bool& bodyRead);
  void BeginRequest();
  bool ChooseProtocol(TExchange& x);
  void AddRequestHeaders(const TExchange& x);
  std::wstring RequestTarget(const TExchange& x) const;
  bool OpenConnection(const TExchange& x);
  TStep RequestOnce(TExchange& x, bool& bodyRead);
  void ApplyNextRange(TExchange& x);
  bool SendHead(const TExchange& x);
  bool AwaitContinue(TExchange& x);
  bool SendBody(TExchange& x);
  bool ReadStatus();
  void FailWithoutStatus();
  bool ReadHeaderBlock();
  TStep ReadResponse(TExchange& x, bool& bodyRead);
  void ReadBodyFields();
  TStep ReceiveEntity(TExchange& x, bool& bodyRead);
  bool CheckContentRange(TExchange& x);
  bool EndAtTheResourcesEnd(TExchange& x);
  bool StartWholeBody(TStream& target);
  // Runs a step on the response stream; its failure becomes result 12 with the stream's text.
  bool TryStoring(const std::function<void()>& step);
  bool IsEncoded() const;
  void DiscardBody(TExchange& x, bool& bodyRead);
  TBodyOutcome ReadBody(TStream& target, bool notify, bool preallocate);
  bool Preallocate(TStream& target, bool& extended);
  void CutBack(TStream& target);
  bool ReceiveExact(TStream& target, int64_t count, bool notify);
  TBodyOutcome ReadChunked(TStream& target, bool notify);
  bool ReadUntilClose(TStream& target, bool notify);
  void FailWithSocketError();
  void FailWithBadChunk();
  void FailOnException(const std::string& message);
  void CloseConnection();
  void StoreCookies(const TExchange& x);

  std::unique_ptr<TSocketClient> socket_;
  // Scheme and tunnel of the kept connection: the same host and port through another route is
  // another connection.
  std::string connectedRoute_;
  std::string badChunkLine_;  // the start of the chunk-size line that could not be read
};

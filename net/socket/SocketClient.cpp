/*
 * Lays a buffered, optionally TLS-wrapped byte stream over one TTcpConnection. Every read goes
 * through FillBuffer into received_: under TLS the session adds decrypted bytes, otherwise the
 * socket receives straight into the buffer's tail. Each public operation first clears error_, so
 * LastError describes only the latest one. Connect may run a CONNECT exchange through the same
 * SendString and ReadLine path, and StartTls hands any bytes left after the proxy's answer to the
 * handshake.
 */
#include "net/socket/SocketClient.h"

#include <algorithm>
#include <cstring>

#include "common/Base64.h"
#include "common/TextCodec.h"
#include "common/TextParsing.h"
#include "net/socket/TlsSession.h"

namespace {

// Every receive call costs time under an emulated system, so each asks for a large block:
// 1 MiB reads took a third less CPU per gigabyte than 256 KiB ones on a loopback bench.
const size_t kReceiveBlock = 1024 * 1024;
const size_t kSendBlock = 256 * 1024;
// close_notify goes out only if the socket takes it at once: the connection is ending anyway.
const int kCloseNotifyTimeoutMs = 200;

// Only an outer pair is removed: "[::1]" becomes "::1", while "[::1" stays as it is.
std::string WithoutBrackets(const std::string& host) {
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    return host.substr(1, host.size() - 2);
  return host;
}

// The authority of a CONNECT request: an IPv6 literal needs its brackets there.
std::string Authority(const std::string& host, const std::string& port) {
  // targetHost_ has no brackets, so any colon marks an IPv6 literal. "::1" with port "443" gives
  // "[::1]:443", and "host" gives "host:443".
  return (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port;
}

// The three-digit code of the proxy's status line; 0 when the line is no status line.
int StatusCodeOf(const std::string& statusLine) {
  size_t blank = statusLine.find(' ');
  if (!StartsWithNoCase(statusLine, "HTTP/") || blank == std::string::npos) return 0;
  // Takes the three characters after the first blank. "HTTP/1.1 200 OK" yields 200, and "HTTP/1.1
  // 200" is accepted too, since nothing follows. "HTTP/1.1 2000" fails because a digit, not a
  // blank, follows the code.
  std::string code = statusLine.substr(blank + 1, 3);
  size_t after = blank + 4;
  int value = 0;
  if (code.size() != 3 || code[0] == '-' || !ParseDecimal(code, value) ||
      (after < statusLine.size() && statusLine[after] != ' '))
    return 0;
  return value;
}

}  // namespace

TSocketClient::TSocketClient() = default;

TSocketClient::~TSocketClient() { Close(); }

bool TSocketClient::Connect(const std::string& host, const std::string& port) {
  // Close keeps the previous error, so BeginOperation comes after it to start this connect with a
  // clear one.
  Close();
  BeginOperation();
  tunnelStatus_ = 0;
  targetHost_ = WithoutBrackets(host);
  targetPort_ = port;
  // Through a tunnel the TCP connection goes to the proxy, while targetHost_ and targetPort_ keep
  // the destination for the CONNECT request and for the later TLS name check.
  bool tunnelled = !Tunnel.Host.empty();
  bool connected =
      tunnelled ? connection_.Connect(WithoutBrackets(Tunnel.Host), Tunnel.Port, IPInterface,
                                      Timeout, BufferSize, error_)
                : connection_.Connect(targetHost_, port, IPInterface, Timeout, BufferSize, error_);
  // The failed tunnel's connection is closed, but error_ keeps OpenTunnel's error because Close
  // does not clear it.
  if (connected && tunnelled && !OpenTunnel()) {
    Close();
    return false;
  }
  return connected;
}

bool TSocketClient::OpenTunnel() {
  std::string authority = Authority(targetHost_, targetPort_);
  std::string request = "CONNECT " + authority + " HTTP/1.1\r\nHost: " + authority + "\r\n";
  if (!Tunnel.User.empty())
    request += "Proxy-Authorization: Basic " + Base64Encode(Tunnel.User + ":" + Tunnel.Pass) +
               "\r\n";
  request += "\r\n";
  if (!SendString(request)) return false;
  // ReadLine clears error_ itself when it starts, so its failure must be checked right after each
  // call.
  std::string statusLine = ReadLine();
  if (error_.Failed()) return false;
  // The proxy's header lines say nothing the tunnel needs; they end at the empty line.
  for (std::string line = statusLine; !line.empty();) {
    line = ReadLine();
    if (error_.Failed()) return false;
  }
  tunnelStatus_ = StatusCodeOf(statusLine);
  // Only a 2xx status opens the tunnel. Any other code, or 0 for a malformed line, fails with
  // WSAECONNREFUSED and the proxy's line in the text.
  if (tunnelStatus_ >= 200 && tunnelStatus_ <= 299) return true;
  error_.Set(WSAECONNREFUSED, L"プロキシがトンネルを拒否しました: " + AnsiToWide(statusLine));
  return false;
}

bool TSocketClient::StartTls() {
  BeginOperation();
  if (!connection_.IsOpen()) {
    error_.SetSystem(WSAENOTCONN);
    return false;
  }
  // Bytes that came after the proxy's answer belong to the TLS stream.
  std::string early = received_.Take(received_.Size());
  tls_ = std::make_unique<TTlsSession>();
  // The host goes to the handshake without brackets. Even through a proxy it is the destination
  // the user asked for, not the proxy.
  if (tls_->Handshake(connection_, AnsiToWide(targetHost_), early, Timeout, error_)) return true;
  tls_.reset();  // no close_notify: the handshake never finished
  Close();
  return false;
}

void TSocketClient::Close() {
  // close_notify is skipped on an aborted connection, whose waits would fail at once anyway.
  if (tls_ && connection_.IsOpen() && !connection_.IsAborted())
    tls_->SendCloseNotify(connection_, kCloseNotifyTimeoutMs);
  tls_.reset();
  connection_.Close();
  // Dropping buffered bytes keeps one connection's data from being read on the next.
  received_.Clear();
}

void TSocketClient::Adopt(UniqueSocket accepted) {
  Close();
  BeginOperation();
  connection_.Adopt(std::move(accepted));
}

void TSocketClient::Abort() { connection_.Abort(); }

void TSocketClient::ResetAbort() { connection_.ResetAbort(); }

std::wstring TSocketClient::TlsProtocol() const { return tls_ ? tls_->ProtocolName() : L""; }

void TSocketClient::NotifyMonitor(const char* data, size_t count, bool sent) {
  // Empty blocks are not reported. Sent blocks are reported before they go out, so a block whose
  // send fails still appears.
  if (OnMonitor && count > 0) OnMonitor(data, count, sent);
}

bool TSocketClient::SendRaw(const char* data, size_t count) {
  NotifyMonitor(data, count, true);
  return tls_ ? tls_->Send(connection_, data, count, Timeout, error_)
              : connection_.Send(data, count, Timeout, error_);
}

bool TSocketClient::SendString(const std::string& text) {
  return SendBuffer(text.data(), text.size());
}

bool TSocketClient::SendBuffer(const void* data, size_t count) {
  BeginOperation();
  return SendRaw(static_cast<const char*>(data), count);
}

bool TSocketClient::SendStream(TStream& stream) {
  BeginOperation();
  std::unique_ptr<char[]> block(new char[kSendBlock]);
  for (;;) {
    size_t count = stream.Read(block.get(), kSendBlock);
    // A zero count from Read is taken as the end of the stream.
    if (count == 0) return true;
    if (!SendRaw(block.get(), count)) return false;
  }
}

bool TSocketClient::FillBuffer() {
  // The size before the receive is kept so that the monitor and OnRead see only the newly added
  // bytes, not the unread ones in front of them.
  size_t before = received_.Size();
  if (tls_) {
    if (!tls_->Receive(connection_, received_, Timeout, error_)) return false;
  } else {
    char* tail = received_.PrepareAppend(kReceiveBlock);
    size_t count = connection_.Receive(tail, kReceiveBlock, Timeout, error_);
    // Zero means failure, the end of the stream included; Receive has set error_ and nothing is
    // committed.
    if (count == 0) return false;
    received_.CommitAppend(count);
  }
  size_t arrived = received_.Size() - before;
  NotifyMonitor(received_.Data() + before, arrived, false);
  if (OnRead) OnRead(arrived);
  return true;
}

std::string TSocketClient::ReadLine() {
  BeginOperation();
  // `scanned` keeps how far the buffer was searched, so after FillBuffer only the new bytes are
  // searched. The offsets stay valid because PrepareAppend keeps the unread bytes in order from
  // Data().
  size_t scanned = 0;
  for (;;) {
    const char* data = received_.Data();
    size_t size = received_.Size();
    for (const char* lf; scanned < size &&
                         (lf = static_cast<const char*>(std::memchr(data + scanned, '\n', size - scanned)));) {
      size_t at = static_cast<size_t>(lf - data);
      bool crBefore = at > 0 && data[at - 1] == '\r';
      scanned = at + 1;
      // With ConvertLineEnd off, a lone LF is passed over and the search goes on: "a\nb\r\n"
      // yields the line "a\nb".
      if (!crBefore && !ConvertLineEnd) continue;
      // For "ab\r\n", `at` is 2, the line is "ab" and 3 bytes are consumed.
      std::string line(data, crBefore ? at - 1 : at);
      received_.Consume(at + 1);
      return line;
    }
    // No line end was found, so every buffered byte belongs to one unfinished line. Past
    // MaxLineLength it fails and those bytes stay buffered.
    if (size > MaxLineLength) {
      error_.SetSystem(WSAEMSGSIZE);
      return "";
    }
    if (!FillBuffer()) return "";
  }
}

std::string TSocketClient::ReadPacket() {
  BeginOperation();
  // Buffered bytes are returned without reading; only an empty buffer causes one receive.
  if (received_.Empty() && !FillBuffer()) return "";
  return received_.Take(received_.Size());
}

bool TSocketClient::ReadExact(TStream& stream, int64_t count) {
  BeginOperation();
  while (count > 0) {
    if (received_.Empty() && !FillBuffer()) return false;
    // The min keeps each part within what is buffered. For example, 5,000,000 bytes wanted with 1
    // MiB buffered writes 1,048,576 bytes and loops for the rest.
    size_t part = static_cast<size_t>(std::min<int64_t>(count, received_.Size()));
    // Consume runs only after WriteBuffer returns, so if the stream throws, the unwritten bytes
    // stay in received_.
    stream.WriteBuffer(received_.Data(), part);
    received_.Consume(part);
    count -= static_cast<int64_t>(part);
  }
  return true;
}

bool TSocketClient::IsReadable() {
  // Buffered plain bytes, or TLS input not yet decrypted, count as readable without asking the
  // socket.
  if (!received_.Empty() || (tls_ && tls_->HasPendingInput())) return true;
  return connection_.IsReadable();
}

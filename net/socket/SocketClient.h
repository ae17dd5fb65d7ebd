// The TCP client socket of the transfer protocols: the HTTP engine and, for its control and
// passive data connections, the FTP client. One object serves one transfer thread; only Abort
// may be called from another thread (the GUI thread).
//
// What it offers: connecting by host name or IPv4/IPv6 literal, optionally from a local
// address and through an HTTP proxy tunnel (CONNECT); TLS after connecting (Schannel, with our
// own check of the server certificate and host name); sending text, buffers and streams;
// reading lines, exact byte counts into a stream and whatever has arrived. Every wait is bounded
// by Timeout. Received data is read in blocks of 1 MiB and served from a buffer.
//
// Socket errors never raise: an operation returns false (or an empty string) and LastError /
// LastErrorDesc tell what happened, until the next operation starts. Numbers are Winsock's
// (10060 timed out, 10054 connection ended, 10004 aborted, 10040 line too long) or, for TLS
// and certificate failures, the security status. PeerClosed tells an orderly end (the peer's
// FIN; under TLS its close_notify) from a reset or a TLS stream cut short, which all end with
// 10054. Only exceptions of the caller's stream pass through.
//
// Hosts: an IPv6 literal may be given with or without brackets ("[::1]" or "::1"); brackets
// are dropped for resolving and for the certificate's name check and added where the proxy
// request needs them. Host and port texts are 8-bit in the system code page.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/Stream.h"
#include "net/socket/ReceiveBuffer.h"
#include "net/socket/SocketError.h"
#include "net/socket/TcpConnection.h"

class TTlsSession;

// An HTTP proxy that Connect tunnels through with CONNECT; an empty Host means a direct
// connection. With a User, the request carries "Proxy-Authorization: Basic".
struct TProxyTunnel {
  std::string Host;
  std::string Port = "8080";
  std::string User;
  std::string Pass;
};

class TSocketClient {
public:
  TSocketClient();
  ~TSocketClient();
  TSocketClient(const TSocketClient&) = delete;
  TSocketClient& operator=(const TSocketClient&) = delete;

  // Settings, read by each operation.
  int Timeout = 90000;          // ms for every wait (connect, send room, data); <= 0: no limit
  std::string IPInterface;      // local address bound (port 0) before connecting; empty: any
  bool ConvertLineEnd = true;   // a lone LF ends a line too; otherwise only CR LF does
  int BufferSize = 0;           // SO_RCVBUF and SO_SNDBUF at connect; 0 leaves the system's
  size_t MaxLineLength = 1024 * 1024;  // a longer line fails with WSAEMSGSIZE
  TProxyTunnel Tunnel;

  // Hooks, called on the socket's thread. OnRead after every receive from the network with
  // the count of (decrypted) bytes it brought; OnMonitor with every block sent or received.
  std::function<void(size_t count)> OnRead;
  std::function<void(const char* data, size_t count, bool sent)> OnMonitor;

  // Closes any connection, then connects to host:port (through Tunnel when it has a Host).
  bool Connect(const std::string& host, const std::string& port);
  // The TLS handshake on the open connection; the host given to Connect is sent as SNI and must
  // match the server certificate. On failure the connection is closed.
  bool StartTls();
  // Sends close_notify under TLS, then closes. Keeps LastError.
  void Close();
  // From any thread: the waiting operation and every later one, Connect included, fail at once
  // with WSAEINTR (10004) until ResetAbort. An Abort that comes between two operations is
  // therefore never lost.
  void Abort();
  // By the owner when it begins new work (the HTTP engine: when a request begins). A connection
  // whose wait was cut stays unusable: IsReadable is true for it until it is closed.
  void ResetAbort();

  bool SendString(const std::string& text);
  bool SendBuffer(const void* data, size_t count);
  // From the stream's position to its end, in large blocks.
  bool SendStream(TStream& stream);

  // The next line without its end; "" with LastError set on failure (the bytes of an
  // unfinished line stay buffered).
  std::string ReadLine();
  // What is buffered, or else what one receive brings; "" with LastError set on failure,
  // including the end of the connection.
  std::string ReadPacket();
  // Writes exactly `count` bytes to the stream as they arrive; `count` < 1 succeeds at once.
  bool ReadExact(TStream& stream, int64_t count);

  // Without waiting: has the peer sent anything or closed since the last read? A kept
  // connection for which this is true cannot serve another request. True without a connection.
  bool IsReadable();
  bool IsConnected() const { return connection_.IsOpen(); }
  // Serves a connection that a TTcpListener accepted (an active FTP data connection), as if
  // Connect had made it; any open connection is closed first.
  void Adopt(UniqueSocket accepted);
  std::string LocalAddress() const { return connection_.LocalAddress(); }
  std::string PeerAddress() const { return connection_.PeerAddress(); }
  bool IsTls() const { return tls_ != nullptr; }
  std::wstring TlsProtocol() const;  // "TLS 1.2" and the like; empty without TLS

  int LastError() const { return error_.Code; }
  // True when the last operation failed because the peer ended the stream in order: its FIN
  // on a plain connection, its close_notify under TLS (LastError is then 10054). A reset, a
  // timeout, an abort or a TLS stream that ends without close_notify leave it false, so that
  // a body read until the connection ends is complete only when this is true.
  bool PeerClosed() const { return error_.PeerClosed; }
  const std::wstring& LastErrorDesc() const { return error_.Text; }
  // The status code of the proxy's answer to CONNECT; 0 when there was none.
  int TunnelStatus() const { return tunnelStatus_; }

private:
  void BeginOperation() { error_.Clear(); }
  bool FillBuffer();
  bool SendRaw(const char* data, size_t count);
  bool OpenTunnel();
  void NotifyMonitor(const char* data, size_t count, bool sent);

  TTcpConnection connection_;
  std::unique_ptr<TTlsSession> tls_;
  TReceiveBuffer received_;
  TSocketError error_;
  std::string targetHost_;
  std::string targetPort_;
  int tunnelStatus_ = 0;
};

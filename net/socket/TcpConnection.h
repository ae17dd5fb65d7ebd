// One TCP connection through Winsock: name resolution, an optional local address to bind,
// connecting, and sends and receives that wait at most a timeout and that another thread can
// cut short with Abort. TSocketClient builds line reading, TLS and proxy tunnels on top.
//
// The socket is non-blocking and every wait is a select(), so connecting and sending are bound
// by the timeout and by Abort just as receiving is. Failures never raise: each call returns
// false (or 0) and describes the failure in the TSocketError it was given.
#pragma once
#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstddef>
#include <string>

#include "common/Handles.h"
#include "net/socket/AbortSignal.h"
#include "net/socket/SocketError.h"

// The numeric text of a socket address ("127.0.0.1", "::1"); empty when it has none.
std::string NumericAddress(const sockaddr_storage& address, int length);

class TTcpConnection {
public:
  TTcpConnection() = default;
  ~TTcpConnection();
  TTcpConnection(const TTcpConnection&) = delete;
  TTcpConnection& operator=(const TTcpConnection&) = delete;

  // Closes any open connection first. `host` is a name or an IPv4/IPv6 literal without
  // brackets; each address it resolves to is tried in turn. A non-empty `localAddress` is bound
  // (port 0) before connecting; `bufferSize` > 0 sets both socket buffers. `timeoutMs` <= 0
  // waits without limit.
  bool Connect(const std::string& host, const std::string& port, const std::string& localAddress,
               int timeoutMs, int bufferSize, TSocketError& error);
  bool Send(const char* data, size_t count, int timeoutMs, TSocketError& error);
  // Receives what arrives first, at most `capacity` bytes. Returns 0 on failure. The peer's
  // orderly end (its FIN) fails with WSAECONNRESET and error.PeerClosed set; a reset fails with
  // the system's number (WSAECONNRESET or WSAECONNABORTED) and PeerClosed clear.
  size_t Receive(char* buffer, size_t capacity, int timeoutMs, TSocketError& error);

  // Without waiting: has the peer sent data or closed? Also true without a connection and for
  // one whose wait was cut by Abort, since such a connection cannot serve another request.
  bool IsReadable();
  bool IsOpen() const { return static_cast<bool>(socket_); }
  void Close();
  // Takes over a connected socket (one a TTcpListener accepted), closing any open one first.
  void Adopt(UniqueSocket accepted);
  // The numeric address of this end and of the peer ("127.0.0.1", "::1"); empty when unknown.
  std::string LocalAddress() const;
  std::string PeerAddress() const;
  // The one call allowed from another thread: the current wait and every later operation,
  // Connect included, fail with WSAEINTR until ResetAbort.
  void Abort() { abort_.Raise(); }
  bool IsAborted() const { return abort_.IsRaised(); }
  // By the owner, when it begins new work; an interrupted connection stays unusable.
  void ResetAbort() { abort_.Reset(); }

private:
  using TWaitFor = TAbortSignal::TWaitFor;
  bool Wait(SOCKET s, TWaitFor what, int timeoutMs, TSocketError& error);
  bool CheckAbort(TSocketError& error);
  bool ConnectTo(const ADDRINFOW& target, const ADDRINFOW* local, int timeoutMs, int bufferSize,
                 TSocketError& error);

  UniqueSocket socket_;
  bool interrupted_ = false;
  TAbortSignal abort_;
};

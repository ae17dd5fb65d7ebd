/*
 * Wraps one non-blocking TCP socket whose every wait goes through abort_, so a raised signal ends
 * connect, send and receive waits. Connect resolves the host and, when asked, a local address to
 * bind. It then tries each resolved target in turn and keeps only the socket that connects. Once
 * an abort has cut an operation, interrupted_ marks the connection so that IsReadable reports it
 * as unusable until Close. Send and Receive try the call first and wait only on WSAEWOULDBLOCK.
 */
#include "net/socket/TcpConnection.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <climits>
#include <utility>
#include "common/TextCodec.h"
#include "net/socket/Winsock.h"

namespace {

UniqueAddressList Resolve(const std::string& host, const std::string& port, int family, int flags,
                  TSocketError& error) {
  ADDRINFOW hints{};
  hints.ai_family = family;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  hints.ai_flags = flags;
  ADDRINFOW* found = nullptr;
  // A nonzero result is a Winsock number such as WSAHOST_NOT_FOUND and goes straight into the
  // error.
  int result = GetAddrInfoW(AnsiToWide(host).c_str(), AnsiToWide(port).c_str(), &hints, &found);
  if (result != 0) {
    error.SetSystem(result);
    return UniqueAddressList();
  }
  return UniqueAddressList(found);
}

// A local address must match the target's family to be bound to that target's socket.
const ADDRINFOW* FirstOfFamily(const ADDRINFOW* list, int family) {
  for (; list; list = list->ai_next)
    if (list->ai_family == family) return list;
  return nullptr;
}

void SetBufferSizes(SOCKET s, int size) {
  // Zero or less leaves the system's sizes; a failing setsockopt is not reported.
  if (size <= 0) return;
  setsockopt(s, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&size), sizeof(size));
  setsockopt(s, SOL_SOCKET, SO_SNDBUF, reinterpret_cast<const char*>(&size), sizeof(size));
}

}  // namespace

std::string NumericAddress(const sockaddr_storage& address, int length) {
  char host[NI_MAXHOST] = "";
  if (getnameinfo(reinterpret_cast<const sockaddr*>(&address), length, host, sizeof(host), nullptr,
                  0, NI_NUMERICHOST) != 0)
    return "";
  return host;
}

TTcpConnection::~TTcpConnection() { Close(); }

void TTcpConnection::Close() {
  socket_.Reset();
  // Clearing interrupted_ lets a later connection be judged normally. The abort signal itself is
  // not touched here.
  interrupted_ = false;
}

void TTcpConnection::Adopt(UniqueSocket accepted) {
  Close();
  socket_ = std::move(accepted);
  u_long nonBlocking = 1;
  // An adopted socket is made non-blocking like one from ConnectTo, since Send and Receive rely on
  // WSAEWOULDBLOCK.
  ioctlsocket(socket_.Get(), FIONBIO, &nonBlocking);
}

std::string TTcpConnection::LocalAddress() const {
  sockaddr_storage address{};
  int length = sizeof(address);
  if (!socket_ ||
      getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return "";
  return NumericAddress(address, length);
}

std::string TTcpConnection::PeerAddress() const {
  sockaddr_storage address{};
  int length = sizeof(address);
  if (!socket_ ||
      getpeername(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return "";
  return NumericAddress(address, length);
}

bool TTcpConnection::CheckAbort(TSocketError& error) {
  // Even a check made before any wait marks the connection as interrupted.
  if (!abort_.IsRaised()) return false;
  error.SetSystem(WSAEINTR);
  interrupted_ = true;
  return true;
}

bool TTcpConnection::Connect(const std::string& host, const std::string& port,
                             const std::string& localAddress, int timeoutMs, int bufferSize,
                             TSocketError& error) {
  Close();
  EnsureWinsockStarted();
  // Checked before resolving, so an Abort raised between operations fails Connect without using
  // the network.
  if (CheckAbort(error)) return false;
  UniqueAddressList targets = Resolve(host, port, AF_UNSPEC, 0, error);
  if (!targets) return false;
  UniqueAddressList locals;
  if (!localAddress.empty()) {
    // Port "0" with AI_PASSIVE asks for an address to bind with any local port.
    locals = Resolve(localAddress, "0", AF_UNSPEC, AI_PASSIVE, error);
    if (!locals) return false;
  }
  // A name may resolve to IPv6 and IPv4 addresses while the server listens on one of them only.
  error.SetSystem(WSAEADDRNOTAVAIL);
  for (const ADDRINFOW* target = targets.Get(); target; target = target->ai_next) {
    const ADDRINFOW* local = nullptr;
    if (locals && !(local = FirstOfFamily(locals.Get(), target->ai_family))) continue;
    // Each failed attempt overwrites the error, so the one reported belongs to the last target
    // tried.
    if (ConnectTo(*target, local, timeoutMs, bufferSize, error)) return true;
    // An abort stops the search instead of trying the remaining addresses.
    if (abort_.IsRaised()) break;
  }
  return false;
}

bool TTcpConnection::ConnectTo(const ADDRINFOW& target, const ADDRINFOW* local, int timeoutMs,
                               int bufferSize, TSocketError& error) {
  UniqueSocket made(socket(target.ai_family, target.ai_socktype, target.ai_protocol));
  if (!made) {
    error.SetSystem(WSAGetLastError());
    return false;
  }
  const SOCKET s = made.Get();
  u_long nonBlocking = 1;
  ioctlsocket(s, FIONBIO, &nonBlocking);
  // Requests go out as one block each; waiting for the peer's acknowledgement of the header
  // before sending a body would only add delay.
  BOOL noDelay = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
             sizeof(noDelay));
  SetBufferSizes(s, bufferSize);
  bool connected = false;
  if (local && bind(s, local->ai_addr, static_cast<int>(local->ai_addrlen)) != 0) {
    error.SetSystem(WSAGetLastError());
  } else if (connect(s, target.ai_addr, static_cast<int>(target.ai_addrlen)) == 0) {
    connected = true;
  } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
    error.SetSystem(WSAGetLastError());
  } else if (Wait(s, TWaitFor::Write, timeoutMs, error)) {
    int result = 0;
    int length = sizeof(result);
    getsockopt(s, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&result), &length);
    if (result == 0) connected = true;
    else error.SetSystem(result);
  }
  if (!connected) return false;  // the socket made for this address closes here
  // Clears the errors left by earlier targets.
  error.Clear();
  socket_ = std::move(made);
  return true;
}

bool TTcpConnection::Wait(SOCKET s, TWaitFor what, int timeoutMs, TSocketError& error) {
  if (abort_.Wait(s, what, timeoutMs, error)) return true;
  if (abort_.IsRaised()) interrupted_ = true;  // the connection is unusable, as after CheckAbort
  return false;
}

bool TTcpConnection::Send(const char* data, size_t count, int timeoutMs, TSocketError& error) {
  if (!socket_) {
    error.SetSystem(WSAENOTCONN);
    return false;
  }
  while (count > 0) {
    // Checked on every pass, so an Abort raised between partial sends stops the rest.
    if (CheckAbort(error)) return false;
    // send takes an int length; a larger count goes out in pieces of at most INT_MAX over the
    // loop.
    int sent = send(socket_.Get(), data, static_cast<int>(std::min<size_t>(count, INT_MAX)), 0);
    if (sent > 0) {
      data += sent;
      count -= static_cast<size_t>(sent);
    } else if (WSAGetLastError() != WSAEWOULDBLOCK) {
      error.SetSystem(WSAGetLastError());
      return false;
    } else if (!Wait(socket_.Get(), TWaitFor::Write, timeoutMs, error)) {
      return false;
    }
  }
  return true;
}

size_t TTcpConnection::Receive(char* buffer, size_t capacity, int timeoutMs,
                               TSocketError& error) {
  if (!socket_) {
    error.SetSystem(WSAENOTCONN);
    return 0;
  }
  // Try first and wait only when nothing is there: while a body streams in, data is usually
  // waiting already, and every extra call costs time under an emulated system.
  for (;;) {
    if (CheckAbort(error)) return 0;
    int received = recv(socket_.Get(), buffer, static_cast<int>(std::min<size_t>(capacity, INT_MAX)), 0);
    if (received > 0) return static_cast<size_t>(received);
    if (received == 0) {
      // A reset must not pass for the peer's FIN. Wine's server takes a reset's error off the
      // socket before our receive sees it, which then reports an end of stream; a poll of the
      // socket still flags the reset as an error.
      WSAPOLLFD state{};
      state.fd = socket_.Get();
      state.events = POLLRDNORM;
      // A zero-timeout poll that flags POLLERR means a reset. Only without it is the end taken as
      // the peer's FIN and PeerClosed set.
      if (WSAPoll(&state, 1, 0) == 1 && (state.revents & POLLERR))
        error.SetSystem(WSAECONNRESET);
      else
        error.SetPeerClosed();
      return 0;
    }
    if (WSAGetLastError() != WSAEWOULDBLOCK) {
      error.SetSystem(WSAGetLastError());
      return 0;
    }
    // After a successful wait the loop receives again. A closed socket also counts as readable,
    // and the next recv then returns 0.
    if (!Wait(socket_.Get(), TWaitFor::Read, timeoutMs, error)) return 0;
  }
}

bool TTcpConnection::IsReadable() {
  // No socket, an interrupted connection or a raised abort all count as readable, so such a
  // connection is not kept for another request.
  if (!socket_ || interrupted_ || abort_.IsRaised()) return true;
  fd_set readable, failed;
  FD_ZERO(&readable);
  FD_ZERO(&failed);
  FD_SET(socket_.Get(), &readable);
  FD_SET(socket_.Get(), &failed);
  timeval now{0, 0};
  // Any nonzero result counts as readable: data, a close, a failure, and also select's own error
  // result of -1.
  return select(0, &readable, nullptr, &failed, &now) != 0;
}

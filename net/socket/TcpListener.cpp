/*
 * Opens a listening TCP socket on a numeric local address, with a port the system picks, and
 * accepts one connection from an expected peer address. Listen must succeed before Port or Accept
 * give anything useful. Accept waits through abort_, the same signal that Abort raises from
 * another thread, so that thread can end the wait. Because the listening socket is non-blocking,
 * Accept can retry after a wakeup that produced no connection instead of blocking.
 */
#include "net/socket/TcpListener.h"

#include <ws2tcpip.h>

#include "common/TextCodec.h"
#include "net/socket/TcpConnection.h"
#include "net/socket/Winsock.h"

bool TTcpListener::Listen(const std::string& localAddress, TSocketError& error) {
  Close();
  EnsureWinsockStarted();
  ADDRINFOW hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_protocol = IPPROTO_TCP;
  // AI_NUMERICHOST means no name lookup is done, so a host name fails here. The service "0" lets
  // bind pick a free port.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICHOST;
  ADDRINFOW* found = nullptr;
  int result = GetAddrInfoW(AnsiToWide(localAddress).c_str(), L"0", &hints, &found);
  if (result != 0) {
    error.SetSystem(result);
    return false;
  }
  // Only the first resolved address is used.
  UniqueSocket listening(socket(found->ai_family, SOCK_STREAM, IPPROTO_TCP));
  bool ok = listening && bind(listening.Get(), found->ai_addr, static_cast<int>(found->ai_addrlen)) == 0 &&
            listen(listening.Get(), 1) == 0;
  FreeAddrInfoW(found);
  if (!ok) {
    error.SetSystem(WSAGetLastError());
    return false;
  }
  // When no connection is ready, accept returns WSAEWOULDBLOCK rather than blocking, and Accept
  // loops on that code.
  u_long nonBlocking = 1;
  ioctlsocket(listening.Get(), FIONBIO, &nonBlocking);
  socket_ = std::move(listening);
  return true;
}

std::string TTcpListener::Port() const {
  sockaddr_storage address{};
  int length = sizeof(address);
  if (!socket_ || getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return "";
  // Both families keep the port in network byte order. ntohs turns it into host order, so a port
  // of 50000 becomes "50000".
  unsigned short port = address.ss_family == AF_INET6
                            ? reinterpret_cast<const sockaddr_in6&>(address).sin6_port
                            : reinterpret_cast<const sockaddr_in&>(address).sin_port;
  return std::to_string(ntohs(port));
}

bool TTcpListener::WaitReadable(int timeoutMs, TSocketError& error) {
  return abort_.Wait(socket_.Get(), TAbortSignal::TWaitFor::Read, timeoutMs, error);
}

UniqueSocket TTcpListener::Accept(const std::string& peerAddress, int timeoutMs,
                                  TSocketError& error) {
  if (!socket_) {
    error.SetSystem(WSAENOTSOCK);
    return UniqueSocket();
  }
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    ULONGLONG now = GetTickCount64();
    // The time left to wait is recomputed on each pass. For example, with timeoutMs 5000 and 4200
    // ms gone, left is 800. Past the deadline it is 1, not 0, because 0 is the value used for the
    // unlimited wait when timeoutMs <= 0.
    int left = timeoutMs > 0 ? static_cast<int>(deadline > now ? deadline - now : 1) : 0;
    if (!WaitReadable(left, error)) return UniqueSocket();
    sockaddr_storage address{};
    int length = sizeof(address);
    UniqueSocket accepted(accept(socket_.Get(), reinterpret_cast<sockaddr*>(&address), &length));
    if (!accepted) {
      if (WSAGetLastError() == WSAEWOULDBLOCK) continue;
      error.SetSystem(WSAGetLastError());
      return UniqueSocket();
    }
    // A connection from any other address goes out of scope here and is closed, and the loop waits
    // again for the time that is left.
    if (NumericAddress(address, length) == peerAddress) return accepted;
  }
}

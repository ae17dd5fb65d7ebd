#include "net/socket/AbortSignal.h"

#include "common/Exceptions.h"
#include "common/Win32Error.h"
#include "net/socket/Winsock.h"

[[noreturn]] static void RaiseSocketFailure(const wchar_t* what) {
  throw Exception(std::wstring(L"TAbortSignal: ") + what + L": " +
                  SystemErrorText(WSAGetLastError()));
}

TAbortSignal::TAbortSignal() {
  EnsureWinsockStarted();
  socket_.Reset(socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP));
  if (!socket_) RaiseSocketFailure(L"socket");
  address_.sin_family = AF_INET;
  address_.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof(address_);
  u_long nonBlocking = 1;
  if (bind(socket_.Get(), reinterpret_cast<sockaddr*>(&address_), sizeof(address_)) != 0 ||
      getsockname(socket_.Get(), reinterpret_cast<sockaddr*>(&address_), &length) != 0 ||
      ioctlsocket(socket_.Get(), FIONBIO, &nonBlocking) != 0)
    RaiseSocketFailure(L"bind");
}

void TAbortSignal::Raise() {
  // The flag first: a wait that starts after this point sees it even before the datagram lands.
  raised_.store(true);
  const char wake = 1;
  sendto(socket_.Get(), &wake, 1, 0, reinterpret_cast<const sockaddr*>(&address_), sizeof(address_));
}

void TAbortSignal::Reset() {
  raised_.store(false);
  DrainStale();
}

void TAbortSignal::DrainStale() {
  char drain[16];
  while (recv(socket_.Get(), drain, sizeof(drain), 0) > 0) {
  }
}

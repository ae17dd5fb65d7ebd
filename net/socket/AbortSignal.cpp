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

bool TAbortSignal::Wait(SOCKET s, TWaitFor what, int timeoutMs, TSocketError& error) {
  const ULONGLONG deadline = GetTickCount64() + static_cast<ULONGLONG>(timeoutMs > 0 ? timeoutMs : 0);
  for (;;) {
    if (IsRaised()) {
      error.SetSystem(WSAEINTR);
      return false;
    }
    fd_set readable, writable, failed;
    FD_ZERO(&readable);
    FD_ZERO(&writable);
    FD_ZERO(&failed);
    FD_SET(Handle(), &readable);
    if (what == TWaitFor::Read) {
      FD_SET(s, &readable);
    } else {
      FD_SET(s, &writable);
      FD_SET(s, &failed);  // a refused non-blocking connect shows up here
    }
    ULONGLONG now = GetTickCount64();
    int left = timeoutMs > 0 ? static_cast<int>(deadline > now ? deadline - now : 0) : 0;
    timeval limit{left / 1000, (left % 1000) * 1000};
    int result = select(0, &readable, &writable, &failed, timeoutMs > 0 ? &limit : nullptr);
    if (IsRaised()) {
      error.SetSystem(WSAEINTR);
      return false;
    }
    if (result == SOCKET_ERROR) {
      error.SetSystem(WSAGetLastError());
      return false;
    }
    if (result == 0) {
      error.SetSystem(WSAETIMEDOUT);
      return false;
    }
    if (FD_ISSET(s, &readable) || FD_ISSET(s, &writable) || FD_ISSET(s, &failed)) return true;
    // A wake-up without a raised flag is left over from an earlier abort (or sent by someone
    // else): drain it and wait on, or the caller would spin and its timeout never come.
    DrainStale();
  }
}

void TAbortSignal::DrainStale() {
  char drain[16];
  while (recv(socket_.Get(), drain, sizeof(drain), 0) > 0) {
  }
}

#include "net/socket/Winsock.h"

#include <winsock2.h>

#include "common/Exceptions.h"
#include "common/Win32Error.h"

void EnsureWinsockStarted() {
  // A function-local static runs once even when transfer threads start together.
  static const int result = [] {
    WSADATA data;
    return WSAStartup(MAKEWORD(2, 2), &data);
  }();
  if (result != 0) throw Exception(L"WSAStartup: " + SystemErrorText(result));
}

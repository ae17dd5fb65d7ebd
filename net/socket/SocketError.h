// The error state that the socket layer reports instead of raising: a number (a Winsock number
// such as 10060, or a security status for TLS and certificate failures) and the text for the
// user: the system's own text where it has one (SocketErrorText.h), or the layer's own.
#pragma once
#include <string>

#include "net/socket/SocketErrorText.h"

struct TSocketError {
  int Code = 0;
  std::wstring Text;

  bool Failed() const { return Code != 0; }
  void Clear() {
    Code = 0;
    Text.clear();
  }
  void SetSystem(int code) {
    Code = code;
    Text = SocketErrorText(code);
  }
  void Set(int code, std::wstring text) {
    Code = code;
    Text = std::move(text);
  }
};

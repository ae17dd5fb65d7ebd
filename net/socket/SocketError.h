// The error state that the socket layer reports instead of raising: a number (a Winsock number
// such as 10060, or a security status for TLS and certificate failures) and the text for the
// user: the system's own text where it has one (SocketErrorText.h), or the layer's own.
// PeerClosed tells the peer's orderly end (its FIN; under TLS its close_notify) from a reset,
// a timeout or a TLS stream cut short: all of them carry WSAECONNRESET or another number, but
// only an orderly end may complete a body that runs until the connection ends.
#pragma once
#include <winsock2.h>

#include <string>

#include "net/socket/SocketErrorText.h"

struct TSocketError {
  int Code = 0;
  std::wstring Text;
  bool PeerClosed = false;

  bool Failed() const { return Code != 0; }
  void Clear() {
    Code = 0;
    Text.clear();
    PeerClosed = false;
  }
  void SetSystem(int code) {
    Code = code;
    Text = SocketErrorText(code);
    PeerClosed = false;
  }
  void Set(int code, std::wstring text) {
    Code = code;
    Text = std::move(text);
    PeerClosed = false;
  }
  // The peer ended the stream in order; the number stays the one this layer has always given
  // for "the connection ended".
  void SetPeerClosed() {
    SetSystem(WSAECONNRESET);
    PeerClosed = true;
  }
};

// Lets another thread (the GUI thread) cut short a socket wait at once. Every wait of the
// connection is a select() that also watches a small UDP socket bound to 127.0.0.1; Raise sets
// a flag and sends one datagram to it, which wakes the select. Only Raise may be called from
// another thread; the owner resets the signal when it closes its connection.
#pragma once
#include <winsock2.h>

#include <atomic>

#include "common/Handles.h"
#include "net/socket/SocketError.h"

class TAbortSignal {
public:
  TAbortSignal();  // raises Exception when the loopback socket cannot be made
  TAbortSignal(const TAbortSignal&) = delete;
  TAbortSignal& operator=(const TAbortSignal&) = delete;

  void Raise();
  bool IsRaised() const { return raised_.load(); }
  // Empties the wake-up socket without touching the flag.
  void DrainStale();
  void Reset();
  SOCKET Handle() const { return socket_.Get(); }

  enum class TWaitFor { Read, Write };
  // Waits until `s` is readable (or closed), or writable (or its connect failed), at most
  // timeoutMs (<= 0: no limit). False with WSAEINTR when the signal is raised, WSAETIMEDOUT when
  // the time is up, or the system's error.
  bool Wait(SOCKET s, TWaitFor what, int timeoutMs, TSocketError& error);

private:
  UniqueSocket socket_;
  sockaddr_in address_{};
  std::atomic<bool> raised_{false};
};

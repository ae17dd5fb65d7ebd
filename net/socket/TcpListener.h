// A listening TCP socket for one incoming connection: the data connection of an active-mode FTP
// transfer, which the server opens towards us. Waits are bounded by a timeout and can be cut
// short from another thread with Abort, like those of TTcpConnection; failures never raise.
#pragma once
#include <winsock2.h>

#include <string>

#include "common/Handles.h"
#include "net/socket/AbortSignal.h"
#include "net/socket/SocketError.h"

class TTcpListener {
public:
  TTcpListener() = default;
  TTcpListener(const TTcpListener&) = delete;
  TTcpListener& operator=(const TTcpListener&) = delete;

  // Listens on `localAddress` (numeric, IPv4 or IPv6) on a port the system picks; false with
  // `error` set on failure. Closes any earlier listening socket.
  bool Listen(const std::string& localAddress, TSocketError& error);
  // The port picked by Listen, in decimal; empty before.
  std::string Port() const;
  // Waits for a connection from `peerAddress` and returns it; connections from any other
  // address are closed unseen (a third host must not be able to feed the transfer). An invalid
  // socket with `error` set on timeout, abort or failure.
  UniqueSocket Accept(const std::string& peerAddress, int timeoutMs, TSocketError& error);
  void Close() { socket_.Reset(); }

  // The one call allowed from another thread; cuts the wait of Accept and fails later ones
  // until ResetAbort.
  void Abort() { abort_.Raise(); }
  void ResetAbort() { abort_.Reset(); }

private:
  bool WaitReadable(int timeoutMs, TSocketError& error);

  UniqueSocket socket_;
  TAbortSignal abort_;
};

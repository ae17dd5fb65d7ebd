// TLS over an open TTcpConnection through Schannel (SSPI): the client handshake with the
// server name sent as SNI, our own check of the server certificate (ServerCertificate.h),
// record encryption and decryption, and close_notify. TSocketClient owns one per TLS connection.
// Failures never raise; they are described in the TSocketError each call is given.
#pragma once
#define SECURITY_WIN32
#include <windows.h>
#include <security.h>

#include <cstddef>
#include <string>

#include "net/socket/ReceiveBuffer.h"
#include "net/socket/SocketError.h"
#include "net/socket/TcpConnection.h"

class TTlsSession {
public:
  TTlsSession() = default;
  ~TTlsSession();
  TTlsSession(const TTlsSession&) = delete;
  TTlsSession& operator=(const TTlsSession&) = delete;

  // `received` holds bytes that already arrived for the handshake (a proxy's tunnel answer may
  // have been read together with them).
  bool Handshake(TTcpConnection& connection, const std::wstring& serverName,
                 const std::string& received, int timeoutMs, TSocketError& error);
  bool Send(TTcpConnection& connection, const char* data, size_t count, int timeoutMs,
            TSocketError& error);
  // Appends at least one decrypted byte to `plain`, or fails. The server's close_notify fails
  // with WSAECONNRESET and error.PeerClosed set; an end of the connection without it fails
  // with WSAECONNRESET and PeerClosed clear (the stream may have been cut short).
  bool Receive(TTcpConnection& connection, TReceiveBuffer& plain, int timeoutMs,
               TSocketError& error);
  bool HasPendingInput() const { return !encrypted_.Empty(); }
  // Best effort, waits at most `timeoutMs`: the connection is about to be closed anyway.
  void SendCloseNotify(TTcpConnection& connection, int timeoutMs);
  // "TLS 1.2" and the like; empty before the handshake.
  std::wstring ProtocolName();

private:
  enum class TDecrypted { NeedMore, Closed, Renegotiate, Failed };

  bool AcquireCredentials(TSocketError& error);
  bool Negotiate(TTcpConnection& connection, int timeoutMs, TSocketError& error);
  bool ReceiveMore(TTcpConnection& connection, int timeoutMs, TSocketError& error);
  TDecrypted DecryptBuffered(TReceiveBuffer& plain, TSocketError& error);

  CredHandle credentials_{};
  bool haveCredentials_ = false;
  CtxtHandle context_{};
  bool haveContext_ = false;
  SecPkgContext_StreamSizes sizes_{};
  std::wstring serverName_;
  TReceiveBuffer encrypted_;
  bool peerClosed_ = false;
  // The last record decrypted carried no data (on Wine: close_notify, or a post-handshake
  // message).
  bool quietRecordLast_ = false;
};

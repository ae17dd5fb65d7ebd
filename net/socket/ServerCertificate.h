// Our own check of the certificate a TLS server presented. Schannel is told to leave the check
// to us (Wine's Schannel would accept anything): the chain must lead to a trusted root and be
// valid for server authentication, and the certificate must be issued for the name we meant to
// reach. Called by TTlsSession right after the handshake.
#pragma once
#define SECURITY_WIN32
#include <windows.h>
#include <security.h>

#include <string>

#include "net/socket/SocketError.h"

// `serverName` is the host as the user gave it (a name or an IP literal without brackets).
// On failure `error` holds the chain or policy status and a text that says which check failed.
bool VerifyServerCertificate(CtxtHandle& context, const std::wstring& serverName,
                             TSocketError& error);

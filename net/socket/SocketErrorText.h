// The text shown for an error number of the socket layer: the system's own text where it has
// one, else a description of ours. Wine's message tables lack many Winsock and security
// numbers (10060, the TLS and certificate statuses), and "Socket Error: " followed by a bare
// number would tell the user nothing.
#pragma once
#include <string>

std::wstring SocketErrorText(int code);

// Just enough HTTP for the socket tests to talk to the bench's peers: a request text and the
// response head read line by line through the socket under test.
#pragma once
#include <cstdint>
#include <string>

#include "net/socket/SocketClient.h"
#include "tests/peers/PeerConfig.h"

inline const TPeerConfig& Peers() { return TPeerConfig::Get(); }

std::string GetRequest(const std::string& target, const std::string& host,
                       const std::string& version = "1.1");

struct TResponseHead {
  bool ok = false;  // a head was read up to its empty line
  std::string statusLine;
  int64_t contentLength = -1;
  std::string client;      // the scripted server's X-Client value
  std::string serverName;  // its X-TLS-Server-Name value: the SNI name it received
};

TResponseHead ReadHead(TSocketClient& client);

// The whole body of a file in the bench's document root, read through Wine's Z: drive.
std::string DocumentBytes(const std::string& name);

// An error text a user can read: not empty and not just the fallback "エラー " + number.
bool IsDescriptive(const std::wstring& text);

/*
 * Helpers for the socket tests that build a minimal HTTP GET request and read a response head line
 * by line through TSocketClient. They also read a document file and test whether an error text is
 * descriptive.
 */
#include "net/socket/tests/HttpExchange.h"

#include <cctype>

#include "common/TextCodec.h"

std::string GetRequest(const std::string& target, const std::string& host,
                       const std::string& version) {
  // For example, ("/small.txt", "localhost") gives "GET /small.txt HTTP/1.1\r\nHost:
  // localhost\r\n\r\n".
  return "GET " + target + " HTTP/" + version + "\r\nHost: " + host + "\r\n\r\n";
}

static bool StartsWithNoCase(const std::string& line, const std::string& prefix) {
  if (line.size() < prefix.size()) return false;
  // Only the line is lowercased, so `prefix` must be given in lowercase.
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != prefix[i]) return false;
  return true;
}

TResponseHead ReadHead(TSocketClient& client) {
  TResponseHead head;
  head.statusLine = client.ReadLine();
  // On a read error `ok` stays false.
  if (client.LastError() != 0) return head;
  for (;;) {
    std::string line = client.ReadLine();
    if (client.LastError() != 0) return head;
    if (line.empty()) break;
    // Each substr skips the prefix plus one character. That extra character is the space after the
    // colon for the two named values, so "X-Client: abc" yields "abc". std::stoll skips any
    // leading spaces of the length.
    if (StartsWithNoCase(line, "content-length:")) head.contentLength = std::stoll(line.substr(15));
    if (StartsWithNoCase(line, "x-client:")) head.client = line.substr(10);
    if (StartsWithNoCase(line, "x-tls-server-name:")) head.serverName = line.substr(19);
  }
  head.ok = true;
  return head;
}

std::string DocumentBytes(const std::string& name) {
  return ReadPeerFile(Peers().WindowsPath("DOCROOT") + L"\\" + AnsiToWide(name));
}

bool IsDescriptive(const std::wstring& text) {
  return !text.empty() && text.find(L"エラー ") != 0;
}

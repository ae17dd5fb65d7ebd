// What the engine's tests share: where the bench's peers are, URLs for them, the request the
// scripted server echoed back, and a file stream that counts how its target was treated.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "common/Stream.h"
#include "net/http/HTTPSend.h"
#include "tests/peers/PeerConfig.h"

inline const TPeerConfig& Peers() { return TPeerConfig::Get(); }

// scheme://host:<port of portKey><path>
std::wstring PeerUrl(const char* portKey, const std::string& path, const char* scheme = "http",
                     const char* host = "127.0.0.1");
std::wstring NginxUrl(const std::string& path);
std::wstring ScriptedUrl(const std::string& path);

// The whole body of a document of nginx's root.
std::string DocumentBytes(const std::string& name);
// Writes a file into nginx's root (the test's own fixtures, under "http-tests/").
std::wstring DocumentPath(const std::string& name);
void WriteDocument(const std::string& name, const std::string& bytes);

// The scripted server's /echo answer: the request line and the header lines as they arrived.
struct TEchoedRequest {
  std::string RequestLine;
  std::vector<std::string> Lines;  // "Name: value" in order
  std::string Body;

  // The value of the first line named `name` (ignoring case); "" without one.
  std::string Value(const std::string& name) const;
  size_t CountOf(const std::string& name) const;
  std::vector<std::string> Names() const;
};
TEchoedRequest ParseEcho(const std::string& body);

// "%20"-style escaping for the scripted server's /respond query.
std::string QueryEscape(const std::string& text);
// /respond with the status, header lines and body given.
std::wstring RespondUrl(const std::string& status, const std::vector<std::string>& headers,
                        const std::string& tail = "");

// The pattern the scripted server's bodies are made of: "0123456789" repeated.
std::string PatternBytes(size_t count);

// gzip bytes of `data` (one member, as servers send it).
std::string GzipBytes(const std::string& data);

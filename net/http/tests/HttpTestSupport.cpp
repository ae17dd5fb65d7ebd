/*
 * Turns the peer configuration into URLs and document-root paths, and reads the scripted server's
 * /echo answer back into a request line, header lines and body. It also builds /respond URLs whose
 * query carries a status and header lines, and makes the plain or gzip-wrapped bytes a test
 * compares a download against.
 */
#include "net/http/tests/HttpTestSupport.h"

#include <windows.h>
#include <zlib.h>

#include <cctype>
#include <stdexcept>

#include "common/TextCodec.h"
#include "tests/support/TempFolder.h"

std::wstring PeerUrl(const char* portKey, const std::string& path, const char* scheme,
                     const char* host) {
  return AnsiToWide(std::string(scheme) + "://" + host + ":" + Peers().Value(portKey) + path);
}

std::wstring NginxUrl(const std::string& path) { return PeerUrl("HTTP_PORT", path); }
std::wstring ScriptedUrl(const std::string& path) { return PeerUrl("SCRIPTED_PORT", path); }

std::string DocumentBytes(const std::string& name) {
  // Reads straight from the document root, not from the "http-tests" folder that DocumentPath and
  // WriteDocument use.
  return ReadPeerFile(Peers().WindowsPath("DOCROOT") + L"\\" + AnsiToWide(name));
}

std::wstring DocumentPath(const std::string& name) {
  return Peers().WindowsPath("DOCROOT") + L"\\http-tests\\" + AnsiToWide(name);
}

void WriteDocument(const std::string& name, const std::string& bytes) {
  // The result is ignored so that a folder left by an earlier run does not stop the write.
  CreateDirectoryW((Peers().WindowsPath("DOCROOT") + L"\\http-tests").c_str(), nullptr);
  WriteBytes(DocumentPath(name), bytes);
}

static std::string Lower(std::string s) {
  // The unsigned char cast keeps bytes above 127 from reaching tolower as negative values, which
  // it does not accept.
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

static std::string NameOf(const std::string& line) { return line.substr(0, line.find(':')); }

std::string TEchoedRequest::Value(const std::string& name) const {
  for (const std::string& line : Lines) {
    if (Lower(NameOf(line)) != Lower(name)) continue;
    size_t colon = line.find(':');
    size_t start = line.find_first_not_of(' ', colon + 1);
    return start == std::string::npos ? "" : line.substr(start);
  }
  return "";
}

size_t TEchoedRequest::CountOf(const std::string& name) const {
  size_t count = 0;
  for (const std::string& line : Lines) count += Lower(NameOf(line)) == Lower(name);
  return count;
}

std::vector<std::string> TEchoedRequest::Names() const {
  std::vector<std::string> names;
  for (const std::string& line : Lines) names.push_back(NameOf(line));
  return names;
}

TEchoedRequest ParseEcho(const std::string& body) {
  TEchoedRequest echo;
  size_t end = body.find("\r\n\r\n");
  if (end == std::string::npos) throw std::runtime_error("no request head in the echo");
  echo.Body = body.substr(end + 4);
  std::string head = body.substr(0, end);
  size_t start = 0;
  // Looping while start <= size takes the last line, which has no CR LF after it; start then jumps
  // past the end. For "GET / HTTP/1.1\r\nA: 1" the request line is "GET / HTTP/1.1" and Lines is
  // {"A: 1"}.
  for (bool first = true; start <= head.size(); first = false) {
    size_t lineEnd = head.find("\r\n", start);
    if (lineEnd == std::string::npos) lineEnd = head.size();
    std::string line = head.substr(start, lineEnd - start);
    if (first)
      echo.RequestLine = line;
    else
      echo.Lines.push_back(line);
    start = lineEnd + 2;
  }
  return echo;
}

std::string QueryEscape(const std::string& text) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : text) {
    // Letters, digits and "-._/" pass through; every other byte becomes %XX in upper-case hex, so
    // a space gives "%20" and ":" gives "%3A".
    if (std::isalnum(c) || c == '-' || c == '.' || c == '_' || c == '/') {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out;
}

std::wstring RespondUrl(const std::string& status, const std::vector<std::string>& headers,
                        const std::string& tail) {
  std::string path = "/respond?status=" + QueryEscape(status);
  for (const std::string& header : headers) path += "&h=" + QueryEscape(header);
  return ScriptedUrl(path + tail);
}

std::string PatternBytes(size_t count) {
  std::string bytes;
  bytes.reserve(count);
  // Byte i is '0' + i % 10, so 12 bytes are "012345678901" and the expected byte at any offset can
  // be worked out.
  for (size_t i = 0; i < count; ++i) bytes += static_cast<char>('0' + i % 10);
  return bytes;
}

std::string GzipBytes(const std::string& data) {
  z_stream z{};
  // 15 window bits + 16: a gzip header and trailer around the deflate data.
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
    throw std::runtime_error("deflateInit2");
  // deflateBound, asked after deflateInit2, allows for the gzip wrapper; the extra 64 bytes give
  // the single Z_FINISH call below room to finish.
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 64, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(&out[0]);
  z.avail_out = static_cast<uInt>(out.size());
  int status = deflate(&z, Z_FINISH);
  // Trimmed to what deflate wrote; the stream is freed before the status check so a failure does
  // not leak it.
  out.resize(z.total_out);
  deflateEnd(&z);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

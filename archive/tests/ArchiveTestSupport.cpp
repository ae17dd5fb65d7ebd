/*
 * Gives tests the URLs of nginx's archive site and of scripted-server replies built from the
 * query, and reads served files straight from disk for comparison.
 */
#include "archive/tests/ArchiveTestSupport.h"

#include <algorithm>

#include "common/TextCodec.h"
#include "net/http/tests/HttpTestSupport.h"
#include "tests/peers/PeerConfig.h"

std::wstring SiteUrl(const std::string& path) {
  return NginxUrl("/archive-site/" + path);
}

std::string ScriptedBase() { return WideToUtf8(ScriptedUrl("")); }

std::wstring ScriptedResponse(const std::string& headerLine, const std::string& body) {
  return AnsiToWide(ScriptedBase() + "/respond?h=" + QueryEscape(headerLine) + "&body=" + QueryEscape(body));
}

std::wstring ScriptedPage(const std::string& html) { return ScriptedResponse("Content-Type: text/html", html); }

std::string Served(const std::string& path) {
  std::string windows = path;
  // The document root is a Windows path, so the slashes become backslashes.
  std::replace(windows.begin(), windows.end(), '/', '\\');
  return ReadPeerFile(TPeerConfig::Get().WindowsPath("DOCROOT") + L"\\archive-site\\" + AnsiToWide(windows));
}

// Where the test peers of the ctest fixture "http_peers" listen, for test programs that run
// under Wine. start.sh writes KEY=VALUE lines to a file whose Linux path reaches the program
// in the environment variable QUARROW_PEERS (set by quarrow_use_peers in Peers.cmake);
// README.md lists the keys.
#pragma once
#include <map>
#include <string>

class TPeerConfig {
public:
  // Loaded once. Raises std::runtime_error when the variable or the file is missing, so that a
  // test run without the fixture fails with a message rather than with refused connections.
  static const TPeerConfig& Get();

  // Raises std::runtime_error for a key the file does not have.
  std::string Value(const std::string& key) const;
  // False for a missing key and for one left empty (an IPv6 port on a machine without ::1).
  bool Has(const std::string& key) const;
  // A path value as the Windows program sees it, through Wine's drive Z:.
  std::wstring WindowsPath(const std::string& key) const;

private:
  std::map<std::string, std::string> values_;
};

// A whole file of the bench (a document, a certificate); raises std::runtime_error.
std::string ReadPeerFile(const std::wstring& path);

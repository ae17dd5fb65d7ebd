/*
 * Loads the test peers' KEY=VALUE file once per process and serves its values. Get reads the file
 * named by QUARROW_PEERS through ReadPeerFile and parses it into a map. Value, Has and WindowsPath
 * read that map, and WindowsPath turns Linux paths into Z: drive paths that a program under Wine
 * can open.
 */
#include "tests/peers/PeerConfig.h"

#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace {

// Prefixes "Z:" and turns each '/' into '\', so "/tmp/peers.env" gives "Z:\tmp\peers.env". Each
// byte is widened on its own, without UTF-8 decoding.
std::wstring LinuxToWindowsPath(const std::string& path) {
  std::wstring windows = L"Z:";
  for (char c : path) windows += c == '/' ? L'\\' : static_cast<wchar_t>(static_cast<unsigned char>(c));
  return windows;
}

}  // namespace

std::string ReadPeerFile(const std::wstring& path) {
  std::FILE* file = _wfopen(path.c_str(), L"rb");
  if (!file) throw std::runtime_error("cannot open a file of the bench");
  std::string bytes;
  char block[65536];
  // Reads in 64 KiB blocks until fread returns zero. The "rb" mode keeps the bytes unchanged.
  for (size_t count; (count = std::fread(block, 1, sizeof(block), file)) > 0;)
    bytes.append(block, count);
  std::fclose(file);
  return bytes;
}

const TPeerConfig& TPeerConfig::Get() {
  // A function-local static initialised by a lambda runs once per process. If the lambda throws,
  // the next call tries again.
  static const TPeerConfig config = [] {
    const char* file = std::getenv("QUARROW_PEERS");
    if (!file || !*file)
      throw std::runtime_error("QUARROW_PEERS is not set: run the test through ctest, which "
                               "starts the peers of the fixture http_peers");
    std::string text;
    try {
      text = ReadPeerFile(LinuxToWindowsPath(file));
    } catch (const std::runtime_error&) {
      throw std::runtime_error(std::string("cannot read the peers file ") + file +
                               ": did the fixture http_peers_start run?");
    }
    std::istringstream in(text);
    TPeerConfig loaded;
    std::string line;
    while (std::getline(in, line)) {
      // Splits at the first '=', so a value may itself contain '='. Lines without one are skipped,
      // and a repeated key keeps its last value.
      size_t equals = line.find('=');
      if (equals != std::string::npos)
        loaded.values_[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return loaded;
  }();
  return config;
}

std::string TPeerConfig::Value(const std::string& key) const {
  auto found = values_.find(key);
  if (found == values_.end()) throw std::runtime_error("the peers file has no " + key);
  return found->second;
}

bool TPeerConfig::Has(const std::string& key) const {
  auto found = values_.find(key);
  return found != values_.end() && !found->second.empty();
}

std::wstring TPeerConfig::WindowsPath(const std::string& key) const {
  return LinuxToWindowsPath(Value(key));
}

#include "settings/proxy/ProxyPassword.h"

#include <windows.h>

#include "common/Base64.h"
#include "common/TextCodec.h"
#include "settings/proxy/Rc4.h"
#include "settings/proxy/Sha1.h"

namespace {

// The buffer sizes are part of the stored format: a computer name that does not fit in 16
// characters makes the query fail, and that part of the key is then empty.
std::wstring ComputerName() {
  wchar_t buffer[16];
  DWORD size = 16;
  return GetComputerNameW(buffer, &size) ? std::wstring(buffer, size) : std::wstring();
}

std::wstring UserName() {
  wchar_t buffer[257];
  DWORD size = 257;
  // The size returned here counts the terminating zero.
  if (!GetUserNameW(buffer, &size)) return std::wstring();
  return std::wstring(buffer);
}

// Built afresh for every call and never kept, so the key is not lying around in memory.
std::string MachineKeyText() { return WideToAnsi(ComputerName() + UserName()); }

std::string Crypt(const std::string& bytes, const std::string& keyText) {
  TSha1::TDigest key = TSha1::Digest(keyText);
  TRc4 cipher(key.data(), key.size());
  return cipher.Apply(bytes);
}

std::wstring AsciiToWide(const std::string& text) { return std::wstring(text.begin(), text.end()); }

std::string WideToAscii(const std::wstring& text) {
  std::string bytes;
  bytes.reserve(text.size());
  // Base64 text is ASCII; anything else is skipped by the decoder anyway.
  for (wchar_t c : text) bytes += c < 0x80 ? static_cast<char>(c) : '?';
  return bytes;
}

}  // namespace

std::wstring EncryptProxyPasswordWithKey(const std::wstring& password, const std::string& keyText) {
  return AsciiToWide(Base64Encode(Crypt(WideToAnsi(password), keyText)));
}

std::wstring DecryptProxyPasswordWithKey(const std::wstring& stored, const std::string& keyText) {
  return AnsiToWide(Crypt(Base64Decode(WideToAscii(stored)), keyText));
}

std::wstring EncryptProxyPassword(const std::wstring& password) {
  return EncryptProxyPasswordWithKey(password, MachineKeyText());
}

std::wstring DecryptProxyPassword(const std::wstring& stored) {
  return DecryptProxyPasswordWithKey(stored, MachineKeyText());
}

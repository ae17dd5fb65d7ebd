// How proxy passwords are kept in the settings file and the binary proxy-list form: RC4 under a
// key derived from this computer's name and the user's name, then Base64. It keeps a casual
// reader from seeing the password; moved to another machine or account the text no longer
// decrypts (it yields meaningless text, never an error). Called by the proxy lists only.
#pragma once
#include <string>

std::wstring EncryptProxyPassword(const std::wstring& password);
std::wstring DecryptProxyPassword(const std::wstring& stored);

// The same transformations under an explicit key text (ANSI bytes): the machine key is only
// ever built at run time, and tests need a fixed one to pin the stored format.
std::wstring EncryptProxyPasswordWithKey(const std::wstring& password, const std::string& keyText);
std::wstring DecryptProxyPasswordWithKey(const std::wstring& stored, const std::string& keyText);

// Fixture step of "http_peers": makes the Wine prefix trust the bench's test CA, so that
// HTTPS to the bench's servers verifies like HTTPS to a real site. The certificate goes into
// the current user's "Root" store, which the chain engine consults; under Wine this needs no
// confirmation dialog. Adding it again replaces it.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/peers/PeerConfig.h"

static std::vector<BYTE> DerFromPem(const std::string& pem) {
  DWORD size = 0;
  if (!CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()),
                            CRYPT_STRING_BASE64HEADER, nullptr, &size, nullptr, nullptr))
    return {};
  std::vector<BYTE> der(size);
  CryptStringToBinaryA(pem.data(), static_cast<DWORD>(pem.size()), CRYPT_STRING_BASE64HEADER,
                       der.data(), &size, nullptr, nullptr);
  der.resize(size);
  return der;
}

int main() {
  try {
    std::vector<BYTE> der = DerFromPem(ReadPeerFile(TPeerConfig::Get().WindowsPath("CA_CERT")));
    if (der.empty()) {
      std::fprintf(stderr, "trust_test_ca: no certificate in %s\n",
                   TPeerConfig::Get().Value("CA_CERT").c_str());
      return 1;
    }
    HCERTSTORE root = CertOpenSystemStoreW(0, L"ROOT");
    if (!root) {
      std::fprintf(stderr, "trust_test_ca: cannot open the Root store (%lu)\n", GetLastError());
      return 1;
    }
    BOOL added = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(),
                                                  static_cast<DWORD>(der.size()),
                                                  CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    DWORD error = GetLastError();
    CertCloseStore(root, 0);
    if (!added) {
      std::fprintf(stderr, "trust_test_ca: adding the CA failed (0x%08lx)\n", error);
      return 1;
    }
    std::printf("trust_test_ca: the test CA is trusted\n");
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "trust_test_ca: %s\n", e.what());
    return 1;
  }
}

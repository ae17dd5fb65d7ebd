/*
 * Checks the certificate of an established Schannel context in stages. It fetches the presented
 * certificate, then builds its chain for server-authentication usage, using the certificate's own
 * store for intermediates. It rejects any trust error bit of the chain, then runs the SSL chain
 * policy and, for an IP literal, matches the address against the certificate's iPAddress entries.
 * Every failure fills the TSocketError with a code and a text and returns false, and wrapper
 * handles release the certificate and the chain on each path.
 */
#include "net/socket/ServerCertificate.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <schannel.h>
#include <wincrypt.h>

#include <cstring>

#include "common/Handles.h"
#include "net/socket/SocketErrorText.h"

namespace {

// The chain engine reports a bit set; the user needs the one reason that matters most, in the
// words of the matching trust error.
HRESULT TrustErrorOf(DWORD status) {
  // The order of the tests is the priority. A certificate that is both expired and under an
  // untrusted root is reported as CERT_E_EXPIRED, and a revoked one is reported as revoked
  // whatever else is set.
  if (status & CERT_TRUST_IS_REVOKED) return CRYPT_E_REVOKED;
  if (status & CERT_TRUST_IS_NOT_SIGNATURE_VALID) return TRUST_E_CERT_SIGNATURE;
  if (status & CERT_TRUST_IS_NOT_TIME_VALID) return CERT_E_EXPIRED;
  if (status & (CERT_TRUST_IS_UNTRUSTED_ROOT | CERT_TRUST_IS_PARTIAL_CHAIN))
    return CERT_E_UNTRUSTEDROOT;
  if (status & CERT_TRUST_IS_NOT_VALID_FOR_USAGE) return CERT_E_WRONG_USAGE;
  if (status & CERT_TRUST_IS_CYCLIC) return CERT_E_CHAINING;
  // Bits not tested above fall back to the generic trust failure.
  return TRUST_E_FAIL;
}

void SetUnverifiable(HRESULT code, TSocketError& error) {
  error.Set(static_cast<int>(code), L"証明書を検証できません: " + SocketErrorText(static_cast<int>(code)));
}

UniqueCertificateChain BuildChain(const CERT_CONTEXT* certificate, TSocketError& error) {
  // The usage array is typed as non-const strings, hence the cast of the constant OID.
  LPSTR serverAuth = const_cast<LPSTR>(szOID_PKIX_KP_SERVER_AUTH);
  CERT_CHAIN_PARA para{};
  para.cbSize = sizeof(para);
  // With a single identifier and AND matching, the chain must be valid for server authentication.
  para.RequestedUsage.dwType = USAGE_MATCH_TYPE_AND;
  para.RequestedUsage.Usage.cUsageIdentifier = 1;
  para.RequestedUsage.Usage.rgpszUsageIdentifier = &serverAuth;
  // The server's intermediate certificates travel in the certificate's own store.
  const CERT_CHAIN_CONTEXT* chain = nullptr;
  if (!CertGetCertificateChain(nullptr, certificate, nullptr, certificate->hCertStore, &para, 0,
                               nullptr, &chain)) {
    // The last error is turned into an HRESULT so that SocketErrorText can word it like the other
    // security statuses.
    SetUnverifiable(HRESULT_FROM_WIN32(GetLastError()), error);
    return UniqueCertificateChain();
  }
  return UniqueCertificateChain(chain);
}

// The address bytes of an IPv4 or IPv6 literal; empty for a host name.
std::string AddressBytes(const std::wstring& host) {
  // Returns 16 bytes for IPv6 and 4 for IPv4, in network order. The length alone then separates
  // the families when it is compared with an entry's cbData.
  in6_addr v6{};
  if (InetPtonW(AF_INET6, host.c_str(), &v6) == 1)
    return std::string(reinterpret_cast<const char*>(&v6), sizeof(v6));
  in_addr v4{};
  if (InetPtonW(AF_INET, host.c_str(), &v4) == 1)
    return std::string(reinterpret_cast<const char*>(&v4), sizeof(v4));
  return "";
}

// A certificate proves an address only through an iPAddress entry of its subject alternative
// names. The SSL policy of some systems (Wine's among them) compares DNS names only, so
// addresses are matched here.
bool CertifiesAddress(const CERT_CONTEXT* certificate, const std::string& address) {
  const CERT_INFO* info = certificate->pCertInfo;
  const CERT_EXTENSION* extension =
      CertFindExtension(szOID_SUBJECT_ALT_NAME2, info->cExtension, info->rgExtension);
  // Without a subject alternative name extension no address can be proved.
  if (!extension) return false;
  CERT_ALT_NAME_INFO* names = nullptr;
  DWORD size = 0;
  // CRYPT_DECODE_ALLOC_FLAG makes the call allocate `names`, which LocalFree releases below.
  if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_ALTERNATE_NAME, extension->Value.pbData,
                           extension->Value.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &names,
                           &size))
    return false;
  bool found = false;
  // The loop stops at the first match. The size test runs before memcmp, so a 4-byte address never
  // matches the first bytes of a 16-byte entry.
  for (DWORD i = 0; i < names->cAltEntry && !found; ++i) {
    const CERT_ALT_NAME_ENTRY& entry = names->rgAltEntry[i];
    found = entry.dwAltNameChoice == CERT_ALT_NAME_IP_ADDRESS &&
            entry.IPAddress.cbData == address.size() &&
            std::memcmp(entry.IPAddress.pbData, address.data(), address.size()) == 0;
  }
  LocalFree(names);
  return found;
}

void SetNameMismatch(const std::wstring& serverName, TSocketError& error) {
  error.Set(static_cast<int>(CERT_E_CN_NO_MATCH),
            L"証明書のホスト名が一致しません: " + serverName);
}

bool CheckSslPolicy(const CERT_CHAIN_CONTEXT* chain, const std::wstring& serverName,
                    TSocketError& error) {
  // Non-empty only when serverName is an IPv4 or IPv6 literal.
  std::string address = AddressBytes(serverName);
  SSL_EXTRA_CERT_CHAIN_POLICY_PARA ssl{};
  ssl.cbSize = sizeof(ssl);
  ssl.dwAuthType = AUTHTYPE_SERVER;
  // Without a name the policy checks all but the name; an address is matched below.
  ssl.pwszServerName = address.empty() ? const_cast<wchar_t*>(serverName.c_str()) : nullptr;
  CERT_CHAIN_POLICY_PARA para{};
  para.cbSize = sizeof(para);
  para.pvExtraPolicyPara = &ssl;
  CERT_CHAIN_POLICY_STATUS status{};
  status.cbSize = sizeof(status);
  if (!CertVerifyCertificateChainPolicy(CERT_CHAIN_POLICY_SSL, chain, &para, &status)) {
    SetUnverifiable(HRESULT_FROM_WIN32(GetLastError()), error);
    return false;
  }
  // A name mismatch gets its own text naming the host the user gave. Other policy errors are
  // worded from their status.
  if (status.dwError == static_cast<DWORD>(CERT_E_CN_NO_MATCH)) {
    SetNameMismatch(serverName, error);
    return false;
  }
  if (status.dwError != 0) {
    SetUnverifiable(static_cast<HRESULT>(status.dwError), error);
    return false;
  }
  // Element 0 of the first simple chain is the certificate the server presented, the only one
  // whose names count.
  if (!address.empty() &&
      !CertifiesAddress(chain->rgpChain[0]->rgpElement[0]->pCertContext, address)) {
    SetNameMismatch(serverName, error);
    return false;
  }
  return true;
}

}  // namespace

bool VerifyServerCertificate(CtxtHandle& context, const std::wstring& serverName,
                             TSocketError& error) {
  const CERT_CONTEXT* presented = nullptr;
  SECURITY_STATUS status =
      QueryContextAttributesW(&context, SECPKG_ATTR_REMOTE_CERT_CONTEXT, &presented);
  // A successful query that yields no certificate is reported as SEC_E_CERT_UNKNOWN, so the error
  // code is never zero on failure.
  if (status != SEC_E_OK || !presented) {
    SetUnverifiable(status != SEC_E_OK ? status : SEC_E_CERT_UNKNOWN, error);
    return false;
  }
  // Owning the queried context here frees it on every return path below.
  UniqueCertificate certificate(presented);
  UniqueCertificateChain chain = BuildChain(certificate.Get(), error);
  if (!chain) return false;
  // Any trust error bit fails here, so the policy check only sees chains the engine reported
  // without errors.
  if (chain.Get()->TrustStatus.dwErrorStatus != CERT_TRUST_NO_ERROR) {
    SetUnverifiable(TrustErrorOf(chain.Get()->TrustStatus.dwErrorStatus), error);
    return false;
  }
  return CheckSslPolicy(chain.Get(), serverName, error);
}

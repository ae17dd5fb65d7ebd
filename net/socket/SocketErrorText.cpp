/*
 * Chooses an error text in three steps. First the system's message for the number, then the fixed
 * wording below for Winsock, TLS and certificate numbers, and last the bare number after "エラー ".
 */
#include "net/socket/SocketErrorText.h"

#define SECURITY_WIN32
#include <winsock2.h>
#include <windows.h>
#include <security.h>
#include <wincrypt.h>

#include <cwchar>

#include "common/Win32Error.h"

namespace {

const wchar_t* OwnText(int code) {
  // Security statuses are HRESULTs, negative as int. Switching on long lets their constants serve
  // as case labels unchanged.
  switch (static_cast<long>(code)) {
    case WSAEINTR: return L"操作は中止されました。";
    case WSAEMSGSIZE: return L"受信したデータが長すぎます。";
    case WSAEADDRNOTAVAIL: return L"指定されたアドレスはこのコンピューターにありません。";
    case WSAENETDOWN: return L"ネットワークが使えません。";
    case WSAENETUNREACH: return L"ネットワークに到達できません。";
    case WSAECONNABORTED: return L"接続は中断されました。";
    case WSAECONNRESET: return L"接続は相手側によって切断されました。";
    case WSAENOTCONN: return L"接続されていません。";
    case WSAETIMEDOUT: return L"応答がないため、接続はタイムアウトしました。";
    case WSAECONNREFUSED: return L"接続は拒否されました。";
    case WSAEHOSTUNREACH: return L"ホストに到達できません。";
    case WSAHOST_NOT_FOUND: return L"ホストが見つかりません。";
    case WSATRY_AGAIN: return L"ホスト名を今は解決できません。";
    case WSANO_DATA: return L"ホスト名にアドレスがありません。";
    case SEC_E_ILLEGAL_MESSAGE: return L"サーバーから不正な TLS メッセージを受け取りました。";
    case SEC_E_ALGORITHM_MISMATCH: return L"サーバーと共通に使える暗号方式がありません。";
    case SEC_E_UNSUPPORTED_FUNCTION: return L"サーバーと共通に使える TLS のバージョンがありません。";
    case SEC_E_MESSAGE_ALTERED: return L"TLS のデータが改ざんされています。";
    case SEC_E_DECRYPT_FAILURE: return L"TLS のデータを復号できません。";
    case SEC_E_INTERNAL_ERROR: return L"TLS の内部エラーです。";
    case SEC_E_CERT_UNKNOWN: return L"サーバーの証明書を取得できません。";
    case CERT_E_UNTRUSTEDROOT: return L"信頼されていない認証局の証明書です。";
    case CERT_E_EXPIRED: return L"証明書の有効期間外です。";
    case CRYPT_E_REVOKED: return L"証明書は失効しています。";
    case TRUST_E_CERT_SIGNATURE: return L"証明書の署名が正しくありません。";
    case CERT_E_WRONG_USAGE: return L"証明書はサーバー認証に使えません。";
    case CERT_E_CHAINING: return L"証明書の発行元をたどれません。";
    case CERT_E_CN_NO_MATCH: return L"証明書の名前が接続先と一致しません。";
    // An unknown number gives nullptr, so the caller falls back to printing the number itself.
    default: return nullptr;
  }
}

}  // namespace

std::wstring SocketErrorText(int code) {
  std::wstring text = SystemMessageText(code);
  if (!text.empty()) return text;
  if (const wchar_t* own = OwnText(code)) return own;
  wchar_t number[24];
  // Negative codes are printed as eight hex digits and others in decimal: -1 gives "0xFFFFFFFF"
  // and 10060 gives "10060". 24 wide characters hold either form.
  if (code < 0)
    std::swprintf(number, 24, L"0x%08X", static_cast<unsigned>(code));
  else
    std::swprintf(number, 24, L"%d", code);
  return std::wstring(L"エラー ") + number;
}

/*
 * Runs one Schannel client context over a TTcpConnection that the caller passes to each call.
 * Handshake acquires credentials and runs Negotiate, starting from bytes that already arrived. It
 * then reads the stream sizes that Send uses to lay out records, and checks the certificate.
 * encrypted_ holds ciphertext shared by Negotiate, ReceiveMore and DecryptBuffered; bytes one step
 * leaves unconsumed stay there for the next. peerClosed_ and quietRecordLast_ carry the close
 * state across Receive calls, so that a bare FIN can be told apart from an orderly close. Send,
 * Receive and ProtocolName depend on a completed Handshake.
 */
#include "net/socket/TlsSession.h"

#include <schannel.h>

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "net/socket/ServerCertificate.h"
#include "net/socket/SocketErrorText.h"

namespace {

// Stream mode with buffers allocated by the package; the certificate is checked by us.
const ULONG kContextFlags = ISC_REQ_SEQUENCE_DETECT | ISC_REQ_REPLAY_DETECT |
                            ISC_REQ_CONFIDENTIALITY | ISC_REQ_EXTENDED_ERROR |
                            ISC_REQ_ALLOCATE_MEMORY | ISC_REQ_STREAM |
                            ISC_REQ_MANUAL_CRED_VALIDATION | ISC_REQ_USE_SUPPLIED_CREDS;

// Encrypted bytes are read in blocks this large: every receive call costs time under an
// emulated system, and one block holds many 16 KiB records.
const size_t kReceiveBlock = 256 * 1024;
// Records are collected up to this size before one send.
const size_t kSendBlock = 256 * 1024;

const wchar_t kHandshakeFailed[] = L"TLS のハンドシェイクに失敗しました: ";
const wchar_t kCutWithoutCloseNotify[] = L"TLS の接続が close_notify なしで切れました";

// The error number is the SECURITY_STATUS itself, and the text is `what` followed by the
// description of that status.
void SetTlsFailure(const wchar_t* what, SECURITY_STATUS status, TSocketError& error) {
  error.Set(static_cast<int>(status), std::wstring(what) + SocketErrorText(status));
}

}  // namespace

TTlsSession::~TTlsSession() {
  // Each handle is released only if it was actually obtained, so a failed or never-run Handshake
  // frees nothing.
  if (haveContext_) DeleteSecurityContext(&context_);
  if (haveCredentials_) FreeCredentialsHandle(&credentials_);
}

bool TTlsSession::AcquireCredentials(TSocketError& error) {
  SCHANNEL_CRED credentials{};
  credentials.dwVersion = SCHANNEL_CRED_VERSION;
  // Protocols and ciphers stay the system's choice, which follows its updates.
  credentials.dwFlags =
      SCH_CRED_MANUAL_CRED_VALIDATION | SCH_CRED_NO_DEFAULT_CREDS | SCH_USE_STRONG_CRYPTO;
  TimeStamp expiry;
  // SECPKG_CRED_OUTBOUND acquires client-side credentials.
  SECURITY_STATUS status = AcquireCredentialsHandleW(
      nullptr, const_cast<wchar_t*>(UNISP_NAME_W), SECPKG_CRED_OUTBOUND, nullptr, &credentials,
      nullptr, nullptr, &credentials_, &expiry);
  if (status != SEC_E_OK) {
    SetTlsFailure(L"TLS を使えません: ", status, error);
    return false;
  }
  haveCredentials_ = true;
  return true;
}

bool TTlsSession::Handshake(TTcpConnection& connection, const std::wstring& serverName,
                            const std::string& received, int timeoutMs, TSocketError& error) {
  serverName_ = serverName;
  // Bytes read before the handshake become its first input. They stay in encrypted_ until
  // Negotiate passes them to Schannel.
  encrypted_.Clear();
  encrypted_.Append(received.data(), received.size());
  if (!AcquireCredentials(error)) return false;
  if (!Negotiate(connection, timeoutMs, error)) {
    // A socket failure keeps its number; the text says what was going on.
    if (error.Text.compare(0, std::wcslen(kHandshakeFailed), kHandshakeFailed) != 0)
      error.Text = kHandshakeFailed + error.Text;
    return false;
  }
  // sizes_ gives the header, trailer and maximum message size that Send needs for each record.
  SECURITY_STATUS status = QueryContextAttributesW(&context_, SECPKG_ATTR_STREAM_SIZES, &sizes_);
  if (status != SEC_E_OK) {
    SetTlsFailure(kHandshakeFailed, status, error);
    return false;
  }
  return VerifyServerCertificate(context_, serverName_, error);
}

bool TTlsSession::ReceiveMore(TTcpConnection& connection, int timeoutMs, TSocketError& error) {
  // Room for a whole block is reserved, but CommitAppend keeps only the bytes that arrived, which
  // is none on failure.
  char* tail = encrypted_.PrepareAppend(kReceiveBlock);
  size_t received = connection.Receive(tail, kReceiveBlock, timeoutMs, error);
  encrypted_.CommitAppend(received);
  // Under TLS only close_notify ends the stream in order; a FIN before it may have cut off
  // records an attacker or a broken middlebox dropped. Wine's Schannel decrypts close_notify
  // as a record without data instead of reporting SEC_I_CONTEXT_EXPIRED: a FIN right after
  // such a record, with nothing left over, is taken as the orderly end it stands for.
  if (error.PeerClosed && (!quietRecordLast_ || !encrypted_.Empty()))
    error.Set(WSAECONNRESET, kCutWithoutCloseNotify);
  else if (error.PeerClosed)
    peerClosed_ = true;
  // False on every failure, including an orderly end; Receive has already filled `error`.
  return received > 0;
}

// The InitializeSecurityContext loop, for the first handshake and for the post-handshake
// messages a server may send later (reported by DecryptMessage as a renegotiation).
bool TTlsSession::Negotiate(TTcpConnection& connection, int timeoutMs, TSocketError& error) {
  // In the first handshake no input is needed, because the first call produces the client's
  // opening message. In a later negotiation with nothing buffered, data must be read first.
  bool needInput = haveContext_ && encrypted_.Empty();
  for (;;) {
    if (needInput && !ReceiveMore(connection, timeoutMs, error)) return false;
    SecBuffer in[2] = {
        {static_cast<ULONG>(encrypted_.Size()), SECBUFFER_TOKEN,
         const_cast<char*>(encrypted_.Data())},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc inDesc{SECBUFFER_VERSION, 2, in};
    SecBuffer out[1] = {{0, SECBUFFER_TOKEN, nullptr}};
    SecBufferDesc outDesc{SECBUFFER_VERSION, 1, out};
    ULONG attributes = 0;
    TimeStamp expiry;
    bool first = !haveContext_;
    // The first call passes no input and creates context_. Later calls pass all of encrypted_ and
    // update context_ in place.
    SECURITY_STATUS status = InitializeSecurityContextW(
        &credentials_, first ? nullptr : &context_, const_cast<wchar_t*>(serverName_.c_str()),
        kContextFlags, 0, 0, first ? nullptr : &inDesc, 0, first ? &context_ : nullptr, &outDesc,
        &attributes, &expiry);
    // From here on, the destructor, SendCloseNotify and ProtocolName rely on haveContext_.
    if (first && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) haveContext_ = true;
    // A failure may come with an alert for the server: sent before we give up.
    if (out[0].pvBuffer) {
      // Output is sent even when the status is a failure, so an alert reaches the server. A failed
      // send ends the loop only on a success status; otherwise the status is reported below.
      bool sent = out[0].cbBuffer == 0 ||
                  connection.Send(static_cast<const char*>(out[0].pvBuffer), out[0].cbBuffer,
                                  timeoutMs, error);
      FreeContextBuffer(out[0].pvBuffer);
      if (!sent && (status == SEC_E_OK || status == SEC_I_CONTINUE_NEEDED)) return false;
    }
    // The buffered bytes are kept, more are read, and the whole buffer is offered again.
    if (status == SEC_E_INCOMPLETE_MESSAGE) {
      needInput = true;
      continue;
    }
    if (!first) {
      // SECBUFFER_EXTRA is the tail Schannel did not use. With 1000 bytes buffered and an extra of
      // 200, Consume drops the first 800 and keeps the 200 for the next step.
      if (in[1].BufferType == SECBUFFER_EXTRA && in[1].cbBuffer > 0)
        encrypted_.Consume(encrypted_.Size() - in[1].cbBuffer);
      else
        encrypted_.Clear();
    }
    if (status == SEC_E_OK) return true;
    if (status != SEC_I_CONTINUE_NEEDED) {
      SetTlsFailure(kHandshakeFailed, status, error);
      return false;
    }
    // Reading happens only when nothing unprocessed is left, because leftover bytes may already
    // hold the next handshake message.
    needInput = encrypted_.Empty();
  }
}

bool TTlsSession::Send(TTcpConnection& connection, const char* data, size_t count, int timeoutMs,
                       TSocketError& error) {
  std::string block;
  while (count > 0) {
    // Each record carries at most cbMaximumMessage bytes. With a maximum of 16384, 40000 bytes
    // become records of 16384, 16384 and 7232.
    size_t part = std::min<size_t>(count, sizes_.cbMaximumMessage);
    size_t start = block.size();
    // Each record is laid out after those already in `block`, with room for its header, data and
    // trailer.
    block.resize(start + sizes_.cbHeader + part + sizes_.cbTrailer);
    char* record = &block[start];
    std::memcpy(record + sizes_.cbHeader, data, part);
    SecBuffer buffers[4] = {
        {sizes_.cbHeader, SECBUFFER_STREAM_HEADER, record},
        {static_cast<ULONG>(part), SECBUFFER_DATA, record + sizes_.cbHeader},
        {sizes_.cbTrailer, SECBUFFER_STREAM_TRAILER, record + sizes_.cbHeader + part},
        {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    SECURITY_STATUS status = EncryptMessage(&context_, 0, &desc, 0);
    if (status != SEC_E_OK) {
      SetTlsFailure(L"TLS の暗号化に失敗しました: ", status, error);
      return false;
    }
    // The trailer may come out shorter than its maximum; header and data are exact.
    block.resize(start + buffers[0].cbBuffer + buffers[1].cbBuffer + buffers[2].cbBuffer);
    data += part;
    count -= part;
    // Records are sent together once at least kSendBlock bytes have collected, or when the data
    // ends.
    if (block.size() >= kSendBlock || count == 0) {
      if (!connection.Send(block.data(), block.size(), timeoutMs, error)) return false;
      block.clear();
    }
  }
  return true;
}

TTlsSession::TDecrypted TTlsSession::DecryptBuffered(TReceiveBuffer& plain, TSocketError& error) {
  // DecryptMessage works in place on encrypted_. The loop runs until the buffer is used up or a
  // status returns early.
  while (!encrypted_.Empty()) {
    SecBuffer buffers[4] = {{static_cast<ULONG>(encrypted_.Size()), SECBUFFER_DATA,
                             const_cast<char*>(encrypted_.Data())},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr},
                            {0, SECBUFFER_EMPTY, nullptr}};
    SecBufferDesc desc{SECBUFFER_VERSION, 4, buffers};
    SECURITY_STATUS status = DecryptMessage(&context_, &desc, 0, nullptr);
    if (status == SEC_E_INCOMPLETE_MESSAGE) return TDecrypted::NeedMore;
    // SEC_I_RENEGOTIATE and SEC_I_CONTEXT_EXPIRED still come with valid output buffers, so they
    // are handled below rather than failed.
    if (status != SEC_E_OK && status != SEC_I_RENEGOTIATE && status != SEC_I_CONTEXT_EXPIRED) {
      SetTlsFailure(L"TLS の復号に失敗しました: ", status, error);
      return TDecrypted::Failed;
    }
    size_t extra = 0;
    size_t data = 0;
    for (const SecBuffer& buffer : buffers) {
      if (buffer.BufferType == SECBUFFER_DATA && buffer.cbBuffer > 0) {
        plain.Append(static_cast<const char*>(buffer.pvBuffer), buffer.cbBuffer);
        data += buffer.cbBuffer;
      }
      if (buffer.BufferType == SECBUFFER_EXTRA) extra = buffer.cbBuffer;
    }
    // Only a successful record with no data counts as quiet; ReceiveMore uses this to judge a FIN
    // that follows.
    quietRecordLast_ = status == SEC_E_OK && data == 0;
    // Only the SECBUFFER_EXTRA tail stays buffered, for the next record or for Negotiate.
    encrypted_.Consume(encrypted_.Size() - extra);
    if (status == SEC_I_CONTEXT_EXPIRED) {
      peerClosed_ = true;
      return TDecrypted::Closed;
    }
    // The bytes left in encrypted_ are the post-handshake message that Negotiate processes next.
    if (status == SEC_I_RENEGOTIATE) return TDecrypted::Renegotiate;
  }
  return TDecrypted::NeedMore;
}

bool TTlsSession::Receive(TTcpConnection& connection, TReceiveBuffer& plain, int timeoutMs,
                          TSocketError& error) {
  size_t before = plain.Size();
  for (;;) {
    // After a close no further decryption is attempted, so each later call reports the close
    // again.
    TDecrypted result = peerClosed_ ? TDecrypted::Closed : DecryptBuffered(plain, error);
    if (result == TDecrypted::Failed) return false;
    if (result == TDecrypted::Renegotiate) {
      if (!Negotiate(connection, timeoutMs, error)) return false;
      continue;
    }
    // Data is returned before a close is reported, so plaintext decrypted in the same pass as
    // close_notify still reaches the caller; the close fails the next call.
    if (plain.Size() > before) return true;
    if (result == TDecrypted::Closed) {
      error.SetPeerClosed();
      return false;
    }
    if (!ReceiveMore(connection, timeoutMs, error)) return false;
  }
}

void TTlsSession::SendCloseNotify(TTcpConnection& connection, int timeoutMs) {
  // Nothing is sent without a context, or after the peer has already closed.
  if (!haveContext_ || peerClosed_) return;
  DWORD type = SCHANNEL_SHUTDOWN;
  SecBuffer control{sizeof(type), SECBUFFER_TOKEN, &type};
  SecBufferDesc controlDesc{SECBUFFER_VERSION, 1, &control};
  // The shutdown control token makes the next InitializeSecurityContextW call produce the
  // close_notify record.
  if (ApplyControlToken(&context_, &controlDesc) != SEC_E_OK) return;
  SecBuffer out{0, SECBUFFER_TOKEN, nullptr};
  SecBufferDesc outDesc{SECBUFFER_VERSION, 1, &out};
  ULONG attributes = 0;
  TimeStamp expiry;
  SECURITY_STATUS status = InitializeSecurityContextW(
      &credentials_, &context_, const_cast<wchar_t*>(serverName_.c_str()), kContextFlags, 0, 0,
      nullptr, 0, nullptr, &outDesc, &attributes, &expiry);
  if (out.pvBuffer) {
    // Send failures are dropped, because this is best effort before closing.
    TSocketError ignored;
    if ((status == SEC_E_OK || status == SEC_I_CONTEXT_EXPIRED) && out.cbBuffer > 0)
      connection.Send(static_cast<const char*>(out.pvBuffer), out.cbBuffer, timeoutMs, ignored);
    FreeContextBuffer(out.pvBuffer);
  }
}

std::wstring TTlsSession::ProtocolName() {
  SecPkgContext_ConnectionInfo info{};
  if (!haveContext_ ||
      QueryContextAttributesW(&context_, SECPKG_ATTR_CONNECTION_INFO, &info) != SEC_E_OK)
    return L"";
  // The checks run from the newest protocol down, and the first matching bit decides the name.
  if (info.dwProtocol & SP_PROT_TLS1_3_CLIENT) return L"TLS 1.3";
  if (info.dwProtocol & SP_PROT_TLS1_2_CLIENT) return L"TLS 1.2";
  if (info.dwProtocol & SP_PROT_TLS1_1_CLIENT) return L"TLS 1.1";
  if (info.dwProtocol & SP_PROT_TLS1_0_CLIENT) return L"TLS 1.0";
  return L"SSL";
}

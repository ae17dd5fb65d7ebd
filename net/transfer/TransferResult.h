// The result codes that transfers report to the download item, with their names, and the one
// rule that says what the item does next. The values are those the item, the log and stored
// queues have always shown; servers' own status codes (200, 404, ...) and socket error numbers
// (10054, 10060, ...) travel in the same field.
#pragma once

namespace transfer_result {
// Set by the HTTP engine when a request begins; stays when no connection could be made.
constexpr int ConnectFailed = 500;
// The scheme is not served by the engine (an ftp: URL given to the HTTP engine).
constexpr int UnknownScheme = 99;
// No status line could be read: the answer is not HTTP, or the connection broke before it.
constexpr int NoStatus = 0;
// "User Abort": the body had nowhere to go (the item refused or kept the target).
constexpr int NoStream = 1;
// The target file could not be created / opened (set by the item's stream provider).
constexpr int CreateFailed = 10;
constexpr int OpenFailed = 11;
// Storing the received data failed (preallocation, a full disk, a body that cannot be decoded).
constexpr int StoreFailed = 12;
// A 206 answer that is not the range asked for (another first byte, another total, a last
// byte out of bounds) or whose Content-Range cannot be read; nothing of it was written.
constexpr int RangeMismatch = 13;
// A chunk-size line that cannot be read: the body's framing is broken where it stands.
constexpr int BadChunk = 14;
}  // namespace transfer_result

// What the item does after an attempt that did not succeed.
enum class TResultAction {
  Retry,      // wait and try again (server status outside class 2, connection and socket
              // failures: a reset, a timeout, a TLS stream cut without close_notify)
  Fail,       // give up at once (no status line, file errors, scheme not served, "User Abort",
              // a range or a chunked body the server got wrong)
  UserAbort,  // the user (or the program) stopped it
};

// The rule of the HTTP attempt: an abort wins; codes below 100 fail; everything else retries.
inline TResultAction ClassifyHttpResult(int resultCode, bool abortRequested) {
  if (abortRequested) return TResultAction::UserAbort;
  return resultCode / 100 <= 0 ? TResultAction::Fail : TResultAction::Retry;
}

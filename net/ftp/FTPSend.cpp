#include "net/ftp/FTPSend.h"

#include <winsock2.h>

#include <cstring>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/TextCodec.h"

namespace {

// A reply line longer than this is no FTP reply; the control socket fails it.
const size_t kMaxReplyLine = 64 * 1024;
// A multi-line reply (a long welcome text) longer than this is no reply either.
const size_t kMaxReplyBytes = 1024 * 1024;
// A folder listing is only read for one file's time; a larger one is not read to its end.
const size_t kMaxListing = 16 * 1024 * 1024;
// How long the goodbye may take: its answer changes nothing, and after an abort or a stalled
// server the user is waiting for the item to stop.
const int kGoodbyeTimeoutMs = 2000;

// The texts of failures the server did not word itself.
const char kTextNoReply[] = "FTP サーバーの応答を読めません";
const char kTextBadDataAddress[] = "データ接続のアドレスを読めません";
const char kTextBadArgument[] = "名前またはパスワードに改行が含まれています";
const char kTextSizeMismatch[] = "受信したデータの量がファイルサイズと一致しません";

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// The code of a reply's first line: three digits followed by a blank, "-" or nothing.
int ReplyCode(const std::string& line) {
  if (line.size() < 3 || !IsDigit(line[0]) || !IsDigit(line[1]) || !IsDigit(line[2])) return 0;
  if (line.size() > 3 && line[3] != ' ' && line[3] != '-') return 0;
  return (line[0] - '0') * 100 + (line[1] - '0') * 10 + (line[2] - '0');
}

// Reads `count` decimal numbers separated by commas from the first place in `text` where such a
// run starts; each must be 0..255 (the numbers of a PASV answer).
bool ReadByteList(const std::string& text, size_t count, std::vector<int>& numbers) {
  for (size_t start = 0; start < text.size(); ++start) {
    if (!IsDigit(text[start]) || (start > 0 && IsDigit(text[start - 1]))) continue;
    numbers.clear();
    size_t at = start;
    while (numbers.size() < count) {
      int value = 0;
      size_t digits = 0;
      while (at < text.size() && IsDigit(text[at]) && digits < 4) value = value * 10 + (text[at++] - '0'), ++digits;
      if (digits == 0 || digits > 3 || value > 255) break;
      numbers.push_back(value);
      if (numbers.size() == count) return true;
      if (at >= text.size() || text[at] != ',') break;
      ++at;
    }
  }
  return false;
}

// The port of an EPSV answer: "(|||port|)", where "|" may be any delimiter character.
int ExtendedPassivePort(const std::string& text) {
  size_t open = text.find('(');
  if (open == std::string::npos || open + 5 > text.size()) return 0;
  char delimiter = text[open + 1];
  if (text[open + 2] != delimiter || text[open + 3] != delimiter) return 0;
  int port = 0;
  size_t at = open + 4;
  for (; at < text.size() && IsDigit(text[at]) && port <= 65535; ++at) port = port * 10 + (text[at] - '0');
  if (at >= text.size() || text[at] != delimiter || port < 1 || port > 65535) return 0;
  return port;
}

bool StartsWithCommand(const char* data, size_t count, const char* command) {
  size_t length = std::strlen(command);
  if (count < length) return false;
  for (size_t i = 0; i < length; ++i)
    if ((data[i] >= 'a' && data[i] <= 'z' ? data[i] - 32 : data[i]) != command[i]) return false;
  return true;
}

}  // namespace

TFTPSend::TFTPSend() {
  control_.MaxLineLength = kMaxReplyLine;
  control_.OnMonitor = [this](const char* data, size_t count, bool sent) {
    Monitor(data, count, sent);
  };
  data_.OnRead = [this](size_t count) {
    if (!countingData_) return;
    dataPosition_ += static_cast<int64_t>(count);
    if (OnDataRead) OnDataRead();
  };
}

TFTPSend::~TFTPSend() = default;

// The log must never show a password: a PASS command goes out as one block of its own.
void TFTPSend::Monitor(const char* data, size_t count, bool sent) {
  if (!OnMonitor) return;
  if (sent && StartsWithCommand(data, count, "PASS "))
    OnMonitor("PASS ****\r\n", true);
  else
    OnMonitor(std::string(data, count), sent);
}

void TFTPSend::Abort() {
  aborted_ = true;
  control_.Abort();
  data_.Abort();
  listener_.Abort();
}

void TFTPSend::Fail(int code, const std::string& text) {
  ResultCode = code;
  ResultString = text;
  FullResult.assign(1, text);
}

// A failed socket operation: its number becomes the result code and its description the error
// text; the reply text is cleared, as it does not say what went wrong.
bool TFTPSend::SocketFailed(TSocketClient& socket) {
  socketErrorText_ = socket.LastErrorDesc();
  ResultCode = socket.LastError();
  ResultString.clear();
  FullResult.clear();
  return false;
}

int TFTPSend::ReadResult() {
  FullResult.clear();
  ResultString.clear();
  ResultCode = 0;
  std::string line = control_.ReadLine();
  if (control_.LastError() != 0) return SocketFailed(control_), 0;
  int code = ReplyCode(line);
  if (code == 0) {
    Fail(0, kTextNoReply);
    return 0;
  }
  FullResult.push_back(line);
  // "123-" opens a reply that runs to a line beginning "123 " (or "123" alone).
  if (line.size() > 3 && line[3] == '-') {
    const std::string last = line.substr(0, 3);
    for (size_t total = line.size();;) {
      line = control_.ReadLine();
      if (control_.LastError() != 0) return SocketFailed(control_), 0;
      total += line.size() + 2;
      if (total > kMaxReplyBytes) {
        Fail(0, kTextNoReply);
        return 0;
      }
      FullResult.push_back(line);
      if (line.compare(0, 3, last) == 0 && (line.size() == 3 || line[3] == ' ')) break;
    }
  }
  ResultCode = code;
  ResultString = line;
  return code;
}

int TFTPSend::FTPCommand(const std::string& command) {
  // A line end inside a name or password would smuggle in a command of its own.
  if (command.find_first_of("\r\n") != std::string::npos) {
    Fail(0, kTextBadArgument);
    return 0;
  }
  if (!control_.SendString(command + "\r\n")) return SocketFailed(control_), 0;
  return ReadResult();
}

bool TFTPSend::Login() {
  CanResume = false;
  socketErrorText_.clear();
  control_.Timeout = Timeout;
  data_.Timeout = Timeout;
  bool viaFirewall = !FWHost.empty();
  const std::string& host = viaFirewall ? FWHost : TargetHost;
  const std::string& port = viaFirewall ? FWPort : TargetPort;
  if (!control_.Connect(host, port.empty() ? "21" : port)) return SocketFailed(control_);
  if (ReadResult() / 100 != 2) return false;
  if (!Authenticate()) return false;
  if (FTPCommand("TYPE I") / 100 != 2) return false;
  // Servers that know only these defaults may refuse to hear them named; that is no failure.
  FTPCommand("STRU F");
  FTPCommand("MODE S");
  if (FTPCommand("REST 0") == 350 && FTPCommand("REST 1") == 350) {
    CanResume = true;
    FTPCommand("REST 0");  // the probe must not move the start of the next transfer
  }
  return control_.LastError() == 0;
}

bool TFTPSend::SendCredentials(const std::string& user, const std::string& password) {
  int code = FTPCommand("USER " + user);
  if (code == 331 || code == 332) code = FTPCommand("PASS " + password);
  return code / 100 == 2;
}

bool TFTPSend::Authenticate() {
  if (FWHost.empty()) return SendCredentials(UserName, Password);
  if (!FWUsername.empty() && !SendCredentials(FWUsername, FWPassword)) return false;
  std::string target = TargetHost;
  if (!TargetPort.empty() && TargetPort != "21") target += ":" + TargetPort;
  return SendCredentials(UserName + "@" + target, Password);
}

bool TFTPSend::Logout() {
  data_.Close();
  listener_.Close();
  // What the caller shows is why the work ended, not the goodbye.
  const int code = ResultCode;
  const std::string text = ResultString;
  const std::vector<std::string> lines = FullResult;
  const std::wstring socketText = socketErrorText_;
  bool said = false;
  control_.Timeout = kGoodbyeTimeoutMs;
  if (aborted_) {
    // The waits were cut wherever they were; the server still hears that we stop, if it can.
    control_.ResetAbort();
    if (control_.SendString("ABOR\r\n")) control_.SendString("QUIT\r\n");
  } else if (control_.IsConnected()) {
    said = FTPCommand("QUIT") / 100 == 2;
  }
  control_.Close();
  ResultCode = code;
  ResultString = text;
  FullResult = lines;
  socketErrorText_ = socketText;
  return said;
}

bool TFTPSend::ChangeWorkingDir(const std::string& path) {
  return FTPCommand("CWD " + path) / 100 == 2;
}

int64_t TFTPSend::FileSize(const std::string& name) {
  if (FTPCommand("SIZE " + name) != 213) return -1;
  std::string text = ResultString.size() > 4 ? ResultString.substr(4) : "";
  int64_t size = 0;
  size_t digits = 0;
  for (char c : text) {
    if (!IsDigit(c)) break;
    if (++digits > 18) return -1;
    size = size * 10 + (c - '0');
  }
  return digits > 0 ? size : -1;
}

bool TFTPSend::UsesIPv6() const { return control_.PeerAddress().find(':') != std::string::npos; }

bool TFTPSend::DataSocket() {
  data_.Close();
  listener_.Close();
  return PassiveMode ? OpenPassive() : OpenActive();
}

// The data connection goes to the control connection's peer whatever address the answer
// names: a server must not send the client to a third host.
bool TFTPSend::OpenPassive() {
  const std::string peer = control_.PeerAddress();
  int port = 0;
  bool ipv6 = UsesIPv6();
  if (!ForceOldPort || ipv6) {
    int code = FTPCommand("EPSV");
    if (code == 229) {
      port = ExtendedPassivePort(ResultString);
      if (port == 0) return Fail(0, kTextBadDataAddress), false;
    } else if (ipv6 || code / 100 != 5) {
      return false;
    }
  }
  if (port == 0) {
    if (FTPCommand("PASV") != 227) return false;
    std::vector<int> numbers;
    if (!ReadByteList(ResultString, 6, numbers) || numbers[4] * 256 + numbers[5] == 0)
      return Fail(0, kTextBadDataAddress), false;
    port = numbers[4] * 256 + numbers[5];
  }
  if (!data_.Connect(peer, std::to_string(port))) return SocketFailed(data_);
  return true;
}

bool TFTPSend::OpenActive() {
  TSocketError error;
  const std::string local = control_.LocalAddress();
  if (!listener_.Listen(local, error)) {
    socketErrorText_ = error.Text;
    Fail(error.Code, "");
    return false;
  }
  const std::string port = listener_.Port();
  bool ipv6 = local.find(':') != std::string::npos;
  if (!ForceOldPort || ipv6) {
    int code = FTPCommand("EPRT |" + std::string(ipv6 ? "2" : "1") + "|" + local + "|" + port + "|");
    if (code / 100 == 2) return true;
    if (ipv6 || code / 100 != 5) return false;
  }
  std::string hostNumbers = local;
  for (char& c : hostNumbers)
    if (c == '.') c = ',';
  int number = std::stoi(port);
  return FTPCommand("PORT " + hostNumbers + "," + std::to_string(number / 256) + "," +
                    std::to_string(number % 256)) / 100 == 2;
}

// Active mode: the server connects after the transfer command; only the control connection's
// peer is let in.
bool TFTPSend::AcceptDataSocket() {
  if (PassiveMode) return true;
  TSocketError error;
  UniqueSocket accepted = listener_.Accept(control_.PeerAddress(), Timeout, error);
  listener_.Close();
  if (!accepted) {
    socketErrorText_ = error.Text;
    Fail(error.Code, "");
    return false;
  }
  data_.Adopt(std::move(accepted));
  return true;
}

bool TFTPSend::List() {
  FtpList.clear();
  if (!DataSocket()) return false;
  if (FTPCommand("LIST") / 100 != 1) return false;
  if (!AcceptDataSocket()) return false;
  std::string listing;
  bool complete = ReadUntilEnd([&](const std::string& block) {
    if (listing.size() + block.size() > kMaxListing) return Fail(0, kTextNoReply), false;
    listing += block;
    return true;
  });
  if (!FinishTransfer(complete)) return false;
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  FtpList = ParseFTPList(listing, SystemTimeToDateTime(utc));
  return true;
}

// Hands every block of the data connection to `take` until the server ends the connection;
// `take` returns false to stop early (having said why). A wait that timed out or was aborted is
// no end.
bool TFTPSend::ReadUntilEnd(const std::function<bool(const std::string& block)>& take) {
  for (;;) {
    std::string block = data_.ReadPacket();
    if (block.empty()) return !DataCutShort();
    if (!take(block)) return false;
  }
}

// After a failed read of the data connection: false when the server ended it in order (FIN);
// true, with the socket's reason, for anything else: a reset, a timeout, an abort. Without a
// size to count against, only the orderly end tells a whole file from a cut one.
bool TFTPSend::DataCutShort() {
  if (data_.PeerClosed()) return false;
  SocketFailed(data_);
  return true;
}

// After the data: the data connection is closed and the server's final reply read; both must
// be good.
bool TFTPSend::FinishTransfer(bool dataComplete) {
  data_.Close();
  if (!dataComplete) {
    // Keep what the data connection said; the reply (426 or so) would only hide it.
    return false;
  }
  return ReadResult() / 100 == 2;
}

bool TFTPSend::RetrieveFile(const std::string& name, bool restore) {
  dataPosition_ = 0;
  dataTotal_ = -1;
  if (name.empty() || !DataStream) return false;
  dataTotal_ = FileSize(name);
  if (control_.LastError() != 0) return false;
  TStream& stream = *DataStream;
  try {
    if (dataTotal_ == 0) {
      stream.SetSize(0);
      return true;
    }
    int64_t start = restore && CanResume ? stream.Size() : 0;
    // A local part longer than the file cannot be the file's beginning.
    if (dataTotal_ >= 0 && start > dataTotal_) start = 0;
    if (start == 0) stream.SetSize(0);
    stream.SetPosition(start);
    dataPosition_ = start;
    if (!DataSocket()) return false;
    if (start > 0 && FTPCommand("REST " + std::to_string(start)) / 100 != 3) return false;
    if (FTPCommand("RETR " + name) / 100 != 1) return false;
    if (!AcceptDataSocket()) return false;
    bool complete = ReadFileData(dataTotal_ >= 0 ? dataTotal_ - start : -1);
    if (!FinishTransfer(complete)) return false;
    return true;
  } catch (const std::exception& error) {
    return StoreFailed(error);
  }
}

// Straight from the socket's buffer into the stream. With a known size exactly that much must
// come, and nothing after it.
bool TFTPSend::ReadFileData(int64_t expected) {
  countingData_ = true;
  struct TStopCounting {
    bool& flag;
    ~TStopCounting() { flag = false; }
  } stopCounting{countingData_};
  TStream& stream = *DataStream;
  if (expected >= 0 && !data_.ReadExact(stream, expected)) {
    if (DataCutShort()) return false;
    return Fail(0, kTextSizeMismatch), false;  // the server ended the data early
  }
  return ReadUntilEnd([&](const std::string& block) {
    if (expected >= 0) return Fail(0, kTextSizeMismatch), false;  // more than the size
    stream.WriteBuffer(block.data(), block.size());
    return true;
  });
}

// The server's answer to the closed data connection is left unread: no reply may be due at all
// (the stream failed before the transfer began), and it would only hide the cause.
bool TFTPSend::StoreFailed(const std::exception& error) {
  data_.Close();
  Fail(resultStoreFailed, WideToAnsi(ExceptionMessage(error)));
  return false;
}

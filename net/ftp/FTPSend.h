// The FTP command client of the FTP transfer thread, built on the socket layer: login (directly
// or through an FTP firewall host), folder change, listing, size, resumable retrieval into a
// stream, abort and logout. Data connections are passive or active, in the classic forms
// (PASV/PORT, IPv4 only) or the extended ones (EPSV/EPRT, which IPv6 needs).
//
// One object serves one transfer thread; only Abort may be called from another thread.
// Protocol and socket failures never raise: an operation returns false and ResultCode /
// ResultString (the server's last reply) or, when a socket failed, LastErrorDesc say why.
// Texts on the wire are 8-bit in the system code page.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "common/Stream.h"
#include "net/ftp/FTPList.h"
#include "net/socket/SocketClient.h"
#include "net/socket/TcpListener.h"

class TFTPSend {
public:
  // Set when storing received data failed (ResultString holds the stream's message).
  static constexpr int resultStoreFailed = 12;

  TFTPSend();
  ~TFTPSend();
  TFTPSend(const TFTPSend&) = delete;
  TFTPSend& operator=(const TFTPSend&) = delete;

  // Settings, read by each operation.
  std::string TargetHost;
  std::string TargetPort;  // empty: 21
  std::string UserName = "anonymous";
  std::string Password;
  // An FTP firewall: the client connects there and logs in as "user@host[:port]", after the
  // firewall's own USER/PASS when FWUsername is set.
  std::string FWHost;
  std::string FWPort;  // empty: 21
  std::string FWUsername;
  std::string FWPassword;
  bool PassiveMode = true;
  bool ForceOldPort = false;  // PASV and PORT even where EPSV and EPRT would do
  int Timeout = 90000;        // ms for each wait of either connection
  // Where RetrieveFile writes; owned by the client from the hand-over on.
  std::unique_ptr<TStream> DataStream;

  // Control-channel traffic, every block sent or received (sent = true for ours), with the
  // password of a PASS command replaced by "****". On the client's thread.
  std::function<void(const std::string& text, bool sent)> OnMonitor;
  // After every completed read of a retrieval's data connection; DataPosition is up to date.
  std::function<void()> OnDataRead;

  // Connects, reads the greeting, logs in, sets binary type, file structure and stream mode,
  // and probes whether the server resumes ("REST 0" and "REST 1" both answered 350).
  bool Login();
  // "QUIT" and close; after an Abort it first sends "ABOR" on whatever still works.
  bool Logout();
  // "CWD path"; true on a 2xx answer.
  bool ChangeWorkingDir(const std::string& path);
  // "LIST" of the current folder into FtpList.
  bool List();
  // "SIZE name": the size, or -1 when the server does not say.
  int64_t FileSize(const std::string& name);
  // Retrieves `name` into DataStream: resumed at the stream's end when `restore` is set and
  // the server can resume, otherwise from position 0 into an emptied stream. True only when
  // the server's final reply is 2xx and, when SIZE told the size, exactly the missing bytes came.
  // A file of size 0 is not retrieved (the stream is emptied; true).
  bool RetrieveFile(const std::string& name, bool restore);
  // From any thread: every wait ends at once and every later operation fails (a client serves
  // one transfer); Logout still says goodbye where it can.
  void Abort();

  int ResultCode = 0;
  std::string ResultString;             // the last line of the last reply
  std::vector<std::string> FullResult;  // every line of the last reply
  bool CanResume = false;
  std::vector<TFTPListRec> FtpList;
  // Of the running retrieval: the stream position the data has reached, and the size SIZE gave
  // (-1 when unknown).
  int64_t DataPosition() const { return dataPosition_; }
  int64_t DataTotal() const { return dataTotal_; }
  // What went wrong on the connection that failed last (control or data); empty otherwise.
  const std::wstring& LastErrorDesc() const { return socketErrorText_; }

  TSocketClient& Sock() { return control_; }
  TSocketClient& DSock() { return data_; }

private:
  int FTPCommand(const std::string& command);
  int ReadResult();
  bool SocketFailed(TSocketClient& socket);
  void Fail(int code, const std::string& text);
  void Monitor(const char* data, size_t count, bool sent);
  bool Authenticate();
  bool SendCredentials(const std::string& user, const std::string& password);
  bool DataSocket();
  bool OpenPassive();
  bool OpenActive();
  bool AcceptDataSocket();
  bool ReadUntilEnd(const std::function<bool(const std::string& block)>& take);
  bool DataCutShort();
  bool ReadFileData(int64_t expected);
  bool StoreFailed(const std::exception& error);
  bool FinishTransfer(bool dataComplete);
  bool UsesIPv6() const;

  TSocketClient control_;
  TSocketClient data_;
  TTcpListener listener_;
  std::atomic<bool> aborted_{false};
  std::wstring socketErrorText_;
  int64_t dataPosition_ = 0;
  int64_t dataTotal_ = -1;
  bool countingData_ = false;
};

#include "net/ftp/FTPThread.h"

#include <windows.h>

#include <algorithm>

#include "common/Exceptions.h"
#include "common/TextCodec.h"
#include "common/TextParsing.h"

namespace {

// A resumed file loses this much of its end, which is fetched again: the last bytes written
// before an interruption are the ones most likely to be damaged.
const int64_t kResumeOverlap = 32768;
// Each report costs a round trip to the GUI thread, which shows at most one a second.
const ULONGLONG kProgressIntervalMs = 50;

}  // namespace

TFTPThread::TFTPThread(const std::wstring& url)
    : TTransferThread(TKind::Ftp), Client(std::make_unique<TFTPSend>()), URL(url) {
  FreeOnTerminate = true;
  Client->OnMonitor = [this](const std::string& text, bool sent) { MonitorRelay(text, sent); };
}

TFTPThread::~TFTPThread() {
  // Only an owner that cleared FreeOnTerminate deletes a running transfer; cutting its waits
  // short keeps this short.
  if (!IsCurrentThread() && !Finished()) Client->Abort();
  StopAndWait();
}

void TFTPThread::Execute() {
  ReturnValue = resultFailed;
  try {
    int result = Transfer();
    if (hookError_) std::rethrow_exception(hookError_);
    ReturnValue = result;
  } catch (...) {
    ReturnValue = resultFailed;
    RaiseWrapped(L"TFTPThread.Execute;");
  }
}

int TFTPThread::Transfer() {
  TFTPSend& client = *Client;
  if (!URL.User().empty()) {
    client.UserName = WideToAnsi(URL.User());
    client.Password = WideToAnsi(URL.Password());
  }
  client.TargetHost = WideToAnsi(URL.Host());
  client.TargetPort = WideToAnsi(URL.Port());
  if (!client.Login()) return Failed();

  const TURISegments& segments = URL.Segments();
  if (!segments.Empty()) {
    std::string folder = "/";
    for (const std::wstring& segment : segments.Items()) folder += WideToAnsi(segment) + "/";
    if (!client.ChangeWorkingDir(folder)) {
      client.Logout();
      return Failed();
    }
  }
  client.OnDataRead = [this] { ProgressRelay(); };
  PrepareResume();
  RemoteTime = 0;
  if (!client.List()) {
    client.Logout();
    return Failed();
  }
  FindRemoteTime();
  bool restore = client.DataStream && client.DataStream->Size() > 0;
  bool retrieved = client.RetrieveFile(WideToAnsi(URL.Document()), restore);
  client.Logout();
  return retrieved ? resultSucceeded : Failed();
}

void TFTPThread::PrepareResume() {
  TStream* stream = Client->DataStream.get();
  if (!stream) return;
  int64_t size = stream->Size();
  if (size > 0) stream->SetSize(std::max<int64_t>(0, size - kResumeOverlap));
}

void TFTPThread::FindRemoteTime() {
  const std::string name = WideToAnsi(URL.Document());
  for (const TFTPListRec& entry : Client->FtpList)
    if (entry.FileName == name) {
      RemoteTime = entry.FileTime;
      return;
    }
}

// The relays run on the transfer thread inside the client's socket operations. What goes wrong
// in them must not pass for a failure of the transfer (a failure to store the data, say): it is
// kept, the transfer is cut short, and Execute raises it.
void TFTPThread::KeepHookError() {
  if (!hookError_) hookError_ = std::current_exception();
  Client->Abort();
}

void TFTPThread::MonitorRelay(const std::string& text, bool sent) {
  if (hookError_) return;
  try {
    MonitorWriting = sent;
    MonitorLines = SplitLines(text);
    Synchronize([this] {
      if (OnMonitor) OnMonitor(*this);
    });
  } catch (...) {
    KeepHookError();
  }
}

void TFTPThread::ProgressRelay() {
  ULONGLONG now = GetTickCount64();
  if (hookError_ || now - lastProgressTick_ < kProgressIntervalMs) return;
  lastProgressTick_ = now;
  try {
    try {
      Synchronize([this] { DoProgress(); });
    } catch (...) {
      RaiseWrapped(L"TFTPThread.FTPSocketStatus");
    }
  } catch (...) {
    KeepHookError();
  }
}

// On the GUI thread while the transfer waits.
void TFTPThread::DoProgress() {
  try {
    if (OnProgress) OnProgress(*this, Client->DataPosition(), Client->DataTotal());
  } catch (...) {
    RaiseWrapped(L"TFTPThread.DoProgress;");
  }
}

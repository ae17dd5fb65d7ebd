// Transfer control of a download item: one attempt from Start to the termination handler of its
// thread. All of it runs on the GUI thread; the transfer threads reach the item only through
// the handlers wired here, which they run synchronised with the GUI thread.
#include <windows.h>

#include <cstdio>

#include "archive/MHTDownloadThreadCI.h"
#include "common/Exceptions.h"
#include "common/FileStream.h"
#include "common/FileSystem.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "common/TextParsing.h"
#include "download/item/DownloadItem.h"
#include "download/item/FileNames.h"
#include "download/item/ProgressText.h"
#include "download/item/TargetFile.h"
#include "net/cookies/HttpDate.h"
#include "net/ftp/FTPThread.h"
#include "net/http/HTTPThread.h"
#include "net/transfer/TransferResult.h"
#include "net/uri/URI.h"

namespace {

// The millisecond tick of an attempt. 0 is kept for its second meaning (StartTick 0: archive
// the page), so a start at that very tick counts from 1.
uint32_t AttemptTick() {
  uint32_t tick = GetTickCount();
  return tick ? tick : 1;
}

std::wstring FolderOf(const std::wstring& path) {
  size_t split = path.find_last_of(L"\\:");
  return split == std::wstring::npos ? std::wstring() : path.substr(0, split + 1);
}

std::wstring NameOf(const std::wstring& path) { return path.substr(FolderOf(path).size()); }

std::wstring LowerExtension(const std::wstring& path) {
  std::wstring name = NameOf(path);
  size_t dot = name.rfind(L'.');
  return dot == std::wstring::npos ? std::wstring() : LowerCase(name.substr(dot));
}

std::wstring ResultCodeText(int code) {
  wchar_t text[40];
  std::swprintf(text, 40, L"ResultCode = %d", code);
  return text;
}

// The URL the HTTP transfer tried last: the last redirect it followed, else its own.
std::wstring LastTriedURL(const THTTPThread& thread) {
  return thread.RedirectedURL.empty() ? thread.URL : thread.RedirectedURL;
}

}  // namespace

TDownloadItem::~TDownloadItem() {
  if (!Thread) return;
  // Every event of the thread is looked up on the GUI thread when it fires, so clearing them
  // here keeps the transfer, which runs on until the abort ends it, away from a freed item.
  DetachThread();
  TTransferThread* running = Thread;
  Thread = nullptr;
  running->Abort();
}

void TDownloadItem::DetachThread() {
  Thread->OnTerminate = nullptr;
  if (Thread->Kind == TTransferThread::TKind::Http) {
    auto& http = static_cast<THTTPThread&>(*Thread);
    http.OnRequest = nullptr;
    http.OnResponse = nullptr;
    http.OnGetStream = nullptr;
    http.OnBodyBeginEvent = nullptr;
    http.OnProgress = nullptr;
  } else if (Thread->Kind == TTransferThread::TKind::Ftp) {
    auto& ftp = static_cast<TFTPThread&>(*Thread);
    ftp.OnProgress = nullptr;
    ftp.OnMonitor = nullptr;
  }
}

// ---- starting --------------------------------------------------------------------------------

void TDownloadItem::StartQueued() {
  try {
    if (state == isRetryWait) {
      NeedsRepaint = true;
      if (--RetryCountdown > 0) return;
      SetState(isWaiting);
      RetryCountdown = GetIntegerValue(ovRetryWaitTime);
    } else {
      RetryCount = 0;
    }
    if (location.find(L"://") != std::wstring::npos) {
      Started = true;
      Start(location);
    }
  } catch (...) {
    RaiseWrapped(L"TDownloadItem.StartQueued");
  }
}

void TDownloadItem::Start(const std::wstring& url) { StartAttempt(url, false); }

void TDownloadItem::StartAttempt(const std::wstring& url, bool ftpRestart) {
  LastPosition = 0;
  NextProgressTick = 0;
  RequestURL = url;
  Cancelled = false;
  Aborted = false;
  ftpRestarted_ = ftpRestart;
  std::unique_ptr<TStream> resumeStream;
  try {
    RetryCountdown = GetIntegerValue(ovRetryWaitTime);
    // Every attempt starts from the first name; a server's name is applied again later.
    if (!fileNameOrg.empty()) fileName = fileNameOrg;
    SetState(isPreparing);
    if (!SettleExistingTarget(resumeStream)) return;

    StartTick = AttemptTick();
    std::unique_ptr<TTransferThread> thread;
    if (OnCreateThread) OnCreateThread(*this, RequestURL, thread);
    if (!thread) throw Exception(L"TDownloadItem.Start: no transfer thread for " + RequestURL);
    switch (thread->Kind) {
      case TTransferThread::TKind::Http:
        WireHttpThread(static_cast<THTTPThread&>(*thread), std::move(resumeStream));
        break;
      case TTransferThread::TKind::Ftp:
        if (!WireFtpThread(static_cast<TFTPThread&>(*thread), std::move(resumeStream))) return;
        break;
      default:
        throw Exception(L"TDownloadItem.Start: a page archive is no first step of an attempt");
    }
    SetState(isRunning);
    LaunchThread(std::move(thread));
    StartTime = Now();
    NeedsRebuild = true;
  } catch (const std::exception& e) {
    resumeStream.reset();  // a partial file not handed over is closed, and stays
    text = ExceptionMessage(e);
    SetState(isFailed);
  }
}

// False when the attempt stops here (state 5).
bool TDownloadItem::SettleExistingTarget(std::unique_ptr<TStream>& resumeStream) {
  TTargetState target = InspectTarget(fileName);
  if (target.Kind == TTargetKind::None) return true;
  if (target.ReadOnly) {
    SetState(isAborted);
    text = L"ReadOnly File.";
    return false;
  }
  if (target.Hidden && target.Kind == TTargetKind::File) {
    // An interrupted download of ours: the next bytes go on from where it stopped.
    resumeStream = std::make_unique<TFileStream>(fileName, TFileMode::OpenReadWrite);
    return true;
  }
  int choice = ccAsk;
  if (OnCollision) OnCollision(*this, choice);
  switch (choice) {
    case ccOverwrite:
      DeleteTargetFile(fileName);
      return true;
    case ccNumberedName:
      SetFileName(NumberedName(fileName, CollisionPattern()));
      return true;
    default:
      SetState(isAborted);
      text = L"Already Exists.";
      return false;
  }
}

std::wstring TDownloadItem::CollisionPattern() {
  std::wstring pattern = GetStringValue(ovNumberFormat);
  return pattern.empty() ? L" (%d)" : pattern;
}

void TDownloadItem::WireHttpThread(THTTPThread& thread, std::unique_ptr<TStream> resumeStream) {
  if (resumeStream) {
    // Resume: the last bytes of the partial file may be damaged; fetch them again.
    int64_t offset = resumeStream->Size() - GetIntegerValue(ovRetryRollback);
    if (offset < 0) offset = 0;
    resumeStream->SetPosition(offset);
    thread.ResponseStream = std::move(resumeStream);
    THTTPRange range;
    range.Text = std::to_wstring(offset) + L"-";
    thread.Engine->Ranges.push_back(range);
  }
  // The item's own header lines replace the factory's defaults.
  if (!headers.empty()) thread.Engine->RequestHeaders.SetText(headers);
  if (!postData.empty()) thread.PostStream = std::make_unique<TMemoryStream>(postData);

  thread.OnGetStream = [this](THTTPThread& sender, const std::string& name, std::unique_ptr<TStream>& stream) {
    HTTPThreadGetResponseStream(sender, name, stream);
  };
  thread.OnProgress = [this](THTTPThread& sender, int64_t position, int64_t total) {
    HTTPThreadProgress(sender, position, total);
  };
  thread.OnRequest = [this](THTTPThread& sender) { HTTPThreadRequest(sender); };
  thread.OnResponse = [this](THTTPThread& sender) { HTTPThreadResponse(sender); };
  thread.OnBodyBeginEvent = [this](THTTPThread& sender) { HTTPThreadBodyBegin(sender); };
  thread.OnTerminate = [this](TThread& sender) { HTTPThreadTerminate(static_cast<THTTPThread&>(sender)); };
}

// False when the target cannot be made (state 6).
bool TDownloadItem::WireFtpThread(TFTPThread& thread, std::unique_ptr<TStream> resumeStream) {
  if (!resumeStream) {
    // The target exists, hidden, before the connection is made.
    try {
      ForceDirectories(FolderOf(fileName));
      resumeStream = std::make_unique<TFileStream>(fileName, TFileMode::Create, FILE_ATTRIBUTE_HIDDEN);
    } catch (const std::exception& e) {
      text = ExceptionMessage(e);
      SetState(isFailed);
      return false;
    }
  }
  resumeStream->Seek(0, TSeekOrigin::End);
  // The classic data-connection commands, which every server of the item's kind knows.
  thread.Client->ForceOldPort = true;
  thread.FileName = fileName;
  thread.Client->DataStream = std::move(resumeStream);
  thread.OnProgress = [this](TFTPThread& sender, int64_t position, int64_t total) {
    HTTPThreadProgress(sender, position, total);
  };
  thread.OnMonitor = [this](TFTPThread& sender) { FTPThreadMonitor(sender); };
  thread.OnTerminate = [this](TThread& sender) { FTPThreadTerminate(static_cast<TFTPThread&>(sender)); };
  return true;
}

void TDownloadItem::LaunchThread(std::unique_ptr<TTransferThread> thread) {
  // The pointer stays valid until the thread's termination handler has run; that handler
  // clears it.
  Thread = TThread::Launch(std::move(thread));
}

// ---- stopping --------------------------------------------------------------------------------

void TDownloadItem::Abort() {
  try {
    if (state == isWaiting) {
      SetState(isIdle);
    } else if (state == isRetryWait) {
      SetState(isAborted);
    } else if (Thread) {
      Thread->Abort();
    }
    Aborted = true;
  } catch (...) {
    RaiseWrapped(L"TDownloadItem.Abort;");
  }
}

void TDownloadItem::Cancel() {
  try {
    Cancelled = true;
    Abort();
  } catch (...) {
    RaiseWrapped(L"TDownloadItem.Cancel;");
  }
}

// ---- the response stream ---------------------------------------------------------------------

void TDownloadItem::HTTPThreadGetResponseStream(THTTPThread& thread, const std::string& suggestedName,
                                                std::unique_ptr<TStream>& stream) {
  try {
    stream.reset();
    if ((fileName.empty() || acceptChangeName) && !ApplyResponseName(thread, suggestedName)) return;
    stream = OpenResponseTarget(thread);
  } catch (...) {
    RaiseWrapped(L"TDownloadItem.HTTPThreadGetResponseStream");
  }
}

// The name the response gives the target. False when the page goes to the archive thread
// instead (no stream: the request ends after the headers).
bool TDownloadItem::ApplyResponseName(THTTPThread& thread, const std::string& suggestedName) {
  const std::wstring folder = FolderOf(fileName);
  // Names from the server never carry a folder: only their last element names the file.
  if (!suggestedName.empty()) {
    SetFileName(folder + SafeFileName(AnsiToWide(suggestedName)));
  } else if (!thread.RedirectedURL.empty()) {
    std::wstring name = UrlFileName(thread.RedirectedURL);
    SetFileName(folder + (name.empty() ? std::wstring(L"index.html") : SafeFileName(name)));
  }
  if (thread.Engine->MimeType.find(L"text/html") != std::wstring::npos) {
    if (fileName.empty()) {
      fileName = L"index.html";
    } else if (suggestedName.empty()) {
      std::wstring extension = LowerExtension(fileName);
      if (extension != L".htm" && extension != L".html") fileName = ChangeFileExt(fileName, L".html");
    }
    if (GetBooleanValue(ovSaveHtmlAsMhtml)) fileName = ChangeFileExt(fileName, L".mht");
  }
  if (LowerExtension(fileName) == L".mht") {
    StartTick = 0;  // the termination handler hands the page to the archive thread
    return false;
  }
  return true;
}

std::unique_ptr<TStream> TDownloadItem::OpenResponseTarget(THTTPThread& thread) {
  TTargetState target = InspectTarget(fileName);
  if (target.Kind == TTargetKind::Folder) {
    SetState(isAborted);
    text = L"Folder Object.";
    return nullptr;
  }
  if (target.Kind == TTargetKind::File) {
    if (target.ReadOnly) {
      SetState(isAborted);
      text = L"ReadOnly File.";
      return nullptr;
    }
    if (!target.Hidden) {
      int choice = ccAsk;
      if (OnCollision) OnCollision(*this, choice);
      if (choice == ccOverwrite) {
        DeleteTargetFile(fileName);
      } else if (choice == ccNumberedName) {
        fileName = NumberedName(fileName, CollisionPattern());
      } else {
        SetState(isAborted);
        text = L"Already Exists.";
        return nullptr;
      }
    }
  }
  std::unique_ptr<TFileStream> stream;
  if (InspectTarget(fileName).Kind == TTargetKind::None) {
    try {
      ForceDirectories(FolderOf(fileName));
      // Hidden from its first byte: a file cut short by a crash is still known as a partial one.
      stream = std::make_unique<TFileStream>(fileName, TFileMode::Create, FILE_ATTRIBUTE_HIDDEN);
    } catch (const std::exception& e) {
      thread.Engine->ResultCode = transfer_result::CreateFailed;
      thread.Engine->ResultString = WideToAnsi(ExceptionMessage(e));
      return nullptr;
    }
  }
  try {
    if (!stream) stream = std::make_unique<TFileStream>(fileName, TFileMode::OpenReadWrite);
    stream->Seek(0, TSeekOrigin::End);  // a whole answer (200) starts the file anew itself
  } catch (const std::exception& e) {
    thread.Engine->ResultCode = transfer_result::OpenFailed;
    thread.Engine->ResultString = WideToAnsi(ExceptionMessage(e));
    return nullptr;
  }
  return stream;
}

// ---- progress and log ------------------------------------------------------------------------

void TDownloadItem::HTTPThreadProgress(TTransferThread&, int64_t position, int64_t total) {
  try {
    uint32_t now = GetTickCount();
    if (total <= 0 || !(NextProgressTick < now || position == total)) return;
    NextProgressTick = now + 1000;
    LastDelta = position - LastPosition;
    LastPosition = position;
    TProgressFigures figures = MakeProgressFigures(position, total, static_cast<uint32_t>(now - StartTick));
    progress = figures.Percent;
    DownloadedText = figures.DownloadedText;
    TotalText = figures.TotalText;
    SizeUnit = figures.SizeUnit;
    SpeedText = figures.SpeedText;
    SpeedUnit = figures.SpeedUnit;
    RemainText = figures.RemainText;
    stateText = FillProgressTemplate(GetStringValue(ovProgressTemplate), figures);
    NeedsRepaint = true;
  } catch (...) {
    RaiseWrapped(L"TDownloadItem.HTTPThreadProgress");
  }
}

void TDownloadItem::HTTPThreadRequest(THTTPThread& thread) {
  std::vector<std::wstring> lines = SplitLines(AnsiToWide(thread.Engine->RequestText));
  if (!lines.empty() && lines.back().empty()) lines.pop_back();  // the end of the header block
  for (size_t i = 0; i < lines.size(); ++i) AddLog(i == 0 ? L"Request" : L"RequestData", lines[i]);
  AddLog(L"OK", L"OK");
}

void TDownloadItem::HTTPThreadResponse(THTTPThread& thread) {
  const THTTPSend& engine = *thread.Engine;
  AddLog(L"Response", std::to_wstring(engine.ResultCode) + L" " + AnsiToWide(engine.ResultString));
  for (size_t i = 0; i < engine.ResponseHeaders.Count(); ++i) AddLog(L"ResponseData", engine.ResponseHeaders.Line(i));
  AddLog(L"OK", L"OK");
}

void TDownloadItem::HTTPThreadBodyBegin(THTTPThread& thread) {
  if (thread.Engine->Decompressing) text = L"Decompressing...";
}

// ---- the end of an HTTP transfer -------------------------------------------------------------

void TDownloadItem::HTTPThreadTerminate(THTTPThread& thread) {
  try {
    const bool aborted = thread.AbortRequested() || thread.Engine->AbortRequested;
    if (thread.Engine->ResultClass() == 2 || aborted) {
      thread.ResponseStream.reset();  // the file is complete on disk
      if (aborted) {
        if (Cancelled || Aborted) {
          SetState(isAborted);
          // Only a file of ours (still marked as being downloaded) is deleted; a file the
          // user kept under that name stays.
          if (Cancelled && InspectTarget(fileName).Hidden) DeleteTargetFile(fileName);
        } else {
          SetState(isRetryWait);  // aborted from elsewhere: try again
        }
        progress = 0;
      } else {
        FinishHttpSuccess(thread);
      }
    } else {
      FinishHttpFailure(thread);
    }
    if (Thread == &thread) {
      stateText.clear();
      NeedsRebuild = true;
      Thread = nullptr;
    }
  } catch (...) {
    if (Thread == &thread) Thread = nullptr;  // the thread is gone after this handler
    RaiseWrapped(L"TDownloadItem.HTTPThreadTerminate");
  }
}

void TDownloadItem::FinishHttpSuccess(THTTPThread& thread) {
  MarkFinished(fileName);
  SetState(isComplete);  // the owner may check, move or reject the file here
  if (NameOf(fileName).find(L'%') != std::wstring::npos) DecodeFinishedName();
  if (GetBooleanValue(ovTimeStamping)) ApplyServerTime(thread.Engine->ResponseHeaders.GetValue(L"Last-Modified"));
  progress = 100;
}

// "a%20b.zip" becomes "a b.zip" in the same folder; a decoded name is made safe like any name
// from outside, so "..%5C..%5Cx" stays in its folder. A failed rename leaves the file as it is.
void TDownloadItem::DecodeFinishedName() {
  std::wstring decoded = FolderOf(fileName) + SafeFileName(DecodePercent(NameOf(fileName)));
  if (decoded != fileName && RenameTargetFile(fileName, decoded)) fileName = decoded;
}

void TDownloadItem::ApplyServerTime(const std::wstring& lastModified) {
  TDateTimeParts utc;
  if (lastModified.empty() || !ParseHttpDate(lastModified, utc)) return;
  SetLastWriteTimeUtc(fileName, utc);
}

void TDownloadItem::FinishHttpFailure(THTTPThread& thread) {
  THTTPSend& engine = *thread.Engine;
  if (StartTick == 0) {
    HandOverToArchive();
    return;
  }
  const std::wstring tried = LastTriedURL(thread);
  if (engine.ResultCode == transfer_result::UnknownScheme && StartsWithNoCase(tried, L"ftp:") && !ftpRestarted_) {
    // The factory picks the thread for the ftp: URL. Once only: a factory that keeps giving an
    // HTTP thread for it (an HTTP proxy that carries FTP) makes the attempt fail below.
    StartAttempt(tried, true);
    return;
  }
  progress = 0;
  std::wstring message = AnsiToWide(engine.ResultString);
  if (thread.ResponseStream) {
    // An empty file is no partial download worth keeping; a non-empty one stays for a resume.
    const bool empty = thread.ResponseStream->Size() == 0;
    thread.ResponseStream.reset();
    if (empty) DeleteTargetFile(fileName);
  }
  if (state == isAborted) return;  // the stream handler refused the target and said why
  text = message.empty() ? ResultCodeText(engine.ResultCode) : message;
  if (ClassifyHttpResult(engine.ResultCode, false) == TResultAction::Fail) {
    SetState(isFailed);
  } else {
    if (engine.ResultCode == 100) --RetryCount;  // "Continue" as a final answer: not counted
    SetState(isRetryWait);
  }
}

// ---- the page archive ------------------------------------------------------------------------

// The HTTP request stopped after the headers of an HTML page that is kept as an archive: the
// same attempt goes on (state 3) with the archive thread, which fetches the page itself.
void TDownloadItem::HandOverToArchive() {
  std::unique_ptr<TTransferThread> thread;
  if (OnCreateThread) OnCreateThread(*this, RequestURL, thread);  // StartTick 0 asks for the archive
  if (!thread || thread->Kind != TTransferThread::TKind::Archive)
    throw Exception(L"TDownloadItem.HTTPThreadTerminate: no page-archive thread for " + RequestURL);
  auto& archive = static_cast<TMHTDownloadThreadCI&>(*thread);
  archive.FileName = fileName;
  archive.OnTerminate = [this](TThread& sender) { MHTThreadTerminate(static_cast<TMHTDownloadThreadCI&>(sender)); };
  text = L"Downloading.";
  LaunchThread(std::move(thread));
  StartTime = Now();
  StartTick = AttemptTick();
}

void TDownloadItem::MHTThreadTerminate(TMHTDownloadThreadCI& thread) {
  try {
    if (thread.ReturnValue != 0) {
      text = thread.Message;  // first, so the log's state entry says why
      SetState(isFailed);
    } else {
      SetState(isComplete);
    }
    if (Thread == &thread) Thread = nullptr;
    NeedsRebuild = true;
  } catch (...) {
    if (Thread == &thread) Thread = nullptr;
    RaiseWrapped(L"TDownloadItem.MHTThreadTerminate");
  }
}

// ---- the end of an FTP transfer --------------------------------------------------------------

void TDownloadItem::FTPThreadTerminate(TFTPThread& thread) {
  try {
    TFTPSend& client = *thread.Client;
    client.DataStream.reset();
    text = AnsiToWide(client.ResultString);
    if (text.empty()) text = client.LastErrorDesc();
    stateText.clear();
    switch (thread.ReturnValue) {
      case TFTPThread::resultSucceeded:
        progress = 100;
        MarkFinished(fileName);  // before the owner looks at the finished file
        SetState(isComplete);
        if (GetBooleanValue(ovTimeStamping) && thread.RemoteTime > 0)
          SetLastWriteTimeUtc(fileName, DecodeDateTime(thread.RemoteTime));
        break;
      case TFTPThread::resultAborted:
        progress = 0;
        SetState(isAborted);
        break;
      default: {
        progress = 0;
        // An empty file is no partial download worth keeping; a non-empty one stays for a resume.
        TTargetState target = InspectTarget(fileName);
        if (target.Kind == TTargetKind::File && target.Hidden && target.Size == 0) DeleteTargetFile(fileName);
        SetState(client.ResultCode == TFTPSend::resultStoreFailed ? isFailed : isRetryWait);
        break;
      }
    }
    NeedsRebuild = true;
    if (Thread == &thread) Thread = nullptr;
  } catch (...) {
    if (Thread == &thread) Thread = nullptr;
    RaiseWrapped(L"TDownloadItem.FTPThreadTerminate");
  }
}

// Sent blocks open a "Request" entry, received ones a "Response" entry, unless the newest entry
// is already of that kind; every further line goes below as "ResponseData".
void TDownloadItem::FTPThreadMonitor(TFTPThread& thread) {
  const std::wstring heading = thread.MonitorWriting ? L"Request" : L"Response";
  for (size_t i = 0; i < thread.MonitorLines.size(); ++i) {
    const std::wstring line = AnsiToWide(thread.MonitorLines[i]);
    bool opens = false;
    if (i == 0 && Log) {
      const TLogNode* newest = Log->NewestEntry();
      opens = newest && newest->Type().Name != heading;
    }
    AddLog(opens ? heading : L"ResponseData", line);
  }
}

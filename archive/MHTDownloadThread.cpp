#include "archive/MHTDownloadThread.h"

#include <objbase.h>
#include <windows.h>

#include <utility>

#include "archive/ArchiveTexts.h"
#include "common/Exceptions.h"
#include "net/http/HTTPSend.h"

namespace {

// A single-threaded COM apartment for the thread's life, as the archive thread has by contract.
// The builder itself makes no COM calls, and an apartment costs nothing on a thread that
// creates no COM objects.
class TComApartment {
public:
  TComApartment() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
  ~TComApartment() {
    if (SUCCEEDED(result_)) CoUninitialize();
  }
  TComApartment(const TComApartment&) = delete;
  TComApartment& operator=(const TComApartment&) = delete;

private:
  HRESULT result_;
};

}  // namespace

TMHTDownloadThread::TMHTDownloadThread(const std::wstring& url, std::unique_ptr<THTTPSend> engine)
    : TMHTDownloadThreadCI(url), Builder(std::make_unique<TMHTMLMessage>(std::move(engine))) {
  FreeOnTerminate = true;
}

TMHTDownloadThread::~TMHTDownloadThread() {
  // Only an owner that cleared FreeOnTerminate can delete a running archive; stopping the part
  // fetches keeps the wait short.
  if (!IsCurrentThread() && !Finished()) Builder->StopFetching();
  StopAndWait();
}

void TMHTDownloadThread::Execute() {
  try {
    TComApartment apartment;
    ReturnValue = resultFailed;
    std::wstring message;
    if (SaveUrlAsMhtml(*Builder, URL, FileName, ReplaceExisting, message)) {
      message = archive_text::Complete;
      ReturnValue = resultSucceeded;
    } else if (AbortRequested()) {
      ReturnValue = resultAborted;  // the builder raised before anything was written
    }
    Message = message;
  } catch (...) {
    RaiseWrapped(L"TMHTDownloadThread.Execute;");
  }
}

void TMHTDownloadThread::BreakTransfer() { Builder->Abort(); }

bool SaveUrlAsMhtml(TMHTMLMessage& builder, const std::wstring& url, const std::wstring& fileName,
                    bool replaceExisting, std::wstring& message) {
  try {
    builder.CreateMHTMLBody(url);
    builder.GetStream()->SaveToFile(
        fileName, replaceExisting ? TMHTMLStream::saveCreateOverWrite : TMHTMLStream::saveCreateNotExist);
    return true;
  } catch (const std::exception& e) {
    message = ExceptionMessage(e);
    return false;
  }
}

bool SaveUrlAsMhtml(const std::wstring& url, const std::wstring& fileName, bool replaceExisting,
                    std::wstring& message) {
  TMHTMLMessage builder;
  return SaveUrlAsMhtml(builder, url, fileName, replaceExisting, message);
}

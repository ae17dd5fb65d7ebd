// One HTTP transfer on a thread of its own: a request with THTTPSend plus the redirects it
// follows. The engine's hooks become events that run on the GUI thread while the transfer
// waits, so the download item can log, show progress and open its target file without locks.
//
// The main window's thread factory creates it suspended and configures the engine (headers,
// proxy, timeout, priority); the download item wires the events and hands it over with
// TThread::Launch; the thread frees itself after OnTerminate. The item aborts it from the GUI
// thread with Abort() (TTransferThread), which holds for every request still to come: an abort
// that lands between two requests of a redirect chain ends the chain. After OnTerminate the item
// must not touch the thread again.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "common/Stream.h"
#include "net/http/HTTPSend.h"
#include "net/transfer/TransferThread.h"

class THTTPThread : public TTransferThread {
public:
  // Values of Method.
  static constexpr uint8_t methodHead = 0;
  static constexpr uint8_t methodGet = 1;
  static constexpr uint8_t methodPost = 2;

  using TNotifyEvent = std::function<void(THTTPThread& sender)>;

  // Suspended and FreeOnTerminate. Without an engine the thread makes its own.
  THTTPThread(uint8_t method, std::unique_ptr<THTTPSend> engine, const std::wstring& url);
  ~THTTPThread() override;

  // In/out value of OnRedirect.
  bool RedirectAccepted = false;
  std::unique_ptr<THTTPSend> Engine;
  // Every event runs on the GUI thread while the transfer waits; the GUI thread may change or
  // clear any of them at any time.
  TNotifyEvent OnBegin;
  TNotifyEvent OnRequest;    // the request text is built (Engine->RequestText)
  TNotifyEvent OnResponse;   // status and header lines are in
  // The response to a GET or POST wants a stream: store one in `stream` (the thread owns it)
  // or leave it empty to end the request.
  std::function<void(THTTPThread& sender, const std::string& suggestedName,
                     std::unique_ptr<TStream>& stream)> OnGetStream;
  TNotifyEvent OnBodyBeginEvent;
  // When the body begins, after reads of it (at most one report per 50 ms) and when it is done:
  // the position of ResponseStream and the total size (the stream's size when the server
  // announced none). Only for 200 and 206 responses.
  std::function<void(THTTPThread& sender, int64_t position, int64_t total)> OnProgress;
  TNotifyEvent OnBodyDoneEvent;
  // May refuse a redirect (accept := false) or change its target. `url` is the URL given at
  // creation.
  std::function<void(THTTPThread& sender, const std::wstring& url, bool& accept,
                     std::wstring& target)> OnRedirect;

  // The last redirect followed; empty before any.
  std::wstring RedirectedURL;
  // Where the body goes: given before the start (a resumed file) or by OnGetStream. The item
  // may free it early (in OnTerminate) by resetting it.
  std::unique_ptr<TStream> ResponseStream;
  // The request body of a POST, sent from its start with every request.
  std::unique_ptr<TStream> PostStream;
  // Work field of a redirect: the Location value, as OnRedirect left it.
  std::wstring RedirectTarget;
  // The name from Content-Disposition that OnGetStream was given (system code page).
  std::string SuggestedFileName;
  const std::wstring URL;
  const uint8_t Method;

protected:
  void Execute() override;
  // The engine's abort: its blocked wait fails at once.
  void BreakTransfer() override;

private:
  void WireEngine();
  void SendRequest(const std::wstring& url);
  bool FollowLocation(const std::wstring& location);
  bool FollowRedirect(const std::wstring& location);
  void UseProxy(const std::wstring& location);
  void Notify(TNotifyEvent THTTPThread::*event);
  void StreamStep(const std::string& fileName, TStream*& stream);
  void ProgressStep();
  void BodyBeginStep();
  void BodyDoneStep();
  void AttachProgress();
  void DetachProgress();

  bool progressAttached_ = false;
  unsigned long long lastProgressTick_ = 0;
  std::function<void(size_t)> previousOnRead_;
};

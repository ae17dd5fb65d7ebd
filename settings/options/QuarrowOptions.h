// The program's options: every section and key of the settings file with its default, read
// and written by integer index (B, I and S numbers; the index range picks the section), plus
// the structured lists kept in list sections: proxies, destination rules, limiter entries,
// checker switches and referer rules. The main window owns one and saves it at shutdown and
// after the options dialog; the dialog works on a copy made with Assign.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "common/Options.h"
#include "common/Variant.h"
#include "settings/destination/DestinationList.h"
#include "settings/options/CheckerSwitches.h"
#include "download/scheduling/Limiter.h"
#include "settings/proxy/ProxyList.h"
#include "settings/referer/RefererOptions.h"

class TQuarrowOptions : public TOptions {
public:
  TQuarrowOptions();
  ~TQuarrowOptions() override;
  std::wstring ClassName() const override { return L"TQuarrowOptions"; }

  // Copies the tree, the proxy lists, the checker list reference and the destination rules.
  void Assign(const TPersistent& source) override;

  bool GetBoolean(int index) override;
  int32_t GetInteger(int index) override;
  std::wstring GetString(int index) override;
  void SelectByIndex(int index) override;
  void SetBoolean(int index, bool value) override;
  void SetInteger(int index, int32_t value) override;
  void SetString(int index, const std::wstring& value) override;

  void LoadFromFile(const std::wstring& path) override;
  void SaveToFile(const std::wstring& path) override;
  // Start-up: load the settings file when it exists, otherwise take the first-run values;
  // either way "MSAA" starts off.
  void LoadOrInitialize(const std::wstring& path);
  void SetFirstRunValues();

  // The plain list sections as text, one item per line (CR LF).
  std::wstring GetExceptList() const { return ListText(L"ExceptList"); }
  std::wstring GetExtraHeader() const { return ListText(L"ExtraHeader"); }
  std::wstring GetUserAgentList() const { return ListText(L"UserAgentList"); }
  std::wstring GetWarningExtentionList() const { return ListText(L"WarningExtentionList"); }
  void SetExceptList(const std::wstring& text) { SetListText(L"ExceptList", text); }
  void SetExtraHeader(const std::wstring& text) { SetListText(L"ExtraHeader", text); }
  void SetUserAgentList(const std::wstring& text) { SetListText(L"UserAgentList", text); }
  void SetWarningExtentionList(const std::wstring& text) { SetListText(L"WarningExtentionList", text); }

  std::vector<TLimitterDataRec> GetLimitterList() const;
  void SetLimitterList(const std::vector<TLimitterDataRec>& list);

  // The answers to a download item's option queries; `stateTextFormat` is the main window's
  // progress-line template (string 100). Other pairs give an empty variant.
  TVariant ReadOptionValue(int kind, int key);

  // The checker list is the main window's; the options only switch its plug-ins on and off.
  void SetCheckerList(ICheckerSwitches* checkers) { checkers_ = checkers; }
  ICheckerSwitches* CheckerList() const { return checkers_; }
  void SetStateTextFormat(const std::wstring& format) { stateTextFormat_ = format; }

  TRefererOptions& RefererOptions() { return *referer_; }
  TProxyList& HTTPProxies() { return *httpProxies_; }
  TProxyList& FTPProxies() { return *ftpProxies_; }
  TDestinationList& Destinations() { return destinations_; }

private:
  void BuildSections();
  TIniNode* KeyNode(int index, wchar_t type, const wchar_t* accessor);
  std::wstring ListText(const wchar_t* section) const;
  void SetListText(const wchar_t* section, const std::wstring& text);
  void ReadCheckerSwitches();
  void WriteCheckerSwitches();

  ICheckerSwitches* checkers_ = nullptr;
  std::unique_ptr<TRefererOptions> referer_;
  std::unique_ptr<TProxyList> httpProxies_;
  std::unique_ptr<TProxyList> ftpProxies_;
  TDestinationList destinations_;
  std::wstring stateTextFormat_;
};

// The option indexes, one set per value type: booleans, integers and strings are numbered
// independently (B1, I1 and S1 are three different keys), so each type has its own names and a
// name of one type cannot be passed where another type is read. The hundreds pick the section.
// The numbers are what the settings file's readers have always used; never renumber them.
enum TBooleanOption : int {
  // "Options"
  obAskFolder = 1, obCloseOnComplete = 2, obShowOnStart = 3, obDirectStart = 4, obRunMinimize = 5,
  obConfirmFileDelete = 7, obTopMost = 9, obSaveHtmlAsMhtml = 10, obDispCopyItem = 11, obShowBackground = 12,
  obFTPPassiveMode = 13, obWarningExtentionEnabled = 14, obMinimizeToTray = 15, obTimeStamping = 16,
  obDontAskDownloadFolderIfCGI = 17, obBalloonOnComplete = 18, obAskDropFolder = 20, obImportIECookiesOnStart = 21,
  obDownloadManagerEnabled = 22, obOleDragDetect = 23, obHelperBehavior = 24, obMSAA = 25, obUseExceptList = 26,
  obMakeDateNameFolder = 27, obCommandsOnComplete = 28,
  // "MainWindow"
  obMainAlphaBlendEnabled = 101, obToolBarVisible = 102, obLogViewVisible = 103, obLogViewMinimized = 104,
  // "GraphicLoader"
  obUsingGraphicLoader = 201, obGPIBMP = 202, obGPIJPG = 203, obGPIGIF = 204, obGPIPNG = 205,
  obGPIShellExtention = 206,
  // "DropWindow"
  obDropAlphaBlendEnabled = 401, obDropVisible = 402,
};
enum TIntegerOption : int {
  // "Options"
  oiDownloadRetryNumber = 1, oiSocketTimeout = 2, oiCollisionProc = 3, oiDeleteHistoryTiming = 4,
  oiMaxDownloadNum = 5, oiDownloadRetryWaitTime = 6, oiEscAction = 7, oiThreadPriority = 8, oiDebugMode = 9,
  oiOffsetY = 10, oiDownloadRetryRollback = 11,
  // "MainWindow"
  oiMainAlphaBlend = 101, oiLogViewHeight = 102, oiWindowState = 103,
  // "OptionDialog"
  oiActivePageIndex = 301, oiSocketTimeoutMethod = 302,
  // "DropWindow"
  oiDropAlphaBlend = 401, oiDropLeft = 402, oiDropTop = 403,
};
enum TStringOption : int {
  // "Options"
  osFTPAnonymousePassword = 1, osFiler = 2, osUserAgent = 3, osFTPAnonymouseUsername = 4, osSaveDialog = 5,
  osNumberFormat = 6, osFolderDialog = 7, osCurrentNodeDesign = 8, osCommandsComplete = 9,
  // "MainWindow"
  osMainPlacement = 101,
  // "GraphicLoader"
  osSusiePluginPath = 201,
  // "OptionDialog": column widths of the dialog's lists
  osLimitterColumnWidths = 301, osCompleteCheckerColumnWidths = 302, osProxyListHTTPColumnWidths = 303,
  osProxyListFTPColumnWidths = 304, osDestinationColumnWidths = 305,
  // "Variables"
  osDefaultFolder = 501, osLastOpenFolder = 502, osTransferDirectory = 503, osDownloadDirectory = 504,
  // "DefaultFolderEditor"
  osFolderEditorPlacement = 601, osFolderEditorColumnWidths = 602,
};

#include "settings/options/QuarrowOptions.h"

#include "common/Exceptions.h"
#include "common/FileSystem.h"
#include "common/IntegerText.h"
#include "common/TextCodec.h"
#include "download/item/DownloadItem.h"

namespace {

struct TKeyDef {
  wchar_t type;  // 'B', 'I' or 'S'
  int index;
  const wchar_t* key;
  const wchar_t* defaultValue;
};

// Every keyed option with its default; the index range decides the section.
const TKeyDef kKeys[] = {
    // "Options"
    {'B', 1, L"AskFolder", L"True"}, {'B', 2, L"CloseOnComplete", L"False"}, {'B', 3, L"ShowOnStart", L"True"},
    {'B', 4, L"DirectStart", L"True"}, {'B', 5, L"RunMinimize", L"False"}, {'B', 7, L"ConfirmFileDelete", L"True"},
    {'B', 9, L"TopMost", L"False"}, {'B', 10, L"SaveHtmlAsMhtml", L"False"}, {'B', 11, L"DispCopyItem", L"True"},
    {'B', 12, L"ShowBackground", L"True"}, {'B', 13, L"FTPPassiveMode", L"False"},
    {'B', 14, L"WarningExtentionEnabled", L"True"}, {'B', 15, L"MinimizeToTray", L"True"},
    {'B', 16, L"TimeStamping", L"True"}, {'B', 17, L"DontAskDownloadFolderIfCGI", L"False"},
    {'B', 18, L"BalloonOnComplete", L"True"}, {'B', 20, L"AskDropFolder", L"True"},
    {'B', 21, L"ImportIECookiesOnStart", L"True"}, {'B', 22, L"DownloadManagerEnabled", L"True"},
    {'B', 23, L"OleDragDetect", L"False"}, {'B', 24, L"HelperBehavior", L"False"}, {'B', 25, L"MSAA", L"False"},
    {'B', 26, L"UseExceptList", L"False"}, {'B', 27, L"MakeDateNameFolder", L"False"},
    {'B', 28, L"CommandsOnComplete", L"False"},
    {'I', 1, L"DownloadRetryNumber", L"2"}, {'I', 2, L"SocketTimeout", L"60000"}, {'I', 3, L"CollisionProc", L"0"},
    {'I', 4, L"DeleteHistoryTiming", L"0"}, {'I', 5, L"MaxDownloadNum", L"5"},
    {'I', 6, L"DownloadRetryWaitTime", L"10"}, {'I', 7, L"EscAction", L"0"}, {'I', 8, L"ThreadPriority", L"2"},
    {'I', 9, L"DebugMode", L"0"}, {'I', 10, L"OffsetY", L"0"}, {'I', 11, L"DownloadRetryRollback", L"65536"},
    {'S', 1, L"FTPAnonymousePassword", L""}, {'S', 2, L"Filer", L""}, {'S', 3, L"UserAgent", L""},
    {'S', 4, L"FTPAnonymouseUsername", L""}, {'S', 5, L"SaveDialog", L""}, {'S', 6, L"NumberFormat", L"\" (%d)\""},
    {'S', 7, L"FolderDialog", L""}, {'S', 8, L"CurrentNodeDesign", L""}, {'S', 9, L"CommandsComplete", L""},
    // "MainWindow"
    {'B', 101, L"AlphaBlendEnabled", L"False"}, {'I', 101, L"AlphaBlend", L"255"}, {'S', 101, L"Placement", L""},
    {'B', 102, L"ToolBarVisible", L"True"}, {'B', 103, L"LogViewVisible", L"False"}, {'I', 102, L"LogViewHeight", L"0"},
    {'B', 104, L"LogViewMinimized", L"False"}, {'I', 103, L"WindowState", L"0"},
    // "GraphicLoader"
    {'B', 201, L"UsingGraphicLoader", L"True"}, {'B', 202, L"GPIBMP", L"True"}, {'B', 203, L"GPIJPG", L"True"},
    {'B', 204, L"GPIGIF", L"True"}, {'B', 205, L"GPIPNG", L"True"}, {'B', 206, L"GPIShellExtention", L"False"},
    {'S', 201, L"SusiePluginPath", L""},
    // "OptionDialog"
    {'I', 301, L"ActivePageIndex", L"0"}, {'I', 302, L"SocketTimeoutMethod", L"0"},
    {'S', 301, L"vtLimitter.Header.Columns.Width", L""}, {'S', 302, L"vtCompleteChecker.Header.Columns.Width", L""},
    {'S', 303, L"vtProxyListHTTP.Header.Columns.Width", L""}, {'S', 304, L"vtProxyListFTP.Header.Columns.Width", L""},
    {'S', 305, L"vtDestination.Header.Columns.Width", L""},
    // "DropWindow"
    {'B', 401, L"AlphaBlendEnabled", L"False"}, {'I', 401, L"AlphaBlend", L"255"}, {'B', 402, L"Visible", L"False"},
    {'I', 402, L"Left", L"0"}, {'I', 403, L"Top", L"0"},
    // "Variables"
    {'S', 501, L"DefaultFolder", L""}, {'S', 502, L"LastOpenFolder", L""}, {'S', 503, L"TransferDirectory", L""},
    {'S', 504, L"DownloadDirectory", L""},
    // "DefaultFolderEditor"
    {'S', 601, L"Placement", L""}, {'S', 602, L"ColumnWidths", L""},
};

const wchar_t* const kRangeSections[] = {L"Options",      L"MainWindow", L"GraphicLoader",      L"OptionDialog",
                                         L"DropWindow",   L"Variables",  L"DefaultFolderEditor"};

const wchar_t* const kListSections[] = {
    L"ExceptList",      L"ExtraHeader", L"UserAgentList",   L"WarningExtentionList", L"LimitterList",
    L"CompleteChecker", L"Destination", L"ProxyList::HTTP", L"ProxyList::FTP",
};

// The section of an index range; null outside the ranges.
const wchar_t* SectionOfIndex(int index) {
  if (index < 1 || index > 699 || index % 100 == 0) return nullptr;
  return kRangeSections[index / 100];
}

const TKeyDef* FindKey(wchar_t type, int index) {
  for (const TKeyDef& def : kKeys)
    if (def.type == type && def.index == index) return &def;
  return nullptr;
}

}  // namespace

TQuarrowOptions::TQuarrowOptions()
    : referer_(std::make_unique<TRefererOptions>(Tree())),
      httpProxies_(std::make_unique<TProxyList>(TProxyKind::HTTP)),
      ftpProxies_(std::make_unique<TProxyList>(TProxyKind::FTP)) {
  BuildSections();
}

TQuarrowOptions::~TQuarrowOptions() = default;

// Every section and key exists with its default before loading, so no index meets a missing key.
void TQuarrowOptions::BuildSections() {
  TIniTree& tree = Tree();
  for (const TKeyDef& def : kKeys) {
    tree.MakeSection(SectionOfIndex(def.index));
    tree.MakeValue(def.key, def.defaultValue);
  }
  for (const wchar_t* proxySection : {L"Proxy::HTTP", L"Proxy::FTP"}) {
    tree.MakeSection(proxySection);
    for (const wchar_t* flag : {L"Enabled", L"NoCache", L"RandomSelect"}) tree.MakeBoolean(flag, false);
  }
  for (const wchar_t* list : kListSections) tree.MakeListSection(list);
}

void TQuarrowOptions::SelectByIndex(int index) {
  if (const wchar_t* section = SectionOfIndex(index)) Tree().SelectSection(section);
}

// The key an index names; an index no key has is refused as the base class refuses it.
TIniNode* TQuarrowOptions::KeyNode(int index, wchar_t type, const wchar_t* accessor) {
  SelectByIndex(index);
  const TKeyDef* def = FindKey(type, index);
  TIniNode* node = def ? Tree().FindValue(def->key) : nullptr;
  if (!node) RaiseInvalidIndex(accessor, index);
  return node;
}

bool TQuarrowOptions::GetBoolean(int index) { return KeyNode(index, 'B', L"GetBoolean")->AsBoolean(); }

int32_t TQuarrowOptions::GetInteger(int index) {
  const std::wstring& value = KeyNode(index, 'I', L"GetInteger")->Value();
  // A hand-edited value that is no number falls back to the key's default.
  return ParseIntegerOr(value, ParseIntegerOr(FindKey('I', index)->defaultValue, 0));
}

std::wstring TQuarrowOptions::GetString(int index) {
  std::wstring value = KeyNode(index, 'S', L"GetString")->Value();
  if (index == osNumberFormat && value.size() >= 2 &&
      ((value.front() == L'"' && value.back() == L'"') || (value.front() == L'\'' && value.back() == L'\'')))
    value = value.substr(1, value.size() - 2);
  return value;
}

void TQuarrowOptions::SetBoolean(int index, bool value) { KeyNode(index, 'B', L"SetBoolean")->SetAsBoolean(value); }
void TQuarrowOptions::SetInteger(int index, int32_t value) { KeyNode(index, 'I', L"SetInteger")->SetAsInteger(value); }
void TQuarrowOptions::SetString(int index, const std::wstring& value) { KeyNode(index, 'S', L"SetString")->SetValue(value); }

// ---- list sections ----

std::wstring TQuarrowOptions::ListText(const wchar_t* sectionName) const {
  TIniNode* section = nullptr;
  std::wstring text;
  if (!Tree().FindSection(sectionName, section)) return text;
  for (size_t i = 0; i < section->Count(); ++i) text += section->Item(i)->Name() + L"\r\n";
  return text;
}

void TQuarrowOptions::SetListText(const wchar_t* sectionName, const std::wstring& text) {
  TIniNode* section = Tree().MakeListSection(sectionName);
  section->Clear();
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) section->AddChild(text.substr(start, end - start));
    start = end + 1;
  }
}

std::vector<TLimitterDataRec> TQuarrowOptions::GetLimitterList() const { return ::GetLimitterList(Tree()); }
void TQuarrowOptions::SetLimitterList(const std::vector<TLimitterDataRec>& list) { ::SetLimitterList(Tree(), list); }

// ---- checker switches ----

void TQuarrowOptions::ReadCheckerSwitches() {
  TIniNode* section = nullptr;
  if (!checkers_ || !Tree().FindSection(L"CompleteChecker", section)) return;
  for (size_t i = 0; i < section->Count(); ++i) {
    const std::wstring& item = section->Item(i)->Name();
    size_t equals = item.find(L'=');
    if (equals == std::wstring::npos) continue;
    std::wstring name = Trim(item.substr(0, equals));
    for (size_t c = 0; c < checkers_->CheckerCount(); ++c)
      if (CompareTextIgnoringCase(checkers_->CheckerFileName(c), name) == 0)
        checkers_->SetCheckerEnabled(c, Trim(item.substr(equals + 1)) != L"0");
  }
}

void TQuarrowOptions::WriteCheckerSwitches() {
  if (!checkers_) return;  // without the list, what was loaded stays as it is
  TIniNode* section = Tree().MakeListSection(L"CompleteChecker");
  section->Clear();
  for (size_t c = 0; c < checkers_->CheckerCount(); ++c)
    section->AddChild(checkers_->CheckerFileName(c) + (checkers_->CheckerEnabled(c) ? L"=1" : L"=0"));
}

// ---- load, save, copy ----

void TQuarrowOptions::LoadFromFile(const std::wstring& path) {
  TOptions::LoadFromFile(path);
  httpProxies_->ReadProxyList(Tree());
  ftpProxies_->ReadProxyList(Tree());
  ReadCheckerSwitches();
  destinations_.ReadFrom(Tree());
}

void TQuarrowOptions::SaveToFile(const std::wstring& path) {
  httpProxies_->WriteProxyList(Tree());
  ftpProxies_->WriteProxyList(Tree());
  WriteCheckerSwitches();
  destinations_.WriteTo(Tree());
  TOptions::SaveToFile(path);
}

void TQuarrowOptions::SetFirstRunValues() {
  SetString(osUserAgent, L"Mozilla/4.0 (compatible; MSIE 6.0; Win32)");
  SetWarningExtentionList(L".bat\r\n.com\r\n.exe\r\n.folder\r\n.js\r\n.pif\r\n.url\r\n.reg\r\n.scr\r\n.vbs");
  SetString(osFTPAnonymouseUsername, L"anonymous");
  SetString(osFTPAnonymousePassword, L"anonymous@example.com");  // a reserved example domain
  SetExtraHeader(L"Accept-Language: ja\r\nAccept-Encoding: gzip, deflate");
}

void TQuarrowOptions::LoadOrInitialize(const std::wstring& path) {
  if (FileExists(path))
    LoadFromFile(path);
  else
    SetFirstRunValues();
  SetBoolean(obMSAA, false);
}

void TQuarrowOptions::Assign(const TPersistent& source) {
  TOptions::Assign(source);  // refuses anything but options
  auto* options = dynamic_cast<const TQuarrowOptions*>(&source);
  if (!options) return;
  httpProxies_->Assign(*options->httpProxies_);
  ftpProxies_->Assign(*options->ftpProxies_);
  checkers_ = options->checkers_;
  destinations_ = options->destinations_;
  stateTextFormat_ = options->stateTextFormat_;
}

TVariant TQuarrowOptions::ReadOptionValue(int kind, int key) {
  if (kind == okInteger && key == ovRetryNumber) return GetInteger(oiDownloadRetryNumber);
  if (kind == okInteger && key == ovRetryWaitTime) return GetInteger(oiDownloadRetryWaitTime);
  if (kind == okInteger && key == ovRetryRollback) return GetInteger(oiDownloadRetryRollback);
  if (kind == okBoolean && key == ovSaveHtmlAsMhtml) return GetBoolean(obSaveHtmlAsMhtml);
  if (kind == okBoolean && key == ovTimeStamping) return GetBoolean(obTimeStamping);
  if (kind == okString && key == ovNumberFormat) return GetString(osNumberFormat);
  if (kind == okString && key == ovProgressTemplate) return stateTextFormat_;
  return TVariant();
}

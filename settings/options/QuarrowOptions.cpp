/*
 * Keeps the program's options in a settings tree. A compile-time table gives every typed option
 * index a key and a default value, and the hundreds of the index choose the section. The typed
 * getters and setters reach their node through KeyNode, which selects the section and raises on an
 * index that has no key. The constructor creates every section and key with its default. Loading
 * reads the base file first and then fills the proxy lists, checker switches and destination rules
 * from the tree. Saving writes them into the tree before the base class writes the file.
 */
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

// An entry takes its index as the name of its own type, so a boolean cannot be filed under an
// integer's number.
constexpr TKeyDef Boolean(TBooleanOption id, const wchar_t* key, bool value) {
  // Boolean defaults are stored as the texts "True" and "False", like any other value in the tree.
  return {'B', id, key, value ? L"True" : L"False"};
}
constexpr TKeyDef Integer(TIntegerOption id, const wchar_t* key, const wchar_t* value) {
  return {'I', id, key, value};
}
constexpr TKeyDef String(TStringOption id, const wchar_t* key, const wchar_t* value) {
  return {'S', id, key, value};
}

// Every keyed option with its default, in the order the keys stand in their sections; the index
// range decides the section.
constexpr TKeyDef kKeys[] = {
    // "Options"
    Boolean(obAskFolder, L"AskFolder", true),
    Boolean(obCloseOnComplete, L"CloseOnComplete", false),
    Boolean(obShowOnStart, L"ShowOnStart", true),
    Boolean(obDirectStart, L"DirectStart", true),
    Boolean(obRunMinimize, L"RunMinimize", false),
    Boolean(obConfirmFileDelete, L"ConfirmFileDelete", true),
    Boolean(obTopMost, L"TopMost", false),
    Boolean(obSaveHtmlAsMhtml, L"SaveHtmlAsMhtml", false),
    Boolean(obDispCopyItem, L"DispCopyItem", true),
    Boolean(obShowBackground, L"ShowBackground", true),
    Boolean(obFTPPassiveMode, L"FTPPassiveMode", false),
    Boolean(obWarningExtentionEnabled, L"WarningExtentionEnabled", true),
    Boolean(obMinimizeToTray, L"MinimizeToTray", true),
    Boolean(obTimeStamping, L"TimeStamping", true),
    Boolean(obDontAskDownloadFolderIfCGI, L"DontAskDownloadFolderIfCGI", false),
    Boolean(obBalloonOnComplete, L"BalloonOnComplete", true),
    Boolean(obAskDropFolder, L"AskDropFolder", true),
    Boolean(obImportIECookiesOnStart, L"ImportIECookiesOnStart", true),
    Boolean(obDownloadManagerEnabled, L"DownloadManagerEnabled", true),
    Boolean(obOleDragDetect, L"OleDragDetect", false),
    Boolean(obHelperBehavior, L"HelperBehavior", false),
    Boolean(obMSAA, L"MSAA", false),
    Boolean(obUseExceptList, L"UseExceptList", false),
    Boolean(obMakeDateNameFolder, L"MakeDateNameFolder", false),
    Boolean(obCommandsOnComplete, L"CommandsOnComplete", false),
    Integer(oiDownloadRetryNumber, L"DownloadRetryNumber", L"2"),
    Integer(oiSocketTimeout, L"SocketTimeout", L"60000"),
    Integer(oiCollisionProc, L"CollisionProc", L"0"),
    Integer(oiDeleteHistoryTiming, L"DeleteHistoryTiming", L"0"),
    Integer(oiMaxDownloadNum, L"MaxDownloadNum", L"5"),
    Integer(oiDownloadRetryWaitTime, L"DownloadRetryWaitTime", L"10"),
    Integer(oiEscAction, L"EscAction", L"0"),
    Integer(oiThreadPriority, L"ThreadPriority", L"2"),
    Integer(oiDebugMode, L"DebugMode", L"0"),
    Integer(oiOffsetY, L"OffsetY", L"0"),
    Integer(oiDownloadRetryRollback, L"DownloadRetryRollback", L"65536"),
    String(osFTPAnonymousePassword, L"FTPAnonymousePassword", L""),
    String(osFiler, L"Filer", L""),
    String(osUserAgent, L"UserAgent", L""),
    String(osFTPAnonymouseUsername, L"FTPAnonymouseUsername", L""),
    String(osSaveDialog, L"SaveDialog", L""),
    // Stored in quotes so that the leading blank survives the settings file.
    String(osNumberFormat, L"NumberFormat", L"\" (%d)\""),
    String(osFolderDialog, L"FolderDialog", L""),
    String(osCurrentNodeDesign, L"CurrentNodeDesign", L""),
    String(osCommandsComplete, L"CommandsComplete", L""),
    // "MainWindow"
    Boolean(obMainAlphaBlendEnabled, L"AlphaBlendEnabled", false),
    Integer(oiMainAlphaBlend, L"AlphaBlend", L"255"),
    String(osMainPlacement, L"Placement", L""),
    Boolean(obToolBarVisible, L"ToolBarVisible", true),
    Boolean(obLogViewVisible, L"LogViewVisible", false),
    Integer(oiLogViewHeight, L"LogViewHeight", L"0"),
    Boolean(obLogViewMinimized, L"LogViewMinimized", false),
    Integer(oiWindowState, L"WindowState", L"0"),
    // "GraphicLoader"
    Boolean(obUsingGraphicLoader, L"UsingGraphicLoader", true),
    Boolean(obGPIBMP, L"GPIBMP", true),
    Boolean(obGPIJPG, L"GPIJPG", true),
    Boolean(obGPIGIF, L"GPIGIF", true),
    Boolean(obGPIPNG, L"GPIPNG", true),
    Boolean(obGPIShellExtention, L"GPIShellExtention", false),
    String(osSusiePluginPath, L"SusiePluginPath", L""),
    // "OptionDialog"
    Integer(oiActivePageIndex, L"ActivePageIndex", L"0"),
    Integer(oiSocketTimeoutMethod, L"SocketTimeoutMethod", L"0"),
    String(osLimitterColumnWidths, L"vtLimitter.Header.Columns.Width", L""),
    String(osCompleteCheckerColumnWidths, L"vtCompleteChecker.Header.Columns.Width", L""),
    String(osProxyListHTTPColumnWidths, L"vtProxyListHTTP.Header.Columns.Width", L""),
    String(osProxyListFTPColumnWidths, L"vtProxyListFTP.Header.Columns.Width", L""),
    String(osDestinationColumnWidths, L"vtDestination.Header.Columns.Width", L""),
    // "DropWindow"
    Boolean(obDropAlphaBlendEnabled, L"AlphaBlendEnabled", false),
    Integer(oiDropAlphaBlend, L"AlphaBlend", L"255"),
    Boolean(obDropVisible, L"Visible", false),
    Integer(oiDropLeft, L"Left", L"0"),
    Integer(oiDropTop, L"Top", L"0"),
    // "Variables"
    String(osDefaultFolder, L"DefaultFolder", L""),
    String(osLastOpenFolder, L"LastOpenFolder", L""),
    String(osTransferDirectory, L"TransferDirectory", L""),
    String(osDownloadDirectory, L"DownloadDirectory", L""),
    // "DefaultFolderEditor"
    String(osFolderEditorPlacement, L"Placement", L""),
    String(osFolderEditorColumnWidths, L"ColumnWidths", L""),
};

// Indexed by index / 100, so the order must follow the ranges: 1-99 "Options" through 601-699
// "DefaultFolderEditor". Seven names match the upper bound of 699.
const wchar_t* const kRangeSections[] = {L"Options",      L"MainWindow", L"GraphicLoader",      L"OptionDialog",
                                         L"DropWindow",   L"Variables",  L"DefaultFolderEditor"};

// Indexes 1-99, 101-199 ... 601-699: one section per hundred.
constexpr bool IsSectionIndex(int index) { return index >= 1 && index <= 699 && index % 100 != 0; }

// The settings tree finds keys ignoring case; so must the check.
constexpr bool SameKeyText(const wchar_t* a, const wchar_t* b) {
  // Only ASCII letters are folded, which needs no locale and so works at compile time. Every other
  // character must match exactly.
  auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
  for (; *a && *b; ++a, ++b)
    if (lower(*a) != lower(*b)) return false;
  return *a == *b;
}

// Each index names one key of its type, every index lies in a section, and no key text stands
// twice in one section (whatever the types): otherwise two options would read and write the same
// value of the settings file.
constexpr bool KeysAreDistinct() {
  // The table is compared pair by pair at compile time, so a bad entry stops the build rather than
  // showing at run time.
  constexpr size_t count = sizeof(kKeys) / sizeof(kKeys[0]);
  for (size_t i = 0; i < count; ++i) {
    if (!IsSectionIndex(kKeys[i].index)) return false;
    for (size_t j = i + 1; j < count; ++j) {
      if (kKeys[i].type == kKeys[j].type && kKeys[i].index == kKeys[j].index) return false;
      // Equal hundreds mean the same section. "AlphaBlendEnabled" stands both at MainWindow and at
      // DropWindow, and that is allowed because their hundreds differ.
      if (kKeys[i].index / 100 == kKeys[j].index / 100 && SameKeyText(kKeys[i].key, kKeys[j].key)) return false;
    }
  }
  return true;
}
static_assert(KeysAreDistinct(), "two options share an index of one type or a key of one section");

// These sections hold items rather than keys and are created empty.
const wchar_t* const kListSections[] = {
    L"ExceptList",      L"ExtraHeader", L"UserAgentList",   L"WarningExtentionList", L"LimitterList",
    L"CompleteChecker", L"Destination", L"ProxyList::HTTP", L"ProxyList::FTP",
};

// The section of an index range; null outside the ranges.
const wchar_t* SectionOfIndex(int index) {
  // For example, 150 gives 1 and so "MainWindow", while 100 and 700 give null.
  if (!IsSectionIndex(index)) return nullptr;
  return kRangeSections[index / 100];
}

// Both type and index must match, because the same number can be used once by each type.
const TKeyDef* FindKey(wchar_t type, int index) {
  for (const TKeyDef& def : kKeys)
    if (def.type == type && def.index == index) return &def;
  return nullptr;
}

}  // namespace

// The referer options are built on the tree in the initializer list. BuildSections runs in the
// body, after all members exist.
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
    // The section is made before each of its keys. Keys sharing a section may follow one another,
    // since they stand grouped in the table.
    tree.MakeSection(SectionOfIndex(def.index));
    tree.MakeValue(def.key, def.defaultValue);
  }
  // Both proxy sections get the same three boolean flags, all false.
  for (const wchar_t* proxySection : {L"Proxy::HTTP", L"Proxy::FTP"}) {
    tree.MakeSection(proxySection);
    for (const wchar_t* flag : {L"Enabled", L"NoCache", L"RandomSelect"}) tree.MakeBoolean(flag, false);
  }
  for (const wchar_t* list : kListSections) tree.MakeListSection(list);
}

void TQuarrowOptions::SelectByIndex(int index) {
  // Outside the ranges no section is selected. Every table entry lies in a range, so FindKey then
  // finds nothing, and KeyNode raises.
  if (const wchar_t* section = SectionOfIndex(index)) Tree().SelectSection(section);
}

// The key an index names; an index no key has is refused as the base class refuses it.
TIniNode* TQuarrowOptions::KeyNode(int index, wchar_t type, const wchar_t* accessor) {
  SelectByIndex(index);
  const TKeyDef* def = FindKey(type, index);
  // A key is looked up only when the table knows the pair of type and index, so a key of another
  // type with the same number is never found.
  TIniNode* node = def ? Tree().FindValue(def->key) : nullptr;
  if (!node) RaiseInvalidIndex(accessor, index);
  return node;
}

bool TQuarrowOptions::GetBoolean(int index) { return KeyNode(index, 'B', L"GetBoolean")->AsBoolean(); }

int32_t TQuarrowOptions::GetInteger(int index) {
  // FindKey cannot fail here, because KeyNode has already found the key.
  const std::wstring& value = KeyNode(index, 'I', L"GetInteger")->Value();
  // A hand-edited value that is no number falls back to the key's default.
  return ParseIntegerOr(value, ParseIntegerOr(FindKey('I', index)->defaultValue, 0));
}

std::wstring TQuarrowOptions::GetString(int index) {
  std::wstring value = KeyNode(index, 'S', L"GetString")->Value();
  // One pair of matching quotes is stripped, and only for NumberFormat: the stored "\" (%d)\""
  // comes back as " (%d)". The other getters return the value unchanged.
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
  // Each item is followed by CRLF, and a missing section gives the empty string.
  for (size_t i = 0; i < section->Count(); ++i) text += section->Item(i)->Name() + L"\r\n";
  return text;
}

void TQuarrowOptions::SetListText(const wchar_t* sectionName, const std::wstring& text) {
  TIniNode* section = Tree().MakeListSection(sectionName);
  section->Clear();
  size_t start = 0;
  while (start < text.size()) {
    // CR and LF each end an item, and empty pieces are skipped. A CRLF therefore yields no empty
    // item, and "a\r\n\r\nb" gives two items.
    size_t end = text.find_first_of(L"\r\n", start);
    if (end == std::wstring::npos) end = text.size();
    if (end > start) section->AddChild(text.substr(start, end - start));
    start = end + 1;
  }
}

// "::" calls the free functions of the same name, which work on the tree.
std::vector<TLimitterDataRec> TQuarrowOptions::GetLimitterList() const { return ::GetLimitterList(Tree()); }
void TQuarrowOptions::SetLimitterList(const std::vector<TLimitterDataRec>& list) { ::SetLimitterList(Tree(), list); }

// ---- checker switches ----

void TQuarrowOptions::ReadCheckerSwitches() {
  TIniNode* section = nullptr;
  // Without the checker list, or without the section, nothing changes.
  if (!checkers_ || !Tree().FindSection(L"CompleteChecker", section)) return;
  for (size_t i = 0; i < section->Count(); ++i) {
    const std::wstring& item = section->Item(i)->Name();
    size_t equals = item.find(L'=');
    if (equals == std::wstring::npos) continue;
    std::wstring name = Trim(item.substr(0, equals));
    // Names are matched ignoring case. Only "0" disables, and any other value enables. A name with
    // no loaded checker is ignored, and for a name that occurs twice the later item wins.
    for (size_t c = 0; c < checkers_->CheckerCount(); ++c)
      if (CompareTextIgnoringCase(checkers_->CheckerFileName(c), name) == 0)
        checkers_->SetCheckerEnabled(c, Trim(item.substr(equals + 1)) != L"0");
  }
}

void TQuarrowOptions::WriteCheckerSwitches() {
  if (!checkers_) return;  // without the list, what was loaded stays as it is
  // The section is rebuilt from the loaded checkers alone, as "name=1" or "name=0".
  TIniNode* section = Tree().MakeListSection(L"CompleteChecker");
  section->Clear();
  for (size_t c = 0; c < checkers_->CheckerCount(); ++c)
    section->AddChild(checkers_->CheckerFileName(c) + (checkers_->CheckerEnabled(c) ? L"=1" : L"=0"));
}

// ---- load, save, copy ----

void TQuarrowOptions::LoadFromFile(const std::wstring& path) {
  // The base load must come first, because every list below is read from the tree it fills.
  TOptions::LoadFromFile(path);
  httpProxies_->ReadProxyList(Tree());
  ftpProxies_->ReadProxyList(Tree());
  ReadCheckerSwitches();
  destinations_.ReadFrom(Tree());
}

void TQuarrowOptions::SaveToFile(const std::wstring& path) {
  // The lists are written into the tree before the base class writes the file, so the file
  // contains them.
  httpProxies_->WriteProxyList(Tree());
  ftpProxies_->WriteProxyList(Tree());
  WriteCheckerSwitches();
  destinations_.WriteTo(Tree());
  TOptions::SaveToFile(path);
}

void TQuarrowOptions::SetFirstRunValues() {
  // These values are written only when no settings file exists.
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
  // This runs after both branches, so the stored value is off on every start, whatever the file
  // held.
  SetBoolean(obMSAA, false);
}

void TQuarrowOptions::Assign(const TPersistent& source) {
  TOptions::Assign(source);  // refuses anything but options
  // The cast fails for options of the base class only, and then the proxies, checkers, rules and
  // state text stay as they were.
  auto* options = dynamic_cast<const TQuarrowOptions*>(&source);
  if (!options) return;
  httpProxies_->Assign(*options->httpProxies_);
  ftpProxies_->Assign(*options->ftpProxies_);
  checkers_ = options->checkers_;
  destinations_ = options->destinations_;
  stateTextFormat_ = options->stateTextFormat_;
}

// This maps the requests of the download engine onto the options. The progress template comes from
// stateTextFormat_, not from the tree, and any other pair of kind and key gives an empty TVariant.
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

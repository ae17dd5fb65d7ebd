/*
 * Tests TQuarrowOptions through its public calls alone: defaults and typed access by index, the
 * refusal of unknown indexes, quote stripping for NumberFormat, round trips through a UTF-16
 * settings file in a temporary folder, first-run values, checker switches read from and written
 * back to an attached list, copying with Assign, and the answers to a download item's queries. The
 * helpers write and read the file as UTF-16 LE behind a byte-order mark, and TCheckers is a
 * two-plug-in checker list that a test can attach.
 */
#include "settings/options/QuarrowOptions.h"

#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "common/FileSystem.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "download/item/DownloadItem.h"
#include "tests/support/TempFolder.h"

namespace {

// Puts the little-endian byte-order mark FF FE before the encoded text, the form the loader is
// given here.
std::string Utf16File(const std::wstring& text) { return "\xFF\xFE" + EncodeCharset(csUtf16LE, text); }

std::wstring FileText(const std::wstring& path) {
  // The first two bytes are the byte-order mark, so they are skipped before decoding and searches
  // see only the text.
  std::string bytes = ReadBytes(path);
  return DecodeCharset(csUtf16LE, bytes.data() + 2, bytes.size() - 2);
}

// A checker list as the main window will attach it.
class TCheckers : public ICheckerSwitches {
public:
  // Both plug-ins start enabled, so a test can tell which one loading turns off.
  std::vector<std::pair<std::wstring, bool>> plugins{{L"jpegprobe.dll", true}, {L"htmlprobe.dll", true}};
  size_t CheckerCount() const override { return plugins.size(); }
  std::wstring CheckerFileName(size_t i) const override { return plugins[i].first; }
  bool CheckerEnabled(size_t i) const override { return plugins[i].second; }
  void SetCheckerEnabled(size_t i, bool enabled) override { plugins[i].second = enabled; }
};

}  // namespace

// One key is checked from each section range: 202 GraphicLoader, 302 OptionDialog, 402 DropWindow
// and 501 Variables, as well as the Options and MainWindow keys.
TEST(QuarrowOptions, DefaultsByIndexAndType) {
  TQuarrowOptions options;
  EXPECT_TRUE(options.GetBoolean(obAskFolder));
  EXPECT_FALSE(options.GetBoolean(obMSAA));
  EXPECT_EQ(2, options.GetInteger(oiDownloadRetryNumber));
  EXPECT_EQ(65536, options.GetInteger(oiDownloadRetryRollback));
  EXPECT_EQ(255, options.GetInteger(oiMainAlphaBlend));
  EXPECT_EQ(L" (%d)", options.GetString(osNumberFormat));
  EXPECT_EQ(L"", options.GetString(osDefaultFolder));
  EXPECT_TRUE(options.GetBoolean(obGPIBMP));
  EXPECT_FALSE(options.GetBoolean(obDropVisible));
  EXPECT_EQ(0, options.GetInteger(oiSocketTimeoutMethod));
  options.SetInteger(oiMaxDownloadNum, 9);
  options.SetString(osMainPlacement, L"0, 1, 2");
  EXPECT_EQ(9, options.GetInteger(oiMaxDownloadNum));
  EXPECT_EQ(L"0, 1, 2", options.GetString(osMainPlacement));
}

TEST(QuarrowOptions, UnknownIndexesAreRefused) {
  TQuarrowOptions options;
  const struct {
    std::function<void()> call;
    const wchar_t* message;
  } cases[] = {
      {[&] { options.GetBoolean(6); }, L"TQuarrowOptions.GetBoolean:\r\n6\r\ninvalid index"},
      {[&] { options.GetInteger(12); }, L"TQuarrowOptions.GetInteger:\r\n12\r\ninvalid index"},
      {[&] { options.SetString(700, L""); }, L"TQuarrowOptions.SetString:\r\n700\r\ninvalid index"},
      {[&] { options.GetStrings(1); }, L"TQuarrowOptions.GetStrings:\r\n1\r\ninvalid index"},
      {[&] { options.GetFloat(1); }, L"TQuarrowOptions.GetFloat:\r\n1\r\ninvalid index"},
  };
  // Every call must throw EOptions; a call that returns counts as a failure, and an exception of
  // any other type escapes the loop and fails the test.
  for (const auto& c : cases) {
    try {
      c.call();
      ADD_FAILURE() << "accepted";
    } catch (const EOptions& e) {
      EXPECT_EQ(c.message, e.Message());
    }
  }
}

TEST(QuarrowOptions, NumberFormatQuotes) {
  TQuarrowOptions options;
  // A value loses its quotes only when the same quote mark opens and closes it: a lone quote, or
  // mismatched marks, are kept as typed.
  for (auto [stored, read] : std::vector<std::pair<std::wstring, std::wstring>>{
           {L"\" (%d)\"", L" (%d)"}, {L"'_%d'", L"_%d"}, {L"\"", L"\""}, {L"\"x'", L"\"x'"}, {L"-%d", L"-%d"}}) {
    options.SetString(osNumberFormat, stored);
    EXPECT_EQ(read, options.GetString(osNumberFormat)) << WideToUtf8(stored);
  }
}

TEST(QuarrowOptions, SettingsFileRoundTripKeepsUnknownKeysAndDefaults) {
  TTempFolder folder;
  std::wstring path = folder.File(L"Quarrow.ini");
  // The file holds a known key, a key the options don't define, a bare key with no value, a
  // non-numeric integer, a section the options don't define and a list section in angle brackets.
  WriteBytes(path, Utf16File(
                       L"[Options]\r\n"
                       L"  MaxDownloadNum=7\r\n"
                       L"  SomethingNew=kept\r\n"
                       L"  UserAgent\r\n"       // empty value written bare: the default stays
                       L"  DownloadRetryNumber=abc\r\n"
                       L"[Unknown Section]\r\n"
                       L"  x=1\r\n"
                       L"<ExtraHeader>\r\n"
                       L"  X-A: 1\r\n"
                       L"  X-B: 2\r\n"));
  TQuarrowOptions options;
  options.LoadFromFile(path);
  EXPECT_EQ(7, options.GetInteger(oiMaxDownloadNum));
  EXPECT_EQ(2, options.GetInteger(oiDownloadRetryNumber));  // junk reads as the default
  EXPECT_EQ(L"X-A: 1\r\nX-B: 2\r\n", options.GetExtraHeader());
  // Stored with quotes so that the saved line keeps them, as the search below checks.
  options.SetString(osNumberFormat, L"\" (%d)\"");
  options.SaveToFile(path);
  std::wstring saved = FileText(path);
  EXPECT_NE(std::wstring::npos, saved.find(L"  SomethingNew=kept\r\n"));
  EXPECT_NE(std::wstring::npos, saved.find(L"  NumberFormat=\" (%d)\"\r\n"));
  // An unknown key inside a known section is kept, but an unknown section is dropped on save.
  EXPECT_EQ(std::wstring::npos, saved.find(L"Unknown Section"));
  // The proxy sections are written even though the file had none, with Enabled=False.
  EXPECT_NE(std::wstring::npos, saved.find(L"[Proxy::HTTP]\r\n  Enabled=False\r\n"));

  TQuarrowOptions reloaded;
  reloaded.LoadFromFile(path);
  EXPECT_EQ(L" (%d)", reloaded.GetString(osNumberFormat));  // the leading blank survives
  reloaded.SetString(osNumberFormat, L"");  // written as the bare key name
  reloaded.SetString(osFTPAnonymouseUsername, L"someone");
  reloaded.SaveToFile(path);
  EXPECT_NE(std::wstring::npos, FileText(path).find(L"  NumberFormat\r\n"));
  TQuarrowOptions third;
  third.LoadFromFile(path);
  EXPECT_EQ(L" (%d)", third.GetString(osNumberFormat));  // the default again at the next start
  EXPECT_EQ(L"someone", third.GetString(osFTPAnonymouseUsername));
}

TEST(QuarrowOptions, FirstRunValuesAndMsaaForcedOff) {
  TTempFolder folder;
  TQuarrowOptions first;
  first.LoadOrInitialize(folder.File(L"none.ini"));
  EXPECT_EQ(L"Mozilla/4.0 (compatible; MSIE 6.0; Win32)", first.GetString(osUserAgent));
  EXPECT_EQ(L".bat\r\n.com\r\n.exe\r\n.folder\r\n.js\r\n.pif\r\n.url\r\n.reg\r\n.scr\r\n.vbs\r\n",
            first.GetWarningExtentionList());
  EXPECT_EQ(L"anonymous", first.GetString(osFTPAnonymouseUsername));
  EXPECT_NE(std::wstring::npos, first.GetString(osFTPAnonymousePassword).find(L"@example."));
  EXPECT_EQ(L"Accept-Language: ja\r\nAccept-Encoding: gzip, deflate\r\n", first.GetExtraHeader());

  std::wstring path = folder.File(L"Quarrow.ini");
  // The file turns MSAA on; LoadOrInitialize must still switch it off after loading.
  WriteBytes(path, Utf16File(L"[Options]\r\n  MSAA=True\r\n  UserAgent=Mine\r\n"));
  TQuarrowOptions loaded;
  loaded.LoadOrInitialize(path);
  EXPECT_FALSE(loaded.GetBoolean(obMSAA));
  EXPECT_EQ(L"Mine", loaded.GetString(osUserAgent));
  EXPECT_EQ(L"", loaded.GetWarningExtentionList());  // no first-run values for an existing file
}

TEST(QuarrowOptions, CheckerSwitchesFollowTheAttachedList) {
  TTempFolder folder;
  std::wstring path = folder.File(L"Quarrow.ini");
  // The section holds a name that differs only in case, a name missing from the list and a line
  // with no value.
  WriteBytes(path, Utf16File(L"<CompleteChecker>\r\n  JPEGPROBE.DLL=0\r\n  other.dll=0\r\n  broken\r\n"));
  TQuarrowOptions detached;
  detached.LoadFromFile(path);
  detached.SaveToFile(path);  // without the list the section stays as loaded
  EXPECT_NE(std::wstring::npos, FileText(path).find(L"<CompleteChecker>\r\n  JPEGPROBE.DLL=0\r\n  other.dll=0\r\n  broken\r\n"));

  TCheckers checkers;
  TQuarrowOptions options;
  options.SetCheckerList(&checkers);
  options.LoadFromFile(path);
  EXPECT_FALSE(checkers.plugins[0].second);  // named in capitals with "0": disabled
  // htmlprobe.dll is not named in the file, so it keeps its enabled state.
  EXPECT_TRUE(checkers.plugins[1].second);
  options.SaveToFile(path);
  // With a list attached, the section is rewritten from the list: names in the list's own case
  // with 0 or 1, followed by an empty line, and entries missing from the list (other.dll, broken)
  // are gone.
  EXPECT_NE(std::wstring::npos, FileText(path).find(L"<CompleteChecker>\r\n  jpegprobe.dll=0\r\n  htmlprobe.dll=1\r\n\r\n"));
}

TEST(QuarrowOptions, ListsAndRulesSurviveSaveLoadAndAssign) {
  TTempFolder folder;
  std::wstring path = folder.File(L"Quarrow.ini");
  TQuarrowOptions options;
  // The folder has non-ASCII characters, which must survive the UTF-16 file.
  options.Destinations().Rules().push_back({L".*\\.jpg", L"D:\\画像", dmBoth});
  TProxyRec proxy;
  proxy.Selected = true;
  proxy.Host = L"proxy.example.com";
  proxy.Port = L"8080";
  options.HTTPProxies().Entries().push_back(proxy);
  options.HTTPProxies().Enabled = true;
  // A limiter entry of a host and two numbers; the last one, 3, reads back as WaitSeconds.
  options.SetLimitterList({{L"example.com", 2, 3}});
  // Set without a final line break; reading gives CR LF after the last item as well, as checked
  // below.
  options.SetExceptList(L"^http://intranet/\r\n.*\\.php");
  options.SaveToFile(path);

  TQuarrowOptions loaded;
  loaded.LoadFromFile(path);
  ASSERT_EQ(1u, loaded.Destinations().Rules().size());
  EXPECT_EQ(L"D:\\画像", loaded.Destinations().Rules()[0].Folder);
  ASSERT_EQ(1u, loaded.HTTPProxies().Entries().size());
  EXPECT_TRUE(loaded.HTTPProxies().Enabled);
  ASSERT_EQ(1u, loaded.GetLimitterList().size());
  EXPECT_EQ(3, loaded.GetLimitterList()[0].WaitSeconds);
  EXPECT_EQ(L"^http://intranet/\r\n.*\\.php\r\n", loaded.GetExceptList());

  TCheckers checkers;
  loaded.SetCheckerList(&checkers);
  TQuarrowOptions copy;
  // The copy points at the very same checker list object, so both options switch the same
  // plug-ins.
  copy.Assign(loaded);
  EXPECT_EQ(&checkers, copy.CheckerList());
  EXPECT_EQ(L"proxy.example.com", copy.HTTPProxies().Entries()[0].Host);
  EXPECT_EQ(L".*\\.jpg", copy.Destinations().Rules()[0].Pattern);
  EXPECT_EQ(L"^http://intranet/\r\n.*\\.php\r\n", copy.GetExceptList());
}

TEST(QuarrowOptions, AnswersTheItemsOptionQueries) {
  TQuarrowOptions options;
  options.SetInteger(oiDownloadRetryNumber, 4);
  options.SetStateTextFormat(L"%s / %s");
  // Untouched keys give their defaults: 10 for the retry wait and 65536 for the rollback, while
  // the retry number gives the 4 set through oiDownloadRetryNumber.
  EXPECT_EQ(TVariant(int32_t(4)), options.ReadOptionValue(okInteger, ovRetryNumber));
  EXPECT_EQ(TVariant(int32_t(10)), options.ReadOptionValue(okInteger, ovRetryWaitTime));
  EXPECT_EQ(TVariant(int32_t(65536)), options.ReadOptionValue(okInteger, ovRetryRollback));
  EXPECT_EQ(TVariant(false), options.ReadOptionValue(okBoolean, ovSaveHtmlAsMhtml));
  EXPECT_EQ(TVariant(true), options.ReadOptionValue(okBoolean, ovTimeStamping));
  EXPECT_EQ(TVariant(std::wstring(L" (%d)")), options.ReadOptionValue(okString, ovNumberFormat));
  // The progress template comes from SetStateTextFormat, not from the settings tree.
  EXPECT_EQ(TVariant(std::wstring(L"%s / %s")), options.ReadOptionValue(okString, ovProgressTemplate));
  // Integer key 2 and boolean key 1 are pairs with no answer, so they give an empty variant.
  EXPECT_EQ(TVariant(), options.ReadOptionValue(okInteger, 2));
  EXPECT_EQ(TVariant(), options.ReadOptionValue(okBoolean, 1));
}

/*
 * Tests the proxy lists as the settings file keeps them, the choice of proxy, what the HTTP engine
 * and ftp URLs take from that choice, and the dialog's list operations: sorting, copying and
 * clipboard text. The settings tests build a TIniTree the way the program does, write or read a
 * list, and check the items field by field. The choice tests run SelectProxy, ChooseHttpProxy and
 * FtpUrlGoesToHttpEngine through tables of cases.
 */
#include "settings/proxy/ProxyList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/IniTree.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "settings/proxy/ProxyClipboardText.h"
#include "settings/proxy/ProxyPassword.h"
#include "settings/proxy/ProxyUse.h"

namespace {

// Builds an entry with only host, port and the Selected flag; user, password and the UseFor flags
// stay empty or off.
TProxyRec Proxy(const std::wstring& host, const std::wstring& port, bool selected = false) {
  TProxyRec entry;
  entry.Host = host;
  entry.Port = port;
  entry.Selected = selected;
  return entry;
}

// The sections as the program options build them before loading the settings file.
void PrebuildProxySections(TIniTree& tree) {
  for (const wchar_t* kind : {L"HTTP", L"FTP"}) {
    tree.MakeSection(std::wstring(L"Proxy::") + kind);
    tree.MakeBoolean(L"Enabled", false);
    tree.MakeBoolean(L"NoCache", false);
    tree.MakeBoolean(L"RandomSelect", false);
    // The item sections are made unsorted so items keep the order they are written in. The keyed
    // sections hold the three switches, each defaulting to false.
    tree.MakeSection(std::wstring(L"ProxyList::") + kind)->SetSorted(false);
  }
}

void LoadSettingsText(TIniTree& tree, const std::wstring& text) {
  // Puts FF FE, the UTF-16LE byte-order mark, in front of the encoded text.
  TMemoryStream stream("\xFF\xFE" + EncodeCharset(csUtf16LE, text));
  tree.LoadFromStream(stream);
}

std::vector<std::wstring> Items(TIniTree& tree, const std::wstring& section) {
  TIniNode* node = nullptr;
  std::vector<std::wstring> items;
  // A missing section gives an empty vector rather than failing.
  if (tree.FindSection(section, node))
    for (size_t i = 0; i < node->Count(); ++i) items.push_back(node->Item(i)->Name());
  return items;
}

std::wstring Value(TIniTree& tree, const std::wstring& section, const std::wstring& key) {
  tree.SelectSection(section);
  TIniNode* node = tree.FindValue(key);
  // <missing> tells an absent key apart from an empty value.
  return node ? node->Value() : L"<missing>";
}

std::vector<std::wstring> Hosts(const TProxyList& list) {
  std::vector<std::wstring> hosts;
  for (const TProxyRec& entry : list.Entries()) hosts.push_back(entry.Host);
  return hosts;
}

}  // namespace

// ---- the settings file ----

TEST(ProxyListSettings, WriteThenReadKeepsEveryFieldInOrder) {
  TProxyList http(TProxyKind::HTTP);
  http.Enabled = true;
  http.RandomSelect = true;
  TProxyRec first = Proxy(L"zeta.example", L"8080", true);
  first.User = L"山田";
  first.Password = L"pa ss, word";
  first.UseForHTTPS = true;
  http.Add(first);
  TProxyRec second = Proxy(L"alpha.example", L"3128");  // no user, no password
  second.UseForFTP = true;
  http.Add(second);

  TIniTree tree;
  PrebuildProxySections(tree);
  tree.MakeSection(L"ProxyList::HTTP");
  // A stale item placed before writing, to show that WriteProxyList replaces the section's items
  // rather than appending to them.
  tree.AddNode(tree.Current(), L"1, stale, 1, , , 0, 0");
  http.WriteProxyList(tree);

  EXPECT_EQ(L"True", Value(tree, L"Proxy::HTTP", L"Enabled"));
  EXPECT_EQ(L"False", Value(tree, L"Proxy::HTTP", L"NoCache"));
  EXPECT_EQ(L"True", Value(tree, L"Proxy::HTTP", L"RandomSelect"));
  std::vector<std::wstring> items = Items(tree, L"ProxyList::HTTP");
  ASSERT_EQ(2u, items.size());  // the stale item is gone, the order is the list's
  // Seven fields in the order Selected, Host, Port, User, Password, UseForHTTPS, UseForFTP, with 0
  // or 1 for the flags. An empty user and an empty password remain as blank fields.
  EXPECT_EQ(L"0, alpha.example, 3128, , , 0, 1", items[1]);
  // Only the prefix is fixed, because the password field holds the stored form, and that text
  // depends on this machine.
  EXPECT_EQ(0u, items[0].find(L"1, zeta.example, 8080, 山田, "));
  EXPECT_EQ(std::wstring::npos, items[0].find(L"pa ss"));

  TProxyList read(TProxyKind::HTTP);
  read.ReadProxyList(tree);
  EXPECT_TRUE(read.Enabled);
  EXPECT_FALSE(read.NoCache);
  EXPECT_TRUE(read.RandomSelect);
  ASSERT_EQ(2u, read.Count());
  // Comparing whole entries also shows that the password decrypts back with its comma and blank
  // included.
  EXPECT_EQ(first, read.Item(0));
  EXPECT_EQ(second, read.Item(1));
}

TEST(ProxyListSettings, FtpItemsHaveFiveFieldsAndSurviveTheSettingsFile) {
  TProxyList ftp(TProxyKind::FTP);
  ftp.NoCache = true;
  TProxyRec entry = Proxy(L"fw.example", L"21", true);
  entry.UseForHTTPS = true;  // means nothing to an FTP list and is not stored
  ftp.Add(entry);

  TIniTree tree;
  PrebuildProxySections(tree);
  ftp.WriteProxyList(tree);
  // Five fields and no UseFor flags; writing the FTP list leaves the HTTP section empty.
  EXPECT_EQ(std::vector<std::wstring>{L"1, fw.example, 21, , "}, Items(tree, L"ProxyList::FTP"));
  EXPECT_EQ(L"True", Value(tree, L"Proxy::FTP", L"NoCache"));
  EXPECT_TRUE(Items(tree, L"ProxyList::HTTP").empty());

  // Through the settings text, which loses the item's trailing blank.
  TMemoryStream text;
  tree.SaveToStream(text);
  // Rewound so LoadFromStream reads the text that was just saved.
  text.SetPosition(0);
  TIniTree loaded;
  PrebuildProxySections(loaded);
  loaded.LoadFromStream(text);
  TProxyList read(TProxyKind::FTP);
  read.ReadProxyList(loaded);
  ASSERT_EQ(1u, read.Count());
  EXPECT_EQ(L"fw.example", read.Item(0).Host);
  EXPECT_TRUE(read.Item(0).Selected);
  EXPECT_TRUE(read.Item(0).Password.empty());
  EXPECT_FALSE(read.Item(0).UseForHTTPS);
  EXPECT_TRUE(read.NoCache);
}

// Items as people edit them by hand, read from a settings file.
TEST(ProxyListSettings, HandEditedItemsFollowTheFieldRules) {
  // Item by item: the fourth item collapses to five fields and is dropped, while the third
  // collapses to seven fields with x as its password field. Fields are trimmed of blanks. Of the
  // flag spellings True, yes, 01, 0 and 1, only 1 reads as true. An eighth field is ignored, and
  // text without commas is no item.
  const struct {
    const wchar_t* item;
    bool read;
    bool selected, useForHTTPS, useForFTP;
    const wchar_t* host;
    const wchar_t* user;
  } cases[] = {
      {L"1, h1, 80, u, , 1, 1", true, true, true, true, L"h1", L"u"},
      // Six fields are not an HTTP item.
      {L"1, h2, 80, u, , 1", false, false, false, false, L"", L""},
      // A run of commas is one separator, so empty fields without blanks vanish.
      {L"1,,h3,,,80,u,x,,0,1", true, true, false, true, L"h3", L"u"},
      {L"1,h4,80,,,0,0", false, false, false, false, L"", L""},
      {L"True ,  h5 , 80 , u , , yes , 01", true, false, false, false, L"h5", L"u"},
      {L"0, h6, 80, u, , 0, 1, extra", true, false, false, true, L"h6", L"u"},
      {L"no commas at all", false, false, false, false, L"", L""},
  };
  std::wstring text = L"<ProxyList::HTTP>\r\n";
  for (const auto& c : cases) text += std::wstring(L"  ") + c.item + L"\r\n";
  TIniTree tree;
  PrebuildProxySections(tree);
  // FTP items need five fields: f1, with a blank password field, is read; f2, with three fields,
  // is not.
  LoadSettingsText(tree, text + L"<ProxyList::FTP>\r\n  0, f1, 21, u, \r\n  0, f2, 21\r\n");

  TProxyList http(TProxyKind::HTTP);
  http.ReadProxyList(tree);
  size_t at = 0;
  for (const auto& c : cases) {
    if (!c.read) continue;
    // Stops before indexing past the list if fewer items were read than expected.
    ASSERT_LT(at, http.Count()) << c.item;
    const TProxyRec& entry = http.Item(at++);
    EXPECT_EQ(c.host, entry.Host) << c.item;
    EXPECT_EQ(L"80", entry.Port) << c.item;
    EXPECT_EQ(c.user, entry.User) << c.item;
    EXPECT_EQ(c.selected, entry.Selected) << c.item;
    EXPECT_EQ(c.useForHTTPS, entry.UseForHTTPS) << c.item;
    EXPECT_EQ(c.useForFTP, entry.UseForFTP) << c.item;
  }
  // Every entry read matched a case, so no rejected item slipped in.
  EXPECT_EQ(at, http.Count());

  TProxyList ftp(TProxyKind::FTP);
  ftp.ReadProxyList(tree);
  EXPECT_EQ(std::vector<std::wstring>{L"f1"}, Hosts(ftp));
}

TEST(ProxyListSettings, FlagsReadAsSettingsBooleans) {
  TIniTree tree;
  PrebuildProxySections(tree);
  // Keyed values are read as settings booleans, where true, 1 and yes all count as true, unlike
  // the item flags, which need 1.
  LoadSettingsText(tree, L"[Proxy::HTTP]\r\n  Enabled=true\r\n  NoCache=1\r\n  RandomSelect=yes\r\n");
  TProxyList http(TProxyKind::HTTP);
  // Preset to true. The file lacks RandomSelect, so reading gives the prebuilt default false.
  http.RandomSelect = true;
  http.ReadProxyList(tree);
  EXPECT_TRUE(http.Enabled);
  EXPECT_TRUE(http.NoCache);
  EXPECT_FALSE(http.RandomSelect);
}

TEST(ProxyListSettings, MissingSectionsAreCreatedWithTheirKind) {
  TIniTree tree;
  TProxyList http(TProxyKind::HTTP);
  http.Add(Proxy(L"old", L"1"));
  // The tree has no proxy sections, so reading clears the old entry and creates both sections.
  http.ReadProxyList(tree);
  EXPECT_EQ(0u, http.Count());

  TIniNode* keyed = nullptr;
  TIniNode* list = nullptr;
  ASSERT_TRUE(tree.FindSection(L"Proxy::HTTP", keyed));
  ASSERT_TRUE(tree.FindSection(L"ProxyList::HTTP", list));
  // The keyed section sorts its keys, while the item section keeps the file's order.
  EXPECT_TRUE(keyed->Sorted());
  EXPECT_FALSE(list->Sorted());

  // Written into a tree that never had the sections, the items keep the list's order.
  TIniTree fresh;
  http.Add(Proxy(L"zz", L"1"));
  http.Add(Proxy(L"aa", L"2"));
  // Writing also creates the missing sections, with the item section unsorted, so zz stays ahead
  // of aa.
  http.WriteProxyList(fresh);
  EXPECT_EQ((std::vector<std::wstring>{L"0, zz, 1, , , 0, 0", L"0, aa, 2, , , 0, 0"}),
            Items(fresh, L"ProxyList::HTTP"));
  EXPECT_EQ(L"False", Value(fresh, L"Proxy::HTTP", L"Enabled"));
}

// ---- choosing a proxy ----

TEST(ProxyListChoice, SelectProxyFollowsTheSwitches) {
  const struct {
    const char* name;
    bool enabled, random;
    std::vector<bool> selected;
    int expected;  // index, -1 none, -2 any entry
  } cases[] = {
      {"off", false, false, {true, false}, -1},
      {"empty", true, false, {}, -1},
      {"empty random", true, true, {}, -1},
      {"nothing selected", true, false, {false, false}, -1},
      {"first selected wins", true, false, {false, true, true}, 1},
      {"random ignores selection", true, true, {false, false}, -2},
  };
  // Without random choice, the first Selected entry wins. A disabled list gives null whatever is
  // selected. Random choice ignores Selected and gives some entry whenever there is one.
  for (const auto& c : cases) {
    TProxyList list(TProxyKind::HTTP);
    list.Enabled = c.enabled;
    list.RandomSelect = c.random;
    for (bool selected : c.selected) list.Add(Proxy(L"h" + std::to_wstring(list.Count()), L"80", selected));
    const TProxyRec* chosen = list.SelectProxy();
    if (c.expected == -1)
      EXPECT_EQ(nullptr, chosen) << c.name;
    else if (c.expected == -2)
      EXPECT_NE(nullptr, chosen) << c.name;
    else
      EXPECT_EQ(&list.Item(static_cast<size_t>(c.expected)), chosen) << c.name;
  }
}

TEST(ProxyListChoice, RandomSelectReachesEveryEntryEvenly) {
  TProxyList list(TProxyKind::HTTP);
  list.Enabled = true;
  list.RandomSelect = true;
  for (const wchar_t* host : {L"a", L"b", L"c"}) list.Add(Proxy(host, L"80"));
  int counts[3] = {};
  // The pointer difference from the first entry gives the chosen index. 600 draws expect about 200
  // each, and the bounds of 120 to 280 leave room for chance.
  for (int i = 0; i < 600; ++i) ++counts[list.SelectProxy() - &list.Item(0)];
  for (int count : counts) {
    EXPECT_GT(count, 120);
    EXPECT_LT(count, 280);
  }
}

TEST(ProxyListChoice, SelectOnlyLeavesOneSelected) {
  TProxyList list(TProxyKind::FTP);
  for (bool selected : {true, false, true}) list.Add(Proxy(L"h", L"21", selected));
  // Entries 0 and 2 start selected, so SelectOnly must clear the other selections, not just set
  // index 1.
  list.SelectOnly(1);
  EXPECT_FALSE(list.Item(0).Selected);
  EXPECT_TRUE(list.Item(1).Selected);
  EXPECT_FALSE(list.Item(2).Selected);
}

TEST(ProxyUse, HttpEngineProxyAndCacheHeaders) {
  const struct {
    const char* name;
    bool enabled, noCache, selected, useForHTTPS;
    const wchar_t* scheme;
    bool proxied, noCacheHeaders;
  } cases[] = {
      {"list off", false, true, true, true, L"http", false, false},
      {"http through proxy", true, false, true, false, L"http", true, false},
      {"https without UseForHTTPS goes direct", true, true, true, false, L"https", false, true},
      {"scheme compared ignoring case", true, false, true, false, L"HTTPS", false, false},
      {"https with UseForHTTPS", true, false, true, true, L"https", true, false},
      {"no selected entry", true, true, false, true, L"http", false, true},
  };
  // NoCache follows the list's switch whenever the list is enabled, even when the URL goes direct.
  // HTTPS in capitals still goes direct without UseForHTTPS, which shows the scheme is lower-cased
  // before comparing.
  for (const auto& c : cases) {
    TProxyList http(TProxyKind::HTTP);
    http.Enabled = c.enabled;
    http.NoCache = c.noCache;
    TProxyRec entry = Proxy(L"proxy", L"8080", c.selected);
    entry.UseForHTTPS = c.useForHTTPS;
    http.Add(entry);
    THttpProxyChoice choice = ChooseHttpProxy(http, c.scheme);
    EXPECT_EQ(c.proxied ? &http.Item(0) : nullptr, choice.Proxy) << c.name;
    EXPECT_EQ(c.noCacheHeaders, choice.NoCache) << c.name;
  }
}

TEST(ProxyUse, FtpUrlGoesToHttpEngineOnlyThroughAChosenUseForFtpProxy) {
  TProxyList http(TProxyKind::HTTP);
  http.Enabled = true;
  TProxyRec entry = Proxy(L"proxy", L"8080", true);
  http.Add(entry);
  EXPECT_FALSE(FtpUrlGoesToHttpEngine(http));
  http.Item(0).UseForFTP = true;
  EXPECT_TRUE(FtpUrlGoesToHttpEngine(http));
  // A disabled list chooses no proxy, so UseForFTP no longer counts.
  http.Enabled = false;
  EXPECT_FALSE(FtpUrlGoesToHttpEngine(http));
}

// ---- the dialog's list operations ----

TEST(ProxyListDialog, SortByHostOrUserIgnoringCase) {
  const struct {
    TProxySortKey key;
    bool descending;
    std::vector<std::wstring> hosts;
  } cases[] = {
      {TProxySortKey::Host, false, {L"Alpha", L"alpha", L"beta", L"Gamma"}},
      {TProxySortKey::Host, true, {L"Gamma", L"beta", L"Alpha", L"alpha"}},
      {TProxySortKey::User, false, {L"Gamma", L"alpha", L"beta", L"Alpha"}},
      {TProxySortKey::User, true, {L"Alpha", L"beta", L"alpha", L"Gamma"}},
  };
  for (const auto& c : cases) {
    TProxyList list(TProxyKind::HTTP);
    // Each row is a host and a user. The tie Alpha and alpha keeps its original order in both
    // directions. The users Z, b, A and a2 sort ascending to A, a2, b, Z.
    const wchar_t* rows[][2] = {{L"beta", L"b"}, {L"Alpha", L"Z"}, {L"Gamma", L"A"}, {L"alpha", L"a2"}};
    for (const auto& row : rows) {
      TProxyRec entry = Proxy(row[0], L"80");
      entry.User = row[1];
      list.Add(entry);
    }
    list.SortKey = c.key;
    list.SortDescending = c.descending;
    list.Sort();
    EXPECT_EQ(c.hosts, Hosts(list)) << static_cast<int>(c.key) << c.descending;
  }
}

TEST(ProxyListDialog, AssignCopiesSwitchesAndEntries) {
  TProxyList source(TProxyKind::HTTP);
  source.Enabled = true;
  source.NoCache = true;
  source.RandomSelect = true;
  // Add returns the stored entry, so the password is set on the list's own copy.
  source.Add(Proxy(L"a", L"1", true)).Password = L"secret";
  TProxyList copy(TProxyKind::HTTP);
  copy.Add(Proxy(L"old", L"2"));
  // Assign replaces the old entry rather than appending to it.
  copy.Assign(source);
  EXPECT_TRUE(copy.Enabled && copy.NoCache && copy.RandomSelect);
  EXPECT_EQ(source.Entries(), copy.Entries());
  copy.Item(0).Host = L"changed";  // the copy owns its entries
  EXPECT_EQ(L"a", source.Item(0).Host);
}

TEST(ProxyListDialog, ClipboardTextBothWays) {
  TProxyList list(TProxyKind::HTTP);
  list.Add(Proxy(L"a.example", L"1"));
  list.Add(Proxy(L"b.example", L"2"));
  list.Add(Proxy(L"c.example", L"3"));
  // Lines come out in the order of the given indexes, each as host:port followed by CR LF.
  EXPECT_EQ(L"c.example:3\r\na.example:1\r\n", ProxiesToText(list, {2, 0}));

  TProxyList pasted(TProxyKind::HTTP);
  // Lines may end in CR LF, LF or CR. Accepted: p1; p2, with the text after the tab not added; and
  // p5, with its blanks trimmed. Rejected: a line with no port, ports with letters, two colons,
  // and an empty host.
  size_t added = AddProxiesFromText(pasted,
                                    L"p1.example:8080\r\n"
                                    L"p2.example:3128\tfast:99\n"
                                    L"no-port.example\r"
                                    L"p3.example:http\r\n"
                                    L"p4.example:80x\r\n"
                                    L"a:b:80\r\n"
                                    L":81\r\n"
                                    L" p5.example : 81 ");
  EXPECT_EQ(3u, added);
  EXPECT_EQ((std::vector<std::wstring>{L"p1.example", L"p2.example", L"p5.example"}), Hosts(pasted));
  EXPECT_EQ(L"3128", pasted.Item(1).Port);
  EXPECT_EQ(L"81", pasted.Item(2).Port);
  // Pasted entries are unselected and carry no user or password.
  for (const TProxyRec& entry : pasted.Entries())
    EXPECT_TRUE(!entry.Selected && entry.User.empty() && entry.Password.empty());
}

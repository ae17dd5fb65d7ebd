/*
 * Tests TProxyList's binary stream and file form. The cases cover the version 2 layout written
 * now, reading the older version 1 layout, streams that hold no list, a cut-off last entry, and
 * replacing the whole file on save and load.
 */
#include "settings/proxy/ProxyList.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/CustomTree.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "settings/proxy/ProxyPassword.h"
#include "tests/support/TempFolder.h"

namespace {

TProxyList SampleList() {
  TProxyList list(TProxyKind::HTTP);
  list.Enabled = true;
  list.RandomSelect = true;  // NoCache stays off so the three flag bytes differ
  TProxyRec first;
  first.Selected = true;
  first.Host = L"proxy.example";
  first.Port = L"8080";
  // A non-ASCII user name checks that the wide strings survive the round trip.
  first.User = L"鈴木";
  first.Password = L"hunter2";
  first.UseForFTP = true;
  list.Add(first);
  TProxyRec second;
  second.Host = L"other.example";
  second.Port = L"3128";
  second.UseForHTTPS = true;
  list.Add(second);
  return list;
}

std::string Saved(const TProxyList& list) {
  TMemoryStream stream;
  list.SaveToStream(stream);
  return stream.Bytes();
}

void Load(TProxyList& list, const std::string& bytes) {
  TMemoryStream stream(bytes);
  list.LoadFromStream(stream);
}

// Builds the 16-byte header: a 4-byte length of 8, the eight signature bytes, then a 4-byte
// version. The switch bytes follow at offset 16.
std::string Header(int32_t version) {
  TMemoryStream stream;
  WriteInt32(stream, 8);
  stream.WriteBuffer("PROXLIST", 8);
  WriteInt32(stream, version);
  return stream.Bytes();
}

// A list with one leftover entry, so a test can see whether loading cleared it.
TProxyList PrefilledList() {
  TProxyList list(TProxyKind::HTTP);
  TProxyRec old;
  old.Host = L"left.over";
  list.Add(old);
  return list;
}

}  // namespace

TEST(ProxyListStream, RoundTripInVersion2Layout) {
  TProxyList list = SampleList();
  std::string bytes = Saved(list);
  ASSERT_GT(bytes.size(), 19u);
  EXPECT_EQ(Header(2), bytes.substr(0, 16));
  EXPECT_EQ(std::string("\x01\x00\x01", 3), bytes.substr(16, 3));  // RandomSelect, NoCache, Enabled
  // The password must not appear anywhere in the stream in its UTF-16LE form.
  EXPECT_EQ(std::string::npos, bytes.find(EncodeCharset(csUtf16LE, L"hunter2")));

  TProxyList loaded(TProxyKind::HTTP);
  // Set beforehand so the check below shows that loading overwrites NoCache rather than keeping
  // it.
  loaded.NoCache = true;
  Load(loaded, bytes);
  EXPECT_TRUE(loaded.Enabled);
  EXPECT_TRUE(loaded.RandomSelect);
  EXPECT_FALSE(loaded.NoCache);
  EXPECT_EQ(list.Entries(), loaded.Entries());
}

TEST(ProxyListStream, Version1HasNoSwitchOrUseForBytes) {
  // Version 1 has one Enabled byte after the header. Then each entry has a Selected byte and four
  // wide strings, with the password already in stored form. There are no RandomSelect, NoCache or
  // UseFor bytes.
  TMemoryStream stream(Header(1));
  stream.Seek(0, TSeekOrigin::End);
  stream.WriteBuffer("\x01", 1);  // Enabled
  for (const wchar_t* host : {L"one.example", L"two.example"}) {
    stream.WriteBuffer("\x01", 1);
    WriteWideString(stream, host);
    WriteWideString(stream, L"80");
    WriteWideString(stream, L"user");
    WriteWideString(stream, EncryptProxyPassword(L"pw"));
  }
  TProxyList list(TProxyKind::HTTP);
  list.RandomSelect = true;
  list.NoCache = true;
  // RandomSelect and NoCache were set beforehand, so reading false shows that a version 1 load
  // resets them.
  Load(list, stream.Bytes());
  EXPECT_TRUE(list.Enabled);
  EXPECT_FALSE(list.RandomSelect);
  EXPECT_FALSE(list.NoCache);
  ASSERT_EQ(2u, list.Count());
  EXPECT_EQ(L"two.example", list.Item(1).Host);
  EXPECT_EQ(L"user", list.Item(1).User);
  EXPECT_EQ(L"pw", list.Item(1).Password);
  EXPECT_FALSE(list.Item(1).UseForHTTPS || list.Item(1).UseForFTP);
}

TEST(ProxyListStream, StreamsThatHoldNoListLeaveItEmpty) {
  const struct {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"ten bytes", Header(2).substr(0, 10)},
      {"header without switches", Header(2)},
      {"other signature", std::string("\x08\0\0\0PROXLIS7\x02\0\0\0\x01\x01\x01", 19)},
      {"wrong signature length", std::string("\x07\0\0\0PROXLIST\x02\0\0\0\x01\x01\x01", 19)},
      {"unknown version", Header(3) + std::string(3, '\x01')},
      {"garbage", std::string(200, '\xA5')},
  };
  for (const auto& c : cases) {
    TProxyList list = PrefilledList();
    // Each stream is rejected without an exception, and the leftover entry is cleared all the
    // same.
    EXPECT_NO_THROW(Load(list, c.bytes)) << c.name;
    EXPECT_EQ(0u, list.Count()) << c.name;
  }
}

TEST(ProxyListStream, CutOffLastEntryIsDropped) {
  std::string bytes = Saved(SampleList());
  // Every cut inside the second entry (its UseFor bytes included) keeps the first alone.
  size_t secondEntryBytes = 1 + 4 + 2 * 13 + 4 + 2 * 4 + 4 + 4 + 2;
  for (size_t cut = 1; cut <= secondEntryBytes - 1; cut += 3) {
    TProxyList list(TProxyKind::HTTP);
    Load(list, bytes.substr(0, bytes.size() - cut));
    ASSERT_EQ(1u, list.Count()) << "cut " << cut;
    EXPECT_EQ(SampleList().Item(0), list.Item(0));
  }
}

TEST(ProxyListFile, SaveAndLoadReplaceTheFileWhole) {
  TTempFolder folder;
  std::wstring path = folder.File(L"proxies.dat");
  WriteBytes(path, std::string(5000, 'x'));  // a longer old file must not leave a tail
  SampleList().SaveToFile(path);
  EXPECT_EQ(Saved(SampleList()), ReadBytes(path));

  TProxyList loaded(TProxyKind::HTTP);
  loaded.LoadFromFile(path);
  EXPECT_EQ(SampleList().Entries(), loaded.Entries());
}

TEST(ProxyListFile, MissingFileChangesNothing) {
  TTempFolder folder;
  TProxyList list = PrefilledList();
  list.Enabled = true;
  // Unlike a rejected stream, a missing file leaves the entries and the switches as they were.
  list.LoadFromFile(folder.File(L"absent.dat"));
  EXPECT_EQ(1u, list.Count());
  EXPECT_TRUE(list.Enabled);
}

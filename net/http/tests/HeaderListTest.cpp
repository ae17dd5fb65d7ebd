// The header list: the duplicate policies, line splitting and continuation, lookups.
#include <gtest/gtest.h>

#include "net/http/HeaderList.h"

TEST(HeaderList, DuplicatePolicies) {
  const struct {
    uint8_t policy;
    std::wstring text;  // GetText after adding "Accept: a", "X-One: 1", "accept: b"
  } cases[] = {
      {dpAddAnyway, L"Accept: a\r\nX-One: 1\r\naccept: b\r\n"},
      {dpReplace, L"Accept: b\r\nX-One: 1\r\n"},
      {dpDrop, L"Accept: a\r\nX-One: 1\r\n"},
  };
  for (const auto& c : cases) {
    THeaderList list;
    list.DuplicatePolicy = c.policy;
    list.Add(L"Accept: a");
    list.Add(L"X-One: 1");
    list.Add(L"accept: b");
    EXPECT_EQ(c.text, list.GetText()) << int(c.policy);
  }
}

TEST(HeaderList, RaisePolicyNamesTheLine) {
  THeaderList list;
  list.DuplicatePolicy = dpRaise;
  list.Add(L"Host: a");
  try {
    list.Add(L"HOST: b");
    FAIL() << "no exception";
  } catch (const EHeaderList& e) {
    EXPECT_EQ(L"Duplicate Error: THeaderList.Insert: HOST: b", e.Message());
  }
  EXPECT_EQ(1u, list.Count());
}

TEST(HeaderList, InsertSplitsTrimsAndContinues) {
  THeaderList list;
  list.Add(L"First: 1");
  list.Add(L"Last: 9");
  // Lines end at CR LF, LF or CR; lines without ":" and empty ones are skipped; a value keeps
  // everything after the first ":"; a line starting with a blank or TAB continues the record
  // before it.
  list.Insert(1, L"Spaced \t:  v a l  \r\nno colon here\n\nUrl: http://h:80/x\r\tfolded part\r\n more");
  ASSERT_EQ(4u, list.Count());
  EXPECT_EQ(L"Spaced", list.Record(1).Name);
  EXPECT_EQ(L"v a l", list.Record(1).Value);
  EXPECT_EQ(L"Url", list.Record(2).Name);
  EXPECT_EQ(L"http://h:80/x\r\n\tfolded part\r\n more", list.Record(2).Value);
  EXPECT_EQ(L"Last", list.Record(3).Name);
  EXPECT_EQ(L"http://h:80/x\r\n\tfolded part\r\n more", list.GetValue(L"url"));
}

TEST(HeaderList, ContinuationFollowsTheRecordItBelongsTo) {
  THeaderList list;
  list.DuplicatePolicy = dpReplace;
  list.Add(L"A: 1");
  list.Add(L"B: 2");
  list.Add(L"a: new\r\n cont");  // replaced in place: the continuation joins A, not B
  EXPECT_EQ(L"A: new\r\n cont\r\nB: 2\r\n", list.GetText());
  list.DuplicatePolicy = dpDrop;
  list.Add(L"b: dropped\r\n with it");  // a dropped line takes its continuation along
  EXPECT_EQ(L"A: new\r\n cont\r\nB: 2\r\n", list.GetText());
  THeaderList empty;
  empty.Add(L" continuation of nothing");
  EXPECT_EQ(0u, empty.Count());
}

TEST(HeaderList, GetValueTrimsTheNameAndItsColon) {
  THeaderList list;
  list.SetText(L"Content-Type: text/plain\r\nSet-Cookie: a=1\r\nSet-Cookie: b=2\r\n");
  EXPECT_EQ(L"text/plain", list.GetValue(L" content-type: "));
  EXPECT_EQ(L"a=1", list.GetValue(L"Set-Cookie"));
  EXPECT_EQ(L"", list.GetValue(L"Content"));
  EXPECT_EQ(L"", list.GetValue(L""));
}

TEST(HeaderList, AssignAndSetTextStartAfresh) {
  THeaderList source;
  source.SetText(L"A: 1\r\nB: x\r\n  y\r\n");
  THeaderList copy;
  copy.Add(L"Old: gone");
  copy.Assign(source);
  EXPECT_EQ(source.GetText(), copy.GetText());
  EXPECT_EQ(L"x\r\n  y", copy.GetValue(L"B"));
  copy.SetText(L"C: 3");
  EXPECT_EQ(L"C: 3\r\n", copy.GetText());
  copy.Clear();
  EXPECT_EQ(0u, copy.Count());
  EXPECT_EQ(L"", copy.GetText());
}

/*
 * Exercises TIniTree, a tree of sections and value nodes read from INI-style text and written back
 * as UTF-16LE with a byte-order mark. Keyed "[...]" sections keep their keys sorted without case,
 * and list "<...>" sections keep their items in the order given. The helpers turn wide text into
 * marked byte streams, load bytes through a memory stream, and decode what a save produced.
 * PrebuildSections builds the fixed layout that a load then merges into. The tests cover charset
 * detection, save order, merging, selection of Current, errors, value conversions, Assign, files
 * and malformed input.
 */
#include "common/IniTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "common/Exceptions.h"
#include "common/IntegerText.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"
#include "tests/support/TempFolder.h"

namespace {

// FF FE is the UTF-16LE byte-order mark, and the code units follow it little-endian.
std::string Utf16LEWithMark(const std::wstring& text) { return "\xFF\xFE" + EncodeCharset(csUtf16LE, text); }

// Swaps each byte pair of the little-endian encoding, so "A" as 41 00 becomes 00 41, then prefixes
// the big-endian mark FE FF.
std::string Utf16BEWithMark(const std::wstring& text) {
  std::string le = EncodeCharset(csUtf16LE, text);
  for (size_t i = 0; i + 1 < le.size(); i += 2) std::swap(le[i], le[i + 1]);
  return "\xFE\xFF" + le;
}

// Uses EXPECT rather than ASSERT, so output with a wrong mark is still decoded from offset 2 and
// the caller's comparison reports the text.
std::wstring SavedText(const TIniTree& tree) {
  TMemoryStream stream;
  tree.SaveToStream(stream);
  const std::string& bytes = stream.Bytes();
  EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2));
  return DecodeCharset(csUtf16LE, bytes.data() + 2, bytes.size() - 2);
}

void Load(TIniTree& tree, const std::string& bytes) {
  TMemoryStream stream(bytes);
  tree.LoadFromStream(stream);
}

// A tree as the program options build it before loading: keyed sections with defaults and a
// list section.
void PrebuildSections(TIniTree& tree) {
  // MakeSection makes the new section Current, so the MakeString and MakeInteger calls after it
  // land in that section.
  tree.MakeSection(L"Options");
  tree.MakeString(L"DefaultFolder", L"C:\\Downloads\\");
  tree.MakeInteger(L"MaxDownloadNum", 3);
  tree.MakeSection(L"設定");
  tree.MakeString(L"名前", L"既定");
  // An unsorted section is a list and is written with angle brackets; its item 古い項目 is expected to
  // vanish on load.
  tree.MakeSection(L"一覧")->SetSorted(false);
  tree.MakeString(L"古い項目", L"");
}

// The comment line is dropped, " 値です " is trimmed, "鍵=あ=い" splits at the first '=' so the value
// keeps "あ=い", and list duplicates stay in order. Options gives only MaxDownloadNum, so
// DefaultFolder keeps its default.
const wchar_t kJapaneseSettings[] =
    L"; comment\r\n"
    L"[設定]\r\n"
    L"  名前 = 値です \r\n"
    L"  鍵=あ=い\r\n"
    L"<一覧>\r\n"
    L"  二番\r\n"
    L"  一番\r\n"
    L"  二番\r\n"
    L"[Options]\r\n"
    L"MaxDownloadNum=5\r\n";

// The saved sections, each as written; they appear in name order, which between Latin and
// Japanese names is the locale's business.
const std::pair<const wchar_t*, const wchar_t*> kExpectedSections[] = {
    {L"一覧", L"<一覧>\r\n  二番\r\n  一番\r\n  二番\r\n\r\n"},
    {L"Options", L"[Options]\r\n  DefaultFolder=C:\\Downloads\\\r\n  MaxDownloadNum=5\r\n\r\n"},
    {L"設定", L"[設定]\r\n  鍵=あ=い\r\n  名前=値です\r\n\r\n"},
};

// Sorts with CompareTextIgnoringCase, so the expected order follows that comparison rather than a
// hard-coded order.
std::wstring ExpectedSaved() {
  std::vector<std::pair<const wchar_t*, const wchar_t*>> sections(std::begin(kExpectedSections),
                                                                  std::end(kExpectedSections));
  std::sort(sections.begin(), sections.end(),
            [](const auto& a, const auto& b) { return CompareTextIgnoringCase(a.first, b.first) < 0; });
  std::wstring text;
  for (const auto& section : sections) text += section.second;
  return text;
}

}  // namespace

// Covers UTF-8 with and without a mark, UTF-16 in both byte orders, EUC-JP and ANSI; every form
// must load to the same tree.
TEST(IniTree, JapaneseSettingsInEveryCharsetReadAndSaveAsUtf16) {
  const std::string encodings[] = {
      "\xEF\xBB\xBF" + WideToUtf8(kJapaneseSettings),
      Utf16BEWithMark(kJapaneseSettings),
      Utf16LEWithMark(kJapaneseSettings),
      WideToEucJp(kJapaneseSettings),
      WideToAnsi(kJapaneseSettings),
      WideToUtf8(kJapaneseSettings),
  };
  for (const std::string& bytes : encodings) {
    TIniTree tree;
    PrebuildSections(tree);
    Load(tree, bytes);
    // Streaming the bytes shows which input failed.
    EXPECT_EQ(ExpectedSaved(), SavedText(tree)) << bytes;
  }
}

// Without fixed sections the file creates its own. Sections save as a, b, C ignoring case, keys as
// x, y, z, and the list keeps z before x. An empty value is saved as a bare key, and each item is
// indented two spaces with a blank line after every section.
TEST(IniTree, SavesSectionsByNameKeysByKeyAndListsInTheirOrder) {
  TIniTree tree;
  tree.SetFixedSections(false);
  Load(tree, Utf16LEWithMark(L"[b]\r\nz=1\r\ny=\r\nx=2\r\n<a>\r\nz\r\nx\r\n[C]\r\nk=v\r\n"));
  EXPECT_EQ(L"<a>\r\n  z\r\n  x\r\n\r\n[b]\r\n  x=2\r\n  y\r\n  z=1\r\n\r\n[C]\r\n  k=v\r\n\r\n", SavedText(tree));
}

// In fixed mode [Unknown] and its key are discarded, and "<Options>" still selects the existing
// keyed section.
TEST(IniTree, FixedSectionsMergeIntoThePrebuiltTree) {
  TIniTree tree;
  PrebuildSections(tree);
  Load(tree, Utf16LEWithMark(
                 L"[Unknown]\r\nkey=dropped\r\n"
                 L"<Options>\r\nMaxDownloadNum=7\r\nno equals sign\r\n"  // angle header selects the keyed section
                 L"[Options]\r\nDefaultFolder=\r\n"                       // empty value: the default stays
                 L"stray=before any header is fine here\r\n"));
  // Section and key lookups ignore case.
  ASSERT_TRUE(tree.SelectSection(L"options"));
  EXPECT_EQ(L"7", tree.FindValue(L"MAXDOWNLOADNUM")->Value());
  // "DefaultFolder=" with the sign present sets the empty string, unlike the bare key in the later
  // test, which keeps the default.
  EXPECT_EQ(L"", tree.FindValue(L"DefaultFolder")->Value());
  TIniNode* unknown = nullptr;
  EXPECT_FALSE(tree.FindSection(L"Unknown", unknown));
  // The list section lost its old item: a list is replaced by what the file holds.
  ASSERT_TRUE(tree.SelectSection(L"一覧"));
  // The file has no 一覧 section at all, yet the list ends up empty after the load.
  EXPECT_EQ(0u, tree.Current()->Count());
}

// An empty value saves as "Key" with no '=', and a bare key read into a prebuilt keyed section
// leaves its default in place.
TEST(IniTree, EmptyValueWrittenWithoutEqualsKeepsTheDefaultOnReload) {
  TIniTree tree;
  tree.MakeSection(L"Options");
  tree.MakeString(L"Key", L"default");
  TIniTree saved;
  saved.MakeSection(L"Options");
  saved.MakeString(L"Key", L"");
  std::wstring text = SavedText(saved);
  EXPECT_EQ(L"[Options]\r\n  Key\r\n\r\n", text);
  Load(tree, Utf16LEWithMark(text));
  tree.SelectSection(L"Options");
  EXPECT_EQ(L"default", tree.FindValue(L"Key")->Value());
}

// On reload "[Other]" acts as a header, "; note" as a comment, and "  padded  " is trimmed into
// Other, so each list keeps one item.
TEST(IniTree, ListItemsThatLookLikeHeadersOrCommentsDoNotSurviveReload) {
  TIniTree tree;
  tree.MakeSection(L"List")->SetSorted(false);
  tree.MakeSection(L"Other")->SetSorted(false);
  tree.SelectSection(L"List");
  for (const wchar_t* item : {L"first", L"[Other]", L"; note", L"  padded  "}) tree.MakeValue(item, L"");
  std::wstring text = SavedText(tree);
  TIniTree reloaded;
  reloaded.MakeSection(L"List")->SetSorted(false);
  reloaded.MakeSection(L"Other")->SetSorted(false);
  Load(reloaded, Utf16LEWithMark(text));
  reloaded.SelectSection(L"List");
  ASSERT_EQ(1u, reloaded.Current()->Count());
  EXPECT_EQ(L"first", reloaded.Current()->Item(0)->Name());
  reloaded.SelectSection(L"Other");
  ASSERT_EQ(1u, reloaded.Current()->Count());
  EXPECT_EQ(L"padded", reloaded.Current()->Item(0)->Name());  // trimmed, and now under [Other]
}

// A tab-led comment and a whitespace-only line are skipped. " = no key" yields an empty key that
// sorts first, and the tab-padded k is trimmed and then replaced by "k=w", giving 2 keys. In a
// list the whole trimmed line "a = b" is the item name, and "[]" makes a section named "".
TEST(IniTree, LinesAndHeadersOfEveryShape) {
  TIniTree tree;
  tree.SetFixedSections(false);
  Load(tree, "\t; comment\r\n  \r\n[keyed]\r\n = no key\r\n\tk\t=\tv\t\r\nk=w\r\n<list>\r\n a = b \r\n[]\r\nx=1\r\n");
  tree.SelectSection(L"keyed");
  ASSERT_EQ(2u, tree.Current()->Count());
  EXPECT_EQ(L"", tree.Current()->Item(0)->Name());  // " = no key" has an empty key
  EXPECT_EQ(L"w", tree.FindValue(L"K")->Value());   // a later line replaces the value
  tree.SelectSection(L"list");
  EXPECT_FALSE(tree.Current()->Sorted());
  EXPECT_EQ(L"a = b", tree.Current()->Item(0)->Name());
  EXPECT_TRUE(tree.SelectSection(L""));
  EXPECT_EQ(L"1", tree.FindValue(L"x")->Value());
}

// BETA matches beta, so its value replaces the old one and the count stays at 3.
TEST(IniTree, SortedInsertionAndLookupIgnoreCase) {
  TIniTree tree;
  tree.MakeSection(L"S");
  tree.MakeString(L"beta", L"1");
  tree.MakeString(L"Alpha", L"2");
  tree.MakeString(L"BETA", L"3");  // same key: value replaced
  tree.MakeString(L"gamma", L"4");
  TIniNode* s = tree.Current();
  ASSERT_EQ(3u, s->Count());
  EXPECT_EQ(L"Alpha", s->Item(0)->Name());
  EXPECT_EQ(L"3", s->Item(1)->Value());
  EXPECT_EQ(L"gamma", s->Item(2)->Name());
  // AddNode keeps duplicates, each before an equal name.
  TIniNode* dup = tree.AddNode(s, L"beta");
  EXPECT_EQ(dup, s->Item(1));
  // A null parent adds to the root, and S still sorts before T at index 0.
  EXPECT_EQ(s, tree.AddNode(nullptr, L"T")->Parent()->Item(0));
}

// List sections append duplicates, and FindValue returns the first name that is equal ignoring
// case.
TEST(IniTree, ListSectionsAppendAndScan) {
  TIniTree tree;
  tree.MakeSection(L"L")->SetSorted(false);
  tree.MakeValue(L"b", L"");
  tree.MakeValue(L"a", L"");
  tree.MakeValue(L"b", L"x");
  ASSERT_EQ(3u, tree.Current()->Count());
  EXPECT_EQ(L"", tree.FindValue(L"B")->Value());  // the first equal name
  tree.Current()->Item(0)->SetSorted(false);       // keys take no flag
  EXPECT_TRUE(tree.Current()->Item(0)->Sorted());
}

// A failed SelectSection leaves Current null, and FindValue then returns null. Destroying the
// current section through Root() also resets Current, leaving one node in Nodes().
TEST(IniTree, CurrentFollowsSelectionAndDestruction) {
  TIniTree tree;
  tree.MakeSection(L"A");
  tree.MakeSection(L"B");
  EXPECT_FALSE(tree.SelectSection(L"missing"));
  EXPECT_EQ(nullptr, tree.Current());
  EXPECT_EQ(nullptr, tree.FindValue(L"x"));
  tree.SelectSection(L"a");
  tree.MakeString(L"k", L"v");
  tree.ClearSection(L"A");
  EXPECT_EQ(0u, tree.Current()->Count());
  tree.Root()->DestroyChild(tree.Current());
  EXPECT_EQ(nullptr, tree.Current());
  EXPECT_EQ(1u, tree.Nodes().size());
}

// Each Make* call without a current section throws EIniTree. The message is
// "TIniTree.<operation>:", CRLF, the reason, then CRLF.
TEST(IniTree, KeyOperationsWithoutCurrentRaiseTheirMessages) {
  TIniTree tree;
  struct Case {
    const wchar_t* operation;
    void (*call)(TIniTree&);
  } cases[] = {
      {L"MakeString", [](TIniTree& t) { t.MakeString(L"k", L"v"); }},
      {L"MakeInteger", [](TIniTree& t) { t.MakeInteger(L"k", 1); }},
      {L"MakeBoolean", [](TIniTree& t) { t.MakeBoolean(L"k", true); }},
  };
  for (const Case& c : cases) {
    try {
      c.call(tree);
      ADD_FAILURE() << "no exception";
    } catch (const EIniTree& e) {
      EXPECT_EQ(std::wstring(L"TIniTree.") + c.operation + L":\r\nCurrent プロパティは nil であってはなりません\r\n",
                e.Message());
    }
  }
  EXPECT_THROW(tree.MakeValue(L"k", L"v"), EIniTree);
}

// A single node cannot be saved to or loaded from a stream; both directions throw EIniNode.
TEST(IniTree, NodesHaveNoBinaryForm) {
  TIniTree tree;
  TMemoryStream stream;
  TIniNode* section = tree.MakeSection(L"S");
  try {
    section->SaveToStream(stream);
    FAIL();
  } catch (const EIniNode& e) {
    EXPECT_EQ(L"TIniNode.SaveToStream:\r\nこのメソッドは利用できません\r\n", e.Message());
  }
  EXPECT_THROW(tree.MakeString(L"k", L"v")->LoadFromStream(stream), EIniNode);
}

// The cases show AsBoolean true for exactly "1" or text starting with "true" in any case, so "Tru"
// and "11" are false.
TEST(IniNode, ValueViews) {
  TIniNode node(L"k", L"", false);
  struct BoolCase {
    const wchar_t* value;
    bool expected;
  } bools[] = {{L"1", true}, {L"True", true}, {L"true", true}, {L"TRUEX", true}, {L"yes", false},
               {L"0", false}, {L"", false},   {L"Tru", false}, {L"11", false}};
  for (const BoolCase& c : bools) {
    node.SetValue(c.value);
    EXPECT_EQ(c.expected, node.AsBoolean()) << c.value;
  }
  // AsInteger skips leading spaces, takes a sign and a $, 0x, x or X prefix, and stops at the
  // first non-digit. It wraps to 32 bits: 99999999999 − 23·2^32 = 1215752191.
  struct IntCase {
    const wchar_t* value;
    int32_t expected;
  } ints[] = {{L"$1F", 31},      {L"0x1F", 31},  {L"x1F", 31},         {L"X1f", 31},  {L"31abc", 31},
              {L"-12", -12},     {L"  +7", 7},   {L"-$10", -16},       {L"0xyz", 0},  {L"0", 0},
              {L"4294967295", -1}, {L"2147483648", INT32_MIN}, {L"99999999999", 1215752191}};
  for (const IntCase& c : ints) {
    node.SetValue(c.value);
    EXPECT_EQ(c.expected, node.AsInteger()) << c.value;
  }
  // Text with no digits throws EConvertError with the text placed first in the message.
  for (const wchar_t* bad : {L"abc", L"", L"-", L"$", L"x", L" "}) {
    node.SetValue(bad);
    try {
      node.AsInteger();
      ADD_FAILURE() << "accepted " << WideToUtf8(bad);
    } catch (const EConvertError& e) {
      EXPECT_EQ(std::wstring(bad) + L" は数値に変換できません", e.Message());
    }
  }
  node.SetAsBoolean(true);
  EXPECT_EQ(L"True", node.Value());
  // Stored numbers take the strict form: the whole text, within 32 bits.
  EXPECT_EQ(-12, ParseWholeInteger(L" -12 "));
  EXPECT_EQ(-1, ParseWholeInteger(L"$FFFFFFFF"));
  EXPECT_EQ(INT32_MIN, ParseWholeInteger(L"-2147483648"));
  for (const wchar_t* bad : {L"31abc", L"2147483648", L"$100000000", L"", L"1 2"})
    EXPECT_THROW(ParseWholeInteger(bad), EConvertError) << WideToUtf8(bad);
  node.SetAsInteger(-5);
  EXPECT_EQ(L"-5", node.Value());
}

// Target's Old section disappears, since both saves match.
TEST(IniTree, AssignCopiesSectionsKindsAndOrder) {
  TIniTree source;
  source.MakeSection(L"L")->SetSorted(false);
  source.MakeValue(L"z", L"");
  source.MakeValue(L"a", L"");
  source.MakeSection(L"K");
  source.MakeString(L"k", L"v");
  TIniTree target;
  target.MakeSection(L"Old");
  target.Assign(source);
  EXPECT_EQ(SavedText(source), SavedText(target));
  // Sections copy in name order, K then L, so L is current last.
  EXPECT_EQ(L"L", target.Current()->Name());  // the last section copied
}

// The second save replaces the file's contents. A missing file raises EStreamError here, whereas
// TOptions keeps its defaults.
TEST(IniTree, SaveToFileReplacesAndLoadsBack) {
  TTempFolder folder;
  std::wstring path = folder.File(L"設定.ini");
  TIniTree tree;
  tree.MakeSection(L"セクション");
  tree.MakeString(L"キー", L"値");
  tree.SaveToFile(path);
  tree.MakeString(L"キー", L"新しい値");
  tree.SaveToFile(path);
  TIniTree loaded;
  loaded.SetFixedSections(false);
  loaded.LoadFromFile(path);
  loaded.SelectSection(L"セクション");
  EXPECT_EQ(L"新しい値", loaded.FindValue(L"キー")->Value());
  EXPECT_THROW(loaded.LoadFromFile(folder.File(L"missing.ini")), EStreamError);
}

// The bytes are a repeating (i·131) & 0xFF pattern, nine bytes of UTF-16 ending mid-unit, and a 1
// MiB value; any exception fails the test.
TEST(IniTree, BadInputGivesDefinedResults) {
  std::string binary;
  for (int i = 0; i < 300000; ++i) binary += static_cast<char>((i * 131) & 0xFF);
  std::string longLine = "[S]\r\nkey=" + std::string(1 << 20, 'v') + "\r\n";
  // The length argument is needed because the literal holds NUL bytes.
  for (const std::string& bytes : {binary, std::string("\xFF\xFE[\0S\0]\0\r", 9), longLine}) {
    TIniTree tree;
    tree.SetFixedSections(false);
    Load(tree, bytes);
  }
  TIniTree tree;
  tree.SetFixedSections(false);
  Load(tree, longLine);
  tree.SelectSection(L"S");
  // 1 << 20 = 1048576 characters arrive intact.
  EXPECT_EQ(size_t(1) << 20, tree.FindValue(L"key")->Value().size());
}

#include "settings/presets/FolderTree.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "common/Exceptions.h"
#include "common/FileStream.h"
#include "common/FileSystem.h"
#include "common/MemoryStream.h"
#include "common/StrStream.h"
#include "common/XMLTree.h"
#include "settings/presets/DefaultFolder.h"
#include "tests/support/TempFolder.h"

namespace {

std::string Utf16LE(const std::wstring& text) {
  std::string bytes;
  for (wchar_t c : text) {
    bytes += static_cast<char>(c & 0xFF);
    bytes += static_cast<char>((c >> 8) & 0xFF);
  }
  return bytes;
}

std::string Int32LE(int32_t value) {
  std::string bytes;
  for (int shift = 0; shift < 32; shift += 8) bytes += static_cast<char>((value >> shift) & 0xFF);
  return bytes;
}

std::string BinaryString(const std::wstring& text) {
  return Int32LE(static_cast<int32_t>(text.size())) + Utf16LE(text);
}

// level:name, and =path for folders, for every node depth-first.
std::wstring Describe(const TFolderTree& tree) {
  std::wstring out;
  for (TCustomNode* node : tree.Nodes()) {
    auto* group = static_cast<TFolderGroupNode*>(node);
    out += std::to_wstring(node->Level()) + L":" + group->Name();
    if (group->IsItem()) out += L"=" + static_cast<TFolderItemNode*>(group)->Path();
    out += L";";
  }
  return out;
}

std::wstring ErrorChainOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const std::exception& e) {
    return DescribeExceptionChain(e);
  }
  return L"(no error)";
}

class FolderTreeFile : public ::testing::Test {
protected:
  std::string Bytes() { return ReadBytes(path_); }
  void LoadText(TFolderTree& tree, const std::string& bytes) {
    WriteBytes(path_, bytes);
    tree.LoadFromXMLFile(path_);
  }

  TTempFolder folder_;
  std::wstring path_ = folder_.File(L"DefaultFolders.xml");
};

}  // namespace

TEST_F(FolderTreeFile, WritesNestedTreeExactly) {
  TFolderTree tree;
  TFolderGroupNode* downloads = tree.Root()->AddGroup(L"ダウンロード");
  downloads->AddFolder(L"画像", L"C:\\画像\\");
  downloads->AddGroup(L"仕事")->AddFolder(L"資料", L"D:\\資料");
  tree.Root()->AddFolder(L"一時", L"C:\\Temp\\");
  tree.Root()->AddGroup(L"空");
  tree.SaveToXMLFile(path_);
  EXPECT_EQ("\xFF\xFE" + Utf16LE(L"<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n"
                                 L"<document>\r\n"
                                 L"  <group>\r\n"
                                 L"  <caption>ダウンロード</caption>\r\n"
                                 L"    <item>\r\n"
                                 L"      <caption>画像</caption>\r\n"
                                 L"      <path>C:\\画像\\</path>\r\n"
                                 L"    </item>\r\n"
                                 L"    <group>\r\n"
                                 L"      <caption>仕事</caption>\r\n"
                                 L"      <item>\r\n"
                                 L"          <caption>資料</caption>\r\n"
                                 L"          <path>D:\\資料</path>\r\n"
                                 L"      </item>\r\n"
                                 L"    </group>\r\n"
                                 L"  </group>\r\n"
                                 L"  <item>\r\n"
                                 L"  <caption>一時</caption>\r\n"
                                 L"  <path>C:\\Temp\\</path>\r\n"
                                 L"  </item>\r\n"
                                 L"  <group>\r\n"
                                 L"  <caption>空</caption>\r\n"
                                 L"  </group>\r\n"
                                 L"</document>\r\n"),
            Bytes());

  TFolderTree loaded;
  loaded.LoadFromXMLFile(path_);
  EXPECT_EQ(L"0:ダウンロード;1:画像=C:\\画像\\;1:仕事;2:資料=D:\\資料;0:一時=C:\\Temp\\;0:空;", Describe(loaded));
}

TEST_F(FolderTreeFile, EmptyTreeWritesRootTagsAndAnEmptyLine) {
  TFolderTree tree;
  tree.Root()->AddGroup(L"removed");
  tree.Clear();
  tree.SaveToXMLFile(path_);
  EXPECT_EQ("\xFF\xFE" + Utf16LE(L"<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n<document>\r\n</document>\r\n\r\n"),
            Bytes());
  TFolderTree loaded;
  loaded.Root()->AddGroup(L"old");
  loaded.LoadFromXMLFile(path_);
  EXPECT_TRUE(loaded.Nodes().empty());
}

TEST_F(FolderTreeFile, MarkupInNamesAndPathsReadsBack) {
  TFolderTree tree;
  TFolderGroupNode* group = tree.Root()->AddGroup(L"A<B> & C");
  group->AddFolder(L"&amp; literal", L"C:\\a&b\\<x>\\");
  tree.Root()->AddFolder(L"&", L"");
  tree.SaveToXMLFile(path_);
  std::string bytes = Bytes();
  EXPECT_NE(std::string::npos, bytes.find(Utf16LE(L"<caption>A&lt;B> &amp; C</caption>")));

  TFolderTree loaded;
  loaded.LoadFromXMLFile(path_);
  EXPECT_EQ(L"0:A<B> & C;1:&amp; literal=C:\\a&b\\<x>\\;0:&=;", Describe(loaded));
}

TEST_F(FolderTreeFile, ReadsAnyCaseSkipsUnknownElementsAndKeepsDefaults) {
  TFolderTree tree;
  tree.Root()->AddGroup(L"replaced by the load");
  LoadText(tree,
           "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n"
           "<Document>\r\n"
           "  <Group>\r\n"
           "    <caption>  \xE5\xA4\x96  </caption>\r\n"
           "    <notes>text<item><caption>hidden</caption></item><group/></notes>\r\n"
           "    <ITEM><Caption>f</Caption><PATH>C:\\f</PATH></ITEM>\r\n"
           "    <item><path>only path</path></item>\r\n"
           "    <item><caption>no path</caption><group><caption>under a folder</caption></group></item>\r\n"
           "  </Group>\r\n"
           "  <group><item><caption>a child's caption is not the group's</caption></item></group>\r\n"
           "  <item><caption>A &lt;B&gt; &amp;amp;</caption><path>C:\\a&amp;b</path></item>\r\n"
           "</Document>\r\n");
  EXPECT_EQ(L"0:外;1:f=C:\\f;1:Folder=only path;1:no path=;2:under a folder;"
            L"0:Group;1:a child's caption is not the group's=;0:A <B> &amp;=C:\\a&b;",
            Describe(tree));

  LoadText(tree, "<root><group><caption>x</caption></group></root>");
  EXPECT_TRUE(tree.Nodes().empty()) << "without a document element the tree stays empty";
}

TEST_F(FolderTreeFile, MismatchedTagRaisesTheReadersSyntaxErrorAndKeepsTheTree) {
  TFolderTree tree;
  tree.Root()->AddFolder(L"kept", L"C:\\");
  WriteBytes(path_, "\xFF\xFE" + Utf16LE(L"<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n<document>\r\n"
                                         L"  <group>\r\n  <caption>x</caption>\r\n  </item>\r\n</document>\r\n"));
  try {
    tree.LoadFromXMLFile(path_);
    FAIL() << "a mismatched end tag was accepted";
  } catch (const EXMLTree& e) {
    EXPECT_EQ(L"TXMLTree.LoadFromStream:\r\nNo.6: group != item\r\nSyntax Error", e.Message());
  }
  EXPECT_EQ(L"0:kept=C:\\;", Describe(tree));
}

TEST_F(FolderTreeFile, ThousandLevelsSaveLoadAndCopy) {
  TFolderTree tree;
  TFolderGroupNode* group = tree.Root();
  for (int i = 0; i < 1000; ++i) group = group->AddGroup(L"g" + std::to_wstring(i));
  group->AddFolder(L"bottom", L"C:\\deep\\");
  tree.SaveToXMLFile(path_);

  TFolderTree loaded;
  loaded.LoadFromXMLFile(path_);
  ASSERT_EQ(1001u, loaded.Nodes().size());
  EXPECT_EQ(1000, loaded.Nodes().back()->Level());
  EXPECT_EQ(Describe(tree), Describe(loaded));
  loaded.SaveToXMLFile(path_);
  TFolderTree copy;
  copy.Assign(loaded);
  EXPECT_EQ(Describe(tree), Describe(copy));
}

TEST(FolderTree, BinaryFormListsNodesDepthFirst) {
  TFolderTree tree;
  tree.Root()->AddGroup(L"G")->AddFolder(L"F", L"P");
  TMemoryStream stream;
  tree.SaveToStream(stream);
  EXPECT_EQ(BinaryString(L"TFolderTree") + Int32LE(0) + Int32LE(0) + Int32LE(4) + Int32LE(1) +  //
                Int32LE(0) + Int32LE(1) + BinaryString(L"G") +                                  //
                Int32LE(1) + Int32LE(0) + BinaryString(L"F") + BinaryString(L"P"),
            stream.Bytes());
}

TEST(FolderTree, AssignCopiesNodesAndTheClickHandler) {
  TFolderTree source;
  TFolderGroupNode* group = source.Root()->AddGroup(L"グループ");
  group->AddFolder(L"フォルダ", L"C:\\f\\")->AddGroup(L"under a folder");
  source.Root()->AddGroup(L"Group");
  std::wstring clicked;
  source.OnFolderClick = [&](TFolderItemNode& folder) { clicked = folder.Path(); };

  TFolderTree copy;
  copy.Root()->AddFolder(L"old", L"X:\\");
  copy.Assign(source);
  EXPECT_EQ(L"0:グループ;1:フォルダ=C:\\f\\;2:under a folder;0:Group;", Describe(copy));
  ASSERT_TRUE(copy.OnFolderClick);
  copy.OnFolderClick(*static_cast<TFolderItemNode*>(copy.Nodes()[1]));
  EXPECT_EQ(L"C:\\f\\", clicked);

  // The copy is independent of its source.
  copy.Root()->Node(0)->SetName(L"changed");
  EXPECT_EQ(L"グループ", source.Root()->Node(0)->Name());
}

TEST(FolderTree, AssignFromAnotherTreeClassIsRefused) {
  class TOtherTree : public TCustomTree {
  public:
    TOtherTree() : TCustomTree(std::make_unique<TFolderGroupNode>()) {}
    std::wstring ClassName() const override { return L"TOtherTree"; }
  } other;
  TFolderTree tree;
  tree.Root()->AddGroup(L"kept");
  EXPECT_EQ(L"TFolderTree.Assign\r\nTFolderTree.LoadFromStream:\r\n未知のフォーマット",
            ErrorChainOf([&] { tree.Assign(other); }));
  EXPECT_EQ(L"0:kept;", Describe(tree));
}

TEST(FolderTree, NodeFactoryMakesGroupsAndFoldersOnly) {
  TFolderTree tree;
  auto group = tree.NodeFactory(0);
  auto folder = tree.NodeFactory(1);
  EXPECT_FALSE(static_cast<TFolderGroupNode&>(*group).IsItem());
  EXPECT_EQ(L"Group", static_cast<TFolderGroupNode&>(*group).Name());
  EXPECT_TRUE(static_cast<TFolderGroupNode&>(*folder).IsItem());
  EXPECT_EQ(L"Folder", static_cast<TFolderGroupNode&>(*folder).Name());
  for (int id : {2, -1}) {
    EXPECT_EQ(L"TFolderTree.NodeFactory\r\nTFolderTree.NodeFactory:\r\n未知のクラスID " + std::to_wstring(id),
              ErrorChainOf([&] { tree.NodeFactory(id); }));
  }
}

// Each node operation reports its failure under its own name, with the cause kept beneath.
TEST(FolderTree, NodeOperationsReportTheirNames) {
  TTempFolder folder;
  std::wstring path = folder.File(L"read-only");
  WriteBytes(path, "");
  TFileStream readOnly(path, TFileMode::OpenRead);
  TFolderGroupNode group;
  TFolderItemNode item;
  TMemoryStream nameOnly(BinaryString(L"name"));
  auto makeData = [&](TFolderGroupNode& node) {
    TStrStream out(readOnly, 4, 1);  // a one-byte buffer writes through at once
    node.MakeData(out, L"  ");
  };
  struct Case {
    const wchar_t* expected;
    std::function<void()> operation;
  } cases[] = {
      {L"TFolderGroupNode.LoadFromStream", [&] { TMemoryStream empty; group.LoadFromStream(empty); }},
      {L"TFolderItemNode.LoadFromStream", [&] { item.LoadFromStream(nameOnly); }},
      {L"TFolderGroupNode.SaveToStream", [&] { group.SaveToStream(readOnly); }},
      {L"TFolderItemNode.SaveToStream", [&] { item.SaveToStream(readOnly); }},
      {L"TFolderGroupNode.MakeData", [&] { makeData(group); }},
      {L"TFolderItemNode.MakeData", [&] { makeData(item); }},
  };
  for (const Case& c : cases) {
    std::wstring chain = ErrorChainOf(c.operation);
    EXPECT_EQ(0u, chain.find(std::wstring(c.expected) + L"\r\n")) << chain;
  }
}

TEST(DefaultFolder, GetsATrailingBackslashOrTheDownloadsFolder) {
  struct {
    std::wstring path, expected;
  } cases[] = {
      {L"C:\\dl", L"C:\\dl\\"},
      {L"C:\\dl\\", L"C:\\dl\\"},
      {L"\\\\server\\share", L"\\\\server\\share\\"},
      {L"D:\\画像", L"D:\\画像\\"},
      {L"", AppFolder() + L"Downloads\\"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.expected, DefaultFolderFor(c.path)) << c.path;
  EXPECT_EQ(L'\\', AppFolder().back());
}

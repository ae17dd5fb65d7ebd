#include "common/CustomTree.h"

#include <gtest/gtest.h>

#include "common/Exceptions.h"
#include "common/MemoryStream.h"
#include "common/StrStream.h"
#include "common/TextCodec.h"
#include "common/XMLTree.h"
#include "tests/support/TempFolder.h"

namespace {

// Groups and folders, as the folder presets use the generic tree.
class TGroup : public TCustomNode {
public:
  TGroup() : TCustomNode(true) {}
  std::wstring name = L"Group";
  int ClassId() const override { return 0; }
  void SaveToStream(TStream& s) const override { WriteWideString(s, name); }
  void LoadFromStream(TStream& s) override { name = ReadWideString(s); }
  void ReadXML(const TXMLNode& e) override {
    if (auto* c = e.FindChild(L"caption")) name = c->Text();
  }
  void MakeData(TStrStream& out, const std::wstring& indent) const override {
    out.WriteLine(XMLElementLine(indent, L"caption", name));
  }
};

class TFolder : public TGroup {
public:
  TFolder() { name = L"Folder"; }
  std::wstring path;
  int ClassId() const override { return 1; }
  void SaveToStream(TStream& s) const override {
    TGroup::SaveToStream(s);
    WriteWideString(s, path);
  }
  void LoadFromStream(TStream& s) override {
    TGroup::LoadFromStream(s);
    path = ReadWideString(s);
  }
  void ReadXML(const TXMLNode& e) override {
    TGroup::ReadXML(e);
    if (auto* p = e.FindChild(L"path")) path = p->Text();
  }
  void MakeData(TStrStream& out, const std::wstring& indent) const override {
    TGroup::MakeData(out, indent);
    out.WriteLine(XMLElementLine(indent, L"path", path));
  }
};

class TPresetTree : public TCustomTree {
public:
  TPresetTree() : TCustomTree(std::make_unique<TGroup>()) {
    RegisterNodeClass(L"group", 0);
    RegisterNodeClass(L"item", 1);
  }
  std::wstring ClassName() const override { return L"TPresetTree"; }
  std::unique_ptr<TCustomNode> NodeFactory(int classId) override {
    if (classId == 0) return std::make_unique<TGroup>();
    if (classId == 1) return std::make_unique<TFolder>();
    return TCustomTree::NodeFactory(classId);
  }
  TGroup* AddGroup(TCustomNode* parent, const std::wstring& name) {
    auto* g = static_cast<TGroup*>((parent ? parent : RootNode())->Append(std::make_unique<TGroup>()));
    g->name = name;
    return g;
  }
  TFolder* AddFolder(TCustomNode* parent, const std::wstring& name, const std::wstring& path) {
    auto* f = static_cast<TFolder*>((parent ? parent : RootNode())->Append(std::make_unique<TFolder>()));
    f->name = name;
    f->path = path;
    return f;
  }
};

class TOtherTree : public TPresetTree {
public:
  std::wstring ClassName() const override { return L"TOtherTree"; }
};

std::wstring XMLTextOf(TCustomTree& tree) {
  TMemoryStream stream;
  tree.SaveToXMLStream(stream);
  const std::string& bytes = stream.Bytes();
  EXPECT_EQ("\xFF\xFE", bytes.substr(0, 2));
  return DecodeCharset(csUtf16LE, bytes.data() + 2, bytes.size() - 2);
}

void LoadXMLText(TCustomTree& tree, const std::wstring& text) {
  TMemoryStream stream("\xFF\xFE" + EncodeCharset(csUtf16LE, text));
  tree.LoadFromXMLStream(stream);
}

// Name/path of every node, depth-first, with its level.
std::wstring Describe(const TCustomTree& tree) {
  std::wstring out;
  for (TCustomNode* node : tree.Nodes()) {
    auto* group = static_cast<TGroup*>(node);
    out += std::to_wstring(node->Level()) + L":" + group->name;
    if (node->ClassId() == 1) out += L"=" + static_cast<TFolder*>(node)->path;
    out += L";";
  }
  return out;
}

}  // namespace

TEST(CustomTree, WritesTheXMLFormWithItsIndentation) {
  TPresetTree tree;
  TGroup* work = tree.AddGroup(nullptr, L"仕事");
  TGroup* inner = tree.AddGroup(work, L"inner");
  tree.AddFolder(inner, L"deep", L"D:\\d\\");
  tree.AddFolder(nullptr, L"画像", L"C:\\画像\\");
  EXPECT_EQ(
      L"<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n"
      L"<document>\r\n"
      L"  <group>\r\n"
      L"  <caption>仕事</caption>\r\n"
      L"    <group>\r\n"
      L"      <caption>inner</caption>\r\n"
      L"      <item>\r\n"
      L"          <caption>deep</caption>\r\n"
      L"          <path>D:\\d\\</path>\r\n"
      L"      </item>\r\n"
      L"    </group>\r\n"
      L"  </group>\r\n"
      L"  <item>\r\n"
      L"  <caption>画像</caption>\r\n"
      L"  <path>C:\\画像\\</path>\r\n"
      L"  </item>\r\n"
      L"</document>\r\n",
      XMLTextOf(tree));
}

TEST(CustomTree, EmptyTreeWritesRootTagsAndAnEmptyLine) {
  TPresetTree tree;
  EXPECT_EQ(L"<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n<document>\r\n</document>\r\n\r\n", XMLTextOf(tree));
}

TEST(CustomTree, XMLRoundTripKeepsNamesPathsOrderAndMarkup) {
  TPresetTree tree;
  TGroup* g = tree.AddGroup(nullptr, L"A & <B>");
  tree.AddFolder(g, L"&amp;", L"C:\\x&y\\");
  tree.AddFolder(nullptr, L"二", L"");
  tree.AddGroup(nullptr, L"empty");
  std::wstring before = Describe(tree);
  TPresetTree loaded;
  LoadXMLText(loaded, XMLTextOf(tree));
  EXPECT_EQ(before, Describe(loaded));
  EXPECT_EQ(L"0:A & <B>;1:&amp;=C:\\x&y\\;0:二=;0:empty;", before);
}

TEST(CustomTree, ReadsAnyCaseSkipsUnknownElementsAndKeepsDefaults) {
  TPresetTree tree;
  tree.AddGroup(nullptr, L"replaced on load");
  LoadXMLText(tree,
              L"<?xml version=\"1.0\"?>"
              L"<Document>"
              L"<other><item><caption>not here</caption></item></other>"
              L"<Group><caption>g</caption><unknown><item><caption>hidden</caption></item></unknown>"
              L"<ITEM><Caption>f</Caption><PATH>C:\\f</PATH></ITEM></Group>"
              L"<item><path>only path</path></item>"
              L"</Document>");
  EXPECT_EQ(L"0:g;1:f=C:\\f;0:Folder=only path;", Describe(tree));

  LoadXMLText(tree, L"<root><item/></root>");  // no document element: the tree stays empty
  EXPECT_TRUE(tree.Nodes().empty());
}

TEST(CustomTree, BinaryFormCopiesTreesAndRefusesOtherClasses) {
  TPresetTree source;
  TGroup* g = source.AddGroup(nullptr, L"g");
  source.AddFolder(g, L"f", L"C:\\f");
  source.AddFolder(nullptr, L"h", L"D:\\");
  TPresetTree copy;
  copy.AddGroup(nullptr, L"old");
  copy.Assign(source);
  EXPECT_EQ(Describe(source), Describe(copy));

  TMemoryStream stream;
  source.SaveToStream(stream);
  EXPECT_EQ(std::string("\x0b\0\0\0T\0P\0r\0", 10), stream.Bytes().substr(0, 10));  // class name: count, then UTF-16
  stream.SetPosition(0);
  TOtherTree other;
  try {
    other.LoadFromStream(stream);
    FAIL() << "another class's stream accepted";
  } catch (const ECustomTree& e) {
    EXPECT_EQ(L"TOtherTree.LoadFromStream:\r\n未知のフォーマット", e.Message());
  }
  TMemoryStream truncated(stream.Bytes().substr(0, stream.Bytes().size() - 3));
  EXPECT_THROW(copy.LoadFromStream(truncated), EStreamError);
}

TEST(CustomTree, FlatListAndLevelsFollowChanges) {
  TPresetTree tree;
  TGroup* a = tree.AddGroup(nullptr, L"a");
  tree.AddGroup(a, L"b");
  tree.AddGroup(nullptr, L"c");
  EXPECT_EQ(L"0:a;1:b;0:c;", Describe(tree));
  EXPECT_EQ(-1, tree.RootNode()->Level());
  tree.RootNode()->DestroyChild(a);
  EXPECT_EQ(L"0:c;", Describe(tree));
  tree.Clear();
  EXPECT_TRUE(tree.Nodes().empty());
}

TEST(CustomTree, ThousandLevelsSaveLoadAndCopy) {
  TPresetTree tree;
  TCustomNode* node = nullptr;
  for (int i = 0; i < 1000; ++i) node = tree.AddGroup(node, L"g" + std::to_wstring(i));
  TTempFolder folder;
  std::wstring path = folder.File(L"DefaultFolders.xml");
  tree.SaveToXMLFile(path);
  TPresetTree loaded;
  loaded.LoadFromXMLFile(path);
  ASSERT_EQ(1000u, loaded.Nodes().size());
  EXPECT_EQ(999, loaded.Nodes().back()->Level());
  TPresetTree copy;
  copy.Assign(loaded);
  EXPECT_EQ(Describe(tree), Describe(copy));
}

TEST(CustomTree, UnknownClassIdIsRefused) {
  TPresetTree tree;
  try {
    tree.NodeFactory(7);
    FAIL();
  } catch (const ECustomTree& e) {
    EXPECT_EQ(L"TPresetTree.NodeFactory:\r\n未知のクラスID 7", e.Message());
  }
}

#include "common/XMLTree.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/Exceptions.h"
#include "common/MemoryStream.h"
#include "common/TextCodec.h"

namespace {

void LoadBytes(TXMLTree& tree, const std::string& bytes) {
  TMemoryStream stream(bytes);
  tree.LoadFromStream(stream);
}

std::wstring SyntaxErrorOf(const std::wstring& text) {
  TXMLTree tree;
  try {
    tree.LoadFromText(text);
  } catch (const EXMLTree& e) {
    return e.Message();
  }
  return L"(no error)";
}

const TXMLNode* FindFirst(const TXMLNode& node, const std::wstring& name) {
  for (size_t i = 0; i < node.Count(); ++i) {
    if (node.Child(i)->Name() == name) return node.Child(i);
    if (const TXMLNode* found = FindFirst(*node.Child(i), name)) return found;
  }
  return nullptr;
}

}  // namespace

TEST(XMLTree, ElementsTextAndAttributes) {
  TXMLTree tree;
  tree.LoadFromText(
      L"<?xml version=\"1.0\" encoding=\"UTF-16\" ?>\r\n<!DOCTYPE x>\r\n"
      L"<Document>\r\n"
      L"  <Item Kind=\"a&amp;b\" flag other='x y' bare=1>\r\n"
      L"    <FileName>  あ &lt;b&gt; &#x41;&nbsp;\r\n  </FileName>\r\n"
      L"    <empty/><br />\r\n"
      L"  </ITEM>\r\n"
      L"</document>trailing <junk>");
  const TXMLNode& root = tree.Root();
  ASSERT_EQ(3u, root.Count());
  EXPECT_EQ(L"?xml", root.Child(0)->Name());
  EXPECT_EQ(L"UTF-16", root.Child(0)->Attribute(L"encoding"));
  EXPECT_EQ(L"!doctype", root.Child(1)->Name());
  const TXMLNode* document = root.FindChild(L"document");
  ASSERT_NE(nullptr, document);
  EXPECT_EQ(L"Document", document->SourceName());
  const TXMLNode* item = document->FindChild(L"item");
  ASSERT_NE(nullptr, item);
  EXPECT_EQ(L"a&b", item->Attribute(L"KIND"));
  EXPECT_EQ(L"x y", item->Attribute(L"other"));
  EXPECT_EQ(L"1", item->Attribute(L"bare"));
  EXPECT_EQ(4u, item->Attributes().size());
  ASSERT_EQ(3u, item->Count());
  EXPECT_EQ(L"あ <b> A\u00a0", item->Child(0)->Text());
  EXPECT_EQ(L"empty", item->Child(1)->Name());
  EXPECT_EQ(L"br", item->Child(2)->Name());
  EXPECT_EQ(0u, item->Child(1)->Count());
}

TEST(XMLTree, CommentsAndCData) {
  TXMLTree tree;
  tree.LoadFromText(L"<a>one<!-- <b> is not a tag --> two<c><![CDATA[ <raw> &amp; ]]></c><!-- open");
  const TXMLNode& a = *tree.Root().Child(0);
  EXPECT_EQ(L"onetwo", a.Text());
  ASSERT_EQ(1u, a.Count());
  EXPECT_EQ(L" <raw> &amp; ", a.Child(0)->Text());

  // An unterminated comment or CDATA runs to the end of the text.
  tree.LoadFromText(L"<a><b><![CDATA[never closed <x>");
  EXPECT_EQ(L"never closed <x>", tree.Root().Child(0)->Child(0)->Text());
}

TEST(XMLTree, MismatchedEndTagsRaiseTheSyntaxError) {
  EXPECT_EQ(L"TXMLTree.LoadFromStream:\r\nNo.3: b != c\r\nSyntax Error", SyntaxErrorOf(L"<a><b></c>"));
  EXPECT_EQ(L"TXMLTree.LoadFromStream:\r\nNo.5: a != b\r\nSyntax Error",
            SyntaxErrorOf(L"<?xml?><a><!-- c --><b/></B>"));
  EXPECT_EQ(L"TXMLTree.LoadFromStream:\r\nNo.1:  != a\r\nSyntax Error", SyntaxErrorOf(L"</a>"));
  EXPECT_EQ(L"(no error)", SyntaxErrorOf(L"<A></a></b>"));  // reading stops with the document
}

TEST(XMLTree, ElementsReadBeforeAnErrorStayAndTellWhetherTheyClosed) {
  TXMLTree tree;
  EXPECT_THROW(tree.LoadFromText(L"<document><item><a>1</a></item><item><a>2</x>"), EXMLTree);
  const TXMLNode* document = tree.Root().FindChild(L"document");
  ASSERT_NE(nullptr, document);
  ASSERT_EQ(2u, document->Count());
  EXPECT_TRUE(document->Child(0)->Closed());
  EXPECT_FALSE(document->Child(1)->Closed());
  EXPECT_FALSE(document->Closed());
  tree.LoadFromText(L"<document><item/><item>cut off");
  EXPECT_TRUE(tree.Root().Child(0)->Child(0)->Closed());
  EXPECT_FALSE(tree.Root().Child(0)->Child(1)->Closed());
}

TEST(XMLTree, DeepNestingWithinTheLimitAndBeyond) {
  std::wstring deep;
  for (int i = 0; i < 1000; ++i) deep += L"<g>";
  for (int i = 0; i < 1000; ++i) deep += L"</g>";
  TXMLTree tree;
  tree.LoadFromText(deep);
  const TXMLNode* node = &tree.Root();
  int depth = 0;
  while (node->Count() > 0) node = node->Child(0), ++depth;
  EXPECT_EQ(1000, depth);

  std::wstring tooDeep;
  for (int i = 0; i <= TXMLTree::kMaxDepth; ++i) tooDeep += L"<g>";
  EXPECT_NE(std::wstring::npos, SyntaxErrorOf(tooDeep).find(L"Syntax Error"));
}

TEST(XMLTree, CharsetFromMarkLayoutOrDeclaration) {
  const std::wstring text = L"<document><c>設定</c></document>";
  struct Case {
    std::string bytes;
    const char* what;
  } cases[] = {
      {"\xFF\xFE" + EncodeCharset(csUtf16LE, text), "UTF-16 with mark"},
      {EncodeCharset(csUtf16LE, text), "UTF-16 without mark"},
      {"\xEF\xBB\xBF" + WideToUtf8(text), "UTF-8 with mark"},
      {"<?xml version=\"1.0\" encoding=\"EUC-JP\"?>" + WideToEucJp(text), "EUC-JP declared"},
      {"<?xml version=\"1.0\" encoding='Shift_JIS'?>" + WideToAnsi(text), "Shift_JIS declared"},
      {"<html><meta http-equiv=\"Content-Type\" content=\"text/html; charset=euc-jp\">" + WideToEucJp(text),
       "meta charset"},
  };
  for (const Case& k : cases) {
    TXMLTree tree;
    LoadBytes(tree, k.bytes);
    const TXMLNode* c = FindFirst(tree.Root(), L"c");
    ASSERT_NE(nullptr, c) << k.what;
    EXPECT_EQ(L"設定", c->Text()) << k.what;
  }
}

TEST(XMLTree, EscapedValuesReadBackExactly) {
  const std::wstring values[] = {L"a&b<c>d", L"&amp;", L"&lt;", L"http://h/a?x=1&y=2", L"plain 値"};
  for (const std::wstring& value : values) {
    TXMLTree tree;
    tree.LoadFromText(L"<document>" + XMLElementLine(L"  ", L"v", value) + L"</document>");
    EXPECT_EQ(value, tree.Root().Child(0)->Child(0)->Text());
  }
  EXPECT_EQ(L"  <v>plain 値 > \"q\"</v>", XMLElementLine(L"  ", L"v", L"plain 値 > \"q\""));
}

TEST(XMLTree, BadInputNeverCrashes) {
  std::string binary;
  for (int i = 0; i < 100000; ++i) binary += static_cast<char>((i * 7) & 0xFF);
  const std::string inputs[] = {binary, "", "<", "<<<>>>", "\xFF\xFE<\0a\0", std::string(100000, '<'),
                                "<a b=\"unterminated><c>"};
  for (const std::string& bytes : inputs) {
    TXMLTree tree;
    try {
      LoadBytes(tree, bytes);
    } catch (const EXMLTree&) {
      continue;  // a syntax error is a defined result too
    }
    // Every element comes from a "<" of the input (UTF-16 input has as many as its bytes show).
    EXPECT_LE(tree.Root().Count(), static_cast<size_t>(std::count(bytes.begin(), bytes.end(), '<')));
  }
}

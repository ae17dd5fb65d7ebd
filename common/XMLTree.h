// The small XML reader of the queue file, the folder presets and the item-view designs, and the
// few helpers their writers share. It reads an element tree with text: element names are
// lower-cased (the name as written is kept too), text is trimmed and its character references
// decoded, comments are dropped, and a CDATA section gives its element the raw text.
#pragma once
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/Stream.h"

class TXMLNode {
public:
  const std::wstring& Name() const { return name_; }              // lower-cased
  const std::wstring& SourceName() const { return sourceName_; }  // as written
  const std::wstring& Text() const { return text_; }
  const std::vector<std::pair<std::wstring, std::wstring>>& Attributes() const { return attributes_; }
  // The value of the attribute of that name (compared ignoring case), empty when absent.
  std::wstring Attribute(const std::wstring& name) const;

  TXMLNode* Parent() const { return parent_; }
  size_t Count() const { return children_.size(); }
  const TXMLNode* Child(size_t index) const { return children_[index].get(); }
  // First direct child with this (lower-case) name, or null.
  const TXMLNode* FindChild(const std::wstring& name) const;
  // False for an element whose end tag was never read (the text broke off or had an error).
  bool Closed() const { return closed_; }

private:
  friend class TXMLTree;
  friend class TXMLParser;
  std::wstring name_, sourceName_, text_;
  std::vector<std::pair<std::wstring, std::wstring>> attributes_;
  TXMLNode* parent_ = nullptr;
  bool closed_ = true;
  std::vector<std::unique_ptr<TXMLNode>> children_;
};

class TXMLTree {
public:
  TXMLTree();
  ~TXMLTree();

  // Detects the charset (byte-order mark, then a look for UTF-16 without mark, a meta charset
  // or the declaration's encoding), then parses. A mismatched end tag raises EXMLTree; the
  // elements read before it stay in the tree (those still open are not Closed()).
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::wstring& path);
  void LoadFromText(const std::wstring& text);
  void Clear();

  // The unnamed root; declarations, processing instructions and the document element are its
  // children.
  const TXMLNode& Root() const { return *root_; }

  // Elements nested deeper than this are refused as a syntax error.
  static constexpr int kMaxDepth = 4096;

private:
  std::unique_ptr<TXMLNode> root_;
};

// The charset of an XML text: the text reader's detection, refined for text it leaves to the
// ANSI code page. The stream position is left as it was.
int DetectXMLCharset(TStream& stream);

// Escapes only what would end an element's text early: "&" and "<". Text without either is
// written exactly as it is.
std::wstring EscapeXMLText(const std::wstring& text);
// indent + "<name>" + escaped value + "</name>"
std::wstring XMLElementLine(const std::wstring& indent, const std::wstring& name, const std::wstring& value);

// The settings tree: named sections holding either keyed values (key=value, kept in key order)
// or plain lists of items (kept in their order), sections always in name order. Names compare
// ignoring case by the user's locale. The options classes and the browser plug-in read and write
// the settings file through it.
#pragma once
#include <cstdint>
#include <string>

#include "common/CustomTree.h"

class TIniNode : public TCustomNode {
public:
  TIniNode(std::wstring name, std::wstring value, bool hasChildList);

  const std::wstring& Name() const { return name_; }
  const std::wstring& Value() const { return value_; }
  void SetValue(std::wstring value) { value_ = std::move(value); }
  // Only the root and sections take the flag; a sorted section is keyed, an unsorted one a list.
  bool Sorted() const { return sorted_; }
  void SetSorted(bool sorted);

  TIniNode* Parent() const { return static_cast<TIniNode*>(TCustomNode::Parent()); }
  TIniNode* Item(size_t index) const { return static_cast<TIniNode*>(Child(index)); }
  // Adds a child at its ordered place (a sorted list puts it before any equal name), or at the
  // end of an unsorted list.
  TIniNode* AddChild(const std::wstring& name, const std::wstring& value = L"");
  // Binary search in a sorted list, first equal name in an unsorted one.
  TIniNode* FindChild(const std::wstring& name) const;

  // "1", or "True" in any case as the first four characters, is true.
  bool AsBoolean() const;
  void SetAsBoolean(bool value) { value_ = value ? L"True" : L"False"; }
  // Raises EConvertError when the value has no digits.
  int32_t AsInteger() const;
  void SetAsInteger(int32_t value) { value_ = std::to_wstring(value); }

  // The settings tree has no binary form: these raise EIniNode.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;

private:
  size_t InsertionIndex(const std::wstring& name) const;

  std::wstring name_, value_;
  bool sorted_ = true;
};

class TIniTree : public TCustomTree {
public:
  TIniTree();
  std::wstring ClassName() const override { return L"TIniTree"; }

  TIniNode* Root() const { return static_cast<TIniNode*>(RootNode()); }
  TIniNode* Current() const { return current_; }
  // Loading merges into the sections that exist (true on creation; nothing clears it).
  bool FixedSections() const { return fixedSections_; }
  void SetFixedSections(bool fixed) { fixedSections_ = fixed; }

  TIniNode* MakeSection(const std::wstring& name);
  // Finds the section or creates it as a list section; Current is left as it is.
  TIniNode* MakeListSection(const std::wstring& name);
  bool SelectSection(const std::wstring& name);
  bool FindSection(const std::wstring& name, TIniNode*& node) const;
  void ClearSection(const std::wstring& name);

  TIniNode* FindValue(const std::wstring& name) const;
  TIniNode* MakeValue(const std::wstring& name, const std::wstring& value);
  TIniNode* MakeString(const std::wstring& name, const std::wstring& value);
  TIniNode* MakeInteger(const std::wstring& name, int32_t value);
  TIniNode* MakeBoolean(const std::wstring& name, bool value);
  TIniNode* AddNode(TIniNode* parent, const std::wstring& name);

  // The settings text: UTF-16 LE with its mark, "[keyed]" and "<list>" headers, two-space
  // indented lines, an empty line after each section.
  void SaveToStream(TStream& stream) const override;
  void LoadFromStream(TStream& stream) override;
  void LoadFromFile(const std::wstring& path);
  // Replaces the file in one step (written beside it first).
  void SaveToFile(const std::wstring& path) const;
  // Copies sections, their kinds and items from another settings tree.
  void Assign(const TCustomTree& source) override;

protected:
  void NodeRemoving(TCustomNode* node) override;

private:
  void PrepareForLoad();
  void ReadLine(const std::wstring& line);
  void SelectHeader(const std::wstring& name, bool keyed);
  TIniNode* RequireCurrent(const wchar_t* operation) const;
  // Sets or adds a key (appends an item in a list section) in Current, which must be set.
  TIniNode* PutValue(const std::wstring& name, const std::wstring& value);

  TIniNode* current_ = nullptr;
  bool fixedSections_ = true;
};

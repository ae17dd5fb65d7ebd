// Referer rules: per host, which Referer a download sends — none, the URL itself, its
// directory, the server root, or a fixed value. The rules are five list sections of the
// program's settings tree; the transfer set-up asks GetReferer for every HTTP transfer.
#pragma once
#include <string>

#include "common/SubOptions.h"

class TRefererOptions : public TSubOptions {
public:
  // Creates the five sections (empty list sections) when the tree lacks them.
  explicit TRefererOptions(TIniTree& tree);
  std::wstring ClassName() const override { return L"TRefererOptions"; }

  // A whole header line "Referer: " + value, or "" when no Referer is to be sent.
  // Raises "TRefererTree.GetReferer" on failure.
  std::wstring GetReferer(const std::wstring& url) const;

  // The options dialog edits the rules in a tree of its own.
  void LoadToEditor(TIniTree& editor) const;
  void SaveFromEditor(const TIniTree& editor);

  // The sections in rule order.
  static const wchar_t* const kSections[5];
};

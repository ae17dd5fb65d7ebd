// Destination rules: a regular expression over a download's URL or its local file path picks
// the folder the file is saved into (at intake) or moved into (when finished). The first
// matching rule in list order wins. Stored in the settings list section "Destination" as
// pattern TAB folder TAB flags.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TIniTree;

// What a rule's pattern is compared with (a bit set).
enum TDestinationMask : int32_t { dmNone = 0, dmURL = 1, dmFileName = 2, dmBoth = 3 };

struct TDestinationRec {
  std::wstring Pattern;  // a pattern holding ">" anywhere is a disabled rule
  std::wstring Folder;
  int32_t Flags = dmNone;
};

class TDestinationList {
public:
  std::vector<TDestinationRec>& Rules() { return rules_; }
  const std::vector<TDestinationRec>& Rules() const { return rules_; }

  // The first enabled rule for `mask` whose pattern occurs in `text` (ignoring case) gives
  // `folder`, with a trailing backslash. A pattern the engine rejects raises ERegExpr.
  bool MatchDestination(const std::wstring& text, int32_t mask, std::wstring& folder) const;

  // The "Destination" section: read replaces the rules (items without a TAB are skipped),
  // write replaces the section's items.
  void ReadFrom(const TIniTree& tree);
  void WriteTo(TIniTree& tree) const;

private:
  std::vector<TDestinationRec> rules_;
};

// What the rule editor stores for a typed pattern: "*.jpg" becomes ".*\.jpg", "*abc" becomes
// ".*abc", and a pattern the engine rejects is kept disabled as "> " + pattern + " (" + reason + ")".
std::wstring NormalizePattern(const std::wstring& typed);

// The item form of a rule in the settings file.
std::wstring DestinationItemText(const TDestinationRec& rule);

/*
 * Reads, writes and applies destination rules, and shapes the patterns the rule editor stores.
 * ReadFrom and WriteTo convert between rules_ and section items of the form "pattern TAB folder
 * TAB flags". MatchDestination walks the rules in list order and runs each candidate pattern
 * through one matcher that is reused for every rule.
 */
#include "settings/destination/DestinationList.h"

#include "common/FileSystem.h"
#include "common/IniTree.h"
#include "common/IntegerText.h"
#include "common/RegExpr.h"
#include "common/TextCodec.h"

static const wchar_t kDestinationSection[] = L"Destination";

bool TDestinationList::MatchDestination(const std::wstring& text, int32_t mask, std::wstring& folder) const {
  TRegExpr matcher;
  for (const TDestinationRec& rule : rules_) {
    if ((rule.Flags & mask) == 0) continue;
    // The ">" test comes before Compile, so a disabled pattern, for example one stored with the
    // engine's error text, never reaches the engine.
    if (rule.Pattern.find(L'>') != std::wstring::npos) continue;
    // Compiling happens on every call for every candidate rule. A pattern the engine rejects
    // throws ERegExpr out of the loop, so later rules are not tried.
    matcher.Compile(rule.Pattern);
    if (!matcher.Exec(text)) continue;
    folder = rule.Folder;
    // The backslash is added only to a non-empty folder, so an empty folder comes back empty.
    if (!folder.empty() && folder.back() != L'\\') folder += L'\\';
    return true;
  }
  return false;
}

// The pattern is what stands before the first TAB. The folder runs up to the second TAB or to the
// end. Flags come after the second TAB and are 0 when that TAB or the number is missing, so "
// .*\.mp3 \t D:\Music \t 3 " gives ".*\.mp3", "D:\Music" and 3.
static bool ParseDestinationItem(const std::wstring& item, TDestinationRec& rule) {
  size_t tab = item.find(L'\t');
  if (tab == std::wstring::npos) return false;
  std::wstring rest = item.substr(tab + 1);
  size_t secondTab = rest.find(L'\t');
  rule.Pattern = Trim(item.substr(0, tab));
  rule.Folder = Trim(rest.substr(0, secondTab));
  rule.Flags = secondTab == std::wstring::npos ? 0 : ParseIntegerOr(Trim(rest.substr(secondTab + 1)), 0);
  return true;
}

void TDestinationList::ReadFrom(const TIniTree& tree) {
  // The list is cleared before the lookup, so a missing section leaves no rules rather than the
  // old ones.
  rules_.clear();
  TIniNode* section = nullptr;
  if (!tree.FindSection(kDestinationSection, section)) return;
  for (size_t i = 0; i < section->Count(); ++i) {
    TDestinationRec rule;
    if (ParseDestinationItem(section->Item(i)->Name(), rule)) rules_.push_back(rule);
  }
}

std::wstring DestinationItemText(const TDestinationRec& rule) {
  return rule.Pattern + L"\t" + rule.Folder + L"\t" + std::to_wstring(rule.Flags);
}

void TDestinationList::WriteTo(TIniTree& tree) const {
  TIniNode* section = tree.MakeListSection(kDestinationSection);
  section->Clear();
  for (const TDestinationRec& rule : rules_) section->AddChild(DestinationItemText(rule));
}

std::wstring NormalizePattern(const std::wstring& typed) {
  // A pattern starting with ">" is already disabled and is returned untouched, as is the empty
  // pattern, which the indexing below needs to be non-empty.
  if (typed.empty() || typed[0] == L'>') return typed;
  std::wstring pattern = typed;
  if (pattern.compare(0, 2, L"*.") == 0)
    pattern = L".*\\." + pattern.substr(2);
  else if (pattern[0] == L'*')
    pattern = L"." + pattern;
  // The result of the trial search is ignored. It is the exception that matters, and the module's
  // file name is only a text to run the pattern over.
  try {
    // A trial search provokes the errors that only show when the pattern runs.
    TRegExpr(pattern).Exec(ModuleFileName());
  } catch (const ERegExpr& e) {
    return L"> " + pattern + L" (" + e.Message() + L")";
  }
  return pattern;
}

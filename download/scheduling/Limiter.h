// The connection limiter's entries: per host-name part, how many transfers may run at once and
// how long new ones wait after one has finished. They live only as text in the settings tree
// (list section "LimitterList", items "host, max, wait"); the options dialog edits them through
// Get/SetLimitterList, and the scheduler's limiter checks parse them again at each check.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class TIniTree;

struct TLimitterDataRec {
  std::wstring Host;         // matches every URL host containing it (case-sensitive)
  int32_t MaxDownloads = 1;  // 0 or less: no limit
  int32_t WaitSeconds = 0;   // 0 or less: no cool-down
};

using TLimitterDataList = std::vector<TLimitterDataRec>;

// Items without "," or "=" are skipped; missing or non-numeric numbers take the defaults.
TLimitterDataList GetLimitterList(const TIniTree& tree);
// Empties the section (creating it when missing) and writes every entry in order.
void SetLimitterList(TIniTree& tree, const TLimitterDataList& list);

// One item's text, and back (false for an item that has no host part separator).
std::wstring LimitterItemText(const TLimitterDataRec& entry);
bool ParseLimitterItem(const std::wstring& text, TLimitterDataRec& entry);

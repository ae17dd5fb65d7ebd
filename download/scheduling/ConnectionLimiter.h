// The connection limiter as the main window's scheduler applies it: whether a waiting item may
// start given the running transfers and the cooling hosts, the cool-down after a completed
// transfer, and the once-a-second countdown. The limiter entries are read from the settings
// tree at every call, so a change confirmed in the options dialog applies at the next check.
#pragma once
#include <string>
#include <vector>

#include "download/scheduling/HostCooldowns.h"

class TIniTree;

// `runningUrls`: the URLs of the transfers running now. The last entry (in list order) whose
// Host occurs in the item's host and that has a limit decides; with none the item may start.
bool CanStartByLimiter(const TIniTree& tree, const std::wstring& itemUrl,
                       const std::vector<std::wstring>& runningUrls, const THostCooldowns& cooldowns);
// After a completed and checked transfer: the first entry with a wait that matches the URL's
// host starts cooling its Host (a host already cooling keeps its time).
void StartHostCooldown(const TIniTree& tree, const std::wstring& url, THostCooldowns& cooldowns);
// Once per second, before any start is decided: hosts with 1 second or less left are
// released, the others lose a second.
void TickHostCooldowns(THostCooldowns& cooldowns);

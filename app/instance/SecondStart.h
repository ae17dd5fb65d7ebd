// A start of the program while another instance runs: its arguments go to the running window
// as one request, then this process ends.
#pragma once
#include <string>
#include <vector>

// Hands the arguments over (nothing to do without arguments, or before the running instance
// has made its shared block). Two second starts at the same moment take turns on a mutex of
// their own, so neither overwrites the other's text before it was read. Raises
// EAccessViolation ("共有メモリを逸脱した書き込み") for a request that does not fit; nothing is
// sent then.
void HandOverToRunningInstance(const std::vector<std::wstring>& arguments);

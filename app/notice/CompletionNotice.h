// What the end of a batch tells the user: the message, whether the window may close itself, and
// the completion commands (programs started through the shell, ".wav" files played).
#pragma once
#include <string>

class TDownloadItemList;

struct TBatchCounts {
  int errors = 0;     // state 6
  int stopped = 0;    // state 5
  int successes = 0;  // state 4
};

// Counts only the items that were started in this run.
TBatchCounts CountStartedItems(const TDownloadItemList& items);
// "ダウンロードが完了しました", or the failure text with the three counts (with the balloon's
// line-break marker).
std::wstring CompletionMessage(const TBatchCounts& counts);
// The window closes itself only after a batch without stopped or failed items.
bool MayCloseOnComplete(const TBatchCounts& counts);

// Runs each ";"-separated command (trimmed, empty ones skipped): a ".wav" file plays
// asynchronously, anything else starts through the shell in `workingFolder`, without waiting
// and without error UI. A command that cannot start fails silently.
void RunCompletionCommands(const std::wstring& commands, const std::wstring& workingFolder);

/*
 * Turns the end of a batch into what the user sees and what runs. CountStartedItems tallies the
 * started items by their end state, and CompletionMessage and MayCloseOnComplete both read those
 * counts. RunCompletionCommands cuts the command list at every semicolon, plays each command that
 * ends in ".wav" and hands any other command to the shell through the command splitter.
 */
#include "app/notice/CompletionNotice.h"

#include <windows.h>
#include <mmsystem.h>
#include <shellapi.h>

#include "app/Texts.h"
#include "app/notice/CommandSplitter.h"
#include "common/TextCodec.h"
#include "download/queue/DownloadItemList.h"

TBatchCounts CountStartedItems(const TDownloadItemList& items) {
  TBatchCounts counts;
  for (int i = 0; i < items.Count(); ++i) {
    const TDownloadItem& item = *items.Get(i);
    if (!item.Started) continue;
    // Each comparison adds one or zero, so an item that is still running or waiting adds to none
    // of the counts.
    counts.errors += item.state == isFailed;
    counts.stopped += item.state == isAborted;
    counts.successes += item.state == isComplete;
  }
  return counts;
}

std::wstring CompletionMessage(const TBatchCounts& counts) {
  // A single error or stop is enough to pick the failure text over the plain completion text.
  if (counts.errors + counts.stopped == 0) return app_texts::kDownloadComplete;
  wchar_t line[128];
  swprintf(line, 128, app_texts::kDownloadCountsFormat, counts.errors, counts.stopped, counts.successes);
  return std::wstring(app_texts::kDownloadFailed) + L"\r\n" + line;
}

bool MayCloseOnComplete(const TBatchCounts& counts) { return counts.errors + counts.stopped == 0; }

namespace {

bool IsWaveFile(const std::wstring& command) {
  if (command.size() < 4) return false;
  // The last four characters are compared lower-cased, so "A.WAV" matches, but a quoted path
  // ending in .wav" does not and goes to the shell.
  return LowerCase(command.substr(command.size() - 4)) == L".wav";
}

void StartThroughShell(const std::wstring& command, const std::wstring& workingFolder) {
  TSplitCommand split = SplitCommand(command);
  std::wstring program = UnquotedProgram(split.program);
  SHELLEXECUTEINFOW info = {};
  info.cbSize = sizeof info;
  // The flags suppress error dialogs and make the shell finish its work before the call returns.
  // The result is not checked.
  info.fMask = SEE_MASK_FLAG_NO_UI | SEE_MASK_NOASYNC;
  info.lpFile = program.c_str();
  info.lpParameters = split.parameters.c_str();
  info.lpDirectory = workingFolder.c_str();
  info.nShow = SW_SHOWNORMAL;
  ShellExecuteExW(&info);
}

}  // namespace

void RunCompletionCommands(const std::wstring& commands, const std::wstring& workingFolder) {
  size_t from = 0;
  // Using <= lets the text after the last semicolon be read. For "a;" the loop reads "a", then an
  // empty rest that is skipped, and stops once from reaches 3. A semicolon inside quotes splits
  // the command as well.
  while (from <= commands.size()) {
    size_t end = commands.find(L';', from);
    if (end == std::wstring::npos) end = commands.size();
    std::wstring command = Trim(commands.substr(from, end - from));
    from = end + 1;
    if (command.empty()) continue;
    if (IsWaveFile(command)) PlaySoundW(UnquotedProgram(command).c_str(), nullptr, SND_FILENAME | SND_ASYNC | SND_NODEFAULT);
    else StartThroughShell(command, workingFolder);
  }
}

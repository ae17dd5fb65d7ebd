#include "archive/MHTDownloadThread.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "archive/ArchiveTexts.h"
#include "archive/tests/ArchiveTestSupport.h"
#include "common/TextCodec.h"
#include "common/Thread.h"
#include "tests/peers/PeerConfig.h"
#include "tests/support/TempFolder.h"

namespace {

// What the item sees of one archive thread, read in its termination event.
struct TOutcome {
  bool terminated = false;
  int returnValue = -1;
  std::wstring message;
  std::vector<TSkippedPart> skipped;
};

class MHTDownloadThread : public ::testing::Test {
protected:
  // Runs the thread to its end as the item does: FileName, OnTerminate, Launch.
  // The outcome is shared with the termination event, which may come after a wait that gave up.
  TOutcome Run(std::unique_ptr<TMHTDownloadThread> thread, const std::wstring& fileName,
               const std::function<void(TMHTDownloadThread&)>& whileRunning = nullptr) {
    auto outcome = std::make_shared<TOutcome>();
    thread->FileName = fileName;
    thread->OnTerminate = [outcome](TThread& sender) {
      auto& archive = static_cast<TMHTDownloadThread&>(sender);
      outcome->terminated = true;
      outcome->returnValue = archive.ReturnValue;
      outcome->message = archive.Message;
      outcome->skipped = archive.Builder->Skipped();
    };
    TMHTDownloadThread* running = TThread::Launch(std::move(thread));
    if (whileRunning) whileRunning(*running);
    EXPECT_TRUE(ProcessMessagesUntil([&] { return outcome->terminated; }, 60000));
    return *outcome;
  }

  TSynchronizer synchronizer_;
  TTempFolder folder_;
};

TEST_F(MHTDownloadThread, SuccessReplacesAnExistingFile) {
  std::wstring file = folder_.File(L"ページ.mht");
  WriteBytes(file, "an older file of the same name");
  auto thread = std::make_unique<TMHTDownloadThread>(SiteUrl("sjis.html"));
  EXPECT_EQ(thread->Kind, TTransferThread::TKind::Archive);
  thread->ReplaceExisting = true;
  TOutcome outcome = Run(std::move(thread), file);
  EXPECT_EQ(outcome.returnValue, 0);
  EXPECT_EQ(outcome.message, L"Download Complete.");
  std::string archive = ReadBytes(file);
  EXPECT_EQ(archive.compare(0, 6, "From: "), 0);
  EXPECT_NE(archive.find("Content-Location: " + WideToUtf8(SiteUrl("sjis.html")) + "\r\n"), std::string::npos);
  EXPECT_EQ(archive.find("older file"), std::string::npos);
}

struct TFailureCase {
  const char* name;
  std::wstring url;
  std::wstring file;  // relative to the test's folder
  std::wstring messageStart;
};

// A failure is exit value 1 with the reason as the message, and an existing file stays as it was:
// one that the thread was not told to replace is a failure too.
TEST_F(MHTDownloadThread, FailureGivesOneAndTheReason) {
  const TFailureCase cases[] = {
      {"page not found", SiteUrl("no-such-page.html"), L"kept.mht", std::wstring(archive_text::PageFailed) + L"404 "},
      {"folder missing", SiteUrl("frame.html"), L"no-folder\\x.mht", L""},
      {"file exists", SiteUrl("sjis.html"), L"kept.mht", archive_text::FileExists},
  };
  for (const TFailureCase& c : cases) {
    std::wstring file = folder_.File(c.file);
    if (c.file == L"kept.mht") WriteBytes(file, "kept");
    TOutcome outcome = Run(std::make_unique<TMHTDownloadThread>(c.url), file);
    EXPECT_EQ(outcome.returnValue, 1) << c.name;
    EXPECT_FALSE(outcome.message.empty()) << c.name;
    EXPECT_EQ(outcome.message.substr(0, c.messageStart.size()), c.messageStart) << c.name << ": " << WideToUtf8(outcome.message);
    if (c.file == L"kept.mht") {
      EXPECT_EQ(ReadBytes(file), "kept");
    }
  }
}

// An abort cuts the request under way, the page's own included, fetches nothing more and
// writes nothing: an existing file stays as it was.
TEST_F(MHTDownloadThread, AbortWritesNothing) {
  const struct {
    const char* name;
    std::wstring page;
  } cases[] = {
      {"while the parts come", ScriptedPage("<img src=\"/stall?1\"><img src=\"/stall?2\"><img src=\"/stall?3\">")},
      {"while the page comes", AnsiToWide(ScriptedBase() + "/stall")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto thread = std::make_unique<TMHTDownloadThread>(c.page);
    // Only the abort can end the stalls before Run gives up waiting, and only the abort keeps
    // the file.
    thread->Builder->Limits.PartTimeoutMs = 120000;
    thread->ReplaceExisting = true;
    std::wstring file = folder_.File(L"aborted.mht");
    WriteBytes(file, "kept");
    TOutcome outcome = Run(std::move(thread), file, [](TMHTDownloadThread& running) {
      ProcessMessagesUntil([] { return false; }, 1000);  // the first stall is under way
      running.Abort();
    });
    EXPECT_EQ(outcome.returnValue, TMHTDownloadThread::resultAborted);
    for (const TSkippedPart& skipped : outcome.skipped) EXPECT_EQ(skipped.Reason, archive_text::Stopped);
    EXPECT_EQ(ReadBytes(file), "kept");
  }
}

}  // namespace

// save_archive <url> <file>: saves one page as an archive the way the archive thread does (an
// existing file is replaced), and prints the result and the references left out (for the
// readers' checks of the test bench).
#include <cstdio>
#include <string>

#include "archive/ArchiveTexts.h"
#include "archive/MHTDownloadThread.h"
#include "archive/MHTMLMessage.h"
#include "common/TextCodec.h"

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: save_archive <url> <file>\n");
    return 2;
  }
  TMHTMLMessage builder;
  std::wstring message;
  bool saved = SaveUrlAsMhtml(builder, argv[1], argv[2], true, message);
  for (const TSkippedPart& skipped : builder.Skipped())
    std::printf("left out: %s (%s)\n", WideToUtf8(skipped.URL).c_str(), WideToUtf8(skipped.Reason).c_str());
  std::printf("%s: %s\n", saved ? "saved" : "failed",
              WideToUtf8(saved ? std::wstring(archive_text::Complete) : message).c_str());
  return saved ? 0 : 1;
}

// archive_benchmark <url> <file>: archives one page and prints how long fetching, encoding and
// writing took (a measurement, not a test; see run-archive-benchmark.sh).
#include <windows.h>

#include <cstdio>
#include <string>

#include "archive/MHTMLMessage.h"

namespace {

// Counter ticks divided by frequency. Only the difference between two calls has meaning.
double Seconds() {
  LARGE_INTEGER frequency, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: archive_benchmark <url> <file>\n");
    // Exit 2 for wrong usage, 1 for any thrown error, and 0 after the report.
    return 2;
  }
  try {
    TMHTMLMessage builder;
    double start = Seconds();
    // Each timestamp closes one phase: fetching in CreateMHTMLBody, encoding in GetStream, and
    // writing in SaveToFile.
    builder.CreateMHTMLBody(argv[1]);
    double fetched = Seconds();
    auto stream = builder.GetStream();
    double encoded = Seconds();
    stream->SaveToFile(argv[2], TMHTMLStream::saveCreateOverWrite);
    double saved = Seconds();
    long long bytes = 0;
    // bytes sums the raw part bodies. Compared with the archive size, it shows what the encoding
    // adds.
    for (const TMHTMLPart& part : builder.Parts()) bytes += static_cast<long long>(part.Bytes.size());
    std::printf("parts=%zu skipped=%zu bytes=%lld archive=%lld fetch=%.3f encode=%.3f save=%.3f total=%.3f\n",
                builder.Parts().size(), builder.Skipped().size(), bytes, static_cast<long long>(stream->Size()),
                fetched - start, encoded - fetched, saved - encoded, saved - start);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "archive_benchmark: %s\n", e.what());
    return 1;
  }
}

// Files past the 2 GiB and 4 GiB marks: a sparse file in nginx's root, zeros except for marker
// blocks around the places where 32-bit arithmetic breaks, downloaded whole and resumed in its
// last part. Checking size, markers and zeros proves the file byte-exact without hashing
// gigabytes.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "common/FileStream.h"
#include "common/TextCodec.h"
#include "net/http/HTTPSend.h"
#include "net/http/tests/HttpTestSupport.h"
#include "tests/support/TempFolder.h"

namespace {

const int64_t kGiB = 1024LL * 1024 * 1024;
const int64_t kFileSize = 4 * kGiB + 12345;
const size_t kMarkerSize = 4096;
// Where 32-bit positions break: below and across 2^31 and 2^32, and the very end.
const int64_t kMarkers[] = {0, kGiB + 7, 2 * kGiB - 2048, 2 * kGiB + 3 * 4096, 4 * kGiB - 1000,
                            4 * kGiB + 4096, kFileSize - static_cast<int64_t>(kMarkerSize)};

std::string MarkerBytes(int64_t offset) {
  std::string bytes(kMarkerSize, '\0');
  for (size_t i = 0; i < kMarkerSize; ++i)
    bytes[i] = static_cast<char>(1 + (offset / 4096 + i * 7) % 251);
  return bytes;
}

// Makes the file `size` long (sparse) and writes what lies below `end` of every marker.
void WriteMarkers(const std::wstring& path, int64_t size, int64_t end) {
  TFileStream file(path, TFileMode::OpenOrCreate);
  file.SetSize(size);
  for (int64_t offset : kMarkers) {
    if (offset >= end) continue;
    std::string marker = MarkerBytes(offset).substr(0, static_cast<size_t>(std::min<int64_t>(kMarkerSize, end - offset)));
    file.SetPosition(offset);
    file.WriteBuffer(marker.data(), marker.size());
  }
}

// Size, markers and zeros everywhere else.
void ExpectTheLargeFile(const std::wstring& path) {
  TFileStream file(path, TFileMode::OpenRead);
  ASSERT_EQ(kFileSize, file.Size());
  const size_t block = 8 * 1024 * 1024;
  std::vector<char> data(block);
  const std::vector<char> zeros(block, '\0');
  for (int64_t at = 0; at < kFileSize;) {
    size_t count = static_cast<size_t>(std::min<int64_t>(block, kFileSize - at));
    file.ReadBuffer(data.data(), count);
    for (int64_t marker : kMarkers) {
      int64_t from = std::max(marker, at);
      int64_t to = std::min(marker + static_cast<int64_t>(kMarkerSize), at + static_cast<int64_t>(count));
      if (from >= to) continue;
      std::string expected = MarkerBytes(marker).substr(static_cast<size_t>(from - marker), static_cast<size_t>(to - from));
      ASSERT_EQ(0, std::memcmp(expected.data(), data.data() + (from - at), expected.size()))
          << "marker at " << marker;
      std::memset(data.data() + (from - at), 0, expected.size());
    }
    ASSERT_EQ(0, std::memcmp(zeros.data(), data.data(), count)) << "stray bytes in the block at " << at;
    at += static_cast<int64_t>(count);
  }
}

class HTTPSendLargeFile : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    WriteDocument("large.bin", "");
    WriteMarkers(DocumentPath("large.bin"), kFileSize, kFileSize);
  }
  static void TearDownTestSuite() { DeleteFileW(DocumentPath("large.bin").c_str()); }
  TTempFolder folder_;
};

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

TEST_F(HTTPSendLargeFile, DownloadsWhole) {
  std::wstring path = folder_.File(L"large.bin");
  int64_t sizeAtBegin = -1;
  auto start = std::chrono::steady_clock::now();
  {
    TFileStream file(path, TFileMode::Create);
    THTTPSend http;
    http.OnBodyBegin = [&](THTTPSend&) { sizeAtBegin = file.Size(); };
    ASSERT_TRUE(http.Get(NginxUrl("/http-tests/large.bin"), &file)) << http.ResultCode << " " << http.ResultString;
    EXPECT_EQ(kFileSize, http.ContentLength);
    EXPECT_EQ(kFileSize, http.TotalSize);
    EXPECT_EQ(kFileSize, file.Position());
  }
  double seconds = SecondsSince(start);
  RecordProperty("download_seconds", std::to_string(seconds));
  std::printf("  %.1f GiB in %.1f s (%.0f MiB/s)\n", double(kFileSize) / kGiB, seconds,
              double(kFileSize) / (1024 * 1024) / seconds);
  EXPECT_EQ(kFileSize, sizeAtBegin);
  ExpectTheLargeFile(path);
}

TEST_F(HTTPSendLargeFile, ResumesPastFourGiB) {
  // The part before is a sparse file with the markers where they belong; the range, the
  // positioning and the preallocation all work with numbers beyond 32 bits.
  std::wstring path = folder_.File(L"resumed.bin");
  const int64_t resumeAt = 4 * kGiB + 1000;
  WriteMarkers(path, resumeAt, resumeAt);
  {
    TFileStream file(path, TFileMode::OpenReadWrite);
    file.Seek(0, TSeekOrigin::End);
    THTTPSend http;
    http.Ranges.push_back({std::to_wstring(resumeAt) + L"-", true});
    ASSERT_TRUE(http.Get(NginxUrl("/http-tests/large.bin"), &file)) << http.ResultCode << " " << http.ResultString;
    EXPECT_EQ(206, http.ResultCode);
    EXPECT_EQ(kFileSize - resumeAt, http.ContentLength);
    EXPECT_EQ(kFileSize, http.TotalSize);
  }
  ExpectTheLargeFile(path);
}

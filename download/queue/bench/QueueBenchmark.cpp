// Saves and loads a queue of 10,000 items and writes and reads the same number of bytes as a
// plain file, and prints both times and their ratio. Run: queue_benchmark.exe [items] [folder]
#include <windows.h>

#include <cstdio>
#include <string>

#include "common/FileStream.h"
#include "download/queue/DownloadItemList.h"

namespace {

double Seconds(LARGE_INTEGER from, LARGE_INTEGER to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return double(to.QuadPart - from.QuadPart) / double(frequency.QuadPart);
}

template <typename Work>
double Time(Work work, int repeats = 5) {
  double best = 1e9;
  for (int i = 0; i < repeats; ++i) {
    LARGE_INTEGER start, end;
    QueryPerformanceCounter(&start);
    work();
    QueryPerformanceCounter(&end);
    best = std::min(best, Seconds(start, end));
  }
  return best;
}

void FillQueue(TDownloadItemList& list, int count) {
  for (int i = 0; i < count; ++i) {
    auto item = std::make_unique<TDownloadItem>(nullptr);
    item->location = L"http://www.example.com/gallery/2026/12/photo_" + std::to_wstring(i) + L".jpg?size=large";
    item->fileName = L"C:\\Users\\user\\Downloads\\画像\\photo_" + std::to_wstring(i) + L".jpg";
    item->fileNameOrg = item->fileName;
    item->headers = L"Referer: http://www.example.com/gallery/\r\nCookie: session=abcdef0123456789";
    item->state = static_cast<uint8_t>(i % 8);
    item->progress = i % 101;
    item->text = L"Download Complete.";
    item->stateText = L"1.23 MB / 1.23 MB (100%)";
    list.Add(std::move(item));
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  int count = argc > 1 ? _wtoi(argv[1]) : 10000;
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  std::wstring folder = argc > 2 ? argv[2] : temp;
  std::wstring queuePath = folder + L"\\queue_benchmark.lst";
  std::wstring plainPath = folder + L"\\queue_benchmark.bin";

  TDownloadItemList list(true);
  FillQueue(list, count);
  double save = Time([&] { list.SaveToFile(queuePath); });
  double load = Time([&] {
    TDownloadItemList loaded(true);
    loaded.LoadFromFile(queuePath);
  });

  int64_t size;
  std::string bytes;
  {
    TFileStream file(queuePath, TFileMode::OpenRead);
    size = file.Size();
    bytes.resize(static_cast<size_t>(size));
    file.ReadBuffer(&bytes[0], bytes.size());
  }
  double plainWrite = Time([&] {
    TFileStream file(plainPath, TFileMode::Create);
    file.WriteBuffer(bytes.data(), bytes.size());
    file.FlushToDisk();
  });
  double plainRead = Time([&] {
    TFileStream file(plainPath, TFileMode::OpenRead);
    std::string back(bytes.size(), '\0');
    file.ReadBuffer(&back[0], back.size());
  });
  DeleteFileW(queuePath.c_str());
  DeleteFileW(plainPath.c_str());

  std::printf("queue of %d items, %.2f MB\n", count, size / 1048576.0);
  std::printf("save  %8.1f ms   plain write %8.1f ms   ratio %6.1f\n", save * 1e3, plainWrite * 1e3, save / plainWrite);
  std::printf("load  %8.1f ms   plain read  %8.1f ms   ratio %6.1f\n", load * 1e3, plainRead * 1e3, load / plainRead);
  return 0;
}

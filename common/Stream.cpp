/*
 * Provides the default Size and SetSize for streams, and the all-or-nothing ReadBuffer and
 * WriteBuffer loops over Read and Write.
 */
#include "common/Stream.h"

#include "common/Exceptions.h"

int64_t TStream::Size() {
  // It seeks to the end and back, so the caller's position is unchanged afterwards.
  int64_t here = Position();
  int64_t end = Seek(0, TSeekOrigin::End);
  SetPosition(here);
  return end;
}

void TStream::SetSize(int64_t) { throw EStreamError(L"このストリームはサイズを変更できません"); }

void TStream::ReadBuffer(void* buffer, size_t count) {
  auto* at = static_cast<char*>(buffer);
  while (count > 0) {
    // Read may return less than was asked for, so the loop continues until everything has arrived.
    size_t got = Read(at, count);
    if (got == 0) throw EStreamError(L"ストリームの読み込みエラー");
    at += got;
    count -= got;
  }
}

void TStream::WriteBuffer(const void* buffer, size_t count) {
  auto* at = static_cast<const char*>(buffer);
  while (count > 0) {
    size_t put = Write(at, count);
    if (put == 0) throw EStreamError(L"ストリームの書き込みエラー");
    at += put;
    count -= put;
  }
}

#include "net/gzip/GzipDecompressStream.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "net/gzip/Crc32.h"

namespace {

constexpr size_t kBlockSize = 4096;
// zlib counts its input in 32-bit units; larger writes are fed in pieces.
constexpr size_t kMaxInflateInput = size_t(1) << 30;

constexpr uint8_t kFlagText = 1;
constexpr uint8_t kFlagHeaderCrc = 2;
constexpr uint8_t kFlagExtra = 4;
constexpr uint8_t kFlagName = 8;
constexpr uint8_t kFlagComment = 16;

constexpr double kUnixEpochDays = 25569.0;  // 1970-01-01 as a date-time
constexpr double kSecondsPerDay = 86400.0;

uint32_t LittleEndian32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

std::wstring Widen(const char* ascii) {
  std::wstring text;
  for (; ascii && *ascii; ++ascii) text += static_cast<wchar_t>(static_cast<unsigned char>(*ascii));
  return text;
}

std::wstring InflateMessage(const z_stream& stream, int code) {
  return Widen(stream.msg ? stream.msg : zError(code));
}

}  // namespace

// The raw-deflate decoder and its output block. Heap-held because zlib keeps a pointer back to
// the z_stream, which therefore must not move.
struct TGzipDecompressStream::TInflater {
  z_stream stream{};
  unsigned char block[kBlockSize];

  TInflater() {
    // A negative window size means raw deflate: the gzip framing is ours to read.
    int code = inflateInit2(&stream, -MAX_WBITS);
    if (code != Z_OK) throw EGzipInflateError(InflateMessage(stream, code));
  }
  ~TInflater() { inflateEnd(&stream); }
};

TGzipDecompressStream::TGzipDecompressStream(TStream& destination) : destination_(destination) {}

TGzipDecompressStream::~TGzipDecompressStream() = default;

size_t TGzipDecompressStream::Read(void*, size_t) { return 0; }

size_t TGzipDecompressStream::Write(const void* buffer, size_t count) {
  int64_t before = consumed_;
  // After the trailer nothing more is decoded, so later bytes are not even kept.
  if (state_ != TState::Finished) {
    Append(buffer, count);
    RunStates();
  }
  return static_cast<size_t>(consumed_ - before);
}

int64_t TGzipDecompressStream::Seek(int64_t offset, TSeekOrigin origin) {
  bool query = (offset == 0 && origin != TSeekOrigin::Begin) ||
               (origin == TSeekOrigin::Begin && offset == consumed_);
  if (!query) throw EStreamError(L"TGzipDecompressStream can't change seek position");
  return consumed_;
}

void TGzipDecompressStream::SetSize(int64_t) {}

void TGzipDecompressStream::RunStates() {
  for (;;) {
    bool advanced = false;
    switch (state_) {
      case TState::Header: advanced = ReadHeader(); break;
      case TState::ExtraField: advanced = ReadExtraField(); break;
      case TState::FileName:
        advanced = !(flags_ & kFlagName) || ReadZeroTerminated(fileName_);
        if (advanced) state_ = TState::Comment;
        break;
      case TState::Comment:
        advanced = !(flags_ & kFlagComment) || ReadZeroTerminated(comment_);
        if (advanced) state_ = TState::HeaderCrc;
        break;
      case TState::HeaderCrc: advanced = SkipHeaderCrc(); break;
      case TState::DeflateData: advanced = ReadDeflateData(); break;
      case TState::Trailer: advanced = ReadTrailer(); break;
      case TState::Finished: return;
    }
    if (!advanced) return;
  }
}

bool TGzipDecompressStream::Advance(TState next) {
  state_ = next;
  return true;
}

bool TGzipDecompressStream::ReadHeader() {
  if (Buffered() < 2) return false;
  const unsigned char* h = Front();
  if (h[0] != 31 || h[1] != 139) throw EGzipInvalidFileError(L"This is not gzip!");
  if (Buffered() < 10) return false;
  if (h[2] != Z_DEFLATED) throw EGzipUnknownMethodError(L"Unknown Compression Method!");
  flags_ = h[3];
  textFlag_ = (flags_ & kFlagText) != 0;
  modificationTime_ = kUnixEpochDays + LittleEndian32(h + 4) / kSecondsPerDay;
  extraFlags_ = h[8];
  operatingSystem_ = h[9];
  Consume(10);
  return Advance(TState::ExtraField);
}

bool TGzipDecompressStream::ReadExtraField() {
  if (!(flags_ & kFlagExtra)) return Advance(TState::FileName);
  if (Buffered() < 2) return false;
  const unsigned char* p = Front();
  size_t length = size_t(p[0]) | size_t(p[1]) << 8;
  if (Buffered() < 2 + length) return false;
  extraField_.assign(reinterpret_cast<const char*>(p + 2), length);
  Consume(2 + length);
  return Advance(TState::FileName);
}

// Takes what is buffered into text; true once the terminating zero byte has been read. A name
// that never ends is consumed but kept only up to a sane length, so a peer cannot fill memory.
bool TGzipDecompressStream::ReadZeroTerminated(std::string& text) {
  const size_t kMaxHeaderText = 4096;
  const char* p = reinterpret_cast<const char*>(Front());
  size_t available = Buffered();
  const void* zero = std::memchr(p, 0, available);
  size_t length = zero ? static_cast<size_t>(static_cast<const char*>(zero) - p) : available;
  if (text.size() < kMaxHeaderText) text.append(p, std::min(length, kMaxHeaderText - text.size()));
  Consume(zero ? length + 1 : length);
  return zero != nullptr;
}

bool TGzipDecompressStream::SkipHeaderCrc() {
  // The header CRC is not checked: a damaged header shows up as a bad body or trailer anyway.
  if (!(flags_ & kFlagHeaderCrc)) return Advance(TState::DeflateData);
  if (Buffered() < 2) return false;
  Consume(2);
  return Advance(TState::DeflateData);
}

bool TGzipDecompressStream::ReadDeflateData() {
  if (!inflater_) inflater_ = std::make_unique<TInflater>();
  if (Buffered() == 0) return false;
  z_stream& z = inflater_->stream;
  size_t offered = std::min(Buffered(), kMaxInflateInput);
  // zlib reads straight from the input buffer; it keeps what it needs of a cut block inside.
  z.next_in = const_cast<Bytef*>(Front());
  z.avail_in = static_cast<uInt>(offered);
  bool ended = false;
  for (;;) {
    z.next_out = inflater_->block;
    z.avail_out = kBlockSize;
    int code = inflate(&z, Z_NO_FLUSH);
    if (code != Z_OK && code != Z_STREAM_END && code != Z_BUF_ERROR) RaiseInflateError(code);
    size_t produced = kBlockSize - z.avail_out;
    EmitBlock(inflater_->block, produced);
    if (code == Z_STREAM_END) {
      ended = true;
      break;
    }
    // A short block means zlib has used up the input it was given.
    if (produced < kBlockSize) break;
  }
  size_t used = offered - z.avail_in;
  Consume(used);  // what zlib did not use stays at the front of the buffer
  if (ended) {
    inflater_.reset();
    return Advance(TState::Trailer);
  }
  return used > 0 && Buffered() > 0;
}

bool TGzipDecompressStream::ReadTrailer() {
  if (Buffered() < 8) return false;
  const unsigned char* t = Front();
  if (LittleEndian32(t) != crc_) throw EGzipCorruptDataError(L"Invalid CRC");
  if (LittleEndian32(t + 4) != length_) throw EGzipCorruptDataError(L"Invalid Length");
  Consume(8);
  return Advance(TState::Finished);
}

void TGzipDecompressStream::EmitBlock(const unsigned char* data, size_t count) {
  if (count == 0) return;
  crc_ = UpdateCrc32(crc_, data, count);
  length_ += static_cast<uint32_t>(count);  // the trailer keeps the length modulo 2^32
  destination_.WriteBuffer(data, count);
}

void TGzipDecompressStream::RaiseInflateError(int code) {
  // The decoder is kept: it stays in its error state, so a later write fails the same way.
  throw EGzipInflateError(InflateMessage(inflater_->stream, code));
}

const unsigned char* TGzipDecompressStream::Front() const {
  return reinterpret_cast<const unsigned char*>(input_.data()) + head_;
}

void TGzipDecompressStream::Consume(size_t count) {
  head_ += count;
  consumed_ += static_cast<int64_t>(count);
}

void TGzipDecompressStream::Append(const void* buffer, size_t count) {
  // Consumed bytes are dropped only when they outweigh the live ones, so each byte is moved a
  // bounded number of times however small the writes are.
  if (head_ == input_.size()) {
    input_.clear();
    head_ = 0;
  } else if (head_ >= Buffered()) {
    input_.erase(0, head_);
    head_ = 0;
  }
  input_.append(static_cast<const char*>(buffer), count);
}

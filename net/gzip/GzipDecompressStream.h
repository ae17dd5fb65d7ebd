// Decodes a gzip body while it is being received. The HTTP engine writes the body of a
// "gzip"/"x-gzip" response into this stream in whatever blocks arrive, and the stream writes the
// decoded bytes into the target stream (a file), in blocks of 4096 bytes. It is a push decoder:
// bytes it cannot use yet (a header or trailer cut between two blocks) are kept until more come.
//
// Write returns the number of bytes taken out of the input buffer during the call, not the number
// accepted: every byte is always accepted, and the result may be less than the count (a header
// part or the trailer still incomplete) or more (kept bytes used up). Callers use Write directly,
// never WriteBuffer, which would take a short result for a failed write.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "common/DateTime.h"
#include "common/Exceptions.h"
#include "common/Stream.h"

class EGzipInvalidFileError : public Exception { using Exception::Exception; };
class EGzipUnknownMethodError : public Exception { using Exception::Exception; };
class EGzipCorruptDataError : public Exception { using Exception::Exception; };
// The deflate decoder refused the data; the message is the decoder's own.
class EGzipInflateError : public Exception { using Exception::Exception; };

class TGzipDecompressStream : public TStream {
public:
  // The destination is not owned and must outlive this stream.
  explicit TGzipDecompressStream(TStream& destination);
  ~TGzipDecompressStream() override;
  TGzipDecompressStream(const TGzipDecompressStream&) = delete;
  TGzipDecompressStream& operator=(const TGzipDecompressStream&) = delete;

  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  // Answers position queries only (the count of compressed bytes consumed); any real move raises
  // EStreamError.
  int64_t Seek(int64_t offset, TSeekOrigin origin) override;
  void SetSize(int64_t size) override;

  // What the member's header said; filled in as the header is decoded.
  uint8_t Flags() const { return flags_; }
  bool TextFlag() const { return textFlag_; }
  TDateTime ModificationTime() const { return modificationTime_; }
  uint8_t ExtraFlags() const { return extraFlags_; }
  uint8_t OperatingSystem() const { return operatingSystem_; }
  const std::string& ExtraField() const { return extraField_; }
  const std::string& FileName() const { return fileName_; }
  const std::string& Comment() const { return comment_; }

  // True once the trailer has been checked; later bytes are ignored.
  bool Finished() const { return state_ == TState::Finished; }

private:
  enum class TState { Header, ExtraField, FileName, Comment, HeaderCrc, DeflateData, Trailer, Finished };
  struct TInflater;

  void RunStates();
  bool ReadHeader();
  bool ReadExtraField();
  bool ReadZeroTerminated(std::string& text);
  bool SkipHeaderCrc();
  bool ReadDeflateData();
  bool ReadTrailer();
  bool Advance(TState next);
  void EmitBlock(const unsigned char* data, size_t count);
  [[noreturn]] void RaiseInflateError(int code);

  size_t Buffered() const { return input_.size() - head_; }
  const unsigned char* Front() const;
  void Consume(size_t count);
  void Append(const void* buffer, size_t count);

  TStream& destination_;
  std::string input_;  // received bytes; those before head_ are already consumed
  size_t head_ = 0;
  TState state_ = TState::Header;
  uint8_t flags_ = 0;
  bool textFlag_ = false;
  TDateTime modificationTime_ = 0;
  uint8_t extraFlags_ = 0;
  uint8_t operatingSystem_ = 0;
  std::string extraField_;
  std::string fileName_;
  std::string comment_;
  uint32_t crc_ = 0;
  uint32_t length_ = 0;
  int64_t consumed_ = 0;
  std::unique_ptr<TInflater> inflater_;  // only while the deflate data is being read
};

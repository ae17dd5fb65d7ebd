/*
 * Encodes wide text with EncodeCharset into a byte buffer of bufferSize bytes, and hands the bytes
 * to the target through WriteBuffer when the buffer would overflow, on Flush and on destruction.
 */
#include "common/StrStream.h"

#include "common/Exceptions.h"
#include "common/TextCodec.h"

TStrStream::TStrStream(TStream& target, int charset, size_t bufferSize)
    : target_(target), charset_(charset), bufferSize_(bufferSize) {
  // Charset 3 is refused here because EncodeCharset cannot write UTF-16 big-endian, so the error
  // comes at construction rather than partway through a file.
  if (charset != csAnsi && charset != csEucJp && charset != csUtf8 && charset != csUtf16LE)
    throw EStreamError(L"TStrStream: この文字コードでは書き込めません (" + std::to_wstring(charset) + L")");
  buffer_.reserve(bufferSize_);
}

TStrStream::~TStrStream() {
  // Flush can raise EStreamError from WriteBuffer, and an exception leaving a destructor would
  // terminate the program.
  try {
    Flush();
  } catch (...) {
    // Nothing can be reported from here; writers call Flush themselves.
  }
}

void TStrStream::WriteByteOrderMark() {
  if (charset_ == csUtf16LE) Append("\xFF\xFE");
  if (charset_ == csUtf8) Append("\xEF\xBB\xBF");
}

void TStrStream::Write(const std::wstring& text) { Append(EncodeCharset(charset_, text)); }

void TStrStream::WriteLine(const std::wstring& text) {
  Write(text);
  Write(L"\r\n");
}

void TStrStream::WriteXMLDeclaration(const std::wstring& version) {
  WriteByteOrderMark();
  WriteLine(L"<?xml version=\"" + version + L"\" encoding=\"" + XMLEncodingName(charset_) + L"\" ?>");
}

std::wstring TStrStream::XMLEncodingName(int charset) {
  switch (charset) {
    case csEucJp: return L"EUC_JP";
    case csUtf8: return L"UTF-8";
    case csUtf16LE: return L"UTF-16";
    default: return L"Shift_JIS";
  }
}

void TStrStream::Append(const std::string& bytes) {
  // Flushing first keeps the bytes in order. A piece at least a buffer long then bypasses the
  // buffer: with 64 KiB, holding 60 KiB and adding 10 KiB flushes the 60 KiB and keeps the 10 KiB.
  if (buffer_.size() + bytes.size() > bufferSize_) Flush();
  if (bytes.size() >= bufferSize_) {
    target_.WriteBuffer(bytes.data(), bytes.size());
    return;
  }
  buffer_ += bytes;
}

void TStrStream::Flush() {
  if (buffer_.empty()) return;
  target_.WriteBuffer(buffer_.data(), buffer_.size());
  buffer_.clear();
}

// Writes text lines to a stream in one of the charsets 0 (ANSI), 1 (EUC-JP), 2 (UTF-8) or
// 4 (UTF-16 little-endian), each line ended by CR LF, through a buffer. Call Flush before the
// target is closed; the destructor flushes too but cannot report a failure.
#pragma once
#include <cstddef>
#include <string>

#include "common/Stream.h"

class TStrStream {
public:
  TStrStream(TStream& target, int charset, size_t bufferSize = 64 * 1024);
  ~TStrStream();
  TStrStream(const TStrStream&) = delete;
  TStrStream& operator=(const TStrStream&) = delete;

  int Charset() const { return charset_; }
  // FF FE for UTF-16, EF BB BF for UTF-8, nothing for the 8-bit code pages.
  void WriteByteOrderMark();
  void Write(const std::wstring& text);
  void WriteLine(const std::wstring& text);
  // The mark, then <?xml version="1.0" encoding="UTF-16" ?> with the charset's name.
  void WriteXMLDeclaration(const std::wstring& version = L"1.0");
  void Flush();

  // "Shift_JIS", "EUC_JP", "UTF-8" or "UTF-16".
  static std::wstring XMLEncodingName(int charset);

private:
  void Append(const std::string& bytes);

  TStream& target_;
  int charset_;
  size_t bufferSize_;
  std::string buffer_;
};

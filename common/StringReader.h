// Reads text from a stream line by line, with the character set found from the byte-order mark
// or, without one, from a look at the first bytes (UTF-8, EUC-JP, or the ANSI code page).
// Used by the settings file, the XML reader and the transfer log.
#pragma once
#include <cstddef>
#include <string>

#include "common/Stream.h"

// What the first bytes of a text say about its charset: the number, and how many bytes of
// byte-order mark to skip.
struct TCharsetGuess {
  int charset;
  size_t markLength;
};
TCharsetGuess GuessCharset(const char* sample, size_t count);

class TStringReader {
public:
  // Opens on `stream` at its current position and detects the charset. Raises EStringReader
  // when already open.
  void Open(TStream& stream);
  void Close();
  bool IsOpen() const { return stream_ != nullptr; }

  int Charset() const { return charset_; }
  void SetCharset(int charset) { charset_ = charset; }

  // Next line without its end (CR, LF, CR LF or LF CR); false when no text is left.
  bool ReadLine(std::wstring& line);
  // All text that is left, line ends kept.
  std::wstring ReadToEnd();

private:
  int DetectCharset();
  bool Fill();
  size_t UnitSize() const;
  wchar_t Unit(size_t at) const;
  static bool IsLineEnd(wchar_t unit) { return unit == L'\r' || unit == L'\n'; }

  TStream* stream_ = nullptr;
  int charset_ = 0;
  std::string buffer_;
  size_t pos_ = 0;
  bool eof_ = false;
};

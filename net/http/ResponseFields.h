// How THTTPSend reads the fields of a response: the status line, Content-Length,
// Content-Range, chunk-size lines and the file name a server suggests. Kept apart from the
// socket work so that each rule is plain text in, value out.
#pragma once
#include <cstdint>
#include <string>

// Decimal digits with an optional sign, nothing else, within 64 bits.
bool TryParseDecimal64(const std::wstring& text, int64_t& value);

struct TStatusLine {
  int Code = 0;             // 0 when the second word is not a number
  std::string ReasonPhrase; // the text after the code; empty when there is none
};

// Starts with "HTTP/", ignoring case.
bool IsStatusLine(const std::string& line);
// Splits at the first blank and the blank after it.
TStatusLine ParseStatusLine(const std::string& line);

// Content-Length as servers send it, sometimes with a stray last character ("1234;"): a last
// character that is not a digit is dropped; -1 when what remains is not a number.
int64_t ParseContentLength(const std::wstring& value);

// The total after "/" in a Content-Range value ("bytes 100-199/1000" → 1000). Raises
// EConvertError when it is not a number.
int64_t ParseContentRangeTotal(const std::wstring& value);

// The hexadecimal size at the start of a chunk-size line, up to a blank or a chunk extension
// (";"); 0 when it cannot be read.
int64_t ParseChunkSize(const std::string& line);

// The first "filename" parameter of a Content-Disposition value, quotes removed, reduced to its
// last path element; "" when there is none or it names "." or "..". A name from the server
// must never lead the file out of the folder the user chose.
std::wstring SuggestedFileName(const std::wstring& contentDisposition);

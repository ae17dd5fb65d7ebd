// How THTTPSend reads the fields of a response: the status line, Content-Length,
// Content-Range, chunk-size lines and the file name a server suggests. Kept apart from the
// socket work so that each rule is plain text in, value out. Every reader is strict: what it
// cannot read is reported as such, never read as a guess (a chunk size of 0, a total of 0).
#pragma once
#include <cstdint>
#include <string>

struct TStatusLine {
  int Code = 0;
  std::string ReasonPhrase;  // the text after the code; empty when there is none
};

// Starts with "HTTP/", ignoring case: the server meant to answer in HTTP.
bool IsStatusLine(const std::string& line);
// "HTTP/" version, one blank, a three-digit code, then nothing or a blank and the reason
// phrase. False for anything else.
bool ParseStatusLine(const std::string& line, TStatusLine& status);

// Content-Length as servers send it, sometimes with a stray last character ("1234;"): a last
// character that is not a digit is dropped; -1 when what remains is not a number.
int64_t ParseContentLength(const std::wstring& value);

// A Content-Range value "bytes first-last/total" or "bytes first-last/*".
struct TContentRange {
  int64_t First = 0;
  int64_t Last = 0;
  int64_t Total = -1;  // -1 for "*": the server does not know the whole size
};
// False for any other form, and for last < first or a total that does not hold last.
bool ParseContentRange(const std::wstring& value, TContentRange& range);

// The one byte range of a request's Range value, "bytes=first-" or "bytes=first-last"; Last is
// -1 for an open end. False for anything else (several ranges, a suffix range "-n").
struct TRequestedRange {
  int64_t First = 0;
  int64_t Last = -1;
};
bool ParseRequestedRange(const std::wstring& value, TRequestedRange& range);

// The hexadecimal size at the start of a chunk-size line, then nothing, blanks, or a chunk
// extension after ";". False when the size is missing, has a character that is no hex digit,
// or does not fit 63 bits.
bool ParseChunkSize(const std::string& line, int64_t& size);

// The first "filename" parameter of a Content-Disposition value, quotes removed, reduced to its
// last path element; "" when there is none or it names "." or "..". A name from the server
// must never lead the file out of the folder the user chose.
std::wstring SuggestedFileName(const std::wstring& contentDisposition);

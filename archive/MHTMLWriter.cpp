/*
 * Builds one MIME multipart/related message: the headers with a boundary made from `unique`, then
 * each part with its headers and a body in quoted-printable for text types or base64 otherwise,
 * then the closing delimiter.
 */
#include "archive/MHTMLWriter.h"

#include <windows.h>

#include <cstdio>

#include "common/Base64.h"

namespace {

// Longest encoded line, CR LF not counted; quoted-printable keeps one column of it for the soft
// break's "=".
const size_t kMaxLine = 76;

std::string AsciiLower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return text;
}

// A header value on one line: control characters (line breaks above all) would end the header
// or start a boundary line.
std::string HeaderValue(const std::string& value) {
  std::string clean;
  // Each control byte, DEL included, becomes a space, so the value keeps its length: "a\r\nb"
  // becomes "a  b".
  for (char c : value) clean += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? ' ' : c;
  return clean;
}

std::string DateHeader() {
  static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  SYSTEMTIME now;
  GetSystemTime(&now);
  char text[64];
  // wMonth runs 1 to 12, so January (1) maps to (1 + 11) % 12 = 0; the modulo keeps both indexes
  // inside the tables.
  std::snprintf(text, sizeof text, "%s, %02u %s %04u %02u:%02u:%02u +0000", days[now.wDayOfWeek % 7], now.wDay,
                months[(now.wMonth + 11) % 12], now.wYear, now.wHour, now.wMinute, now.wSecond);
  return text;
}

std::string Boundary(unsigned long long unique) {
  char text[64];
  std::snprintf(text, sizeof text, "----=_NextPart_000_%016llX", unique);
  return text;
}

void Put(TStream& out, const std::string& text) { out.WriteBuffer(text.data(), text.size()); }

}  // namespace

bool IsTextContentType(const std::string& contentType) {
  // Only the media type before any parameter counts, lowered and with trailing blanks dropped:
  // "Text/HTML ; charset=x" becomes "text/html".
  std::string type = AsciiLower(contentType.substr(0, contentType.find(';')));
  while (!type.empty() && type.back() == ' ') type.pop_back();
  if (type.compare(0, 5, "text/") == 0) return true;
  return type == "application/javascript" || type == "application/x-javascript" ||
         type == "application/ecmascript" || type == "application/json" || type == "application/xml" ||
         type == "application/xhtml+xml" || type == "image/svg+xml";
}

std::string EncodeQuotedPrintable(const std::string& bytes) {
  static const char hex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 8 + 16);
  size_t column = 0;
  auto emit = [&](const char* token, size_t length) {
    // One place on each line stays free for the soft break's "=".
    if (column + length > kMaxLine - 1) {
      // At column 74 a three-character escape would reach 77, past 75, so the soft break comes
      // first and the escape starts the new line.
      out += "=\r\n";
      column = 0;
    }
    out.append(token, length);
    column += length;
  };
  for (size_t i = 0; i < bytes.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(bytes[i]);
    bool last = i + 1 == bytes.size();
    // A blank is literal except at the very end, where a reader would strip it as trailing.
    bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
    if (literal) {
      char one = static_cast<char>(c);
      emit(&one, 1);
    } else {
      // Upper-case hex, high nibble first: a line feed becomes "=0A", byte 0xE9 becomes "=E9".
      char escaped[3] = {'=', hex[c >> 4], hex[c & 15]};
      emit(escaped, 3);
    }
    // The text's own line ends start a new line of the encoding, to keep it readable.
    if (c == '\n' && !last) {
      // The break follows the "=0A", so a decoder joining the lines restores the exact line feed;
      // none follows the final byte.
      out += "=\r\n";
      column = 0;
    }
  }
  return out;
}

std::string EncodeBase64Lines(const std::string& bytes) {
  std::string flat = Base64Encode(bytes);
  std::string out;
  out.reserve(flat.size() + flat.size() / kMaxLine * 2 + 2);
  // append clamps the last chunk: 100 characters give a line of 76 and one of 24; empty input
  // gives an empty string.
  for (size_t at = 0; at < flat.size(); at += kMaxLine) {
    if (at) out += "\r\n";
    out.append(flat, at, kMaxLine);
  }
  return out;
}

void WriteMHTML(const std::vector<TMHTMLPart>& parts, unsigned long long unique, TStream& out) {
  std::string boundary = Boundary(unique);
  std::string head = "From: <Saved by Quarrow>\r\n";
  // The first part is the page; a message without parts leaves this header out.
  if (!parts.empty()) head += "Snapshot-Content-Location: " + HeaderValue(parts[0].Location) + "\r\n";
  head += "Subject: \r\nDate: " + DateHeader() +
          "\r\nMIME-Version: 1.0\r\n"
          "Content-Type: multipart/related;\r\n"
          "\ttype=\"text/html\";\r\n"
          "\tboundary=\"" + boundary + "\"\r\n"
          "\r\n"
          "This is a multi-part message in MIME format.\r\n";
  Put(out, head);
  for (const TMHTMLPart& part : parts) {
    bool text = IsTextContentType(part.ContentType);
    std::string type = HeaderValue(part.ContentType);
    // Each delimiter starts with CR LF, which ends the previous body's last line, as neither
    // encoder ends with a line break; a part without a type is declared application/octet-stream.
    Put(out, "\r\n--" + boundary + "\r\nContent-Type: " + (type.empty() ? "application/octet-stream" : type) +
                 "\r\nContent-Transfer-Encoding: " + (text ? "quoted-printable" : "base64") +
                 "\r\nContent-Location: " + HeaderValue(part.Location) + "\r\n\r\n");
    Put(out, text ? EncodeQuotedPrintable(part.Bytes) : EncodeBase64Lines(part.Bytes));
  }
  Put(out, "\r\n--" + boundary + "--\r\n");
}

// Writes a page archive as one MIME document (RFC 2557 multipart/related) in the form browsers
// open as ".mht": the page is the first part, every part carries its Content-Type, its
// absolute URL as Content-Location and its transfer encoding, text in quoted-printable and
// everything else in base64.
//
// The boundary contains "=_", which neither encoding can produce (quoted-printable writes "="
// only before two hex digits or a line break, base64 has no "_"), so it cannot occur in any
// part; header values are cleaned of line breaks for the same reason.
#pragma once
#include <string>
#include <vector>

#include "common/Stream.h"

struct TMHTMLPart {
  std::string Location;     // absolute URL, ASCII
  std::string ContentType;  // as the server sent it, character set included
  std::string Bytes;        // the body as served (after content decoding)
};

// The page must be parts[0]. `unique` makes the boundary differ between archives.
void WriteMHTML(const std::vector<TMHTMLPart>& parts, unsigned long long unique, TStream& out);

// Text that a reader should see as text in the file: text/*, scripts, JSON, XML and SVG.
bool IsTextContentType(const std::string& contentType);

// Quoted-printable that keeps every byte: line ends are encoded too (=0D, =0A) and followed by
// a soft line break, so a decoder gives back the exact bytes, whatever line ends the text had.
// Only printable ASCII appears in the output, lines are at most 76 characters, CR LF separated.
std::string EncodeQuotedPrintable(const std::string& bytes);
// Base64 in lines of 76 characters, CR LF separated.
std::string EncodeBase64Lines(const std::string& bytes);

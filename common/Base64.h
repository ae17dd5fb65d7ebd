// Base64 (RFC 4648 alphabet, "=" padding) for the Basic credentials of HTTP and proxy
// authentication and for the stored form of proxy passwords. Bytes in, text out, and back.
#pragma once
#include <string>

std::string Base64Encode(const std::string& bytes);

// Characters outside the alphabet (line breaks, blanks) are skipped and decoding ends at the
// first "=", so stored text that was wrapped or trimmed still decodes. A dangling single
// character carries fewer than 8 bits and is dropped.
std::string Base64Decode(const std::string& text);

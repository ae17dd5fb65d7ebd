// How the archive names its parts: a reference as written in a page or style sheet becomes the
// absolute URL a browser resolves it to, in the form a browser compares when it looks the
// reference up in the archive (fragment dropped, dot segments removed, default port left out,
// non-ASCII characters percent-encoded: UTF-8 in the path, the document's code page in the
// query). Only http and https URLs are parts; everything else (data:, javascript:, file:,
// mailto:, a fragment of the same document) is not fetched and keeps its place in the page.
#pragma once
#include <string>

// The absolute URL of `reference` (already decoded from the document's bytes) against `base`,
// or empty when it is not an http or https URL. `codePage` encodes the query.
std::wstring ResolvePartURL(const std::wstring& base, const std::wstring& reference, unsigned codePage);

// An absolute http or https URL in the canonical form above; empty for other schemes.
std::wstring CanonicalPartURL(const std::wstring& url, unsigned codePage);

// The Windows code page of a character-set name (Shift_JIS, EUC-JP, UTF-8, ...); the system
// code page for a name it does not know.
unsigned CodePageOfCharset(const std::string& charset);

// The HTML character-reference codec of the XML reader and writer. The writer escapes the markup
// characters and the named Latin-1, Greek and symbol characters as "&name;" so saved files stay
// readable in any code page; the reader turns named and numeric references back into characters.
// Both directions work from one table of the HTML 4 entity names.
#pragma once
#include <cstddef>
#include <string>

struct THtmlEntity {
  const wchar_t* name;
  char32_t code;
};

// The HTML 4 entity table (Latin-1, symbols and Greek, special characters), sorted by name in
// ordinal order; names are case-sensitive ("Alpha" and "alpha" are different characters).
extern const THtmlEntity HtmlEntities[];
extern const std::size_t HtmlEntityCount;

// Replaces '"', '&', '<', '>', code 153, codes 160-255, the named Greek letters 913-969 and the
// named punctuation, arrow and mathematical characters 8211-9830 by their references; everything
// else (including the other named characters such as 402 or 8194) is kept as it is.
std::wstring EncodeHTMLCharRefs(const std::wstring& text);

// Turns "&name;" (names from the table), "&#NNN;" and "&#xHH;" into characters; code points above
// U+FFFF become surrogate pairs. Anything that is not a complete, valid reference stays as written.
std::wstring DecodeHTMLCharRefs(const std::wstring& text);

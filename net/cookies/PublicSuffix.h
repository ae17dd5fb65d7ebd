// The public suffixes of the domain name system ("com", "co.jp", "github.io", every name under
// "*.kawasaki.jp" but "city.kawasaki.jp"): names under which unrelated parties register their
// own domains, so no site may set a cookie for one of them. The rules are the public suffix
// list, compiled in at build time. Names are compared without case; labels may be ASCII
// (punycode, "xn--...") or Unicode, as the list has both.
#pragma once
#include <string>

// True when `domain` is itself a public suffix. A name the list does not know ends in a public
// suffix of one label (the list's default rule), so a bare top-level name always counts. An
// empty name, or one with an empty label (leading, trailing or double dot), counts as well: no
// cookie may name it.
bool IsPublicSuffix(const std::wstring& domain);

// The public suffix of `host` with one more label in front ("www.example.co.jp" gives
// "example.co.jp"), lower-cased; "" when `host` is itself a public suffix or is malformed.
std::wstring RegistrableDomain(const std::wstring& host);

// What an HTML page refers to that belongs into its archive: images (img with its srcset,
// picture sources, input type=image, background attributes), style sheets (link rel=stylesheet, @import) and the url() references
// in style elements and attributes, scripts, frames and inline frames, and the icon; besides
// them the base URL and the character set the page declares for itself. Links (a href) and
// everything inside comments and scripts are not references.
#pragma once
#include <string>
#include <vector>

enum class TReferenceKind { Image, StyleSheet, Script, Frame, Icon };

struct TPageReference {
  std::string Url;  // as written in the page's character set, character references not decoded
  TReferenceKind Kind = TReferenceKind::Image;
};

struct TPageReferences {
  std::string BaseHref;  // the first base element's href; empty without one
  size_t BaseHrefStart = std::string::npos;  // where BaseHref stands in the page
  std::string Charset;   // from meta charset or meta http-equiv Content-Type; empty without
  std::vector<TPageReference> Items;  // in document order, repeats included
};

TPageReferences FindPageReferences(const std::string& html);

// The charset parameter of a Content-Type value ("text/html; charset=Shift_JIS"); empty
// without one.
std::string CharsetOfContentType(const std::string& contentType);

// The references of a style sheet, a style element or a style attribute: every url(...) and
// every @import (with a string or a url()), in the order written. Comments and strings outside
// url() are stepped over, so text that only looks like a reference is not taken. Bytes in,
// bytes out, like the HTML tokenizer: the sheet's character set keeps these characters ASCII.
#pragma once
#include <string>
#include <vector>

struct TCssReference {
  std::string Url;      // escapes resolved, surrounding blanks removed
  bool Import = false;  // from @import: the target is a style sheet
};

std::vector<TCssReference> FindCssReferences(const std::string& css);

/*
 * Splits narrow or wide text into lines through one shared template.
 */
#include "common/TextParsing.h"

namespace {

template <class Char>
std::vector<std::basic_string<Char>> SplitLinesOf(std::basic_string_view<Char> text) {
  std::vector<std::basic_string<Char>> lines;
  size_t at = 0;
  // A trailing line end leaves at equal to the size, so no empty last line follows it.
  while (at < text.size()) {
    const Char ends[] = {Char('\r'), Char('\n')};
    size_t end = text.find_first_of(std::basic_string_view<Char>(ends, 2), at);
    if (end == std::basic_string_view<Char>::npos) end = text.size();
    lines.emplace_back(text.substr(at, end - at));
    at = end;
    // CR followed by LF is taken as one line end, but LF followed by CR counts as two, so "a\n\rb"
    // gives "a", "" and "b".
    if (at < text.size() && text[at] == Char('\r')) ++at;
    if (at < text.size() && text[at] == Char('\n')) ++at;
  }
  return lines;
}

}  // namespace

std::vector<std::wstring> SplitLines(std::wstring_view text) { return SplitLinesOf(text); }

std::vector<std::string> SplitLines(std::string_view text) { return SplitLinesOf(text); }

// Splits a completion or file-manager command into the program and its parameters, with path
// variables expanded. Values put in for references may come from outside (file names, URLs,
// messages): each is quoted where it lands unless it already sits inside a double-quoted run,
// and double quotes inside a value are dropped (no file name holds one), so a value can never
// end a quoted run early and let "&" or "|" start a second command.
#pragma once
#include <string>
#include <vector>

struct TSplitCommand {
  std::wstring program;     // the first token, as written (quotes kept)
  std::wstring parameters;  // the other tokens, each followed by one space
};

// Breaks at blanks and tabs outside a single- or double-quoted run; the quotes stay in the token.
std::vector<std::wstring> SplitCommandTokens(const std::wstring& text);
// One token with its references expanded and quoted as above; a token that then holds a blank
// outside any double-quoted run is wrapped in double quotes as a whole.
std::wstring ExpandCommandToken(const std::wstring& token);
TSplitCommand SplitCommand(const std::wstring& text);
// The program without the double quotes around it, as the shell wants its file name.
std::wstring UnquotedProgram(const std::wstring& program);

/*
 * Splits a command line into a program and its parameters, expanding path-variable references in
 * each token on the way. SplitCommandTokens breaks the text at blanks that are outside quotes.
 * SplitCommand passes each token through ExpandCommandToken, which relies on
 * ExpandPathVariablePieces to say which pieces were put in for references. Only those inserted
 * values lose their double quotes and get wrapped in new ones. UnquotedProgram then strips the
 * outer pair from the program for the shell.
 */
#include "app/notice/CommandSplitter.h"

#include "app/notice/PathVariables.h"

namespace {

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }

// Characters with a meaning to a command interpreter or that end a parameter.
bool NeedsQuotes(const std::wstring& value) {
  return value.find_first_of(L" \t&|<>^()%!,;=") != std::wstring::npos;
}

std::wstring WithoutDoubleQuotes(const std::wstring& value) {
  std::wstring result;
  for (wchar_t c : value)
    if (c != L'"') result.push_back(c);
  return result;
}

int CountDoubleQuotes(const std::wstring& text) {
  int count = 0;
  for (wchar_t c : text) count += c == L'"';
  return count;
}

bool HasBlankOutsideQuotes(const std::wstring& text) {
  bool quoted = false;
  for (wchar_t c : text) {
    if (c == L'"') quoted = !quoted;
    else if (IsBlank(c) && !quoted) return true;
  }
  return false;
}

}  // namespace

std::vector<std::wstring> SplitCommandTokens(const std::wstring& text) {
  std::vector<std::wstring> tokens;
  std::wstring token;
  wchar_t quote = 0;
  for (wchar_t c : text) {
    // A blank ends the token only when no quoted run is open; runs of blanks produce no empty
    // tokens.
    if (quote == 0 && IsBlank(c)) {
      if (!token.empty()) tokens.push_back(token);
      token.clear();
      continue;
    }
    // A quote opens a run only when none is open, and only the same character closes it, so a
    // double quote inside a single-quoted run is kept as plain text.
    if (quote == 0 && (c == L'"' || c == L'\'')) quote = c;
    else if (c == quote) quote = 0;
    token.push_back(c);
  }
  if (!token.empty()) tokens.push_back(token);
  return tokens;
}

std::wstring ExpandCommandToken(const std::wstring& token) {
  std::wstring result;
  for (const TExpandedPiece& piece : ExpandPathVariablePieces(token)) {
    if (!piece.inserted) { result += piece.text; continue; }
    std::wstring value = WithoutDoubleQuotes(piece.text);
    // An odd count of double quotes so far means the value lands inside an open run, and wrapping
    // it again would close that run. For example, with the token "$(TEMP)\x" the written quote
    // comes first, so "C:\My Files" goes in bare.
    bool insideQuotes = CountDoubleQuotes(result) % 2 == 1;
    result += !insideQuotes && NeedsQuotes(value) ? L"\"" + value + L"\"" : value;
  }
  // A blank left outside double quotes can only come from a single-quoted run, for example 'a b',
  // which becomes "'a b'".
  if (HasBlankOutsideQuotes(result)) result = L"\"" + result + L"\"";
  return result;
}

TSplitCommand SplitCommand(const std::wstring& text) {
  TSplitCommand command;
  std::vector<std::wstring> tokens = SplitCommandTokens(text);
  for (size_t i = 0; i < tokens.size(); ++i) {
    std::wstring expanded = ExpandCommandToken(tokens[i]);
    if (i == 0) command.program = expanded;
    else command.parameters += expanded + L" ";
  }
  return command;
}

std::wstring UnquotedProgram(const std::wstring& program) {
  // Both ends must be quotes; a lone quote of size one is returned unchanged.
  if (program.size() >= 2 && program.front() == L'"' && program.back() == L'"')
    return program.substr(1, program.size() - 2);
  return program;
}

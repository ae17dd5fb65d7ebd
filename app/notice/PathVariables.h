// The path-variable table: "$(" name ")" references to shell folders and program values, used
// by the completion commands and the file-manager command. Names are matched without regard to
// case; the built-in shell folders are resolved on first use. Process-wide, GUI thread only.
#pragma once
#include <string>
#include <vector>

// Adds a name or replaces its value.
void SetPathVariable(const std::wstring& name, const std::wstring& value);
// The value of a name (without a trailing backslash), or empty when the name is unknown.
std::wstring PathVariableValue(const std::wstring& name);

// One piece of an expanded text: either text that was written there, or a value put in for a
// reference (which the command splitter quotes, as it may come from outside).
struct TExpandedPiece {
  std::wstring text;
  bool inserted;
};
// Replaces references from left to right: while the first "$(" comes before the first ")", every
// occurrence of that reference becomes its value; an unknown name becomes nothing. Values are
// never searched for references themselves.
std::vector<TExpandedPiece> ExpandPathVariablePieces(const std::wstring& text);
std::wstring ExpandPathVariables(const std::wstring& text);

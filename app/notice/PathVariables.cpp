/*
 * Keeps a process-wide map from upper-cased names to values, seeded on first use with the shell
 * folders, the program folder and the temp folder. It expands "$(NAME)" references into pieces
 * that record whether each piece was written text or an inserted value. ExpandPathVariablePieces
 * repeatedly finds the first reference among the written pieces and splits every written piece at
 * each case-insensitive occurrence of it. Inserted pieces pass through untouched, so a value is
 * never scanned again. Values are stored as given and lose their trailing backslashes only when
 * read.
 */
#include "app/notice/PathVariables.h"

#include <windows.h>
#include <shlobj.h>

#include <map>

#include "common/FileSystem.h"

namespace {

std::wstring Upper(std::wstring text) {
  // The buffer is upper-cased in place with the system's case rules, and its length stays the
  // same, so positions found in the upper-cased copy match the original.
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

std::wstring WithoutTrailingBackslash(std::wstring path) {
  while (!path.empty() && path.back() == L'\\') path.pop_back();
  return path;
}

struct TShellFolderName {
  const wchar_t* name;
  int csidl;
};

const TShellFolderName kShellFolders[] = {
    {L"DESKTOP", CSIDL_DESKTOP}, {L"PROGRAMS", CSIDL_PROGRAMS}, {L"PERSONAL", CSIDL_PERSONAL},
    {L"FAVORITES", CSIDL_FAVORITES}, {L"STARTUP", CSIDL_STARTUP}, {L"RECENT", CSIDL_RECENT},
    {L"SENDTO", CSIDL_SENDTO}, {L"STARTMENU", CSIDL_STARTMENU}, {L"DESKTOPDIRECTORY", CSIDL_DESKTOPDIRECTORY},
    {L"NETHOOD", CSIDL_NETHOOD}, {L"FONTS", CSIDL_FONTS}, {L"TEMPLATES", CSIDL_TEMPLATES},
    {L"COMMON_STARTMENU", CSIDL_COMMON_STARTMENU}, {L"COMMON_PROGRAMS", CSIDL_COMMON_PROGRAMS},
    {L"COMMON_STARTUP", CSIDL_COMMON_STARTUP}, {L"COMMON_DESKTOPDIRECTORY", CSIDL_COMMON_DESKTOPDIRECTORY},
    {L"APPDATA", CSIDL_APPDATA}, {L"PRINTHOOD", CSIDL_PRINTHOOD}, {L"COMMON_FAVORITES", CSIDL_COMMON_FAVORITES},
    {L"INTERNET_CACHE", CSIDL_INTERNET_CACHE}, {L"COOKIES", CSIDL_COOKIES}, {L"HISTORY", CSIDL_HISTORY},
    {L"WINDOWS", CSIDL_WINDOWS}, {L"SYSTEM", CSIDL_SYSTEM}, {L"PROGRAM_FILES", CSIDL_PROGRAM_FILES},
    {L"MYPICTURES", CSIDL_MYPICTURES}, {L"PROFILE", CSIDL_PROFILE}, {L"SYSTEMX86", CSIDL_SYSTEMX86},
    {L"PROGRAM_FILESX86", CSIDL_PROGRAM_FILESX86}, {L"PROGRAM_FILES_COMMON", CSIDL_PROGRAM_FILES_COMMON},
    {L"PROGRAM_FILES_COMMONX86", CSIDL_PROGRAM_FILES_COMMONX86}, {L"COMMON_TEMPLATES", CSIDL_COMMON_TEMPLATES},
    {L"COMMON_DOCUMENTS", CSIDL_COMMON_DOCUMENTS}, {L"COMMON_ADMINTOOLS", CSIDL_COMMON_ADMINTOOLS},
    {L"ADMINTOOLS", CSIDL_ADMINTOOLS},
};

std::wstring ShellFolder(int csidl) {
  wchar_t path[MAX_PATH] = {};
  // A folder the system cannot resolve keeps its name in the table with an empty value, so a
  // reference to it expands to nothing.
  if (FAILED(SHGetFolderPathW(nullptr, csidl, nullptr, SHGFP_TYPE_CURRENT, path))) return {};
  return path;
}

std::wstring TempFolder() {
  wchar_t path[MAX_PATH + 1] = {};
  // GetTempPathW returns the path with a trailing backslash, which PathVariableValue drops on
  // reading.
  GetTempPathW(MAX_PATH + 1, path);
  return path;
}

std::map<std::wstring, std::wstring> BuiltInVariables() {
  std::map<std::wstring, std::wstring> table;
  for (const TShellFolderName& folder : kShellFolders) table[folder.name] = ShellFolder(folder.csidl);
  table[L"EXEPATH"] = AppFolder();
  // Because PathVariableValue strips trailing backslashes, EXEPATH and EXEDIR read the same
  // through it.
  table[L"EXEDIR"] = WithoutTrailingBackslash(AppFolder());
  table[L"TEMP"] = TempFolder();
  return table;
}

std::map<std::wstring, std::wstring>& Table() {
  // The table is built on the first call only. Any later SetPathVariable for a built-in name
  // overwrites that value.
  static std::map<std::wstring, std::wstring> table = BuiltInVariables();
  return table;
}

// Case-insensitive search, folding as the system folds names.
size_t FindNoCase(const std::wstring& text, const std::wstring& upperNeedle, size_t from) {
  // The whole text is upper-cased on each call, and the needle must already be upper case.
  return Upper(text).find(upperNeedle, from);
}

// The first "$(" and the first ")" in the written pieces; false when no reference is left.
bool FindReference(const std::vector<TExpandedPiece>& pieces, std::wstring& reference) {
  for (const TExpandedPiece& piece : pieces) {
    if (piece.inserted) continue;
    size_t open = piece.text.find(L"$(");
    size_t close = piece.text.find(L')');
    // A written piece with neither "$(" nor ")" is passed over, and the search moves on to the
    // next piece.
    if (close == std::wstring::npos && open == std::wstring::npos) continue;
    // A ")" before the first "$(", or only one of the two, stops the whole expansion, even for
    // later pieces. For example, "a)b$(TEMP)" expands nothing.
    if (open == std::wstring::npos || close == std::wstring::npos || open > close) return false;
    // The reference keeps its "$(" and ")" and is upper-cased, so "$(Temp)" becomes "$(TEMP)".
    reference = Upper(piece.text.substr(open, close - open + 1));
    return true;
  }
  return false;
}

// Splits every written piece at each occurrence of the reference and puts the value between.
std::vector<TExpandedPiece> ReplaceReference(const std::vector<TExpandedPiece>& pieces,
                                             const std::wstring& reference, const std::wstring& value) {
  std::vector<TExpandedPiece> result;
  for (const TExpandedPiece& piece : pieces) {
    if (piece.inserted) { result.push_back(piece); continue; }
    size_t from = 0;
    // The search resumes after each match, so occurrences never overlap, and every written piece
    // is split, not only the one where the reference was found.
    for (size_t at; (at = FindNoCase(piece.text, reference, from)) != std::wstring::npos; from = at + reference.size()) {
      result.push_back({piece.text.substr(from, at - from), false});
      result.push_back({value, true});
    }
    // The rest after the last match is kept even when it is empty.
    result.push_back({piece.text.substr(from), false});
  }
  return result;
}

}  // namespace

void SetPathVariable(const std::wstring& name, const std::wstring& value) { Table()[Upper(name)] = value; }

std::wstring PathVariableValue(const std::wstring& name) {
  auto found = Table().find(Upper(name));
  return found == Table().end() ? std::wstring() : WithoutTrailingBackslash(found->second);
}

std::vector<TExpandedPiece> ExpandPathVariablePieces(const std::wstring& text) {
  std::vector<TExpandedPiece> pieces{{text, false}};
  std::wstring reference;
  // Each round turns every occurrence of one reference into an inserted piece, which is never
  // searched again, so the loop ends when no written reference remains.
  while (FindReference(pieces, reference))
    pieces = ReplaceReference(pieces, reference, PathVariableValue(reference.substr(2, reference.size() - 3)));
  return pieces;
}

std::wstring ExpandPathVariables(const std::wstring& text) {
  std::wstring result;
  // Joining the pieces drops the difference between written and inserted text, so no quoting is
  // applied here.
  for (const TExpandedPiece& piece : ExpandPathVariablePieces(text)) result += piece.text;
  return result;
}

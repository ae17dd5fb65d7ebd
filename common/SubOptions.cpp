/*
 * Holds the default accessors of TSubOptions: every Get and Set refuses its index with EOptions,
 * so a derived class overrides only the ones it serves.
 */
#include "common/SubOptions.h"

#include "common/Exceptions.h"
#include "common/Options.h"

void TSubOptions::RaiseGet(const wchar_t* accessor, int index) const {
  // The message takes its class name from the virtual ClassName, so a derived class shows its own
  // name.
  throw EOptions(InvalidIndexText(ClassName(), accessor, index, L"invalid index"));
}

void TSubOptions::RaiseSet(const wchar_t* accessor, int index) const {
  throw EOptions(InvalidIndexText(ClassName(), accessor, index, L"No implements index"));
}

// RaiseGet and RaiseSet are [[noreturn]], so these bodies need no return value.
bool TSubOptions::GetBoolean(int index) { RaiseGet(L"GetBoolean", index); }
double TSubOptions::GetFloat(int index) { RaiseGet(L"GetFloat", index); }
int32_t TSubOptions::GetInteger(int index) { RaiseGet(L"GetInteger", index); }
std::wstring TSubOptions::GetString(int index) { RaiseGet(L"GetString", index); }
std::vector<std::wstring> TSubOptions::GetStrings(int index) { RaiseGet(L"GetStrings", index); }
void TSubOptions::SetBoolean(int index, bool) { RaiseSet(L"SetBoolean", index); }
void TSubOptions::SetFloat(int index, double) { RaiseSet(L"SetFloat", index); }
void TSubOptions::SetInteger(int index, int32_t) { RaiseSet(L"SetInteger", index); }
void TSubOptions::SetString(int index, const std::wstring&) { RaiseSet(L"SetString", index); }
void TSubOptions::SetStrings(int index, const std::vector<std::wstring>&) { RaiseSet(L"SetStrings", index); }

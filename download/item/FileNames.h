// File names for downloads: a name from outside made safe to create, the name split into base
// and extension (multi-part extensions such as .tar.gz known from the system's file types) and
// the first free numbered name.
#pragma once
#include <string>

// The name given when cleaning leaves nothing.
extern const wchar_t kFallbackFileName[];

// A name from outside (a server's suggestion, a redirect target, a decoded URL name, the name
// part given to SetFileName) made into one plain file name of the folder it is created in: only
// its last path element ("/" or "\"); control characters and <>:"|?* (and the program's own
// , ; +) replaced by "_"; trailing dots and blanks dropped, as Windows would drop them; a
// reserved device name (CON, PRN, AUX, NUL, COM1-9, LPT1-9, with any extension, any case)
// prefixed with "_"; cut to 255 characters keeping a short extension. Never empty: nothing left
// gives kFallbackFileName.
std::wstring SafeFileName(const std::wstring& name);

struct TSplitName {
  std::wstring base;
  std::wstring extension;  // with its leading "."; empty when the name has none
};

// a.tar.gz -> a + .tar.gz when the system knows the type ".tar"; setup-1.2.zip -> setup-1.2 + .zip.
TSplitName SplitExtension(const std::wstring& name);

// `path` when no file of that name exists; otherwise folder + base + number text + extension
// for n = 2, 3, ... until a name is free. The number text is `pattern` formatted with n, then
// passed through date-time formatting with the current time. A pattern whose text would make
// a name that cannot be created ("yyyy/mm/dd", "hh:nn") raises Exception naming the pattern.
std::wstring NumberedName(const std::wstring& path, const std::wstring& pattern);

// "%" followed by two hexadecimal digits becomes the character of that code (no UTF-8 decoding);
// a "%" so decoded that is followed by two more hexadecimal digits is decoded as well, so
// "%2541" becomes "A". Everything else is copied. The result may hold any character, path
// separators included: make it safe before it names a file.
std::wstring DecodePercent(const std::wstring& name);

// True when the classes root has a key of exactly this name (".tar").
bool IsRegisteredFileType(const std::wstring& extension);

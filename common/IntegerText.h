// Integers written by people in settings files: leading blanks, an optional sign, decimal digits
// or hexadecimal ones after "$", "0x", "x" or "X"; reading stops at the first character that is
// not a digit, and the value wraps in 32 bits as it always has in these files.
#pragma once
#include <cstdint>
#include <string>

// False when there is no digit at all.
bool TryParseInteger(const std::wstring& text, int32_t& value);
int32_t ParseIntegerOr(const std::wstring& text, int32_t defaultValue);
// Raises EConvertError "%s は数値に変換できません" with the text.
int32_t ParseInteger(const std::wstring& text);
// The strict form of stored numbers: blanks around, and nothing but the number between them,
// within 32 bits. Raises EConvertError as above otherwise.
int32_t ParseWholeInteger(const std::wstring& text);

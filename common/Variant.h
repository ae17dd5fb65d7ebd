// A small variant for option answers and property values: nothing, an integer, a boolean or a
// text. Reading an empty variant gives 0, false or the empty text.
#pragma once
#include <cstdint>
#include <string>
#include <variant>

using TVariant = std::variant<std::monostate, int32_t, bool, std::wstring>;

int32_t VariantToInteger(const TVariant& value);
bool VariantToBoolean(const TVariant& value);
std::wstring VariantToString(const TVariant& value);

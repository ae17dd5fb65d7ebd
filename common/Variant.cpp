/*
 * Each function returns the stored alternative as it is when it already has the wanted type and
 * converts the other two; an empty variant gives 0, false or the empty text. Text goes through
 * ParseIntegerOr with 0 as its fallback.
 */
#include "common/Variant.h"

#include "common/IntegerText.h"

int32_t VariantToInteger(const TVariant& value) {
  if (auto* i = std::get_if<int32_t>(&value)) return *i;
  if (auto* b = std::get_if<bool>(&value)) return *b ? 1 : 0;
  if (auto* s = std::get_if<std::wstring>(&value)) return ParseIntegerOr(*s, 0);
  return 0;
}

bool VariantToBoolean(const TVariant& value) {
  if (auto* b = std::get_if<bool>(&value)) return *b;
  if (auto* i = std::get_if<int32_t>(&value)) return *i != 0;
  // Only "1", "True" and "true" read as true, so "TRUE", "yes" or "2" give false; the "True" that
  // VariantToString writes for true reads back as true.
  if (auto* s = std::get_if<std::wstring>(&value)) return *s == L"1" || *s == L"True" || *s == L"true";
  return false;
}

std::wstring VariantToString(const TVariant& value) {
  if (auto* s = std::get_if<std::wstring>(&value)) return *s;
  if (auto* i = std::get_if<int32_t>(&value)) return std::to_wstring(*i);
  if (auto* b = std::get_if<bool>(&value)) return *b ? L"True" : L"False";
  return L"";
}

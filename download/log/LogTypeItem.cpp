#include "download/log/LogTypeItem.h"

#include <windows.h>

#include "common/TextCodec.h"

std::wstring LogAttributeName(TLogAttribute attribute) {
  static const wchar_t* const names[] = {L"laNormal",     L"laFinish",        L"laOK",      L"laParent",
                                         L"laRootParent", L"laSubRootParent", L"laHangerOn"};
  return names[attribute];
}

uint32_t ColorToRGB(TColor color) {
  if ((color & 0xFF000000) == clSystemColor) return GetSysColor(static_cast<int>(color & 0xFF));
  return color & 0xFFFFFF;
}

std::wstring TLogTypeItem::DisplayName() const {
  return Name + L" (" + LogAttributeName(Attribute) + L")";
}

TLogTypeItem& TLogTypeItems::Add(const std::wstring& name, TLogAttribute attribute, TColor color) {
  auto item = std::make_shared<TLogTypeItem>();
  item->Name = name;
  item->Attribute = attribute;
  item->Color = color;
  items_.push_back(item);
  return *item;
}

// A handful of types: a plain search costs less than keeping an index in step with renames.
std::shared_ptr<const TLogTypeItem> TLogTypeItems::Find(const std::wstring& name) const {
  for (const auto& item : items_)
    if (item->Name.size() == name.size() && CompareTextIgnoringCase(item->Name, name) == 0) return item;
  return nullptr;
}

TLogTypeItems MainWindowLogTypes() {
  TLogTypeItems types;
  types.Add(L"ChangeState", laRootParent);
  types.Add(L"Request", laRootParent, 33023);     // orange
  types.Add(L"RequestData", laNormal, 13296895);  // pale orange
  types.Add(L"OK", laOK);
  types.Add(L"Response", laRootParent, clAqua);
  types.Add(L"ResponseData", laNormal, 16777181);  // pale cyan
  types.Add(L"MatchDest", laRootParent);
  return types;
}

#include "settings/proxy/ProxyClipboardText.h"

#include "common/Exceptions.h"
#include "common/IntegerText.h"
#include "common/TextCodec.h"
#include "common/TextParsing.h"

namespace {

bool IsWholeNumber(const std::wstring& text) {
  try {
    ParseWholeInteger(text);
    return true;
  } catch (const EConvertError&) {
    return false;
  }
}

// Copied list views put further columns after a TAB; only the first one is the address.
bool ParseLine(const std::wstring& line, TProxyRec& entry) {
  std::wstring address = line.substr(0, line.find(L'\t'));
  size_t colon = address.find(L':');
  if (colon == std::wstring::npos) return false;
  entry.Host = Trim(address.substr(0, colon));
  entry.Port = Trim(address.substr(colon + 1));
  return !entry.Host.empty() && IsWholeNumber(entry.Port);
}

}  // namespace

std::wstring ProxiesToText(const TProxyList& list, const std::vector<size_t>& indexes) {
  std::wstring text;
  for (size_t index : indexes)
    if (index < list.Count()) text += list.Item(index).Host + L":" + list.Item(index).Port + L"\r\n";
  return text;
}

size_t AddProxiesFromText(TProxyList& list, const std::wstring& text) {
  size_t added = 0;
  // Lines from another program may end in CR LF, LF or CR alone.
  for (const std::wstring& line : SplitLines(text)) {
    TProxyRec entry;
    if (!ParseLine(line, entry)) continue;
    list.Add(entry);
    ++added;
  }
  return added;
}

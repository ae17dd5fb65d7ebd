// The plain-text form of proxy entries that the options dialog copies to and pastes from the
// clipboard: one "host:port" line per entry. The dialog does the clipboard calls.
#pragma once
#include <cstddef>
#include <string>
#include <vector>

#include "settings/proxy/ProxyList.h"

// One line per chosen entry, in the order of `indexes`, each ended by CR LF.
std::wstring ProxiesToText(const TProxyList& list, const std::vector<size_t>& indexes);
// Adds an entry (not selected, no user, no password) for each line that has a host, a ":" and
// a whole number after it; anything after a TAB is ignored. Returns how many were added.
size_t AddProxiesFromText(TProxyList& list, const std::wstring& text);

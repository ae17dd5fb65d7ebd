#include "download/scheduling/ConnectionLimiter.h"

#include "download/scheduling/Limiter.h"
#include "net/uri/URI.h"

namespace {

std::wstring HostOf(const std::wstring& url) { return TURI(url).Host(); }

// An empty pattern (an item such as "=3") would otherwise match every host and throttle
// everything; it matches nothing.
bool HostMatches(const std::wstring& host, const std::wstring& pattern) {
  return !pattern.empty() && host.find(pattern) != std::wstring::npos;
}

int32_t CountRunning(const std::vector<std::wstring>& runningHosts, const std::wstring& pattern) {
  int32_t count = 0;
  for (const std::wstring& host : runningHosts)
    if (HostMatches(host, pattern)) ++count;
  return count;
}

}  // namespace

bool CanStartByLimiter(const TIniTree& tree, const std::wstring& itemUrl,
                       const std::vector<std::wstring>& runningUrls, const THostCooldowns& cooldowns) {
  std::wstring host = HostOf(itemUrl);
  std::vector<std::wstring> runningHosts;
  bool verdict = true;
  bool hostsRead = false;
  for (const TLimitterDataRec& entry : GetLimitterList(tree)) {
    if (entry.MaxDownloads <= 0 || !HostMatches(host, entry.Host)) continue;
    if (!hostsRead) {
      for (const std::wstring& url : runningUrls) runningHosts.push_back(HostOf(url));
      hostsRead = true;
    }
    bool belowLimit = entry.MaxDownloads - CountRunning(runningHosts, entry.Host) > 0;
    verdict = belowLimit && !cooldowns.Contains(entry.Host);
  }
  return verdict;
}

void StartHostCooldown(const TIniTree& tree, const std::wstring& url, THostCooldowns& cooldowns) {
  std::wstring host = HostOf(url);
  for (const TLimitterDataRec& entry : GetLimitterList(tree)) {
    if (entry.WaitSeconds <= 0 || !HostMatches(host, entry.Host)) continue;
    cooldowns.Add(entry.Host, entry.WaitSeconds);
    return;
  }
}

void TickHostCooldowns(THostCooldowns& cooldowns) {
  for (size_t i = cooldowns.Count(); i-- > 0;) {
    if (cooldowns.Remaining(i) <= 1)
      cooldowns.Delete(i);
    else
      cooldowns.SetRemaining(i, cooldowns.Remaining(i) - 1);
  }
}

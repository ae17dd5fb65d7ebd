#include "download/scheduling/HostCooldowns.h"

#include "common/TextCodec.h"

size_t THostCooldowns::LowerBound(const std::wstring& host) const {
  size_t lo = 0, hi = items_.size();
  while (lo < hi) {
    size_t mid = (lo + hi) / 2;
    if (CompareTextIgnoringCase(items_[mid].host, host) < 0)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

size_t THostCooldowns::Find(const std::wstring& host) const {
  size_t at = LowerBound(host);
  return at < items_.size() && CompareTextIgnoringCase(items_[at].host, host) == 0 ? at : npos;
}

void THostCooldowns::Add(const std::wstring& host, int32_t seconds) {
  size_t at = LowerBound(host);
  if (at < items_.size() && CompareTextIgnoringCase(items_[at].host, host) == 0) return;
  items_.insert(items_.begin() + static_cast<ptrdiff_t>(at), TItem{host, seconds});
}

void THostCooldowns::Delete(size_t index) {
  if (index < items_.size()) items_.erase(items_.begin() + static_cast<ptrdiff_t>(index));
}

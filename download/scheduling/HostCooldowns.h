// The hosts that are cooling down after a finished transfer: limiter patterns (the Host texts
// of limiter entries) with their remaining seconds. Held by the main window's scheduler, not
// stored. Kept sorted ignoring case; a text is in it at most once.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class THostCooldowns {
public:
  static constexpr size_t npos = static_cast<size_t>(-1);

  size_t Count() const { return items_.size(); }
  bool Empty() const { return items_.empty(); }
  const std::wstring& Host(size_t index) const { return items_[index].host; }
  int32_t Remaining(size_t index) const { return items_[index].remaining; }
  void SetRemaining(size_t index, int32_t seconds) { items_[index].remaining = seconds; }
  void Delete(size_t index);
  void Clear() { items_.clear(); }

  // Index of `host` compared ignoring case, or npos.
  size_t Find(const std::wstring& host) const;
  bool Contains(const std::wstring& host) const { return Find(host) != npos; }
  // Adds `host` with `seconds`; a host already present keeps its remaining time.
  void Add(const std::wstring& host, int32_t seconds);

private:
  struct TItem {
    std::wstring host;
    int32_t remaining;
  };
  size_t LowerBound(const std::wstring& host) const;

  std::vector<TItem> items_;
};

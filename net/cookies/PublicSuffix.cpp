#include "net/cookies/PublicSuffix.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "common/TextCodec.h"

namespace {

#include "PublicSuffixTable.inc"

constexpr size_t kRuleCount = std::size(kPublicSuffixRuleStart);

bool HasRule(const std::string& rule) {
  const unsigned int* end = kPublicSuffixRuleStart + kRuleCount;
  const unsigned int* at = std::lower_bound(kPublicSuffixRuleStart, end, rule, [](unsigned int start, const std::string& r) {
    return std::strcmp(kPublicSuffixRules + start, r.c_str()) < 0;
  });
  return at != end && rule == kPublicSuffixRules + *at;
}

// The labels of a lower-cased name in UTF-8; false when one is empty.
bool SplitLabels(const std::wstring& name, std::vector<std::string>& labels) {
  std::string text = WideToUtf8(name);
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  labels.clear();
  size_t start = 0;
  for (;;) {
    const size_t dot = text.find('.', start);
    labels.push_back(text.substr(start, dot - start));
    if (labels.back().empty()) return false;
    if (dot == std::string::npos) return true;
    start = dot + 1;
  }
}

std::string Joined(const std::vector<std::string>& labels, size_t from) {
  std::string text;
  for (size_t i = from; i < labels.size(); ++i) text += (i == from ? "" : ".") + labels[i];
  return text;
}

// How many labels from the right make the public suffix: an exception rule ("!city.kawasaki.jp")
// wins over everything and gives its name less the first label; otherwise the rule with the
// most labels, where "*.kawasaki.jp" stands for any one label in front of "kawasaki.jp";
// without a rule, the last label alone.
size_t PublicSuffixLabels(const std::vector<std::string>& labels) {
  const size_t count = labels.size();
  for (size_t i = 0; i < count; ++i)
    if (HasRule("!" + Joined(labels, i))) return count - i - 1;
  for (size_t i = 0; i < count; ++i) {
    if (HasRule(Joined(labels, i))) return count - i;
    if (i + 1 < count && HasRule("*." + Joined(labels, i + 1))) return count - i;
  }
  return 1;
}

}  // namespace

bool IsPublicSuffix(const std::wstring& domain) {
  std::vector<std::string> labels;
  if (!SplitLabels(domain, labels)) return true;
  return PublicSuffixLabels(labels) >= labels.size();
}

std::wstring RegistrableDomain(const std::wstring& host) {
  std::vector<std::string> labels;
  if (!SplitLabels(host, labels)) return L"";
  const size_t suffix = PublicSuffixLabels(labels);
  if (suffix >= labels.size()) return L"";
  return Utf8ToWide(Joined(labels, labels.size() - suffix - 1));
}

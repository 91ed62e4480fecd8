#include "WorkShares.h"

#include <algorithm>
#include <numeric>

namespace orv {

unsigned ExtractionWorkers(unsigned cores) { return std::clamp(cores, 1u, kMaxExtractionWorkers); }

std::vector<std::vector<uint32_t>> SplitEvenly(const std::vector<uint64_t>& sizes, unsigned workers) {
  std::vector<uint32_t> order(sizes.size());
  std::iota(order.begin(), order.end(), 0u);
  // Stable, so that equal items keep the archive's order and the split is the same every run.
  std::stable_sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return sizes[a] > sizes[b]; });

  std::vector<std::vector<uint32_t>> shares(std::max(workers, 1u));
  std::vector<uint64_t> load(shares.size(), 0);
  for (const uint32_t item : order) {
    // Among equal loads the share with fewer items, so that empty items spread too.
    size_t least = 0;
    for (size_t s = 1; s < shares.size(); ++s)
      if (load[s] < load[least] || (load[s] == load[least] && shares[s].size() < shares[least].size()))
        least = s;
    shares[least].push_back(item);
    load[least] += sizes[item];
  }
  std::erase_if(shares, [](const std::vector<uint32_t>& share) { return share.empty(); });
  for (auto& share : shares) std::sort(share.begin(), share.end());
  return shares;
}

}  // namespace orv

/*
 * Checks how many workers an extraction gets and how the archive's items are shared out among them
 * by unpacked size. A share is a list of item indexes, not sizes. Small tables fix the exact
 * shares, and a larger generated set checks the properties that must hold for any sizes.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "core/WorkShares.h"

using namespace orv;

TEST(ExtractionWorkers, OnePerCoreAtLeastOneAtMostTheCap) {
  struct Case {
    // Zero is covered because std::thread::hardware_concurrency may return it when the number of
    // cores is unknown.
    unsigned cores, workers;
  } cases[] = {{0, 1}, {1, 1}, {2, 2}, {4, 4}, {5, kMaxExtractionWorkers}, {64, kMaxExtractionWorkers}};
  for (const auto& c : cases) EXPECT_EQ(ExtractionWorkers(c.cores), c.workers) << c.cores << " cores";
}

TEST(SplitEvenly, SharesByUnpackedBytes) {
  using Shares = std::vector<std::vector<uint32_t>>;
  // Items are dealt from the largest down, each to the share that is lightest so far. For 3, 10,
  // 4, 2, 1 and two workers, 10 goes to the first share; 4, 3, 2 and 1 all go to the second, which
  // holds 9 before the last one. Between equal loads the share with fewer items gets the next, so
  // empty files spread out too.
  struct Case {
    const char* label;
    std::vector<uint64_t> sizes;
    unsigned workers;
    Shares shares;
  } cases[] = {
      {"one worker takes all, in order", {5, 0, 9}, 1, {{0, 1, 2}}},
      {"largest first, to the lightest share", {3, 10, 4, 2, 1}, 2, {{1}, {0, 2, 3, 4}}},
      {"the second largest item is the second worker's", {1, 8, 1, 9, 1}, 4, {{3}, {1}, {0, 4}, {2}}},
      {"empty items spread by count", {0, 0, 0, 0}, 2, {{0, 2}, {1, 3}}},
      {"fewer items than workers: no empty share", {7, 3}, 4, {{0}, {1}}},
      {"no items", {}, 3, {}},
      {"zero workers count as one", {1, 2}, 0, {{0, 1}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(SplitEvenly(c.sizes, c.workers), c.shares);
  }
}

TEST(SplitEvenly, EveryItemOnceAndTheSharesAsEvenAsTheLargestItemsAllow) {
  // Sizes shaped like the tools archive: one very large file among many small and middle ones.
  std::vector<uint64_t> sizes;
  uint64_t seed = 12345;
  for (int i = 0; i < 362; ++i) {
    // Unsigned overflow wraps by definition, so every run gets the same sizes.
    seed = seed * 6364136223846793005u + 1442695040888963407u;
    sizes.push_back((seed >> 33) % (i % 7 ? 50'000 : 3'000'000));
  }
  sizes[40] = 63'883'087;
  for (unsigned workers : {2u, 3u, 4u}) {
    SCOPED_TRACE(workers);
    const auto shares = SplitEvenly(sizes, workers);
    // There are far more items than workers, so no share may be missing.
    ASSERT_EQ(shares.size(), workers);
    std::vector<uint32_t> seen;
    std::vector<uint64_t> loads;
    for (const auto& share : shares) {
      EXPECT_TRUE(std::is_sorted(share.begin(), share.end())) << "a share lists its items in ascending order";
      seen.insert(seen.end(), share.begin(), share.end());
      uint64_t load = 0;
      for (uint32_t item : share) load += sizes[item];
      loads.push_back(load);
    }
    std::sort(seen.begin(), seen.end());
    // Once sorted, each index must equal its position; a gap or a duplicate breaks that, and the
    // size check below catches items missing at the end.
    for (uint32_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], i) << "every item in exactly one share";
    ASSERT_EQ(seen.size(), sizes.size());
    const auto [lightest, heaviest] = std::minmax_element(loads.begin(), loads.end());
    std::vector<uint64_t> bySize = sizes;
    std::sort(bySize.rbegin(), bySize.rend());
    // An item goes to the share that is lightest at that moment, so a share can exceed the
    // lightest one by no more than its last item. That item is at most the second largest, unless
    // the share holds the largest item alone.
    const uint64_t largest = bySize[0], secondLargest = bySize[1];
    // The largest item alone, or no heavier than the lightest share and one more item: round-robin
    // and contiguous splits both leave a share far heavier.
    EXPECT_LE(*heaviest, std::max(largest, *lightest + secondLargest))
        << "the shares are as even as the items allow";
  }
}

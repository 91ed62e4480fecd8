#pragma once
#include <cstdint>
#include <vector>

namespace orv {

// Extraction runs on one worker per core, but no more than this: beyond it the disk, not the
// decoder, sets the pace, and every worker holds a decoder's buffers.
inline constexpr unsigned kMaxExtractionWorkers = 4;

// The worker count for a machine with `cores` cores: at least one, at most the cap.
unsigned ExtractionWorkers(unsigned cores);

// Splits the items, given by their unpacked sizes, into at most `workers` shares whose sums
// are as even as a greedy split makes them: the largest item first, each to the share that
// holds least so far (the first of equals). Every index is in exactly one share, each share
// in ascending order (the order the library wants); empty shares are left out.
std::vector<std::vector<uint32_t>> SplitEvenly(const std::vector<uint64_t>& sizes, unsigned workers);

}  // namespace orv

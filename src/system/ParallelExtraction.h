#pragma once
// The threaded part of the 7-Zip facade; for SevenZip.cpp only.
#include <cstdint>
#include <functional>
#include <vector>

#include "system/SevenZipInterfaces.h"

namespace orv::sevenzip {

// Extracts one share of the items (indices in ascending order) with one handler, reporting
// to `report`; the result of the handler's Extract.
using ShareExtraction =
    std::function<HRESULT(IInArchive& handler, const std::vector<uint32_t>& share, ProgressReport report)>;

// Extracts share w with handlers[w] on a worker crew of a thread per share (fewer, when a
// thread cannot start), while the calling thread hands the sums of the shares' progress to
// `report` by the rules of a single extraction: the total once, before any amount, then
// amounts that never go down. The first failure of any share (an error raised in one
// included), or a result of `report` other than 0, stops them all and is raised here, once
// the workers have all ended; no thread at all raises the system's error before any share.
void ExtractInParallel(const std::vector<IInArchive*>& handlers,
                       const std::vector<std::vector<uint32_t>>& shares, const ShareExtraction& extract,
                       const ProgressReport& report);

}  // namespace orv::sevenzip

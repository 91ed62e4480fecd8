#pragma once
#include <string>
#include <vector>

#include "actions/LicenceHost.h"
#include "core/LicenceBatch.h"

namespace orv {

// The decoding action once per licence, each report appended to the host's pane exactly as a
// single decode shows it and auto-saved alone next to its licence (when `autoSave`); a
// folder without licences says so. A licence that fails does not stop the rest. Returns
// what each licence gave.
std::vector<BatchEntry> DecodeLicenceBatch(const std::vector<LicenceItem>& items, bool autoSave,
                                           LicenceHost& host, const LicenceTools& tools);

// The licences handed to the window in one go. One licence: chosen and decoded as a person
// would ("Open", then "DecodeLicenseData"). Otherwise the pane is cleared once and the batch
// follows, with the overview after two licences or more.
void RunLicences(const std::vector<LicenceItem>& items, LicenceHost& host, const LicenceTools& tools);

}  // namespace orv

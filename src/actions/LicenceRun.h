#pragma once
#include <string>
#include <vector>

#include "actions/LicenceHost.h"
#include "core/LicenceBatch.h"
#include "core/RunOverview.h"

namespace orv {

// The decoding action once per licence, each report appended to the host's pane exactly as a
// single decode shows it and auto-saved alone next to its licence (when `autoSave`); a
// folder without licences says so. A licence that fails does not stop the rest. Two licences
// or more are read by the tools on up to `tools.workers` threads at once; their reports
// still come in run order, each as a run on one worker gives it. Returns what each licence
// gave, repeats marked.
std::vector<OverviewEntry> DecodeLicenceBatch(const std::vector<LicenceItem>& items, bool autoSave,
                                              LicenceHost& host, const ToolsAccess& tools);

// The licences handed to the window in one go. One licence: chosen and decoded as a person
// would ("Open", then "DecodeLicenseData"). Otherwise the pane is cleared once and the batch
// follows, with the overview after two licences or more, or when folders could not be read
// (`unreadable`, named there). Returns the overview's entries (empty for a single licence).
std::vector<OverviewEntry> RunLicences(const std::vector<LicenceItem>& items, LicenceHost& host,
                                       const ToolsAccess& tools,
                                       const std::vector<UnreadableFolder>& unreadable = {});

// Said when a search for licences found none.
inline constexpr wchar_t kNoLicenceFound[] = L"Не найдено ни одного файла лицензии.";

}  // namespace orv

#pragma once
#include <string>
#include <vector>

#include "actions/LicenceHost.h"
#include "core/LicenceBatch.h"
#include "core/RunOverview.h"

namespace orv {

// The decoding action once per licence, each report appended to the host's pane exactly as a
// single decode shows it and auto-saved alone next to its licence (when `autoSave`); a refused
// path or a folder without licences is said in its place (PathSkipped). A licence that fails
// does not stop the rest; a missing file is one (the tools read nothing: the decoding error
// text, not decoded). Two licences or more are read by the tools on up to `tools.workers`
// threads at once; their reports still come in run order, each as a run on one worker gives
// it. Returns what each licence gave, repeats marked. Without a licence the tools are not used.
std::vector<OverviewEntry> DecodeLicenceBatch(const std::vector<LicenceItem>& items, bool autoSave,
                                              LicenceHost& host, const ToolsAccess& tools);

// One run, whichever front end handed it: the window's ways in and /report. One licence, for
// a host that ShowsOneLicenceAlone: chosen and decoded as a person would ("Open", then
// "DecodeLicenseData"), and no entries returned. Otherwise the pane is cleared once and the
// batch follows, with the overview after two licences or more, or when folders could not be
// listed (`unreadable`, named there). Returns the overview's entries.
std::vector<OverviewEntry> RunLicences(const std::vector<LicenceItem>& items, LicenceHost& host,
                                       const ToolsAccess& tools,
                                       const std::vector<UnreadableFolder>& unreadable = {});
inline std::vector<OverviewEntry> RunLicences(const RunItems& run, LicenceHost& host,
                                              const ToolsAccess& tools) {
  return RunLicences(run.items, host, tools, run.unreadable);
}

// Said in the pane when a run has no step at all (a search that found no licence, folders
// that could not be listed), and by /report whenever a run holds no licence.
inline constexpr wchar_t kNoLicenceFound[] = L"Не найдено ни одного файла лицензии.";

}  // namespace orv

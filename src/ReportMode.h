#pragma once
#include <string>
#include <vector>

namespace orv {

// "/report FILE-or-FOLDER...": the licences decoded without the main window, each report
// written next to its licence, the overview and every error on the parent's console, the
// machine then restored as at a normal close. Never a message box. Returns the exit code:
// 0 every licence decoded, 1 any failed, 2 nothing could be done.
int ReportWithoutWindow(const std::vector<std::wstring>& paths, bool anotherInstanceRuns);

}  // namespace orv

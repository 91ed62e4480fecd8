#pragma once
#include <string>
#include <vector>

#include "core/CommandLine.h"

namespace orv {

// "/report [FILE-or-FOLDER...] [/csv FILE]": the licences decoded without the main window,
// each report written next to its licence, the overview and every error on the parent's
// console, the machine then restored as at a normal close. Never a message box (the start
// calls ReportFaultsWithoutBox first). Without a path, this computer's licences. With /csv,
// the overview also as a table. Returns the exit code: 0 every licence decoded, 1 any failed,
// 2 nothing could be done or the table could not be written, else 3 when the close has told
// anything (the machine needs the next run).
int ReportWithoutWindow(const StartRequest& request, bool anotherInstanceRuns);

// From now on, whatever nobody handles is a line on standard error and exit code 2, never a box
// of ours or of the system's: the first thing of a start that knows it is a /report.
void ReportFaultsWithoutBox();

// "/?": the usage text on the parent's console or standard output.
void PrintUsage();

}  // namespace orv

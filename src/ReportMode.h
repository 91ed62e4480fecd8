#pragma once
#include <string>
#include <vector>

#include "core/CommandLine.h"

namespace orv {

// "/report [FILE-or-FOLDER...] [/csv FILE]": the licences decoded without the main window,
// each report written next to its licence, the overview and every error on the parent's
// console, the machine then restored as at a normal close. Never a message box. Without a
// path, this computer's licences. With /csv, the overview also as a table. Returns the exit
// code: 0 every licence decoded, 1 any failed, 2 nothing could be done or the table could
// not be written.
int ReportWithoutWindow(const StartRequest& request, bool anotherInstanceRuns);

// "/?": the usage text on the parent's console or standard output.
void PrintUsage();

}  // namespace orv

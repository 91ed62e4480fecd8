#pragma once
#include <optional>
#include <string>
#include <vector>

#include "actions/LicenceHost.h"
#include "actions/ReportPane.h"
#include "core/ReadFailure.h"
#include "core/ToolOutput.h"

namespace orv {

// "DecodeLicenseData": lets the tools read the licence the host chose and writes the report
// into the host's pane, auto-saving it next to the licence when the host asks. Returns
// whether the tools read it. With no licence chosen it does nothing.
bool DecodeLicense(LicenceHost& host, const ToolsAccess& tools);

// What the tools gave for one licence, read without touching any window: the PIN and
// number and the report's lines up to the auto-save line. No report, and the failure that
// says why, when the copy cannot be made alone in its folder, when a command could not be
// started, was cut short or ended with a non-zero exit code, when `license list` gives no
// name, or when `license info` gives no registration information. The tools run with the
// licence folder as their current directory. Safe on a worker thread when each thread has a
// licence folder of its own.
struct ToolsReport {
  LicenseName name;
  std::vector<std::wstring> lines;
};
struct ToolsReading {
  std::optional<ToolsReport> report;
  ReadFailure failure;  // without a report: why
};
ToolsReading ReadWithTools(const std::wstring& licencePath, const ToolsAccess& tools);

// A read licence's report into `pane` (cleared first), saved to `reportPath` unless that is
// empty; without a report, the decoding error text and a line with its cause
// (ReadFailureLine). The host hears ReportComplete.
void ShowReport(ReportPane& pane, const std::wstring& licencePath, const ToolsReading& reading,
                const std::wstring& reportPath, LicenceHost& host);

}  // namespace orv

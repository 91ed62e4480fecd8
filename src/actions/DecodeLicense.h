#pragma once
#include <optional>
#include <string>

#include "actions/LicenceHost.h"
#include "actions/ReportPane.h"
#include "core/ToolOutput.h"

namespace orv {

// "DecodeLicenseData": lets the tools read the licence the host chose and writes the report
// into the host's pane, auto-saving it next to the licence when the host asks. Returns
// whether the tools read it. With no licence chosen it does nothing.
bool DecodeLicense(LicenceHost& host, const LicenceTools& tools);

// One licence's report, into `pane` (cleared first), saved to `reportPath` unless that is
// empty; the host hears ReportComplete. A decode that gives no licence name or no
// registration information, or whose command was stopped by a limit, is a failure: the
// decoding error text and no file. Gives the PIN and number the tools read.
std::optional<LicenseName> DecodeInto(ReportPane& pane, const std::wstring& licencePath,
                                      const std::wstring& reportPath, LicenceHost& host,
                                      const LicenceTools& tools);

}  // namespace orv

#pragma once
#include <functional>
#include <string>

#include "actions/ReportPane.h"
#include "core/ToolOutput.h"

namespace orv {

struct DecodeHooks {
  // Runs once, right after the pane is cleared, so the window redraws before the tools block it.
  std::function<void()> processMessages;
  // Runs once the report is complete, before it is auto-saved: a failed save leaves
  // "SaveResult" enabled with the report in the pane.
  std::function<void()> enableSaveResult;
  // When set: the PIN and number the tools read, told before the report is complete.
  std::function<void(const LicenseName&)> decoded = nullptr;
};

// "DecodeLicenseData": lets the tools read the licence file and writes the report into the
// pane, auto-saving it next to the licence when asked. Returns whether the tools read it.
bool DecodeLicense(const std::wstring& licencePath, bool autoSave, ReportPane& pane,
                   const DecodeHooks& hooks);

}  // namespace orv

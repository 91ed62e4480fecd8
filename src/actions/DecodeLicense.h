#pragma once
#include <functional>
#include <string>

#include "actions/ReportPane.h"
#include "core/ToolOutput.h"
#include "system/RunCommand.h"

namespace orv {

struct DecodeInputs {
  std::wstring licencePath;  // empty: no licence chosen
  bool autoSave = false;
};

struct DecodeHooks {
  // Runs once, right after the pane is cleared, so the window redraws before the tools run.
  std::function<void()> processMessages;
  // The path label and the auto-save box; read again after processMessages, which may have
  // handled a new Open or a click on the box.
  std::function<DecodeInputs()> readInputs;
  // Runs once the report is complete, before it is auto-saved: a failed save leaves
  // "SaveResult" enabled with the report in the pane.
  std::function<void()> enableSaveResult;
  // When set: the PIN and number the tools read, told before the report is complete.
  std::function<void(const LicenseName&)> decoded = nullptr;
};

// "DecodeLicenseData": lets the tools read the licence file and writes the report into the
// pane, auto-saving it next to the licence when asked. Returns whether the tools read it.
// With no licence chosen it does nothing. A decode that gives no licence name, or whose
// command was stopped by a limit, is a failure: the decoding error text and no file.
bool DecodeLicense(ReportPane& pane, const DecodeHooks& hooks, const CommandLimits& limits = {});

}  // namespace orv

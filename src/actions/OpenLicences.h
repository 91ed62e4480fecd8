#pragma once
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "actions/DecodeLicense.h"
#include "actions/ReportPane.h"
#include "core/LicenceBatch.h"

namespace orv {

// What a run of several licences needs from its caller.
struct BatchHooks {
  // The licence about to be decoded (the window shows it in the path label).
  std::function<void(const std::wstring& path)> decoding;
  DecodeHooks decode;
  // A licence whose report could not be saved: the run goes on with the next.
  std::function<void(const std::exception_ptr& error)> failed;
};

// The decoding action once per licence, each report appended to the pane exactly as a single
// decode shows it and auto-saved alone next to its licence; a folder without licences says
// so. A licence that fails does not stop the rest. Returns what each licence gave.
std::vector<BatchEntry> DecodeLicenceBatch(const std::vector<LicenceItem>& items, bool autoSave,
                                           ReportPane& pane, const BatchHooks& hooks);

// What the window does with the licences it is handed.
struct OpenHooks {
  // As "Open" confirmed with that path.
  std::function<void(const std::wstring& path)> choose;
  // "DecodeLicenseData"'s decode, for the chosen one, inside the run's pass through the gate.
  std::function<void()> decodeChosen;
  bool autoSave = true;
  BatchHooks batch;
};

// One licence: chosen and decoded as a person would. Otherwise the pane is cleared once and
// the run follows, with the overview after two licences or more.
void OpenLicences(const std::vector<LicenceItem>& items, ReportPane& pane, const OpenHooks& hooks);

}  // namespace orv

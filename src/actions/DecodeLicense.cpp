#include "actions/DecodeLicense.h"

#include <optional>
#include <vector>

#include "BuildSettings.h"
#include "actions/LicenceCopy.h"
#include "core/Commands.h"
#include "core/Paths.h"
#include "core/Report.h"
#include "core/Text.h"
#include "core/ToolOutput.h"
#include "system/RunCommand.h"
#include "system/ToolsFolder.h"

namespace orv {
namespace {

// The tools' list output gives the licence name, or nothing when they read no licence.
std::optional<std::wstring> ListedLicenseName(const std::wstring& workingFolder,
                                              const CommandLimits& limits) {
  const CommandResult list = RunCommand(LicenseListCommand(workingFolder), limits);
  if (list.CutShort() || ReportsDecodingError(list.output)) return std::nullopt;
  std::wstring name = LicenseNameFrom(list.output);
  if (name.empty()) return std::nullopt;
  return name;
}

using ReportLines = std::vector<std::wstring>;

struct DecodedReport {
  LicenseName name;
  ReportLines lines;
};

// The lines of a decoded licence's report, up to the auto-save line. Built whole before any
// goes into the pane, so the pane never shows half a report.
std::optional<DecodedReport> Report(const std::wstring& workingFolder, const std::wstring& licenseName,
                                    const CommandLimits& limits) {
  const CommandResult info = RunCommand(LicenseInfoCommand(workingFolder, licenseName), limits);
  if (info.CutShort()) return std::nullopt;
  const LicenseName parts = SplitLicenseName(licenseName);
  return DecodedReport{parts, ReportLines{std::wstring(kCrLf), PinLine(GroupPin(parts.pin)),
                                           RegistrationNumberLine(parts.registrationNumber),
                                           std::wstring(kCrLf), info.output, L""}};
}

std::optional<DecodedReport> Decode(const std::wstring& licencePath, const CommandLimits& limits) {
  const std::wstring workingFolder = ToolsWorkingFolder();
  const LicenceCopy copy(licencePath, workingFolder);
  if (!copy.Made()) return std::nullopt;
  const std::optional<std::wstring> name = ListedLicenseName(workingFolder, limits);
  if (!name) return std::nullopt;
  return Report(workingFolder, *name, limits);
}

}  // namespace

bool DecodeLicense(ReportPane& pane, const DecodeHooks& hooks, const CommandLimits& limits) {
  if (hooks.readInputs().licencePath.empty()) return false;
  pane.Clear();
  hooks.processMessages();
  const DecodeInputs inputs = hooks.readInputs();
  const std::optional<DecodedReport> report = Decode(inputs.licencePath, limits);

  // Cleared again: an Open handled above put its legend there.
  pane.Clear();
  if (!report) {
    pane.AppendLine(DecodingErrorText(FileNameOf(inputs.licencePath), settings::kContactEmail));
    return false;
  }
  if (hooks.decoded) hooks.decoded(report->name);
  for (const std::wstring& line : report->lines) pane.AppendLine(line);
  hooks.enableSaveResult();
  if (inputs.autoSave) {
    const std::wstring reportPath = ReportFilePath(inputs.licencePath);
    pane.Save(reportPath);
    pane.AppendLine(AutoSaveLine(reportPath));
  }
  return true;
}

}  // namespace orv

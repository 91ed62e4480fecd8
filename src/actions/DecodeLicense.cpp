#include "actions/DecodeLicense.h"

#include <vector>

#include "BuildSettings.h"
#include "actions/LicenceCopy.h"
#include "core/Commands.h"
#include "core/Paths.h"
#include "core/ReadFailure.h"
#include "core/Report.h"
#include "core/Text.h"
#include "core/ToolOutput.h"
#include "system/RunCommand.h"

namespace orv {
namespace {

// How a command went, for the cause when it gave no report.
ReadFailure FailureOf(ReadStep step, const CommandResult& result) {
  return {step, result.end, result.exitCode, result.output};
}

// The tools' list output gives the licence name, or nothing when they read no licence.
std::optional<std::wstring> ListedLicenseName(const ToolsAccess& tools, ReadFailure& failure) {
  const CommandResult list = RunCommand(LicenseListCommand(tools.workingFolder, tools.LicenceFolder()),
                                        tools.limits, tools.LicenceFolder());
  failure = FailureOf(ReadStep::List, list);
  // A tool that failed to start, was stopped or ended in failure read nothing, whatever it
  // wrote: a launcher's error is English and has no "Ошибка".
  if (!list.Succeeded() || ReportsDecodingError(list.output)) return std::nullopt;
  std::wstring name = LicenseNameFrom(list.output);
  if (name.empty()) return std::nullopt;
  return name;
}

using ReportLines = std::vector<std::wstring>;

// The lines of a decoded licence's report, up to the auto-save line. Built whole before any
// goes into the pane, so the pane never shows half a report.
ToolsReading Report(const std::wstring& licenseName, const ToolsAccess& tools) {
  const CommandResult info =
      RunCommand(LicenseInfoCommand(tools.workingFolder, tools.LicenceFolder(), licenseName), tools.limits,
                 tools.LicenceFolder());
  // Both commands must do their part: a name listed is no report without its information.
  if (!info.Succeeded() || !GivesRegistrationInfo(info.output)) return {{}, FailureOf(ReadStep::Info, info)};
  const LicenseName parts = SplitLicenseName(licenseName);
  return {ToolsReport{parts, ReportLines{std::wstring(kCrLf), PinLine(GroupPin(parts.pin)),
                                         RegistrationNumberLine(parts.registrationNumber),
                                         std::wstring(kCrLf), info.output, L""}},
          {}};
}

// One licence's report into `pane`, saved to `reportPath` unless empty; the PIN and number read.
std::optional<LicenseName> DecodeInto(ReportPane& pane, const std::wstring& licencePath,
                                      const std::wstring& reportPath, LicenceHost& host,
                                      const ToolsAccess& tools) {
  const ToolsReading reading = ReadWithTools(licencePath, tools);
  ShowReport(pane, licencePath, reading, reportPath, host);
  if (!reading.report) return std::nullopt;
  return reading.report->name;
}

}  // namespace

ToolsReading ReadWithTools(const std::wstring& licencePath, const ToolsAccess& tools) {
  // Once the session ends the working folder goes: a worker copies nothing more into it.
  if (CommandsEnded()) return {{}, {ReadStep::List, CommandEnd::Ended, 0, L""}};
  const LicenceCopy copy(licencePath, tools.LicenceFolder());
  if (!copy.Made()) return {};
  ReadFailure failure;
  const std::optional<std::wstring> name = ListedLicenseName(tools, failure);
  if (!name) return {{}, failure};
  return Report(*name, tools);
}

void ShowReport(ReportPane& pane, const std::wstring& licencePath, const ToolsReading& reading,
                const std::wstring& reportPath, LicenceHost& host) {
  // Cleared after the decode: an Open handled during the message processing put its legend there.
  pane.Clear();
  if (!reading.report) {
    // One write: the pane never shows the error without its cause.
    pane.AppendLine(DecodingErrorText(FileNameOf(licencePath), settings::kContactEmail) +
                    std::wstring(kCrLf) + ReadFailureLine(reading.failure));
    return;
  }
  for (const std::wstring& line : reading.report->lines) pane.AppendLine(line);
  host.ReportComplete();
  if (!reportPath.empty()) {
    pane.Save(reportPath);
    pane.AppendLine(AutoSaveLine(reportPath));
  }
}

bool DecodeLicense(LicenceHost& host, const ToolsAccess& tools) {
  if (host.ChosenLicence().empty()) return false;
  host.Pane().Clear();
  host.ProcessMessages();
  const std::wstring licencePath = host.ChosenLicence();
  const std::wstring reportPath = host.AutoSave() ? ReportFilePath(licencePath) : std::wstring();
  return DecodeInto(host.Pane(), licencePath, reportPath, host, tools).has_value();
}

}  // namespace orv

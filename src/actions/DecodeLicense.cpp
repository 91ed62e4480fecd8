#include "actions/DecodeLicense.h"

#include <windows.h>

#include "BuildSettings.h"
#include "core/Commands.h"
#include "core/Paths.h"
#include "core/Report.h"
#include "core/Text.h"
#include "core/ToolOutput.h"
#include "system/Environment.h"
#include "system/RunCommand.h"

namespace orv {

bool DecodeLicense(const std::wstring& licencePath, bool autoSave, ReportPane& pane,
                   const DecodeHooks& hooks) {
  pane.Clear();
  hooks.processMessages();

  const std::wstring workingFolder = CommandWorkingFolder(GetEnvironment(L"TEMP"));
  const std::wstring fileName = FileNameOf(licencePath);
  const std::wstring licenceCopy = workingFolder + fileName;
  // A copy that fails is not reported: the tools then read whatever the folder holds.
  CopyFileW(licencePath.c_str(), licenceCopy.c_str(), FALSE);

  const std::wstring listOutput = RunCommand(LicenseListCommand(workingFolder));
  if (ReportsDecodingError(listOutput)) {
    // The copy stays: the working folder goes as a whole at exit.
    pane.AppendLine(DecodingErrorText(fileName, settings::kContactEmail));
    return false;
  }

  const std::wstring licenseName = LicenseNameFrom(listOutput);
  const LicenseName parts = SplitLicenseName(licenseName);
  if (hooks.decoded) hooks.decoded(parts);
  pane.AppendLine(kCrLf);
  pane.AppendLine(PinLine(GroupPin(parts.pin)));
  pane.AppendLine(RegistrationNumberLine(parts.registrationNumber));
  pane.AppendLine(kCrLf);

  pane.AppendLine(RunCommand(LicenseInfoCommand(workingFolder, licenseName)));
  pane.AppendLine(L"");
  hooks.enableSaveResult();

  DeleteFileW(licenceCopy.c_str());
  if (autoSave) {
    const std::wstring reportPath = ReportFilePath(licencePath);
    pane.Save(reportPath);
    pane.AppendLine(AutoSaveLine(reportPath));
  }
  return true;
}

}  // namespace orv

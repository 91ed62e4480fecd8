/*
 * Fills the pane with three version lines, running one command after another and parsing each
 * one's output, then adds the about text.
 */
#include "actions/VersionReport.h"

#include "core/Commands.h"
#include "core/Paths.h"
#include "core/Report.h"
#include "core/ToolOutput.h"
#include "system/Resources.h"
#include "system/RunCommand.h"

namespace orv {

void ShowVersionReport(ReportPane& pane, const std::function<void()>& processMessages,
                       const std::wstring& workingFolder, const CommandLimits& limits) {
  pane.Clear();
  processMessages();

  // How the command ended is dropped here, so one that could not start hands the version parser an
  // empty text.
  const auto output = [&](const std::wstring& commandLine) {
    return RunCommand(commandLine, limits, workingFolder).output;
  };
  pane.AppendLine(kVersionsHeading);
  pane.AppendLine(JavaVersionLine(JavaVersionFrom(output(JavaVersionCommand(workingFolder)))));
  pane.AppendLine(RingVersionLine(RingVersionFrom(output(RingVersionCommand(workingFolder)))));
  pane.AppendLine(ToolsVersionLine(ToolsVersionFrom(output(RingHelpCommand(workingFolder)))));
  pane.AppendLine(LoadTextResource(L"ABOUT"));
}

}  // namespace orv

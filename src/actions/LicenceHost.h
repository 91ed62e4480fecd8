#pragma once
#include <exception>
#include <string>

#include "actions/ReportPane.h"
#include "system/RunCommand.h"

namespace orv {

// Where the tools are for the actions: the working folder as their command lines name it
// (ToolsWorkingFolder of the temporary folder kept at start-up), and the runner's limits.
struct ToolsAccess {
  std::wstring workingFolder;
  CommandLimits limits = {};
  // The folder the licence copy goes into and `--path` names (ending with "\"); the working
  // folder itself when empty. A worker of a run of several has a sub-folder of its own.
  std::wstring licenceFolder = {};
  // How many licences of a run of several the tools may read at once.
  unsigned workers = 1;
  const std::wstring& LicenceFolder() const { return licenceFolder.empty() ? workingFolder : licenceFolder; }
};

// What the decode path needs from whoever shows its reports: the main window (TfMain), the
// report mode's console (ConsoleHost), or a test. The host shows and tells; the actions decode,
// choose the report files and save them. Every way a licence comes in ends in one of two
// actions over a host:
//   DecodeLicense (the window's "DecodeLicenseData" button): Pane().Clear(), ProcessMessages(),
//     then ChosenLicence() and AutoSave(), read after the processing, which may have handled an
//     "Open" or a click on the auto-save box; ReportComplete() once the report is in the pane.
//   RunLicences (the window's runs: command line, hand-over, drop, "FindLicenses"; and every
//     /report; see LicenceRun.h): AutoSave() and Choose(first licence) at the start, then in
//     run order PathSkipped() for a refused path or a folder without licences, and for each
//     licence Decoding(path), ProcessMessages(), its report, ReportComplete() after a good one,
//     LicenceFailed() for an error that ends only that licence (its report could not be saved)
//     and ReportNotSaved() after it. A run of one licence is DecodeLicense's, after Choose(),
//     for a host that ShowsOneLicenceAlone().
// Everything is called on the caller's thread, inside the action.
class LicenceHost {
 public:
  virtual ~LicenceHost() = default;
  // Where the reports go.
  virtual ReportPane& Pane() = 0;
  // Handles the window messages that wait, once, so the window redraws before the tools run.
  virtual void ProcessMessages() = 0;
  // The licence "Open" chose last (the path label); empty when none.
  virtual std::wstring ChosenLicence() = 0;
  // Whether each report is saved next to its licence.
  virtual bool AutoSave() = 0;
  // As "Open" confirmed with that path, without the legend: the buttons follow.
  virtual void Choose(const std::wstring& path) = 0;
  // A run's licence about to be decoded: the path label shows it.
  virtual void Decoding(const std::wstring& path) = 0;
  // A report is complete in the pane, before it is auto-saved: "SaveResult" may be used.
  virtual void ReportComplete() = 0;
  // The error that ended one licence of a run; the run goes on with the next. A host that
  // rethrows it ends the run.
  virtual void LicenceFailed(const std::exception_ptr& error) = 0;
  // A report of a run that was read but not saved (after LicenceFailed): a host whose pane
  // nobody sees shows it elsewhere.
  virtual void ReportNotSaved(const std::wstring& /*report*/) {}
  // A step of a run that is no licence (RefusedPathText, NoLicenceInFolderText), said after it
  // went into the pane: a host whose pane nobody sees says it elsewhere.
  virtual void PathSkipped(const std::wstring& /*said*/) {}
  // Whether a run of one licence shows it as "Open" then "DecodeLicenseData" would (a window),
  // or as a run of one, with its overview entry and its failed save as that licence's failure.
  virtual bool ShowsOneLicenceAlone() { return true; }
};

}  // namespace orv

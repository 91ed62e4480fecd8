#include "actions/LicenceRun.h"

#include <memory>

#include "actions/DecodeLicense.h"
#include "actions/ParallelReads.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "system/PlaceChecks.h"
#include "system/Win32Error.h"

namespace orv {
namespace {

// One licence's part of the pane: what the decoding action clears and saves is only its own
// report, while every line also goes to the whole pane.
class SectionPane : public ReportPane {
 public:
  explicit SectionPane(ReportPane& whole) : whole_(whole) {}
  void Clear() override { text_.clear(); }
  void AppendLine(std::wstring_view text) override {
    whole_.AppendLine(text);
    text_ += text;
    text_ += L"\r\n";
  }
  std::wstring Text() const override { return text_; }

 private:
  ReportPane& whole_;
  std::wstring text_;
};

// Where the tools' reading of each licence comes from: read here and now on one worker, or
// taken from the workers of a run of several.
class Reader {
 public:
  Reader(const std::vector<std::wstring>& paths, const ToolsAccess& tools) : tools_(tools) {
    const unsigned workers = std::min<size_t>(tools.workers, paths.size());
    if (workers > 1) parallel_ = std::make_unique<ParallelReads>(paths, tools, workers);
  }
  ToolsReading ReadAt(size_t index, const std::wstring& path) {
    return parallel_ ? parallel_->Take(index) : ReadWithTools(path, tools_);
  }

 private:
  const ToolsAccess& tools_;
  std::unique_ptr<ParallelReads> parallel_;
};

// `written`: the report files this run saved so far; a report never replaces one of them.
// `onlyNamesLater`: the report files later licences can take no other way. Both are kept on
// the caller's thread in run order, so the workers change no report's name.
OverviewEntry DecodeOne(const LicenceItem& item, size_t index, Reader& reader, bool autoSave,
                        std::vector<std::wstring>& written, const std::vector<std::wstring>& onlyNamesLater,
                        LicenceHost& host) {
  const std::wstring& path = item.path;
  OverviewEntry entry;
  entry.path = path;
  host.Decoding(path);
  SectionPane section(host.Pane());
  host.ProcessMessages();
  const std::wstring reportPath =
      autoSave ? RunReportFilePath(path, written, onlyNamesLater) : std::wstring();
  try {
    const ToolsReading reading = reader.ReadAt(index, path);
    const bool read = reading.report.has_value();
    if (read)
      entry.decoded = reading.report->name;
    else
      entry.readError = ReadFailureText(reading.failure);
    // Checked once the tools are done, and held until the report is in place.
    std::optional<HeldSavePlace> place;
    if (read && item.thisComputersPlace && !reportPath.empty()) place.emplace(FolderOf(reportPath));
    const bool refused = place && place->Refusal();
    ShowReport(section, path, reading, refused ? std::wstring() : reportPath, host);
    if (refused) throw Exception(*place->Refusal());
    if (read) entry.reportPath = reportPath;
  } catch (...) {
    // Read but not saved: the overview gives the PIN and number with the save's error. An
    // error of the reading itself leaves the licence undecoded, with that error as its cause.
    (entry.decoded ? entry.saveError : entry.readError) =
        WithClosingDot(ErrorMessage(std::current_exception()));
    host.LicenceFailed(std::current_exception());
  }
  if (!entry.decoded || !autoSave) return entry;
  if (reportPath.empty())
    entry.saveError =
        ReportNamesTakenText(FileNameOf(ReportFilePath(path)), FileNameOf(SecondReportFilePath(path)));
  if (entry.saveError.empty())
    written.push_back(reportPath);
  else
    host.ReportNotSaved(section.Text());
  return entry;
}

}  // namespace

std::vector<OverviewEntry> DecodeLicenceBatch(const std::vector<LicenceItem>& items, bool autoSave,
                                              LicenceHost& host, const ToolsAccess& tools) {
  std::vector<std::wstring> paths;
  for (const LicenceItem& item : items)
    if (item.IsLicence()) paths.push_back(item.path);
  Reader reader(paths, tools);
  std::vector<OverviewEntry> entries;
  std::vector<std::wstring> written;
  // The only report file of every licence not decoded yet, the last licence's first: each
  // licence takes its own off the end as it comes, so the list is made once for the run.
  std::vector<std::wstring> onlyNamesLater;
  for (auto item = items.rbegin(); item != items.rend(); ++item)
    if (item->IsLicence()) onlyNamesLater.push_back(OnlyReportFilePath(item->path));
  for (const LicenceItem& item : items) {
    if (!item.IsLicence()) {
      const std::wstring said = item.refused ? RefusedPathText(item.path) : NoLicenceInFolderText(item.path);
      host.Pane().AppendLine(said);
      host.PathSkipped(said);
    } else {
      onlyNamesLater.pop_back();
      entries.push_back(DecodeOne(item, entries.size(), reader, autoSave, written, onlyNamesLater, host));
    }
  }
  MarkRepeats(entries);
  return entries;
}

std::vector<OverviewEntry> RunLicences(const std::vector<LicenceItem>& items, LicenceHost& host,
                                       const ToolsAccess& tools,
                                       const std::vector<UnreadableFolder>& unreadable) {
  // A licence of this computer's places has its save checked, as in a run of several.
  if (items.size() == 1 && items.front().IsLicence() && !items.front().thisComputersPlace &&
      unreadable.empty() && host.ShowsOneLicenceAlone()) {
    host.Choose(items.front().path);
    DecodeLicense(host, tools);
    return {};
  }
  const bool autoSave = host.AutoSave();
  // The buttons as "Open" leaves them; the path label then follows the run.
  for (const LicenceItem& item : items)
    if (item.IsLicence()) {
      host.Choose(item.path);
      break;
    }
  ReportPane& pane = host.Pane();
  pane.Clear();
  host.ProcessMessages();
  const std::vector<OverviewEntry> entries = DecodeLicenceBatch(items, autoSave, host, tools);
  if (items.empty()) pane.AppendLine(kNoLicenceFound);
  if (entries.size() > 1 || !unreadable.empty()) pane.AppendLine(RunOverviewText(entries, unreadable));
  return entries;
}

}  // namespace orv

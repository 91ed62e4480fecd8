#include "actions/LicenceRun.h"

#include "actions/DecodeLicense.h"
#include "core/Paths.h"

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

// `written`: the report files this run saved so far; a report never replaces one of them.
// `onlyNamesLater`: the report files later licences can take no other way.
BatchEntry DecodeOne(const std::wstring& path, bool autoSave, std::vector<std::wstring>& written,
                     const std::vector<std::wstring>& onlyNamesLater, LicenceHost& host, const LicenceTools& tools) {
  BatchEntry entry{FileNameOf(path), std::nullopt};
  host.Decoding(path);
  SectionPane section(host.Pane());
  host.ProcessMessages();
  const std::wstring reportPath = autoSave ? RunReportFilePath(path, written, onlyNamesLater) : std::wstring();
  try {
    entry.decoded = DecodeInto(section, path, reportPath, host, tools);
  } catch (...) {
    entry.decoded.reset();
    host.LicenceFailed(std::current_exception());
  }
  if (!entry.decoded || !autoSave) return entry;
  if (reportPath.empty()) {
    entry.decoded.reset();
    entry.failure =
        ReportNamesTakenText(FileNameOf(ReportFilePath(path)), FileNameOf(SecondReportFilePath(path)));
  } else {
    written.push_back(reportPath);
  }
  return entry;
}

}  // namespace

std::vector<BatchEntry> DecodeLicenceBatch(const std::vector<LicenceItem>& items, bool autoSave,
                                           LicenceHost& host, const LicenceTools& tools) {
  std::vector<BatchEntry> entries;
  std::vector<std::wstring> written;
  for (size_t i = 0; i < items.size(); ++i) {
    const LicenceItem& item = items[i];
    if (item.refused) {
      host.Pane().AppendLine(RefusedPathText(item.path));
    } else if (item.emptyFolder) {
      host.Pane().AppendLine(NoLicenceInFolderText(item.path));
    } else {
      std::vector<std::wstring> onlyNamesLater;
      for (size_t later = i + 1; later < items.size(); ++later)
        if (items[later].IsLicence()) onlyNamesLater.push_back(OnlyReportFilePath(items[later].path));
      entries.push_back(DecodeOne(item.path, autoSave, written, onlyNamesLater, host, tools));
    }
  }
  return entries;
}

void RunLicences(const std::vector<LicenceItem>& items, LicenceHost& host, const LicenceTools& tools) {
  if (items.size() == 1 && items.front().IsLicence()) {
    host.Choose(items.front().path);
    DecodeLicense(host, tools);
    return;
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
  const std::vector<BatchEntry> entries = DecodeLicenceBatch(items, autoSave, host, tools);
  if (entries.size() > 1) pane.AppendLine(OverviewText(entries));
}

}  // namespace orv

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

BatchEntry DecodeOne(const std::wstring& path, bool autoSave, LicenceHost& host, const LicenceTools& tools) {
  BatchEntry entry{FileNameOf(path), std::nullopt};
  host.Decoding(path);
  SectionPane section(host.Pane());
  host.ProcessMessages();
  try {
    entry.decoded = DecodeInto(section, path, autoSave ? ReportFilePath(path) : std::wstring(), host, tools);
  } catch (...) {
    entry.decoded.reset();
    host.LicenceFailed(std::current_exception());
  }
  return entry;
}

}  // namespace

std::vector<BatchEntry> DecodeLicenceBatch(const std::vector<LicenceItem>& items, bool autoSave,
                                           LicenceHost& host, const LicenceTools& tools) {
  std::vector<BatchEntry> entries;
  for (const LicenceItem& item : items) {
    if (item.emptyFolder)
      host.Pane().AppendLine(NoLicenceInFolderText(item.path));
    else
      entries.push_back(DecodeOne(item.path, autoSave, host, tools));
  }
  return entries;
}

void RunLicences(const std::vector<LicenceItem>& items, LicenceHost& host, const LicenceTools& tools) {
  if (items.size() == 1 && !items.front().emptyFolder) {
    host.Choose(items.front().path);
    DecodeLicense(host, tools);
    return;
  }
  const bool autoSave = host.AutoSave();
  // The buttons as "Open" leaves them; the path label then follows the run.
  for (const LicenceItem& item : items)
    if (!item.emptyFolder) {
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

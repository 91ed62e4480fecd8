#include "actions/OpenLicences.h"

#include <windows.h>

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

BatchEntry DecodeOne(const std::wstring& path, bool autoSave, ReportPane& pane, const BatchHooks& hooks) {
  BatchEntry entry{FileNameOf(path), std::nullopt};
  hooks.decoding(path);
  SectionPane section(pane);
  DecodeHooks decode = hooks.decode;
  decode.readInputs = [&] { return DecodeInputs{path, autoSave}; };
  decode.decoded = [&](const LicenseName& name) { entry.decoded = name; };
  try {
    DecodeLicense(section, decode);
  } catch (...) {
    entry.decoded.reset();
    hooks.failed(std::current_exception());
  }
  return entry;
}

}  // namespace

std::vector<BatchEntry> DecodeLicenceBatch(const std::vector<LicenceItem>& items, bool autoSave,
                                           ReportPane& pane, const BatchHooks& hooks) {
  std::vector<BatchEntry> entries;
  for (const LicenceItem& item : items) {
    if (item.emptyFolder)
      pane.AppendLine(NoLicenceInFolderText(item.path));
    else
      entries.push_back(DecodeOne(item.path, autoSave, pane, hooks));
  }
  return entries;
}

void OpenLicences(const std::vector<LicenceItem>& items, ReportPane& pane, const OpenHooks& hooks) {
  if (items.size() == 1 && !items.front().emptyFolder) {
    hooks.choose(items.front().path);
    hooks.decodeChosen();
    return;
  }
  // The buttons as "Open" leaves them; the path label then follows the run.
  for (const LicenceItem& item : items)
    if (!item.emptyFolder) {
      hooks.choose(item.path);
      break;
    }
  pane.Clear();
  hooks.batch.decode.processMessages();
  const std::vector<BatchEntry> entries = DecodeLicenceBatch(items, hooks.autoSave, pane, hooks.batch);
  if (entries.size() > 1) pane.AppendLine(OverviewText(entries));
}

}  // namespace orv

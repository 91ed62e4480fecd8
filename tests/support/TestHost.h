#pragma once
// The decode path's host for tests: a text pane, the chosen licence and the auto-save box as
// plain values, and a record of what the actions told it.
#include <functional>
#include <string>
#include <vector>

#include "actions/LicenceHost.h"
#include "core/Error.h"

namespace orv::test {

class TestHost : public LicenceHost {
 public:
  ReportPane& Pane() override { return pane; }
  void ProcessMessages() override {
    ++processed;
    paneAtProcessing = pane.Text();
    if (duringProcessing) duringProcessing();
  }
  std::wstring ChosenLicence() override { return chosen; }
  bool AutoSave() override { return autoSave; }
  void Choose(const std::wstring& path) override {
    chosen = path;
    chosenLog.push_back(path);
  }
  void Decoding(const std::wstring& path) override { decodingLog.push_back(path); }
  void ReportComplete() override { ++completed; }
  void LicenceFailed(const std::exception_ptr& error) override {
    try {
      std::rethrow_exception(error);
    } catch (const Exception& e) {
      failures.push_back(e.Message());
    } catch (const std::exception& e) {
      failures.push_back(std::wstring(e.what(), e.what() + std::char_traits<char>::length(e.what())));
    }
  }

  TextReportPane pane;
  std::wstring chosen;
  bool autoSave = true;
  // Acts as a click handled in the action's message processing.
  std::function<void()> duringProcessing;

  int processed = 0, completed = 0;
  std::wstring paneAtProcessing = L"not called";
  std::vector<std::wstring> chosenLog, decodingLog, failures;
};

}  // namespace orv::test

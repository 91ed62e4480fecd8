#pragma once
#include <string>
#include <vector>

#include "actions/ActionGate.h"
#include "actions/LicenceHost.h"
#include "actions/ReportPane.h"
#include "gui/Dialogs.h"
#include "gui/Form.h"
#include "system/Deploy.h"

namespace orv {

// The report pane of the actions, shown in a Memo.
class MemoPane : public ReportPane {
 public:
  explicit MemoPane(Memo& memo) : memo_(memo) {}
  void Clear() override { memo_.Clear(); }
  void AppendLine(std::wstring_view text) override { memo_.AppendLine(text); }
  std::wstring Text() const override { return memo_.Text(); }

 private:
  Memo& memo_;
};

// The main window: the buttons, the auto-save box, the path label, the report pane and the
// status strip with the version and the credit link. It is the decode path's host: the
// reports go into Memo1, the path label and the buttons follow the licences.
class TfMain : public Form, public LicenceHost {
 public:
  // `deployment`: the tools in place, the start's to own; this window removes them at its close.
  explicit TfMain(Deployment& deployment);

  Panel& Panel2;
  Button& Button2;
  Button& Button1;
  CheckBox& CheckBox1;
  Button& Button4;
  Button& Button3;
  Panel& Panel9;
  Panel& Panel10;
  Panel& Panel11;
  Label& Label1;
  Memo& Memo1;
  Panel& Panel1;
  Label& Label2;
  LinkLabel& LinkLabel1;
  Button& Button5;
  OpenDialog OpenDialog1;

  // The pane's content becomes the usage legend.
  void ShowManual();

  void Button2Click();
  void Button1Click();
  void Button4Click();
  void Button3Click();
  // "FindLicenses": this computer's licences, where the platform looks for them, as one run.
  void Button5Click();
  void LinkLabel1LinkClick(const std::wstring& link);

  // Licence files or folders from any way in (command line, hand-over, drop): queued, and
  // decoded from the message loop after whatever action runs now.
  void QueueLicences(std::vector<std::wstring> paths);

  // Decoding, saving, the version report and the runs of licences go one at a time; a close
  // waits for them.
  ActionGate actions;

  // LicenceHost
  ReportPane& Pane() override { return pane_; }
  void ProcessMessages() override;
  std::wstring ChosenLicence() override { return Label1.Caption(); }
  bool AutoSave() override { return CheckBox1.Checked(); }
  void Choose(const std::wstring& path) override;
  void Decoding(const std::wstring& path) override;
  void ReportComplete() override { Button4.SetEnabled(true); }
  void LicenceFailed(const std::exception_ptr& error) override;

 protected:
  // Form
  void FormShow() override;
  bool FormCloseQuery() override { return actions.CloseAllowed(); }
  void FormClose() override;
  LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
  void OnEndSession(bool ending) override;
  // The ways in that come as messages: a second start's hand-over, a drop.
  bool OnCopyData(const COPYDATASTRUCT& data) override;
  void OnDropFiles(std::vector<std::wstring> paths) override { QueueLicences(std::move(paths)); }

 private:
  void SaveReport();
  ToolsAccess Tools() const;
  void RunQueuedLicences(const std::vector<std::wstring>& paths);

  MemoPane pane_;  // Memo1's text, as the actions write it
  Deployment& deployment_;
  // The close clean-up, once: at the close or when the session ends, whichever comes first.
  void RemoveToolsOnce(bool tell);
};

extern TfMain* fMain;

// The full path of the licence file last chosen with "Open"; always the text of Label1.
extern std::wstring LicenseFileName;

}  // namespace orv

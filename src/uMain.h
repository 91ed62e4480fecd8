#pragma once
#include <string>
#include <vector>

#include "actions/DecodeLicense.h"
#include "core/LicenceQueue.h"
#include "actions/ActionGate.h"
#include "gui/Dialogs.h"
#include "gui/Form.h"
#include "system/Deploy.h"

namespace orv {

// The main window: the buttons, the auto-save box, the path label, the report pane and the
// status strip with the version and the credit link.
class TfMain : public Form {
public:
  // `deployedAt`: the locations deployment used, for the clean-up at close.
  explicit TfMain(const BaseLocations& deployedAt);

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
  OpenDialog OpenDialog1;

  // The pane's content becomes the usage legend.
  void ShowManual();

  void FormShow();
  void FormClose();
  void Button2Click();
  void Button1Click();
  void Button4Click();
  void Button3Click();
  void LinkLabel1LinkClick(const std::wstring& link);

  // Licence files or folders from any way in (command line, hand-over, drop): decoded from
  // the message loop, after whatever action runs now.
  void OpenLicences(std::vector<std::wstring> paths);

  // Decoding, saving, the version report and a run of licences go one at a time; a close
  // waits for them.
  ActionGate actions;

private:
  void SaveReport();
  // As "Open" confirmed with that path, without the legend.
  void ChooseLicence(const std::wstring& path);
  DecodeHooks WindowDecodeHooks();
  void DecodeLicences(const std::vector<std::wstring>& paths);
  bool LicenceMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  BaseLocations deployedAt_;
  LicenceQueue licences_;
  // The close clean-up, once: at the close or when the session ends, whichever comes first.
  void RemoveToolsOnce();

  bool toolsRemoved_ = false;
};

extern TfMain* fMain;

// The full path of the licence file last chosen with "Open"; always the text of Label1.
extern std::wstring LicenseFileName;

}  // namespace orv

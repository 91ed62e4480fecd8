#include "uMain.h"

#include <shellapi.h>

#include <string_view>

#include "BuildSettings.h"
#include "StartUp.h"
#include "actions/DecodeLicense.h"
#include "actions/LicenceRun.h"
#include "actions/VersionReport.h"
#include "core/Error.h"
#include "core/Paths.h"
#include "gui/Application.h"
#include "gui/ProcessorFault.h"
#include "system/BringToFront.h"
#include "system/HandOver.h"
#include "system/LicencePaths.h"
#include "system/Resources.h"
#include "system/RunCommand.h"

namespace orv {

TfMain* fMain = nullptr;
std::wstring LicenseFileName;

namespace {

// Posted to the main window: run the licences that wait.
constexpr UINT kRunLicences = WM_APP + 11;

const FontSpec kTahoma{L"Tahoma", 11};
const FontSpec kCreditFont{L"Tahoma", 11, true};

const wchar_t kAutoSaveHint[] =
    L"Автоматическое сохранения информации из программной лицензии в тескстовый файл (*.txt) рядом с файлом "
    L"программной лицензии (*.lic).";

const wchar_t kFindLicensesHint[] =
    L"Найти файлы лицензий этого компьютера там, где их ищет платформа 1С:Предприятие, и показать сводку";

const FormRow kForm{L"TfMain", L"fMain", L"Orvandel", 472, 477, FormStyle::FixedSingle, kTahoma};

// clang-format off
const ControlRow kControls[] = {
  //  kind               name            parent      left, top, width, height  text
  Row(Kind::Panel,     L"Panel2",     L"fMain",  {0, 0, 472, 37}).Docked(Dock::Top),
  Row(Kind::Button,    L"Button2",    L"Panel2", {8, 9, 75, 25},     L"Open").TabOrder(2),
  Row(Kind::Button,    L"Button1",    L"Panel2", {208, 9, 112, 25},  L"DecodeLicenseData").Disabled().TabOrder(4),
  Row(Kind::CheckBox,  L"CheckBox1",  L"Panel2", {326, 13, 16, 17}).Checked().Hint(kAutoSaveHint).TabOrder(7),
  Row(Kind::Button,    L"Button4",    L"Panel2", {345, 9, 75, 25},   L"SaveResult").Disabled().TabOrder(5),
  Row(Kind::Button,    L"Button3",    L"Panel2", {436, 9, 27, 25},   L"?").TabOrder(6),
  Row(Kind::Panel,     L"Panel9",     L"fMain",  {0, 37, 472, 28}).Docked(Dock::Top),
  Row(Kind::Panel,     L"Panel10",    L"Panel9", {0, 0, 9, 28}).Docked(Dock::Left),
  Row(Kind::Panel,     L"Panel11",    L"Panel9", {463, 0, 9, 28}).Docked(Dock::Right),
  Row(Kind::Label,     L"Label1",     L"Panel9", {9, 0, 454, 28}).Docked(Dock::Fill).WordWrap(),
  Row(Kind::Memo,      L"Memo1",      L"fMain",  {0, 65, 472, 397}).Docked(Dock::Fill).TabOrder(1),
  Row(Kind::Panel,     L"Panel1",     L"fMain",  {0, 462, 472, 15}).Docked(Dock::Bottom),
  Row(Kind::Label,     L"Label2",     L"Panel1", {399, 0, 73, 15},   L" ( ver. " ORVANDEL_VERSION L")").Docked(Dock::Right).AutoSize(),
  Row(Kind::LinkLabel, L"LinkLabel1", L"Panel1", {216, 0, 183, 15},  settings::kCreditText).Docked(Dock::Right)
                                                                       .AutoSize().Font(kCreditFont).Target(settings::kCreditUrl),
  // Last, so the controls above keep their IDs.
  Row(Kind::Button,    L"Button5",    L"Panel2", {89, 9, 112, 25},   L"FindLicenses").Hint(kFindLicensesHint).TabOrder(3),
};
// clang-format on

}  // namespace

TfMain::TfMain(Deployment& deployment)
    : Form(kForm, kControls),
      Panel2(Get<Panel>(L"Panel2")),
      Button2(Get<Button>(L"Button2")),
      Button1(Get<Button>(L"Button1")),
      CheckBox1(Get<CheckBox>(L"CheckBox1")),
      Button4(Get<Button>(L"Button4")),
      Button3(Get<Button>(L"Button3")),
      Panel9(Get<Panel>(L"Panel9")),
      Panel10(Get<Panel>(L"Panel10")),
      Panel11(Get<Panel>(L"Panel11")),
      Label1(Get<Label>(L"Label1")),
      Memo1(Get<Memo>(L"Memo1")),
      Panel1(Get<Panel>(L"Panel1")),
      Label2(Get<Label>(L"Label2")),
      LinkLabel1(Get<LinkLabel>(L"LinkLabel1")),
      Button5(Get<Button>(L"Button5")),
      actions([this] { PostMessageW(Handle(), WM_CLOSE, 0, 0); },
              [this] { PostMessageW(Handle(), kRunLicences, 0, 0); },
              [this](const std::vector<std::wstring>& paths) { RunQueuedLicences(paths); }),
      pane_(Memo1),
      deployment_(deployment) {
  OpenDialog1.filter = L"Файлы лицензий 1С|*.lic";
  Button2.onClick = [this] { Button2Click(); };
  Button1.onClick = [this] { Button1Click(); };
  Button4.onClick = [this] { Button4Click(); };
  Button3.onClick = [this] { Button3Click(); };
  Button5.onClick = [this] { Button5Click(); };
  LinkLabel1.onLinkClick = [this](const std::wstring& link) { LinkLabel1LinkClick(link); };
  DragAcceptFiles(Handle(), TRUE);
}

void TfMain::ShowManual() {
  // Read first: a missing legend leaves the pane as it was.
  const std::wstring manual = LoadTextResource(L"MANUAL");
  Memo1.Clear();
  Memo1.AppendLine(manual);
}

void TfMain::FormShow() { ShowManual(); }

void TfMain::FormClose() { RemoveToolsOnce(true); }

// The process may be ended at any moment once this returns. A tool that runs now holds files
// of the working folder: it goes first, and the decode under it ends cut short, saving nothing.
void TfMain::OnEndSession(bool ending) {
  if (!ending) return;
  EndCommands();
  RemoveToolsOnce(false);  // no box holds up the end of the session
}

// The window goes first: a close that waits for another instance holds no one up. Once, with
// the last chance of an error nobody handled (LastChanceRemoval); what the clean-up could not
// settle, or set aside, is said in boxes of their own.
void TfMain::RemoveToolsOnce(bool tell) {
  ShowWindow(Handle(), SW_HIDE);
  RemoveTools(deployment_);
  if (tell)
    for (const std::wstring& notice : CloseNotices(deployment_)) App().ShowWarning(notice);
}

void TfMain::Button2Click() {
  // Not dropped during another action, whose message processing may handle this click; the
  // licences that arrive while the dialog is up wait for it.
  actions.Hold([this] {
    const std::optional<std::wstring> chosen = OpenDialog1.Execute(Handle());
    if (!chosen) return;
    Choose(*chosen);
    ShowManual();
  });
}

void TfMain::Choose(const std::wstring& path) {
  Label1.SetCaption(path);
  LicenseFileName = path;
  Button1.SetEnabled(true);
  Button4.SetEnabled(false);
}

void TfMain::Decoding(const std::wstring& path) {
  Label1.SetCaption(path);
  LicenseFileName = path;
}

void TfMain::ProcessMessages() { App().ProcessMessages(); }

void TfMain::LicenceFailed(const std::exception_ptr& error) {
  // A processor fault, on a reading worker too, is no licence's failure: the action ends in
  // the error box, and the window goes on.
  try {
    std::rethrow_exception(error);
  } catch (const EProcessorFault&) {
    throw;
  } catch (...) {
    Memo1.AppendLine(WithClosingDot(ErrorMessage(error)));
  }
}

ToolsAccess TfMain::Tools() const { return ToolsOf(deployment_); }

void TfMain::Button1Click() {
  actions.Run([this] { DecodeLicense(*this, Tools()); });
}

void TfMain::Button4Click() {
  actions.Run([this] { SaveReport(); });
}

void TfMain::SaveReport() {
  // A new dialog every press: nothing of an earlier choice is carried over.
  SaveDialog dialog;
  dialog.title = L"Сохранение данных";
  dialog.defaultExtension = L"txt";
  dialog.filter = L"Текстовый файл|*.txt";
  dialog.fileName = ProposedReportName(LicenseFileName);
  dialog.initialFolder = ProposedFolder(LicenseFileName);
  if (const std::optional<std::wstring> path = dialog.Execute(Handle())) pane_.Save(*path);
}

void TfMain::Button3Click() {
  actions.Run([this] {
    ShowVersionReport(
        pane_, [] { App().ProcessMessages(); }, Tools().workingFolder);
  });
}

void TfMain::Button5Click() {
  actions.Run([this] { RunLicences(ThisComputersLicenceItems(), *this, Tools()); });
}

void TfMain::LinkLabel1LinkClick(const std::wstring& link) {
  // Nothing is reported when the shell cannot open it.
  ShellExecuteW(nullptr, L"Open", link.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}

void TfMain::QueueLicences(std::vector<std::wstring> paths) { actions.Queue(std::move(paths)); }

// Inside the gate's pass for the run: a press meanwhile is dropped, a close waits.
void TfMain::RunQueuedLicences(const std::vector<std::wstring>& paths) {
  RunLicences(ExpandLicencePaths(paths), *this, Tools());
}

// The licences that wait, asked for by the gate.
LRESULT TfMain::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kRunLicences) return Form::HandleMessage(message, wParam, lParam);
  actions.RunQueued();
  return 0;
}

// What another process sends is checked before anything is opened; a message that fails the
// check is ignored.
bool TfMain::OnCopyData(const COPYDATASTRUCT& data) {
  const std::optional<std::vector<std::wstring>> paths = ReceiveHandOver(data);
  if (!paths) return false;
  BringToFront(Handle());
  QueueLicences(*paths);
  return true;
}

}  // namespace orv

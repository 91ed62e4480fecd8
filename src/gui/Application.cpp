#include "gui/Application.h"

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>

#include "core/Error.h"
#include "core/Paths.h"
#include "core/Text.h"
#include "gui/Form.h"
#include "gui/ProcessorFault.h"
#include "gui/Window.h"
#include "system/Encoding.h"
#include "system/Win32Error.h"

namespace orv {

std::wstring ApplicationTitle(const std::wstring& exePath) {
  std::wstring name = FileNameOf(exePath);
  name = name.substr(0, name.find(L'.'));
  if (name.size() > 1) std::transform(name.begin() + 1, name.end(), name.begin() + 1, FoldCase);
  return name;
}

Application& App() {
  static Application application;
  return application;
}

Application::Application() {
  wchar_t path[MAX_PATH * 4] = L"";
  GetModuleFileNameW(nullptr, path, static_cast<DWORD>(std::size(path)));
  title_ = ApplicationTitle(path);
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  icon_ = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXICON),
                                        GetSystemMetrics(SM_CYICON), LR_DEFAULTCOLOR));
  smallIcon_ = static_cast<HICON>(LoadImageW(instance, L"MAINICON", IMAGE_ICON, GetSystemMetrics(SM_CXSMICON),
                                             GetSystemMetrics(SM_CYSMICON), LR_DEFAULTCOLOR));
}

Application::~Application() {
  owned_.clear();
  if (owner_) DestroyWindow(owner_);
  if (comInitialized_) CoUninitialize();
}

void Application::Initialize() {
  InstallProcessorFaultHandling();
  if (!comInitialized_) comInitialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  INITCOMMONCONTROLSEX controls{sizeof controls,
                                ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LINK_CLASS | ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
}

HWND Application::OwnerWindow() {
  if (owner_) return owner_;
  constexpr wchar_t kClassName[] = L"OrvApplication";
  Window::RegisterClassOnce(kClassName, COLOR_BTNFACE, icon_, smallIcon_);
  // Never shown, and bound to no object; a tool window besides, so the shell would list it
  // under no circumstance.
  owner_ = CreateWindowExW(WS_EX_TOOLWINDOW, kClassName, title_.c_str(), WS_POPUP, 0, 0, 0, 0, nullptr,
                           nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!owner_) RaiseLastError(L"CreateWindowExW");
  return owner_;
}

void Application::Adopt(std::unique_ptr<Form> form) {
  if (!main_) {
    main_ = form.get();
    // Owned like every form, but the program's one entry in the taskbar and in Alt+Tab.
    const HWND hwnd = main_->Handle();
    SetWindowLongPtrW(hwnd, GWL_EXSTYLE, GetWindowLongPtrW(hwnd, GWL_EXSTYLE) | WS_EX_APPWINDOW);
  }
  owned_.push_back(std::move(form));
}

void Application::RemoveForm(Form* form) {
  forms_.erase(std::remove(forms_.begin(), forms_.end(), form), forms_.end());
  if (main_ == form) main_ = nullptr;
}

namespace {

// Maximized and minimized-without-activation are honoured; everything else opens normally.
int StartupShowCommand() {
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  GetStartupInfoW(&startup);
  if (!(startup.dwFlags & STARTF_USESHOWWINDOW)) return SW_SHOWNORMAL;
  switch (startup.wShowWindow) {
    case SW_SHOWMAXIMIZED:
      return SW_SHOWMAXIMIZED;
    case SW_SHOWMINNOACTIVE:
      return SW_SHOWMINNOACTIVE;
    default:
      return SW_SHOWNORMAL;
  }
}

}  // namespace

void Application::Run() {
  if (!main_) return;
  running_ = true;
  main_->Show(StartupShowCommand());
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) Dispatch(msg);
}

void Application::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (msg.message == WM_QUIT) {
      // Leave it for the loop, which ends on it.
      PostQuitMessage(static_cast<int>(msg.wParam));
      return;
    }
    Dispatch(msg);
  }
}

void Application::Dispatch(MSG& msg) {
  if (Navigate(msg)) return;
  TranslateMessage(&msg);
  DispatchMessageW(&msg);
}

namespace {

bool IsPushButton(HWND hwnd) {
  wchar_t name[16] = L"";
  GetClassNameW(hwnd, name, 16);
  const LONG_PTR type = GetWindowLongPtrW(hwnd, GWL_STYLE) & BS_TYPEMASK;
  return lstrcmpiW(name, L"Button") == 0 && (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON);
}

}  // namespace

// The keys a dialog box would give the forms. Tab and Shift+Tab move through the form's tab
// order: the loop does it, not the controls, as a multi-line edit would keep Tab for itself.
// Enter presses the focused button, once however long it is held. Space is the controls' own.
bool Application::Navigate(const MSG& msg) {
  if (msg.message != WM_KEYDOWN) return false;
  if (msg.wParam == VK_RETURN && IsPushButton(msg.hwnd)) {
    const bool repeated = msg.lParam & (1 << 30);
    if (!repeated) SendMessageW(msg.hwnd, BM_CLICK, 0, 0);
    return true;
  }
  if (msg.wParam != VK_TAB) return false;
  if (GetKeyState(VK_CONTROL) < 0 || GetKeyState(VK_MENU) < 0) return false;
  const HWND root = GetAncestor(msg.hwnd, GA_ROOT);
  for (Form* form : forms_)
    if (form->Handle() == root) return form->FocusNext(GetKeyState(VK_SHIFT) < 0);
  return false;
}

void Application::ShowException(const std::exception_ptr& error) const {
  const std::wstring text = WithClosingDot(ErrorMessage(error));
  MessageBoxW(GetActiveWindow(), text.c_str(), title_.c_str(), MB_OK | MB_ICONSTOP);
}

void Application::ShowWarning(const std::wstring& text) const {
  MessageBoxW(nullptr, text.c_str(), title_.c_str(), MB_OK | MB_ICONWARNING | MB_TASKMODAL);
}

}  // namespace orv

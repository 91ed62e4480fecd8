#include "gui/Application.h"

#include <commctrl.h>
#include <objbase.h>

#include <algorithm>

#include "core/Error.h"
#include "gui/Form.h"
#include "system/Encoding.h"

namespace orv {

std::wstring ApplicationTitle(const std::wstring& exePath) {
  std::wstring name = exePath.substr(exePath.find_last_of(L"\\/:") + 1);
  name = name.substr(0, name.find(L'.'));
  if (name.size() > 1) CharLowerBuffW(name.data() + 1, static_cast<DWORD>(name.size() - 1));
  return name;
}

std::wstring ErrorMessage(const std::exception_ptr& error) {
  try {
    std::rethrow_exception(error);
  } catch (const Exception& e) {
    return e.Message();
  } catch (const std::exception& e) {
    return AnsiToWide(e.what());
  } catch (...) {
    return L"Unknown error";
  }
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
  if (comInitialized_) CoUninitialize();
}

void Application::Initialize() {
  if (!comInitialized_) comInitialized_ = SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
  INITCOMMONCONTROLSEX controls{sizeof controls, ICC_STANDARD_CLASSES | ICC_PROGRESS_CLASS | ICC_LINK_CLASS |
                                                      ICC_BAR_CLASSES};
  InitCommonControlsEx(&controls);
}

void Application::Adopt(std::unique_ptr<Form> form) {
  if (!main_) main_ = form.get();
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
    case SW_SHOWMAXIMIZED: return SW_SHOWMAXIMIZED;
    case SW_SHOWMINNOACTIVE: return SW_SHOWMINNOACTIVE;
    default: return SW_SHOWNORMAL;
  }
}

}  // namespace

void Application::Run() {
  if (!main_) return;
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

// Tab and Shift+Tab move through the form's tab order. The loop does it, not the controls:
// a multi-line edit would keep Tab for itself.
bool Application::Navigate(const MSG& msg) {
  if (msg.message != WM_KEYDOWN || msg.wParam != VK_TAB) return false;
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

}  // namespace orv

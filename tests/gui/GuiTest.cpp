#include "GuiTest.h"

#include "gui/Application.h"

namespace orv::test {

void InitializeOnce() {
  static const bool done = [] {
    e2e::BeDpiAware();
    e2e::UseVirtualDesktop(L"orvandel-gui-tests", 1024, 768);
    App().Initialize();
    return true;
  }();
  (void)done;
}

bool PumpUntil(const std::function<bool()>& condition, e2e::Millis limit) {
  return e2e::WaitUntil(
      [&] {
        App().ProcessMessages();
        return condition();
      },
      limit);
}

std::string Utf8(const std::wstring& text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), size, nullptr, nullptr);
  return bytes;
}

}  // namespace orv::test

#pragma once
#include <windows.h>

#include <exception>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "system/Win32Error.h"  // ErrorMessage

namespace orv {

class Form;

// The application object: COM and the common controls, the forms it creates (the first one
// is the main form, whose closing ends the message loop), the message loop, and the one place
// where an error raised in a handler becomes the error box.
class Application {
 public:
  Application();
  ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  // COM as a single-threaded apartment on this thread, the common controls, and processor
  // faults raised as errors.
  void Initialize();

  // Creates a form owned by the application; the first one becomes the main form.
  template <typename F, typename... Args>
  F& CreateForm(Args&&... args) {
    auto form = std::make_unique<F>(std::forward<Args>(args)...);
    F& result = *form;
    Adopt(std::move(form));
    return result;
  }
  Form* MainForm() const { return main_; }
  // The hidden window that owns every form: a form it owns gets no taskbar or Alt+Tab entry of
  // its own; the main form asks for one.
  HWND OwnerWindow();
  // True from the start of the message loop: a processor fault is then a handler's error.
  bool Running() const { return running_; }

  // Shows the main form with the show command the process was started with, then dispatches
  // messages until the main form has been closed.
  void Run();
  // Dispatches the messages that are waiting, once.
  void ProcessMessages();

  // The executable's file name cut at its first ".", the rest after the first letter in
  // lower case: the caption of the error boxes.
  const std::wstring& Title() const { return title_; }
  HICON Icon() const { return icon_; }
  HICON SmallIcon() const { return smallIcon_; }

  // The error box of handlers: stop icon, OK, owned by the active window.
  void ShowException(const std::exception_ptr& error) const;
  // A warning in a box of its own (a close notice): warning icon, OK, over every window of the
  // program, whether or not one is left.
  void ShowWarning(const std::wstring& text) const;

  // Forms register themselves so the loop can give them keyboard navigation.
  void AddForm(Form* form) { forms_.push_back(form); }
  void RemoveForm(Form* form);

 private:
  void Adopt(std::unique_ptr<Form> form);
  void Dispatch(MSG& msg);
  bool Navigate(const MSG& msg);

  std::wstring title_;
  HICON icon_ = nullptr;
  HICON smallIcon_ = nullptr;
  bool comInitialized_ = false;
  bool running_ = false;
  HWND owner_ = nullptr;
  Form* main_ = nullptr;
  std::vector<std::unique_ptr<Form>> owned_;
  std::vector<Form*> forms_;
};

Application& App();

// The application title for an executable path.
std::wstring ApplicationTitle(const std::wstring& exePath);

}  // namespace orv

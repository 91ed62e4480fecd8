#pragma once
#include <windows.h>

#include <string>

namespace orv {

// Where a run without window writes, for the script that started it: the standard output or
// error it was handed (a redirection), else the console of its parent. With neither, the
// lines go nowhere: nothing ever waits for a person.
class ParentConsole {
 public:
  ParentConsole();
  void Line(const std::wstring& text) const { Write(out_, text); }
  void ErrorLine(const std::wstring& text) const { Write(error_, text); }

 private:
  static void Write(HANDLE to, const std::wstring& text);
  HANDLE out_ = nullptr;
  HANDLE error_ = nullptr;
};

}  // namespace orv

// The system's texts where there is no error to tell: a call that failed without setting one,
// and a result of success. The user must read that no code came, never the system's text for
// success ("The operation completed successfully") or nothing at all.
#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "TestSupport.h"
#include "core/Error.h"
#include "system/Win32Error.h"

using namespace orv;

TEST(Win32Error, NoErrorCodeIsSaidAsSuchByEveryText) {
  const std::wstring none = L"код ошибки не получен";
  const std::wstring denied = SystemErrorMessage(ERROR_ACCESS_DENIED);
  ASSERT_FALSE(denied.empty());
  ASSERT_NE(denied, none) << "a real code gives the system's text";
  const auto raised = [](const std::function<void()>& raise) {
    try {
      raise();
    } catch (const EOSError& e) {
      return e.Message();
    }
    return std::wstring(L"(nothing raised)");
  };
  // (label, the text, what it must be)
  const struct {
    const char* label;
    std::wstring text, expected;
  } cases[] = {
      {"SystemErrorMessage(0)", SystemErrorMessage(ERROR_SUCCESS), none},
      {"RaiseLastError after SetLastError(0)", raised([] {
         SetLastError(ERROR_SUCCESS);
         RaiseLastError(L"CreateFileW");
       }),
       L"CreateFileW : " + none},
      {"ResultMessage(S_OK)", ResultMessage(S_OK), none},
      {"RaiseResult(S_OK)", raised([] { RaiseResult(S_OK); }), none},
      {"RaiseLastError after a real error", raised([] {
         SetLastError(ERROR_ACCESS_DENIED);
         RaiseLastError(L"CreateFileW");
       }),
       denied},
      {"ResultMessage of that error wrapped", ResultMessage(HRESULT_FROM_WIN32(ERROR_ACCESS_DENIED)), denied},
  };
  for (const auto& c : cases) EXPECT_EQ(test::Utf8(c.text), test::Utf8(c.expected)) << c.label;
}

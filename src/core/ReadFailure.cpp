/*
 * Words the cause of a failed licence reading by narrowing it down: first the step, then how the
 * command ended, then its exit code, and last what its output lacked. Each stage is reached only
 * when the earlier ones explain nothing, so the exit code and the output are consulted only for a
 * command that finished by itself.
 */
#include "ReadFailure.h"

#include <cwchar>

#include "Text.h"
#include "ToolOutput.h"

namespace orv {
namespace {

std::wstring ExitCodeText(unsigned long code) {
  // A process ended by an exception has its status as the code: read in hexadecimal.
  if (code < 0x80000000UL) return std::to_wstring(code);
  // The text takes ten characters and a terminator: 0xC0000005 is printed as such, while code 5
  // took the decimal path above.
  wchar_t hex[16];
  std::swprintf(hex, 16, L"0x%08lX", code);
  return hex;
}

// What a command that ended with 0 left out.
std::wstring Lacking(const ReadFailure& failure) {
  // A reported error is tested first, as it explains the missing data better than the step does.
  if (ReportsDecodingError(failure.output)) return L" сообщила об ошибке";
  return failure.step == ReadStep::List ? L" не назвала лицензию" : L" не дала регистрационной информации";
}

}  // namespace

std::wstring ReadFailureText(const ReadFailure& failure) {
  if (failure.step == ReadStep::Copy) return L"файл не скопирован в папку инструментов";
  std::wstring text = failure.step == ReadStep::List ? L"команда license list" : L"команда license info";
  switch (failure.end) {
    case CommandEnd::NotStarted:
      return text + L" не запустилась";
    case CommandEnd::TimeLimit:
      return text + L" прервана: истекло время";
    case CommandEnd::OutputCap:
      return text + L" прервана: слишком длинный вывод";
    case CommandEnd::Ended:
      return text + L" прервана: сеанс завершается";
    case CommandEnd::Finished:
      break;
  }
  if (failure.exitCode == 0) return text + Lacking(failure);
  text += L" завершилась с кодом " + ExitCodeText(failure.exitCode);
  // Output of nothing but blanks counts as none.
  if (TrimControl(failure.output).empty()) text += L", ничего не выведя";
  return text;
}

std::wstring ReadFailureLine(const ReadFailure& failure) {
  return L"Причина: " + ReadFailureText(failure) + L".";
}

}  // namespace orv

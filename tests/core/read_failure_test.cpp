/*
 * Checks the Russian text that explains a failed read step. A table pairs failure values with the
 * whole sentence expected for them, and one loop passes each through ReadFailureText. The last
 * check covers ReadFailureLine, which frames such a sentence for showing on its own.
 */
#include <gtest/gtest.h>

#include "core/ReadFailure.h"

using namespace orv;

// For a finished command the exit code is weighed before the output: code 1 with "Ошибка чтения
// файла" is told as "завершилась с кодом 1", while code 0 with the word "Ошибка" is told as a
// reported error. With code 0 and no such word, the step picks the sentence.
TEST(ReadFailure, SaysTheStepAndHowItsCommandEnded) {
  // Fields left out of a row keep their defaults. The hexadecimal row gives no output and expects
  // "ничего не выведя", as does the row whose output is only blanks and a line break.
  struct Case {
    const char* label;
    ReadFailure failure;
    std::wstring text;
  } cases[] = {
      {"the copy", {ReadStep::Copy}, L"файл не скопирован в папку инструментов"},
      {"a command that could not start",
       {ReadStep::Info, CommandEnd::NotStarted},
       L"команда license info не запустилась"},
      {"cut short at the time limit",
       {ReadStep::List, CommandEnd::TimeLimit},
       L"команда license list прервана: истекло время"},
      {"cut short at the output cap",
       {ReadStep::Info, CommandEnd::OutputCap},
       L"команда license info прервана: слишком длинный вывод"},
      {"ended with the session",
       {ReadStep::List, CommandEnd::Ended},
       L"команда license list прервана: сеанс завершается"},
      // Wine's start that dies before the program runs: status 1 and not a byte.
      {"exit code without output",
       {ReadStep::Info, CommandEnd::Finished, 1, L" \r\n"},
       L"команда license info завершилась с кодом 1, ничего не выведя"},
      {"exit code with the tool's error",
       {ReadStep::List, CommandEnd::Finished, 1, L"Ошибка чтения файла"},
       L"команда license list завершилась с кодом 1"},
      {"a launcher's English error",
       {ReadStep::Info, CommandEnd::Finished, 1, L"Error occurred during initialization of VM"},
       L"команда license info завершилась с кодом 1"},
      {"a status is read in hexadecimal",
       {ReadStep::Info, CommandEnd::Finished, 0xC0000005UL},
       L"команда license info завершилась с кодом 0xC0000005, ничего не выведя"},
      {"0 and the word Ошибка",
       {ReadStep::List, CommandEnd::Finished, 0, L"Ошибка: что-то"},
       L"команда license list сообщила об ошибке"},
      {"0 and no name listed",
       {ReadStep::List, CommandEnd::Finished, 0, L"Файлы лицензий не найдены"},
       L"команда license list не назвала лицензию"},
      {"0 and no information",
       {ReadStep::Info, CommandEnd::Finished, 0, L""},
       L"команда license info не дала регистрационной информации"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ReadFailureText(c.failure), c.text);
  }
  // The line form adds "Причина: " in front and a full stop behind, so the table's sentences must
  // carry neither.
  EXPECT_EQ(ReadFailureLine({ReadStep::Info, CommandEnd::NotStarted}),
            L"Причина: команда license info не запустилась.");
}

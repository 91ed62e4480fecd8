#pragma once
#include <string>

#include "core/Commands.h"

namespace orv {

// The step of a licence's reading that gave no report: the copy into the tools' folder, or
// one of the two commands.
enum class ReadStep { Copy, List, Info };

// Why the tools gave no report for a licence.
struct ReadFailure {
  ReadStep step = ReadStep::Copy;
  CommandEnd end = CommandEnd::Finished;
  unsigned long exitCode = 0;
  std::wstring output;  // what the command printed
};

// The cause in a few words, for the overview's line, the table's reason and the line after a
// licence's decoding error text: the step, and for a command how it ended ("не запустилась",
// cut short, its exit code, "ничего не выведя" when it printed nothing but blanks), or, for one
// that ended with 0, what its output lacked.
std::wstring ReadFailureText(const ReadFailure& failure);

// The line after a licence's decoding error text.
std::wstring ReadFailureLine(const ReadFailure& failure);

}  // namespace orv

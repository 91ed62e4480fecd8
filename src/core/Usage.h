#pragma once
#include <optional>
#include <string>
#include <vector>

namespace orv {

// "/?" as the first argument asks for the usage text and nothing else.
bool AsksForUsage(const std::vector<std::wstring>& arguments);

// The short Russian usage text: the ways in, "/report", "/csv" and the exit codes.
std::wstring UsageText();

// A report's own options taken out of its paths: "/csv FILE" (in any case, anywhere after
// "/report"; the last one counts).
struct ReportOptions {
  std::vector<std::wstring> paths;
  std::optional<std::wstring> csv;
  bool csvWithoutFile = false;  // "/csv" was the last argument
};
ReportOptions SplitReportOptions(const std::vector<std::wstring>& paths);

}  // namespace orv

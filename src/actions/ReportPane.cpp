#include "actions/ReportPane.h"

#include "core/Text.h"
#include "system/Encoding.h"

namespace orv {

void ReportPane::Save(const std::wstring& path) const { SaveTextFile(path, Text()); }

void TextReportPane::AppendLine(std::wstring_view text) {
  text_ += text;
  text_ += kCrLf;
}

}  // namespace orv

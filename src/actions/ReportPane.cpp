/*
 * Encodes a pane's text for saving, and ends each line added to the text-only pane with CR LF.
 */
#include "actions/ReportPane.h"

#include "core/Text.h"
#include "system/Encoding.h"
#include "system/WriteBeside.h"

namespace orv {

void ReportPane::Save(const std::wstring& path) const { WriteFileBeside(path, EncodeTextFile(Text())); }

void TextReportPane::AppendLine(std::wstring_view text) {
  text_ += text;
  text_ += kCrLf;
}

}  // namespace orv

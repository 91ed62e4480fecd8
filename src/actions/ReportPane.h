#pragma once
#include <string>
#include <string_view>

namespace orv {

// Where the actions write their report: the main window's pane (MemoPane), or a plain text
// (TextReportPane) that /report keeps for the files and the tests read.
// Its text is always empty or ends with CR LF.
class ReportPane {
 public:
  virtual ~ReportPane() = default;
  virtual void Clear() = 0;
  // The text followed by CR LF goes to the end.
  virtual void AppendLine(std::wstring_view text) = 0;
  virtual std::wstring Text() const = 0;
  // The text, unchanged, into a created or replaced file (ANSI code page) by WriteFileBeside:
  // an existing file is replaced whole or not at all. A failure is the file-creation error
  // with this path.
  void Save(const std::wstring& path) const;
};

// A pane that is only text.
class TextReportPane : public ReportPane {
 public:
  void Clear() override { text_.clear(); }
  void AppendLine(std::wstring_view text) override;
  std::wstring Text() const override { return text_; }

 private:
  std::wstring text_;
};

}  // namespace orv

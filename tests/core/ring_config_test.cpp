/*
 * Covers how the stored configuration template is completed for a TEMP folder and how such a file
 * is recognised later. The first two tests check RingModuleFolder and CompleteRingConfig: the
 * folder replaces the placeholder and the line breaks are made uniform. The last one goes the
 * other way, with ReadOwnRingConfig telling a file of the program's own shape from others and
 * giving back the TEMP folder it names.
 */
#include <gtest/gtest.h>

#include "core/RingConfig.h"

using namespace orv;

namespace {

// The CFG template as stored: six lines, no break after the last.
const std::wstring kTemplate =
    L"# ring-commands.cfg\r\n\r\nlicense:\r\n-   file: _DIR_com._1c.license.activator.ring-0.12.0-3.jar\r\n"
    L"    arch: x86_64\r\n    version: 0.12.0";

// Spelled out by hand and not derived from kTemplate, so a mistake in replacing can't repeat
// itself in the expected text. The folder must end with a backslash, as the jar's name follows it
// directly.
std::wstring Completed(const std::wstring& folder) {
  return L"# ring-commands.cfg\r\n\r\nlicense:\r\n-   file: " + folder +
         L"com._1c.license.activator.ring-0.12.0-3.jar\r\n    arch: x86_64\r\n    version: 0.12.0\r\n";
}

// Drops the last two characters, so the text given must end with CR LF.
std::wstring Chopped(std::wstring text) { return text.substr(0, text.size() - 2); }

// Each wide character is cut to one char, which is good for ASCII only; the paths and templates
// compared here keep to that.
std::string Narrow(const std::wstring& text) { return std::string(text.begin(), text.end()); }

}  // namespace

// The TEMP text is used as it stands, with its closing backslash: nothing is added, quoted or
// tidied, so "C:/Temp/\" keeps both slashes.
TEST(RingConfig, TemplateIsCompletedWithTheLicenseToolsFolderAndEndsWithCrLf) {
  struct Case {
    std::wstring temp, folder;
  } cases[] = {
      {L"C:\\Users\\u\\Temp\\", L"C:\\Users\\u\\Temp\\tmp-1voro\\license-tools\\"},
      {L"\\", L"\\tmp-1voro\\license-tools\\"},  // TEMP unset
      {L"C:\\Temp Folder\\", L"C:\\Temp Folder\\tmp-1voro\\license-tools\\"},
      {L"C:/Temp/\\", L"C:/Temp/\\tmp-1voro\\license-tools\\"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Narrow(c.temp));
    EXPECT_EQ(RingModuleFolder(c.temp), c.folder);
    const std::wstring text = CompleteRingConfig(kTemplate, c.temp);
    EXPECT_EQ(Narrow(text), Narrow(Completed(c.folder)))
        << "the path goes in unquoted, every line ends with CR LF";
    // The template has 130 characters and _DIR_ takes up 5 of them. For "\" as TEMP the folder is
    // 25 long, which gives 130 - 5 + 25 + 2 = 152.
    EXPECT_EQ(text.size(), 130 - 5 + c.folder.size() + 2)
        << "template less _DIR_ plus the path plus the last CR LF";
  }
}

// CR LF, a lone LF and a lone CR each end one line, and each line is written back with CR LF. So
// "a\nb\r_DIR_x" comes out as three lines, while an empty template stays empty and gets no break.
TEST(RingConfig, LineBreaksAndPlaceholdersOfOtherTemplates) {
  struct Case {
    const char* label;
    std::wstring stored, completed;
  } cases[] = {
      {"empty template", L"", L""},
      {"lone LF and lone CR end lines", L"a\nb\r_DIR_x", L"a\r\nb\r\nT\\tmp-1voro\\license-tools\\x\r\n"},
      {"a final break starts no empty line", L"a\r\n", L"a\r\n"},
      {"every placeholder is replaced", L"_DIR__DIR_",
       L"T\\tmp-1voro\\license-tools\\T\\tmp-1voro\\license-tools\\\r\n"},
      {"the match is case-sensitive", L"_dir_ _Dir_", L"_dir_ _Dir_\r\n"},
      {"empty lines are kept", L"\r\n\r\n_DIR_", L"\r\n\r\nT\\tmp-1voro\\license-tools\\\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Narrow(CompleteRingConfig(c.stored, L"T\\")), Narrow(c.completed));
  }
}

// The first lines, the indents and the order of the lines are fixed, while the jar's name, arch
// and version may differ between builds. The path must be the bare placeholder or end in the tools
// folder with a .jar directly in it; a sub-folder, another extension or a line break inside the
// path makes the file somebody else's.
TEST(RingConfig, OwnFileOfAnyBuildIsRecognisedByItsShapeAndNothingElseIs) {
  const std::wstring head = L"# ring-commands.cfg\r\n\r\nlicense:\r\n";
  struct Case {
    const char* label;
    std::wstring config;
    bool own;
    std::wstring temp;  // the folder it names, when completed
  } cases[] = {
      {"completed", Completed(L"C:\\Users\\u\\Temp\\tmp-1voro\\license-tools\\"), true,
       L"C:\\Users\\u\\Temp\\"},
      {"completed for TEMP unset", Completed(L"\\tmp-1voro\\license-tools\\"), true, L"\\"},
      {"completed for a folder with a blank", Completed(L"D:\\A B\\tmp-1voro\\license-tools\\"), true,
       L"D:\\A B\\"},
      {"the raw template", kTemplate, true, L""},
      {"another build: other jar, arch and version",
       head + L"-   file: E:\\T\\tmp-1voro\\license-tools\\com._1c.license.activator.ring-0.14.1-2.jar\r\n"
              L"    arch: x86\r\n    version: 0.14.1\r\n",
       true, L"E:\\T\\"},
      {"an earlier version's template with another jar",
       head + L"-   file: _DIR_activator-0.9.jar\r\n    arch: x86_64\r\n    version: 0.9", true, L""},
      {"completed without the last break", Chopped(Completed(L"C:\\T\\tmp-1voro\\license-tools\\")), true,
       L"C:\\T\\"},
      {"another module's path", Completed(L"C:\\elsewhere\\"), false, L""},
      {"a jar in a sub-folder of the tools", Completed(L"C:\\T\\tmp-1voro\\license-tools\\lib\\"), false,
       L""},
      {"not a jar",
       head + L"-   file: C:\\T\\tmp-1voro\\license-tools\\x.zip\r\n    arch: x86\r\n    version: 1\r\n",
       false, L""},
      {"a line break in the path", Completed(L"C:\\x\r\nfile: y\\tmp-1voro\\license-tools\\"), false, L""},
      {"a line more", Completed(L"C:\\T\\tmp-1voro\\license-tools\\") + L"extra\r\n", false, L""},
      {"another first line",
       L"# mine\r\n\r\nlicense:\r\n-   file: C:\\T\\tmp-1voro\\license-tools\\a.jar\r\n    arch: a\r\n    "
       L"version: 1\r\n",
       false, L""},
      {"the arch line missing its indent",
       head + L"-   file: C:\\T\\tmp-1voro\\license-tools\\a.jar\r\narch: a\r\n    version: 1\r\n", false,
       L""},
      {"empty", L"", false, L""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const auto own = ReadOwnRingConfig(c.config, kTemplate);
    EXPECT_EQ(own.has_value(), c.own) << "only what a build of this program writes is its own";
    // The raw template is the program's own but names no folder, so having a result and having a
    // folder in it are checked separately.
    const bool names = own && own->tempFolder;
    EXPECT_EQ(names, c.own && !c.temp.empty()) << "a completed file names a folder, the template none";
    EXPECT_EQ(Narrow(own ? own->tempFolder.value_or(L"") : L""), Narrow(c.temp)) << "the folder it names";
  }
}

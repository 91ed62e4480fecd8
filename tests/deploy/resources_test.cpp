// The payload resources linked into this test program, written and read as the program does.
#include <gtest/gtest.h>

#include "DeploySupport.h"
#include "core/Error.h"
#include "core/Text.h"
#include "system/Resources.h"
#include "system/Win32Error.h"

using namespace orv;
using namespace orv::test;

// Reads the embedded payload resources back in three ways and holds them against what was built
// in: straight from the loaded image, through a file written to a scratch folder, and as decoded
// wide text. The expected values are the embedded source files, fixed byte counts or known
// passages. Failures are checked by exception type and full message. The manifest test alone looks
// into another image, the built program, which it maps as data.
TEST(PayloadResources, SizesAndContentAreTheBuildsOwn) {
  ScratchFolder scratch(L"payload");
  // A row is checked against its source file or by its size: the two binaries name a source and
  // leave the size 0, the three texts have no source and a byte count. A changed text needs its
  // count changed here.
  struct Case {
    const wchar_t* name;
    std::wstring source;  // the file the build embedded
    size_t size;          // 0: whatever the source holds
  } cases[] = {
      {L"7ZIP", WinPath(ORVANDEL_7Z_DLL), 0},
      {L"TOOLS", WinPath(ORVANDEL_PAYLOAD_TOOLS), 0},
      {L"CFG", L"", 130},
      {L"MANUAL", L"", 442},
      {L"ABOUT", L"", 894},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.name));
    ExtractResource(c.name, scratch.Path() + L"\\", L"");  // an empty file name: the resource's own
    const std::string written = ReadBytes(scratch / c.name);
    if (!c.source.empty()) {
      EXPECT_TRUE(written == ReadBytes(c.source)) << "the file embedded, byte for byte";
    }
    if (c.size) {
      EXPECT_EQ(written.size(), c.size);
    }
    // This comparison runs for every row; for the three texts it is the only one in the loop that
    // looks at content rather than length.
    EXPECT_TRUE(written == std::string(ResourceData(c.name))) << "written from the loaded image as it is";
  }
  const std::string cfg = ReadBytes(scratch / L"CFG");
  EXPECT_TRUE(cfg.starts_with("# ring-commands.cfg\r\n\r\nlicense:\r\n-   file: _DIR_com._1c."));
  EXPECT_TRUE(cfg.ends_with("\r\n    version: 0.12.0")) << "no line break after the last line";
  // The three empty lines take 6 bytes and the word with its colon 8, one byte a letter. A
  // byte-order mark or a two-byte encoding would shift or stretch the passage.
  EXPECT_EQ(ReadBytes(scratch / L"MANUAL").substr(6, 8), Cp1251("Легенда:"))
      << "Windows-1251, no byte-order mark";
}

// Each flavour embeds its own architecture's 7z.dll: one of the other kind would embed fine
// and fail only when the program loads it.
TEST(PayloadResources, SevenZipIsADllOfThisProgramsMachineType) {
  // The signature and the file header lie at the same offsets in 32-bit and 64-bit images, so the
  // machine type can be read even from a library of the other kind.
  const auto machineOf = [](const char* image) {
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(image + dos->e_lfanew);
    EXPECT_EQ(dos->e_magic, IMAGE_DOS_SIGNATURE);
    EXPECT_EQ(nt->Signature, IMAGE_NT_SIGNATURE);
    return nt->FileHeader;
  };
  const std::string_view dll = ResourceData(L"7ZIP");
  const IMAGE_FILE_HEADER library = machineOf(dll.data());
  // A module handle is the address the image is mapped at, and its headers come first there as in
  // the raw file, so one reader serves both.
  const IMAGE_FILE_HEADER self = machineOf(reinterpret_cast<const char*>(GetModuleHandleW(nullptr)));
  EXPECT_EQ(library.Machine, self.Machine) << "7ZIP must match the program's own machine type";
  EXPECT_TRUE(library.Characteristics & IMAGE_FILE_DLL) << "7ZIP must be a library";

  ScratchFolder scratch(L"payload-load");
  ExtractResource(L"7ZIP", scratch.Path() + L"\\", L"7z.dll");
  HMODULE loaded = LoadLibraryExW((scratch / L"7z.dll").c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(loaded, nullptr) << "the program must be able to load its own 7ZIP: " << GetLastError();
  EXPECT_NE(GetProcAddress(loaded, "CreateObject"), nullptr);
  // Windows does not delete the file of a loaded DLL, so the library has to go before its folder
  // can be emptied.
  FreeLibrary(loaded);
}

TEST(PayloadResources, TextsReadAsTextEndEveryLineWithCrLf) {
  ASSERT_EQ(GetACP(), 1251u) << "the tests run with ANSI code page 1251";
  const std::wstring manual = LoadTextResource(L"MANUAL");
  const auto manualLines = SplitLines(manual);
  EXPECT_EQ(manualLines.size(), 14u);
  EXPECT_TRUE(manual.starts_with(L"\r\n\r\n\r\nЛегенда:\r\n")) << "three empty lines first";
  EXPECT_TRUE(manual.ends_with(L"лицензии.\r\n  \r\n")) << "two blanks last, then CR LF";
  // The three empty lines are 0 to 2 and the heading is 3, which makes this the second line after
  // the heading.
  EXPECT_EQ(manualLines[5], L"   Кнопка \"Open\" - выбор файла программной лицензии (*.lic).");

  const std::wstring about = LoadTextResource(L"ABOUT");
  const auto aboutLines = SplitLines(about);
  ASSERT_EQ(aboutLines.size(), 22u);
  EXPECT_EQ(aboutLines[2], L"удобного просмотра информации содержащейся в файлах программных лицензий 1С ");
  // The line ends in a blank, so the letter is the last but one. The Latin C looks the same but is
  // U+0043.
  EXPECT_EQ(aboutLines[2][aboutLines[2].size() - 2], L'\x0421') << "the С of 1С is the Russian letter";
  const std::string wmz = ORVANDEL_DONATION_WMZ;
  EXPECT_TRUE(about.ends_with(L"   WebMoney (USD) - " + std::wstring(wmz.begin(), wmz.end()) + L"\r\n"))
      << "the third account identifier ends the text";
}

TEST(ExtractResource, TargetsAndFailures) {
  ScratchFolder scratch(L"extract-resource");
  const std::string cfg(ResourceData(L"CFG"));

  // An existing, longer file is replaced completely.
  WriteBytes(scratch / L"cfg.txt", std::string(1000, 'x'));
  // The old file has 1000 bytes and CFG 130: without truncation 870 bytes of x would remain.
  ExtractResource(L"CFG", scratch.Path() + L"\\", L"cfg.txt");
  EXPECT_TRUE(ReadBytes(scratch / L"cfg.txt") == cfg) << "no tail of the older file";

  // A folder without its delimiter runs into the file name.
  MakeFolders(scratch / L"sub");
  ExtractResource(L"CFG", scratch / L"sub", L"name.cfg");
  EXPECT_TRUE(Exists(scratch / L"subname.cfg"));
  EXPECT_FALSE(Exists(scratch / L"sub\\name.cfg"));

  try {
    // The resource has to be found before the target is created, or the failed call would leave a
    // file behind.
    ExtractResource(L"NOPE", scratch.Path() + L"\\", L"nope");
    ADD_FAILURE() << "a missing resource must raise";
  } catch (const EResNotFound& e) {
    EXPECT_EQ(Utf8(e.Message()), "Resource NOPE not found");
  }
  EXPECT_FALSE(Exists(scratch / L"nope")) << "no file is touched";

  struct Case {
    const char* label;
    std::wstring target;
    DWORD error;
  } cases[] = {
      {"missing folder", scratch / L"missing\\ring-commands.cfg", ERROR_PATH_NOT_FOUND},
      {"locked target", scratch / L"locked.cfg", ERROR_SHARING_VIOLATION},
  };
  // Share mode 0 keeps everyone else out, and the handle stays open until the loop is over, so the
  // second row meets a sharing violation.
  HANDLE locked =
      CreateFileW((scratch / L"locked.cfg").c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    try {
      // Cuts off the scratch folder and its delimiter, since the folder is passed separately; the
      // message must still quote the whole path.
      ExtractResource(L"CFG", scratch.Path() + L"\\", c.target.substr(scratch.Path().size() + 1));
      ADD_FAILURE() << "the target cannot be created";
    } catch (const EFCreateError& e) {
      EXPECT_EQ(Utf8(e.Message()),
                Utf8(L"Cannot create file \"" + c.target + L"\". " + SystemErrorMessage(c.error)));
    }
  }
  CloseHandle(locked);
}

TEST(LoadTextResource, MissingResourceRaises) { EXPECT_THROW(LoadTextResource(L"NOPE"), EResNotFound); }

// Windows matches the manifest's architecture against the process it loads the image into.
TEST(ProgramResources, TheManifestNamesTheImagesOwnArchitecture) {
  const std::wstring exe = BuildPath(L"Orvandel.exe");
  // Mapped as data, the program's code does not run.
  const HMODULE image =
      LoadLibraryExW(exe.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(image, nullptr) << Utf8(exe);
  const HRSRC found = FindResourceW(image, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));  // RT_MANIFEST
  ASSERT_NE(found, nullptr) << "the program carries its manifest";
  // Copied into a string because the resource's memory goes with the image at FreeLibrary.
  const std::string manifest(static_cast<const char*>(LockResource(LoadResource(image, found))),
                             SizeofResource(image, found));
  FreeLibrary(image);
  // Taken from the test program's own pointer size, so the check holds only if tests and program
  // are built for the same architecture.
  const std::string own = sizeof(void*) == 4 ? "x86" : "amd64";
  EXPECT_NE(manifest.find("name=\"Orvandel\" version=\"1.0.0.4\" processorArchitecture=\"" + own + "\""),
            std::string::npos)
      << manifest;
}

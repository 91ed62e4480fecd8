// Our layer over 7-Zip's library: the real 7z.dll, archives made by Python's zipfile.
#include <gtest/gtest.h>

#include "DeploySupport.h"
#include "Wine.h"
#include "core/Error.h"
#include "system/SevenZip.h"
#include "system/Win32Error.h"

using namespace orv;
using namespace orv::test;

namespace {

// Takes the archive object through its whole life: load the library, open an archive, extract, and
// let the object's end close the file and unload the DLL. Results are judged from outside, by
// module handles, files on disk and exception messages, mostly compared with the system's own text
// for an error code. Where the release itself is under test, the object sits in an inner block and
// the checks follow it. Loaded modules, the current directory and the recorded progress belong to
// the whole process, so tests that depend on them set or clear them first.
std::wstring Archive(const std::wstring& name) { return WinPath(ORVANDEL_TEST_ARCHIVES) + L"\\" + name; }
std::wstring RealLibrary() { return WinPath(ORVANDEL_7Z_DLL); }

// Extracts an archive into `folder` and returns the error's message, or "" on success.
std::wstring ExtractArchive(const std::wstring& archivePath, const std::wstring& folder) {
  try {
    // The object dies with the try block, so the library and the archive file are released before
    // the caller looks at the folder.
    const auto archive = CreateInArchive(kZipFormatClassId, RealLibrary());
    archive->OpenFile(archivePath);
    archive->ExtractTo(folder);
    return L"";
  } catch (const EOSError& e) {
    // An empty result means success, so an error without a text must be given one here.
    return e.Message().empty() ? L"(empty message)" : e.Message();
  }
}

}  // namespace

TEST(SevenZip, LibraryThatCannotServeGivesItsMessage) {
  ScratchFolder scratch(L"7z-lib");
  // Each message quotes the path as it was given. The first library cannot be loaded at all; the
  // other two are real DLLs, refused with different messages.
  struct Case {
    std::wstring library, message;
  } cases[] = {
      {scratch / L"missing.dll", L"Error loading library " + (scratch / L"missing.dll")},
      {CanaryPath(L"7z.dll"), CanaryPath(L"7z.dll") + L" is not a 7z library"},
      {CanaryPath(L"canary_create_only.dll"),
       CanaryPath(L"canary_create_only.dll") + L" is not a Format library"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf8(c.library));
    try {
      CreateInArchive(kZipFormatClassId, c.library);
      ADD_FAILURE() << "the library must be refused";
    } catch (const ESevenZipError& e) {
      EXPECT_EQ(Utf8(e.Message()), Utf8(c.message));
    }
    // A failed creation hands the caller no object to release, so it has to undo its own load. For
    // the missing file this holds anyway.
    EXPECT_EQ(GetModuleHandleW(c.library.c_str()), nullptr) << "a refused library is unloaded";
  }
  ResetCanary();  // loaded here on purpose
}

TEST(SevenZip, LibraryIsLoadedByItsPathOnlyAndUnloadedAtRelease) {
  // Canaries named 7z.dll beside the tests and in the current directory; the real library
  // elsewhere, given by a relative path.
  ScratchFolder scratch(L"7z-path");
  // Cleared first, so that the check further down speaks of this test's loads and not of an
  // earlier test's.
  ResetCanary();
  ScopedCurrentDirectory cwd(scratch / L"cwd");
  CopyFileW(CanaryPath(L"7z.dll").c_str(), (scratch / L"cwd\\7z.dll").c_str(), FALSE);
  MakeFolders(scratch / L"cwd\\lib");
  CopyFileW(RealLibrary().c_str(), (scratch / L"cwd\\lib\\7z.dll").c_str(), FALSE);
  {
    // The relative path is resolved against the current directory set above; the next check asks
    // for the same file by its full path, which shows that this very copy was loaded.
    const auto archive = CreateInArchive(kZipFormatClassId, L"lib\\7z.dll");
    EXPECT_NE(GetModuleHandleW((scratch / L"cwd\\lib\\7z.dll").c_str()), nullptr)
        << "loaded while the object lives";
    archive->OpenFile(Archive(L"attributes.zip"));
    archive->ExtractTo(scratch / L"out");
  }
  EXPECT_FALSE(CanaryLoaded()) << "no other file named 7z.dll may run";
  EXPECT_EQ(GetModuleHandleW((scratch / L"cwd\\lib\\7z.dll").c_str()), nullptr) << "unloaded at release";
  EXPECT_TRUE(DeleteFileW((scratch / L"cwd\\lib\\7z.dll").c_str())) << "nothing holds the library file";
}

TEST(SevenZip, ArchiveStaysOpenSharedForReadAndWriteButNotDeleteUntilRelease) {
  ScratchFolder scratch(L"7z-open");
  const std::wstring copy = scratch / L"tools";
  CopyFileW(Archive(L"attributes.zip").c_str(), copy.c_str(), FALSE);
  {
    const auto archive = CreateInArchive(kZipFormatClassId, RealLibrary());
    archive->OpenFile(copy);
    // Sharing is checked both ways: this open must also allow the reading that the archive object
    // already does, or it would fail whatever the archive's own sharing is.
    HANDLE writer = CreateFileW(copy.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(writer, INVALID_HANDLE_VALUE) << "others may read and write the open archive";
    // Closed before the delete is tried: this handle does not share deletion either, and would
    // make the next check pass on its own.
    CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(copy.c_str())) << "but not delete it";
    archive->ExtractTo(scratch / L"out");
    EXPECT_FALSE(DeleteFileW(copy.c_str())) << "still open after the extraction";
  }
  EXPECT_TRUE(DeleteFileW(copy.c_str())) << "the release closes the archive file";
}

TEST(SevenZip, OpenFailuresGiveTheFileMessageOrTheResultText) {
  ScratchFolder scratch(L"7z-open-fail");
  // One object serves both attempts, so a failed OpenFile must leave it able to take another file.
  const auto archive = CreateInArchive(kZipFormatClassId, RealLibrary());
  const std::wstring missing = scratch / L"missing";
  try {
    archive->OpenFile(missing);
    ADD_FAILURE() << "a missing archive must not open";
  } catch (const EFOpenError& e) {
    EXPECT_EQ(Utf8(e.Message()),
              Utf8(L"Cannot open file \"" + missing + L"\". " + SystemErrorMessage(ERROR_FILE_NOT_FOUND)));
  }
  try {
    // This file exists, so the refusal comes from the handler, as S_FALSE. Its value is 1, and the
    // expected message is whatever the system says for code 1.
    archive->OpenFile(Archive(L"notzip.bin"));
    ADD_FAILURE() << "a file that is no archive must not open";
  } catch (const EOSError& e) {
    EXPECT_EQ(Utf8(e.Message()), Utf8(SystemErrorMessage(S_FALSE)))
        << "the handler's result, as the system words it";
  }
}

TEST(SevenZip, ExtractsFilesExactlyWithFoldersOnTheWayAndNothingForFolderItems) {
  ScratchFolder scratch(L"7z-extract");
  const std::wstring out = scratch / L"out";  // no trailing "\": one is added
  MakeFolders(out + L"\\data");
  WriteBytes(out + L"\\data\\empty.txt", std::string(100000, 'x'));  // an older, longer file
  // The recorded reports and senders are kept outside the tests, so those of an earlier test would
  // be counted here.
  ClearProgress();
  // Only the address matters: it goes in with the callback and must come back with each report.
  int sender = 0;
  {
    const auto archive = CreateInArchive(kZipFormatClassId, RealLibrary());
    archive->OpenFile(Archive(L"progress.zip"));
    archive->SetProgressCallback(&sender, RecordProgress);
    archive->ExtractTo(out);
  }
  const auto expected = FilesUnder(Archive(L"progress"));
  const auto got = FilesUnder(out);
  // Equal counts, together with every expected name being found below, also rule out extra files.
  ASSERT_EQ(got.size(), expected.size());
  for (const auto& [name, bytes] : expected) {
    SCOPED_TRACE(Utf8(name));
    ASSERT_TRUE(got.count(name));
    EXPECT_TRUE(got.at(name) == bytes) << "the item's bytes, no tail of an older file";
  }
  EXPECT_FALSE(Exists(out + L"\\empty-folder")) << "a folder item with no file under it makes nothing";
  ExpectProgressUpTo(TotalSize(expected));
  EXPECT_GT(progressReports.size(), 3u) << "several positions for several megabytes";
  for (void* s : progressSenders) EXPECT_EQ(s, &sender) << "the sender comes back as registered";
}

TEST(SevenZip, ExtractedFilesGetNormalAttributesAndTheCurrentTime) {
  ScratchFolder scratch(L"7z-attributes");
  ASSERT_EQ(Utf8(ExtractArchive(Archive(L"attributes.zip"), scratch.Path())), "");
  const std::wstring file = scratch / L"old-readonly.txt";
  EXPECT_EQ(Attributes(file) & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM), 0u)
      << "the archive's attributes are not applied";
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
  SYSTEMTIME written;
  FileTimeToSystemTime(&data.ftLastWriteTime, &written);
  EXPECT_GT(written.wYear, 2020) << "the archive's 1999 date is not applied";
}

TEST(SevenZip, AFileThatCannotBeCreatedFailsTheExtractionWithTheSystemsReason) {
  ScratchFolder scratch(L"7z-locked");
  MakeFolders(scratch / L"data");
  // Opened with share mode 0 and held until the extraction has returned; closed any earlier, it
  // would let the item be written and the extraction succeed.
  HANDLE locked =
      CreateFileW((scratch / L"data\\text.txt").c_str(), GENERIC_READ, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  EXPECT_EQ(Utf8(ExtractArchive(Archive(L"progress.zip"), scratch.Path())),
            Utf8(SystemErrorMessage(ERROR_SHARING_VIOLATION)));
  CloseHandle(locked);
}

TEST(SevenZip, ProgressCallbackResultOtherThanZeroStopsTheExtraction) {
  ScratchFolder scratch(L"7z-stop");
  const auto archive = CreateInArchive(kZipFormatClassId, RealLibrary());
  archive->OpenFile(Archive(L"progress.zip"));
  // Lets the total pass and refuses the first position, so the stop comes once the extraction is
  // under way.
  archive->SetProgressCallback(nullptr,
                               [](void*, bool total, int64_t) -> HRESULT { return total ? S_OK : E_ABORT; });
  try {
    archive->ExtractTo(scratch.Path());
    ADD_FAILURE() << "the extraction must stop";
  } catch (const EOSError& e) {
    const std::wstring text = SystemErrorMessage(static_cast<DWORD>(E_ABORT));
    if (UnderWine()) {
      // Wine has no text for E_ABORT: a result without one is named by its code.
      EXPECT_EQ(Utf8(text), "") << "Wine has a text for E_ABORT now: drop the known difference";
      EXPECT_EQ(Utf8(e.Message()), "Error 0x80004004");
    } else {
      EXPECT_EQ(Utf8(e.Message()), Utf8(text));
    }
  }
}

TEST(SevenZip, DamagedArchivesFailTheExtraction) {
  for (const wchar_t* name : {L"corrupt.zip", L"truncated.zip"}) {
    SCOPED_TRACE(Utf8(name));
    ScratchFolder scratch(L"7z-damaged");
    // Only that there is an error is checked, not its wording, which may differ between the two
    // kinds of damage.
    EXPECT_NE(Utf8(ExtractArchive(Archive(name), scratch.Path())), "") << "a damaged archive is an error";
  }
}

TEST(SevenZip, ItemPathsThatWouldLeaveTheFolderAreRefusedAndNothingIsWrittenOutside) {
  // The same list as in make_test_archives.py; "\\" separates levels only in an archive made on
  // MS-DOS: on Unix the library hands such a name over with the backslash replaced.
  struct Case {
    // Shown in the trace only; the archive is chosen by the row's number.
    const wchar_t* name;
    // The first flag is for the slip- archives, the second for the dosslip- ones. Rows 2 and 6
    // differ because their names leave the folder only if the backslash separates levels.
    bool refusedFromUnix, refusedFromDos;
  } cases[] = {
      {L"../zipslip-1", true, true},         {L"..\\zipslip-2", false, true},
      {L"C:\\zipslip-3", true, true},        {L"C:zipslip-4", true, true},
      {L"\\\\?\\C:\\zipslip-5", true, true}, {L"\\\\server\\share\\zipslip-6", false, true},
      {L"/zipslip-7", true, true},           {L"a/../../zipslip-8", true, true},
      {L"a:zipslip-9", true, true},
  };
  // Counts from 1 as the archive names and markers do, so archive n belongs to row n - 1.
  for (int n = 1; n <= 9; ++n) {
    for (const std::wstring prefix : {L"slip-", L"dosslip-"}) {
      const Case& c = cases[n - 1];
      SCOPED_TRACE(Utf8(prefix + c.name));
      ScratchFolder scratch(L"7z-slip");
      const std::wstring work = scratch / L"Temp\\tmp-1voro";
      // Makes Temp the current directory, so a name resolved against it, such as C:zipslip-4 with
      // Temp on drive C, would land in Temp, which is searched below.
      ScopedCurrentDirectory cwd(scratch / L"Temp");
      const std::wstring message = ExtractArchive(Archive(prefix + std::to_wstring(n) + L".zip"), work);
      const bool refused = prefix == L"slip-" ? c.refusedFromUnix : c.refusedFromDos;
      EXPECT_EQ(Utf8(message), refused ? Utf8(SystemErrorMessage(ERROR_INVALID_NAME)) : "");
      const std::wstring marker = L"zipslip-" + std::to_wstring(n);
      // Where an escaped item could land: one or two levels above the working folder, in the root
      // of drive C, or in a server path taken for local folders.
      for (const std::wstring& place : {scratch / marker, scratch / (L"Temp\\" + marker), L"C:\\" + marker,
                                        L"C:\\server\\share\\" + marker})
        EXPECT_FALSE(Exists(place)) << Utf8(place);
      for (const auto& [name, bytes] : FilesUnder(scratch.Path())) {
        // Accepted whether or not the archive was refused, since an item may be written before the
        // bad one is met.
        const bool harmless = name == L"Temp\\tmp-1voro\\harmless.txt";
        // An accepted odd name must lie directly in the working folder. The prefix
        // "Temp\tmp-1voro\" has 4 + 1 + 9 + 1 = 15 characters, so the search from 15 finds a
        // further backslash only if the item went into a subfolder.
        const bool renamedInside = !refused && name.starts_with(L"Temp\\tmp-1voro\\") &&
                                   name.find(L'\\', 15) == std::wstring::npos && name.ends_with(marker);
        EXPECT_TRUE(harmless || renamedInside) << "nothing else is written: " << Utf8(name);
      }
    }
  }
}

// Extraction on several workers, from an archive held in memory as DeployTools holds the
// tools: the same tree as 7-Zip's own extractor, the same progress rules and the same errors
// as on one worker. The real 7z.dll and 7zz.exe, archives made by Python's zipfile.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <mutex>
#include <set>

#include "DeploySupport.h"
#include "core/Error.h"
#include "system/Deploy.h"
#include "system/FaultHook.h"
#include "system/Resources.h"
#include "system/SevenZip.h"
#include "system/Win32Error.h"

using namespace orv;
using namespace orv::test;

namespace {

std::wstring Archive(const std::wstring& name) { return WinPath(ORVANDEL_TEST_ARCHIVES) + L"\\" + name; }

// Extracts `bytes` on `workers` workers and returns the error's message, or "" on success.
std::wstring ExtractBytes(const std::string& bytes, const std::wstring& folder, unsigned workers,
                          T7zProgressCallback progress = nullptr) {
  try {
    const auto archive = CreateInArchive(kZipFormatClassId, WinPath(ORVANDEL_7Z_DLL));
    archive->OpenBytes(bytes);
    archive->SetProgressCallback(nullptr, progress);
    archive->SetWorkers(workers);
    archive->ExtractTo(folder);
    return L"";
  } catch (const EOSError& e) {
    return e.Message().empty() ? L"(empty message)" : e.Message();
  }
}

bool HaveSevenZip() { return Exists(WinPath(ORVANDEL_7ZZ_EXE)); }

// 7-Zip's own console extractor into `folder`; whether it succeeded.
bool SevenZipExtract(const std::wstring& archive, const std::wstring& folder) {
  const std::wstring exe = WinPath(ORVANDEL_7ZZ_EXE);
  std::wstring command = L"\"" + exe + L"\" x -y -bso0 -bsp0 -o\"" + folder + L"\" \"" + archive + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                      &startup, &process))
    return false;
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(process.hProcess, &code);
  CloseHandle(process.hProcess);
  CloseHandle(process.hThread);
  return code == 0;
}

// The folders of a tree that hold a file somewhere below: ours makes no others.
std::vector<std::wstring> FoldersWithFiles(const std::wstring& root) {
  const auto files = FilesUnder(root);
  std::vector<std::wstring> folders;
  for (const std::wstring& folder : FoldersUnder(root)) {
    const std::wstring prefix = folder + L"\\";
    const auto below = files.lower_bound(prefix);
    if (below != files.end() && below->first.starts_with(prefix)) folders.push_back(folder);
  }
  std::sort(folders.begin(), folders.end());
  return folders;
}

void ExpectSameTree(const std::wstring& ours, const std::wstring& sevenZips) {
  EXPECT_TRUE(FilesUnder(ours) == FilesUnder(sevenZips))
      << "the same files, byte for byte, as 7-Zip extracts";
  auto folders = FoldersUnder(ours);
  std::sort(folders.begin(), folders.end());
  EXPECT_EQ(folders, FoldersWithFiles(sevenZips))
      << "the same folders, but none made for a folder item alone";
}

}  // namespace

TEST(ParallelExtraction, SameTreeAs7ZipAndTheProgressRulesOnOneTwoAndFourWorkers) {
  // The test archive, and the payload's own tools archive through DeployTools.
  ScratchFolder scratch(L"7z-workers");
  const std::wstring reference = scratch / L"7zz", payload = scratch / L"7zz-payload";
  if (!HaveSevenZip()) GTEST_SKIP() << "no 7zz.exe for this machine";
  ASSERT_TRUE(SevenZipExtract(Archive(L"progress.zip"), reference)) << "7-Zip's own extractor fails";
  ASSERT_TRUE(SevenZipExtract(WinPath(ORVANDEL_PAYLOAD_TOOLS), payload));
  const std::string bytes = ReadBytes(Archive(L"progress.zip"));
  for (unsigned workers : {1u, 2u, 4u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    const std::wstring out = scratch / (L"out-" + std::to_wstring(workers));
    progressReports.clear();
    ASSERT_EQ(Utf8(ExtractBytes(bytes, out, workers, RecordProgress)), "");
    ExpectSameTree(out, reference);
    ExpectProgressUpTo(TotalSize(FilesUnder(reference)));

    ScratchMachine machine;
    progressReports.clear();
    Deployment deployment;
    DeployTools(deployment, TakeBaseLocations(), RecordProgress, workers);
    ExpectSameTree(machine.temp + L"\\tmp-1voro", payload);
    ExpectProgressUpTo(TotalSize(FilesUnder(payload)));
    RemoveTools(deployment);
  }
}

// The workers are seen: a library that passes every call on to 7-Zip's counts the handlers
// opened, one per worker.
TEST(ParallelExtraction, EachWorkerOpensAHandlerOfItsOwn) {
  ScratchFolder scratch(L"7z-handlers");
  ScopedEnv forward(L"ORVANDEL_CANARY_FORWARD", WinPath(ORVANDEL_7Z_DLL).c_str());
  const std::string bytes = ReadBytes(Archive(L"progress.zip"));
  for (unsigned workers : {1u, 2u, 4u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    ScopedEnv count(L"ORVANDEL_CANARY_HANDLERS", nullptr);
    const auto archive = CreateInArchive(kZipFormatClassId, CanaryPath(L"canary_forward.dll"));
    archive->OpenBytes(bytes);
    archive->SetWorkers(workers);
    archive->ExtractTo(scratch / (L"out-" + std::to_wstring(workers)));
    wchar_t handlers[16] = L"";
    GetEnvironmentVariableW(L"ORVANDEL_CANARY_HANDLERS", handlers, 16);
    EXPECT_EQ(Utf8(handlers), std::to_string(workers));
  }
}

namespace {

// A worker's share as the fault points below the program see it: on which thread it ran, and
// when it started and ended.
struct Span {
  DWORD thread;
  LONGLONG start, end = 0;
};
std::mutex spansMutex;
std::vector<Span> spans;

void RecordSpan(const wchar_t* where) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const std::wstring point = where;
  const std::lock_guard lock(spansMutex);
  if (point == L"extract-worker") spans.push_back({GetCurrentThreadId(), now.QuadPart});
  if (point != L"extract-worker-done") return;
  for (Span& span : spans)
    if (span.thread == GetCurrentThreadId() && span.end == 0) span.end = now.QuadPart;
}

// Records the spans for as long as it lives.
struct SpansRecorded {
  SpansRecorded() { SetLowerFaultPoints(RecordSpan); }
  ~SpansRecorded() { SetLowerFaultPoints(nullptr); }
};

}  // namespace

// The workers are seen at work: each share on a thread of its own, all of them at once.
TEST(ParallelExtraction, EachShareRunsOnAThreadOfItsOwnAndTheyOverlapInTime) {
  ScratchFolder scratch(L"7z-threads");
  const std::string bytes = ReadBytes(Archive(L"workers.zip"));
  const SpansRecorded recorded;
  for (unsigned workers : {2u, 4u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    spans.clear();
    ASSERT_EQ(Utf8(ExtractBytes(bytes, scratch / (L"out-" + std::to_wstring(workers)), workers)), "");
    ASSERT_EQ(spans.size(), workers) << "one share a worker";
    std::set<DWORD> threads;
    LONGLONG lastStart = 0, firstEnd = LLONG_MAX;
    for (const Span& span : spans) {
      threads.insert(span.thread);
      lastStart = std::max(lastStart, span.start);
      firstEnd = std::min(firstEnd, span.end);
      EXPECT_NE(span.end, 0) << "each share ends";
    }
    EXPECT_EQ(threads.size(), workers) << "as many threads as workers";
    EXPECT_EQ(threads.count(GetCurrentThreadId()), 0u) << "the calling thread only follows the progress";
    EXPECT_LT(lastStart, firstEnd) << "every share had started before the first one ended";
  }
}

TEST(ParallelExtraction, FailureInTheSecondWorkersShareGivesTheOneWorkerErrorAndWritesNothingOutside) {
  // The second largest item falls to the second worker; the largest keeps the first one busy.
  struct Case {
    const wchar_t* archive;
    DWORD error;
  } cases[] = {{L"split-damaged.zip", ERROR_CRC}, {L"split-slip.zip", ERROR_INVALID_NAME}};
  for (const auto& c : cases) {
    const std::string bytes = ReadBytes(Archive(c.archive));
    for (unsigned workers : {1u, 2u, 4u}) {
      SCOPED_TRACE(Utf8(c.archive) + ", " + std::to_string(workers) + " workers");
      ScratchFolder scratch(L"7z-split-fail");
      ScopedCurrentDirectory cwd(scratch / L"Temp");
      const std::wstring work = scratch / L"Temp\\tmp-1voro";
      EXPECT_EQ(Utf8(ExtractBytes(bytes, work, workers)), Utf8(SystemErrorMessage(c.error)))
          << "one error, worded as on one worker";
      for (const auto& [name, content] : FilesUnder(scratch.Path()))
        EXPECT_TRUE(name.starts_with(L"Temp\\tmp-1voro\\"))
            << "nothing outside the working folder: " << Utf8(name);
    }
  }
}

// Only the raising is checked: the workers do not wait for the reports, which this thread
// hands on every period, so on an archive this small they may have finished their shares
// before the first one, and nothing is left to stop.
TEST(ParallelExtraction, ProgressCallbackResultIsRaisedAsTheExtractionsError) {
  ScratchFolder scratch(L"7z-workers-stop");
  const std::string bytes = ReadBytes(Archive(L"progress.zip"));
  struct Case {
    const char* label;
    T7zProgressCallback progress;
  } cases[] = {
      {"at the total", [](void*, bool total, int64_t) -> HRESULT { return total ? E_ABORT : S_OK; }},
      {"at a position", [](void*, bool total, int64_t) -> HRESULT { return total ? S_OK : E_ABORT; }},
  };
  const std::wstring text = SystemErrorMessage(static_cast<DWORD>(E_ABORT));
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(Utf8(ExtractBytes(bytes, scratch / L"out", 2, c.progress)),
              text.empty() ? "Error 0x80004004" : Utf8(text));
  }
}

TEST(ParallelExtraction, ArchiveInMemoryThatIsNoArchiveGivesTheHandlersResult) {
  ScratchFolder scratch(L"7z-bytes-fail");
  EXPECT_EQ(Utf8(ExtractBytes(ReadBytes(Archive(L"notzip.bin")), scratch.Path(), 2)),
            Utf8(SystemErrorMessage(S_FALSE)));
  EXPECT_NE(Utf8(ExtractBytes(ReadBytes(Archive(L"truncated.zip")), scratch.Path(), 2)), "")
      << "a cut archive is an error";
}

TEST(DeployTools, ReadsTheToolsArchiveFromTheImageAndWritesNoFileForIt) {
  ScratchMachine machine;
  static std::wstring temp;
  static std::vector<std::wstring> outside;
  temp = machine.temp;
  outside.clear();
  Deployment deployment;
  DeployTools(deployment, TakeBaseLocations(), [](void*, bool, int64_t) -> HRESULT {
    for (const auto& [name, bytes] : FilesUnder(temp))
      if (!name.starts_with(L"tmp-1voro\\")) outside.push_back(name);
    return S_OK;
  });
  EXPECT_TRUE(outside.empty()) << "TEMP holds nothing outside the working folder while the extraction runs: "
                               << (outside.empty() ? "" : Utf8(outside.front()));
  EXPECT_EQ(FilesUnder(machine.temp).size(), FilesUnder(machine.temp + L"\\tmp-1voro").size())
      << "TEMP holds the working folder only";
  RemoveTools(deployment);
}

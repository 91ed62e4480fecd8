#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orv {

inline constexpr std::wstring_view kWorkingFolderName = L"tmp-1voro";
inline constexpr std::wstring_view kReportSuffix = L"_DECODE_INFO";

// The longest path Windows takes, in UTF-16 units.
inline constexpr std::size_t kMaxPathLength = 32767;

// "\" appended unless the text already ends with one (only "\" counts).
std::wstring WithTrailingBackslash(std::wstring_view folder);
// The trailing "\"s dropped, but a root's own: "C:\" and "\" stay.
std::wstring WithoutTrailingBackslash(std::wstring_view folder);

// A path that does not depend on the current directory or drive: a drive letter with its
// delimiter ("C:\", "C:/"), or two delimiters in front (a server share, a device).
bool IsFullPath(std::wstring_view path);

// A path every way in accepts before it opens anything: full, "X:\..." or "\\server\share...",
// within kMaxPathLength, of path characters only; not "\\?\" or "\\.\" device paths, no stream,
// and no last component that names a device (IsDeviceName). The same check for a path given and
// for one formed from a folder's listing.
bool IsPlainFullPath(const std::wstring& path);

// A name Windows before 11 opens as a device wherever it stands last in a path: CON, PRN, AUX,
// NUL, COM1-COM9, LPT1-LPT9 (and COM¹-³, LPT¹-³), CONIN$, CONOUT$, in any case, with any
// extension and with blanks before it. A folder may still hold a file of that name.
bool IsDeviceName(std::wstring_view fileName);

// The working folder as deployment forms it: TEMP with its delimiter, then "tmp-1voro".
std::wstring DeployWorkingFolder(std::wstring_view temp);

// The part of a path after its last "\" or ":".
std::wstring FileNameOf(std::wstring_view path);

// The part of a path up to and including its last "\" or ":" (empty without either).
std::wstring FolderOf(std::wstring_view path);

// A file name up to its first "."; empty when it holds no "." or begins with one.
std::wstring BaseNameOf(std::wstring_view fileName);

// The folders the tools archive puts at the top of the working folder.
inline constexpr std::wstring_view kToolFolderNames[] = {L"java", L"ring", L"license-tools"};

// Whether a licence's copy may take this name at the top of the working folder: not empty
// and not dots only, and not a tools folder's name, in any case, once the trailing dots and
// blanks that Windows drops from a name are gone.
bool IsLicenceCopyName(std::wstring_view fileName);

// Where auto-save writes the report of a licence file.
std::wstring ReportFilePath(std::wstring_view licencePath);

// The report's second name, for a run where ReportFilePath is taken: the licence's whole
// file name without its final extension, "_DECODE_INFO" and ".txt", in the licence's folder.
std::wstring SecondReportFilePath(std::wstring_view licencePath);

// Within one run of several licences, where a licence's report goes: ReportFilePath, unless
// an earlier licence of the run wrote that file (`written`, in any case); then
// SecondReportFilePath; empty when that was written too. A licence also takes its second
// name when its first one is the only name of a later licence of the run (`onlyNamesLater`:
// one whose two names are the same, such as "shop.lic" after "shop.2024.lic"), so that
// both reports are kept.
std::wstring RunReportFilePath(std::wstring_view licencePath, const std::vector<std::wstring>& written,
                               const std::vector<std::wstring>& onlyNamesLater = {});

// The licence's one report name when its two names are the same; empty otherwise.
std::wstring OnlyReportFilePath(std::wstring_view licencePath);

// The folder the save dialog proposes for a licence file: no trailing "\" for an ordinary
// folder, the drive root with its "\", a bare "X:" after a drive colon.
std::wstring ProposedFolder(std::wstring_view licencePath);

// The file name the save dialog proposes: base name and "_DECODE_INFO", no extension.
std::wstring ProposedReportName(std::wstring_view licencePath);

// For a 32-bit process on 64-bit Windows, where the system shows SysWOW64 under the name of
// System32: a full path under `windowsFolder`\System32, written in any case, with "/" or
// repeated delimiters, or after "\\?\", as the same path under `windowsFolder`\Sysnative,
// through which the real System32 is seen. Any other path unchanged.
std::wstring ThroughSysnative(std::wstring_view path, std::wstring_view windowsFolder);

}  // namespace orv

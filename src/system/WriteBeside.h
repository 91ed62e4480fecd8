#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace orv {

// The name this process writes a file's new content under before it takes the file's place:
// "<path>.orvandel-<pid>.tmp", in the file's own folder.
std::wstring BesideName(const std::wstring& path);

// Every file we write that outlives the run goes this way: the reports, the /csv table, ring's
// configuration and its users list. Only the tools' own files, unpacked into the working
// folder that goes at the close, are written straight (ExtractResource, the extraction).
//
// Creates or replaces the file at `path` with `bytes`, so that after a failure, a kill or a
// power cut it holds either its old content or the new one whole: written beside it
// (BesideName, created new, so that a file or link planted under that name is never opened),
// flushed to the disk, and renamed over it with write-through. `security` is the new file's
// (nullptr: what the folder gives). A target that could not be written in place (held open,
// read-only, a folder) is not replaced either. On failure raises the system's error for
// `path` (EFCreateError, or EWriteError when the write falls short), the file stays as it was
// and nothing is left beside it. What killed runs left beside files of that folder goes first
// (RemoveLeftoversOfEndedRuns).
void WriteFileBeside(const std::wstring& path, std::string_view bytes,
                     SECURITY_ATTRIBUTES* security = nullptr);

// Writes all of `bytes` into `file`. Gives the system's error (ERROR_SUCCESS when all went):
// a write that falls short without one is the disk's end, ERROR_DISK_FULL.
DWORD WriteAll(HANDLE file, std::string_view bytes);

// Deletes the files "*.orvandel-<pid>.tmp" directly in `folder` whose process no longer
// runs. A process that cannot be opened (another user's) is taken as running.
void RemoveLeftoversOfEndedRuns(const std::wstring& folder);

}  // namespace orv

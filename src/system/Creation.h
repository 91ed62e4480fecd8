#pragma once
#include <windows.h>

#include <string>

namespace orv {

// Every folder and file start-up makes (the working folder and what is unpacked into it, 1C,
// 1C\1CE and our files there) and the reports are made through these two, with the security
// each is given (nullptr: what the parent gives).
bool CreateFolderWith(const std::wstring& path, SECURITY_ATTRIBUTES* security);
HANDLE CreateFileWith(const std::wstring& path, DWORD access, DWORD share, SECURITY_ATTRIBUTES* security,
                      DWORD disposition);

// Told of each call above before it is made, on the thread that makes it: the path and the
// security it was handed. For the tests, which set it while nothing is being made; nullptr: none.
using CreationWatch = void (*)(const std::wstring& path, const SECURITY_ATTRIBUTES* security);
void WatchCreations(CreationWatch watch);

}  // namespace orv

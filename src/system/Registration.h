#pragma once
#include <windows.h>

#include <string>
#include <vector>

namespace orv {

// core/Registration's values written under `classes` (HKCU\Software\Classes, or a test's own
// key). On a failure everything already written is put back as it was, values and keys made,
// and the error is raised.
void RegisterProgram(HKEY classes, const std::wstring& program);

// Our values removed by name (from any copy of the program), then the keys of their paths that
// hold nothing any more. What went: "key" for a key, "key: value" for a value whose key stays.
std::vector<std::wstring> UnregisterProgram(HKEY classes);

// "/register" and "/unregister" for the current user: what was done on the parent's console or
// the standard output, a failure on the standard error; Explorer told. Returns the exit code:
// 0 done, 2 failed.
int RegistrationCommand(bool unregister);

}  // namespace orv

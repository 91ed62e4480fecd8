#pragma once
#include <windows.h>

#include <string>
#include <string_view>

namespace orv {

// Writes the RCDATA resource `name` of the program's own module to `folder` + `fileName`
// (no delimiter added; an empty file name means the resource's name), in one write straight
// from the loaded image, with `security` (nullptr: what the folder gives). EResNotFound
// "Resource %s not found", EFCreateError, EWriteError.
void ExtractResource(const std::wstring& name, const std::wstring& folder, const std::wstring& fileName,
                     SECURITY_ATTRIBUTES* security = nullptr);

// An RCDATA text resource read by the stored-text rule: decoded with the ANSI code page,
// every line followed by CR LF. EResNotFound when it is missing.
std::wstring LoadTextResource(const std::wstring& name);

// The bytes of an RCDATA resource where they lie in the loaded image (valid while the
// module is loaded). EResNotFound when it is missing.
std::string_view ResourceData(const std::wstring& name);

}  // namespace orv

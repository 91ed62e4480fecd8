#pragma once
#include <string>
#include <string_view>

namespace orv {

// The text shown when `license list` reports an error for a licence file.
std::wstring DecodingErrorText(std::wstring_view licenseFileName, std::wstring_view contactEmail);

std::wstring PinLine(std::wstring_view groupedPin);
std::wstring RegistrationNumberLine(std::wstring_view registrationNumber);
std::wstring AutoSaveLine(std::wstring_view reportPath);

// The lines of the version report, each appended right after its own command.
inline constexpr std::wstring_view kVersionsHeading = L"Используемые версии программ:";
std::wstring JavaVersionLine(std::wstring_view version);
std::wstring RingVersionLine(std::wstring_view version);
std::wstring ToolsVersionLine(std::wstring_view version);

}  // namespace orv

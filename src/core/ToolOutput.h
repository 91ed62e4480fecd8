#pragma once
#include <string>
#include <string_view>

namespace orv {

// `license list` failed: its output holds the word "Ошибка" (case-sensitive).
bool ReportsDecodingError(std::wstring_view listOutput);

// `license info` gave the registration information: some output besides blanks and line
// breaks, without the word "Ошибка".
bool GivesRegistrationInfo(std::wstring_view infoOutput);

// The list output up to its first "(", trimmed; empty without a "(".
std::wstring LicenseNameFrom(std::wstring_view listOutput);

struct LicenseName {
  std::wstring pin;
  std::wstring registrationNumber;
};

// Split at the first "-"; without one the PIN is empty and the whole name is the number.
LicenseName SplitLicenseName(std::wstring_view licenseName);

// Groups of three from the left joined by "-", no "-" at either end.
std::wstring GroupPin(std::wstring_view pin);

// The text between the first two double quotes; empty with fewer than two.
std::wstring JavaVersionFrom(std::wstring_view javaOutput);

// The whole output trimmed at both ends; inner line breaks stay.
std::wstring RingVersionFrom(std::wstring_view versionOutput);

// What follows "license@" (else the first "@", else the start) up to the next ":";
// empty when no ":" follows.
std::wstring ToolsVersionFrom(std::wstring_view helpOutput);

}  // namespace orv

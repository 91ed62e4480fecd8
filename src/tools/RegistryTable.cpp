// Prints what /register writes, one value a line as "key<TAB>name<TAB>data" in UTF-8, for the
// program at the path given: the Windows Installer package writes the same values under
// HKLM\Software\Classes (scripts/make-msi.py), so both come from this one table.
#include <cstdio>
#include <string>

#include "core/Registration.h"
#include "core/RunOverview.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: registry-table PROGRAM-PATH\n", stderr);
    return 2;
  }
  const std::string given = argv[1];
  for (const orv::RegistryValue& value : orv::RegistrationValues(std::wstring(given.begin(), given.end())))
    std::printf("%s\t%s\t%s\n", orv::ToUtf8(value.key).c_str(), orv::ToUtf8(value.name).c_str(),
                orv::ToUtf8(value.data).c_str());
  return 0;
}

#pragma once
#include <string>

namespace orv {

// The licence file's copy in the working folder, for one decode. Made with normal attributes
// after every file left at the top of the folder (an earlier copy, whatever its attributes)
// has gone, so the tools see this licence only; deleted when the object goes, success or not.
class LicenceCopy {
 public:
  LicenceCopy(const std::wstring& licencePath, const std::wstring& workingFolder);
  ~LicenceCopy();
  LicenceCopy(const LicenceCopy&) = delete;
  LicenceCopy& operator=(const LicenceCopy&) = delete;

  // False when the file could not be copied (moved or deleted after Open, a name the copy
  // cannot take): there is nothing for the tools to read.
  bool Made() const { return made_; }

 private:
  std::wstring path_;
  bool made_ = false;
};

}  // namespace orv

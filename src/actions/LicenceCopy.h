#pragma once
#include <string>

namespace orv {

// The licence file's copy in the working folder, for one decode. Made only from an existing
// file whose copy name is allowed (IsLicenceCopyName), with normal attributes, after every
// other file at the top of the folder (an earlier copy, whatever its attributes) has gone.
// When the object goes it deletes the copy it made, and nothing else, success or not.
class LicenceCopy {
 public:
  LicenceCopy(const std::wstring& licencePath, const std::wstring& workingFolder);
  ~LicenceCopy();
  LicenceCopy(const LicenceCopy&) = delete;
  LicenceCopy& operator=(const LicenceCopy&) = delete;

  // True when the copy is made and is the only file at the top of the working folder, so
  // the tools can read no other licence. False when the path names no file (a folder, a
  // missing file or drive), the copy cannot take its name or be made, or a file left there
  // could not be deleted (a leftover copy that another process holds open).
  bool Made() const { return alone_; }

 private:
  std::wstring path_;
  bool created_ = false;
  bool alone_ = false;
};

}  // namespace orv

#pragma once
#include <string>
#include <vector>

#include "core/RunOverview.h"

namespace orv {

// What a folder listing found: nothing there, its file names, or a folder that is there but
// could not be read (with the system's reason).
struct FolderListing {
  enum class State { Missing, Listed, Unreadable } state = State::Missing;
  std::vector<std::wstring> names;
  std::wstring reason;
};
FolderListing ListFolderFiles(const std::wstring& folder);

// Names in the order Explorer shows them: digits by their value, so "9.lic" before "10.lic".
void SortAsExplorer(std::vector<std::wstring>& names);

// The licence files directly in a folder, in Explorer's order.
std::vector<std::wstring> LicenceFileNamesAsExplorer(std::vector<std::wstring> namesInFolder);

// Two paths of one folder: the same file system object where both can be opened, else the
// same path text.
bool SameFolderOnDisk(const std::wstring& a, const std::wstring& b);

// This computer's licence folders in the platform's search order, read from the environment,
// the installed platform versions and their conf.cfg; and the folders searched only when those
// hold no licence.
std::vector<std::wstring> ThisComputersLicenceFolders();
std::vector<std::wstring> ThisComputersFallbackFolders();

// The licence files of this computer, folder by folder, each in Explorer's order, and the
// folders that are there but could not be read. A missing folder is no news.
struct FoundLicences {
  std::vector<std::wstring> paths;
  std::vector<UnreadableFolder> unreadable;
};
FoundLicences FindThisComputersLicences();

// The user's list separator (";" under the Russian locale), "," when the locale gives none.
std::wstring ListSeparator();
// The computer's name as %COMPUTERNAME% gives it, else as the system does.
std::wstring ComputerName();

}  // namespace orv

/*
 * Copies the paths out of a drop handle, then frees the handle, so the caller must not use it
 * afterwards.
 */
#include "system/DroppedFiles.h"

namespace orv {

std::vector<std::wstring> TakeDroppedFiles(HDROP drop) {
  std::vector<std::wstring> files;
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT i = 0; i < count; ++i) {
    // The length query leaves out the terminating null: a 10-character path gets 11 characters,
    // then is cut back to 10.
    std::wstring file(DragQueryFileW(drop, i, nullptr, 0) + 1, L'\0');
    file.resize(DragQueryFileW(drop, i, file.data(), static_cast<UINT>(file.size())));
    if (!file.empty()) files.push_back(std::move(file));
  }
  DragFinish(drop);
  return files;
}

}  // namespace orv

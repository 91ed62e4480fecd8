#include "system/HandOver.h"

#include "core/HandOver.h"

namespace orv {

bool HandOver(HWND running, const std::vector<std::wstring>& fullPaths) {
  const std::vector<unsigned char> bytes = EncodeHandOver(fullPaths);
  COPYDATASTRUCT data{kHandOverTag, static_cast<DWORD>(bytes.size()),
                      const_cast<unsigned char*>(bytes.data())};
  DWORD pid = 0;
  GetWindowThreadProcessId(running, &pid);
  // We were started by the user, so we may hand the right to come to the front on.
  AllowSetForegroundWindow(pid);
  DWORD_PTR taken = 0;
  // A decode blocks the running window while the tools run; give it time to answer.
  return SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data), SMTO_NORMAL, 120000,
                             &taken) &&
         taken == TRUE;
}

std::optional<std::vector<std::wstring>> ReceiveHandOver(const COPYDATASTRUCT& data) {
  return DecodeHandOver(data.dwData, static_cast<const unsigned char*>(data.lpData), data.cbData);
}

}  // namespace orv

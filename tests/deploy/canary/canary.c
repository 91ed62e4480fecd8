/* A library that must never be loaded: it marks the process when it is. Built as 7z.dll
   beside the tests (no exports) and as a CreateObject-only library for the format check. */
#include <windows.h>

#ifdef WITH_CREATE_OBJECT
__declspec(dllexport) HRESULT WINAPI CreateObject(const GUID* classId, const GUID* iid, void** object) {
  (void)classId;
  (void)iid;
  *object = NULL;
  return E_NOTIMPL;
}
#endif

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableW(L"ORVANDEL_CANARY", L"loaded");
  return TRUE;
}

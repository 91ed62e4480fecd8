/* A library that must never be loaded: it marks the process when it is. Built as 7z.dll
   beside the tests (no exports) and as a CreateObject-only library for the format check.
   Built with WITH_FORWARD, it is instead a 7-Zip library that passes every call on to the
   real one (named by ORVANDEL_CANARY_FORWARD) and counts the handlers made, in
   ORVANDEL_CANARY_HANDLERS: how many workers an extraction really had. */
#include <windows.h>

#ifdef WITH_FORWARD
typedef HRESULT(WINAPI* CreateObjectFunction)(const GUID*, const GUID*, void**);
typedef HRESULT(WINAPI* GetHandlerPropertyFunction)(ULONG, void*);

static FARPROC Real(const char* name) {
  static HMODULE real;
  if (!real) {
    wchar_t path[MAX_PATH];
    const DWORD length = GetEnvironmentVariableW(L"ORVANDEL_CANARY_FORWARD", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return NULL;
    real = LoadLibraryExW(path, NULL, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!real) return NULL;
  }
  return GetProcAddress(real, name);
}

__declspec(dllexport) HRESULT WINAPI CreateObject(const GUID* classId, const GUID* iid, void** object) {
  const CreateObjectFunction create = (CreateObjectFunction)(void (*)(void))Real("CreateObject");
  if (!create) return E_FAIL;
  const HRESULT made = create(classId, iid, object);
  if (made == S_OK) {
    wchar_t count[16] = L"0";
    GetEnvironmentVariableW(L"ORVANDEL_CANARY_HANDLERS", count, 16);
    wsprintfW(count, L"%d", _wtoi(count) + 1);
    SetEnvironmentVariableW(L"ORVANDEL_CANARY_HANDLERS", count);
  }
  return made;
}

__declspec(dllexport) HRESULT WINAPI GetHandlerProperty(ULONG property, void* value) {
  const GetHandlerPropertyFunction get = (GetHandlerPropertyFunction)(void (*)(void))Real("GetHandlerProperty");
  return get ? get(property, value) : E_FAIL;
}
#endif

#ifdef WITH_CREATE_OBJECT
__declspec(dllexport) HRESULT WINAPI CreateObject(const GUID* classId, const GUID* iid, void** object) {
  (void)classId;
  (void)iid;
  *object = NULL;
  return E_NOTIMPL;
}
#endif

#ifndef WITH_FORWARD
BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID reserved) {
  (void)instance;
  (void)reserved;
  if (reason == DLL_PROCESS_ATTACH) SetEnvironmentVariableW(L"ORVANDEL_CANARY", L"loaded");
  return TRUE;
}
#endif

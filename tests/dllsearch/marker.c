/* A library that only tells that it was loaded: when a process loads it,
 * it makes the empty file NAME.loaded beside itself (NAME being its own file
 * name, whatever it was copied as). It imports nothing but kernel32 and has
 * no C runtime, so that a copy of it may carry the name of any library. */
#include <windows.h>

BOOL WINAPI MarkerMain(HINSTANCE self, DWORD reason, LPVOID reserved)
{
    (void)reserved;
    if (reason == DLL_PROCESS_ATTACH) {
        char path[MAX_PATH + 8];
        DWORD n = GetModuleFileNameA(self, path, MAX_PATH);
        if (n > 0 && n < MAX_PATH) {
            lstrcatA(path, ".loaded");
            HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
            if (f != INVALID_HANDLE_VALUE)
                CloseHandle(f);
        }
    }
    return TRUE;
}

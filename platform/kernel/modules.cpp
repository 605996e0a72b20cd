// Libraries of the POSIX build. There are no library files: the system
// libraries that the platform layer provides and that programs look up at
// run time (kernel32, comctl32) are known here by name, each with the
// functions a program may ask it for. A name with a folder finds them only
// in the System folder, as a full path does on Windows; any other library
// is not found. Restricting where libraries are searched for is accepted
// (valid flags checked): there is nowhere else a library could come from.
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <strings.h>

#include <windows.h>
#include <commctrl.h>

#include "machine.h"

namespace {

struct CSystemModule
{
    const char* name;  // the file name, without ".dll"
    int loads;         // LoadLibrary calls not yet undone by FreeLibrary
    int alwaysLoaded;
};

// The functions a program may look up, by library. Found by code, not from
// a table of addresses: a table would be filled by a static constructor,
// and the program entry looks functions up before those run.
template <typename Function> FARPROC Address(Function f)
{
    return (FARPROC)(void (*)(void))f;
}

FARPROC Export(int module, const char* name)
{
    if (module == 0) {
        if (!strcmp(name, "GetModuleHandleA")) return Address(GetModuleHandleA);
        if (!strcmp(name, "GetProcAddress")) return Address(GetProcAddress);
        if (!strcmp(name, "LoadLibraryA")) return Address(LoadLibraryA);
        if (!strcmp(name, "LoadLibraryExA")) return Address(LoadLibraryExA);
        if (!strcmp(name, "FreeLibrary")) return Address(FreeLibrary);
        if (!strcmp(name, "SetDefaultDllDirectories")) return Address(SetDefaultDllDirectories);
        if (!strcmp(name, "SetDllDirectoryA")) return Address(SetDllDirectoryA);
    } else if (module == 1) {
        if (!strcmp(name, "InitCommonControls")) return Address(InitCommonControls);
    }
    return 0;
}

CSystemModule g_modules[] = {
    {"kernel32", 0, 1},
    {"comctl32", 0, 0},
};
const int kModuleCount = sizeof(g_modules) / sizeof(g_modules[0]);

// Module handles: a small number per library, never a valid pointer and
// never the program's own handle.
const uintptr_t kModuleBase = 0x7a000000;

HMODULE HandleOf(int index)
{
    return (HMODULE)(kModuleBase + 0x10000 * (uintptr_t)index);
}

int IndexOf(HMODULE module)
{
    for (int i = 0; i < kModuleCount; i++) {
        if (HandleOf(i) == module)
            return i;
    }
    return -1;
}

// The library a name means: its file name, with or without ".dll", and any
// folder in front of it must be the System folder.
int Find(LPCSTR name)
{
    if (!name || !*name)
        return -1;
    const char* base = name;
    for (const char* p = name; *p; ++p) {
        if (*p == '\\' || *p == '/')
            base = p + 1;
    }
    if (base != name) {
        size_t folder = (size_t)(base - name) - 1;
        if (folder != strlen(KV_SYSTEM_DIR) || strncasecmp(name, KV_SYSTEM_DIR, folder) != 0)
            return -1;
    }
    size_t n = strlen(base);
    if (n > 4 && !strcasecmp(base + n - 4, ".dll"))
        n -= 4;
    for (int i = 0; i < kModuleCount; i++) {
        if (strlen(g_modules[i].name) == n && !strncasecmp(base, g_modules[i].name, n))
            return i;
    }
    return -1;
}

} // namespace

// The system library a name means when it is loaded, else none.
HMODULE KvLoadedSystemModule(LPCSTR name)
{
    int i = Find(name);
    if (i < 0 || (!g_modules[i].alwaysLoaded && g_modules[i].loads == 0))
        return 0;
    return HandleOf(i);
}

int KvSystemModuleFileName(HMODULE module, char* buffer, size_t size)
{
    int i = IndexOf(module);
    if (i < 0)
        return 0;
    snprintf(buffer, size, "%s\\%s.dll", KV_SYSTEM_DIR, g_modules[i].name);
    return 1;
}

extern "C" HMODULE WINAPI LoadLibraryExA(LPCSTR name, HANDLE reserved, DWORD flags)
{
    const DWORD known = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS |
                        LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    if (reserved || (flags & ~known)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int i = Find(name);
    if (i < 0) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    g_modules[i].loads++;
    return HandleOf(i);
}

extern "C" HMODULE WINAPI LoadLibraryA(LPCSTR name)
{
    return LoadLibraryExA(name, 0, 0);
}

extern "C" BOOL WINAPI FreeLibrary(HMODULE module)
{
    int i = IndexOf(module);
    if (i < 0 || g_modules[i].loads == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    g_modules[i].loads--;
    return TRUE;
}

extern "C" FARPROC WINAPI GetProcAddress(HMODULE module, LPCSTR name)
{
    int i = IndexOf(module);
    if (i < 0 || (!g_modules[i].alwaysLoaded && g_modules[i].loads == 0)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return 0;
    }
    FARPROC address = name && (uintptr_t)name > 0xffff ? Export(i, name) : 0;
    if (!address)
        SetLastError(ERROR_PROC_NOT_FOUND);
    return address;
}

extern "C" BOOL WINAPI SetDefaultDllDirectories(DWORD flags)
{
    const DWORD known = LOAD_LIBRARY_SEARCH_APPLICATION_DIR | LOAD_LIBRARY_SEARCH_USER_DIRS |
                        LOAD_LIBRARY_SEARCH_SYSTEM32 | LOAD_LIBRARY_SEARCH_DEFAULT_DIRS;
    if (!flags || (flags & ~known)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

// A folder to search besides the usual ones, or "" for none: there are none.
extern "C" BOOL WINAPI SetDllDirectoryA(LPCSTR)
{
    return TRUE;
}

// The current user's Programs folder, read from the shell's folder list in
// the registry, and paths below it.
#include <windows.h>

#include "startmenu.h"

#include <string.h>

int AppendPathPart(char* path, const char* name)
{
    size_t used = strlen(path);
    if (used + 1 + strlen(name) >= KV_START_MENU_PATH)
        return 0;
    path[used] = '\\';
    strcpy(path + used + 1, name);
    return 1;
}

int StartMenuPath(char* path, const char* name)
{
    path[0] = 0;
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_CURRENT_USER,
                      "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders", 0,
                      KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return 0;
    // One byte more than a path may take, so a value that fills the whole
    // buffer is seen as too long rather than cut.
    char value[KV_START_MENU_PATH + 1];
    DWORD size = KV_START_MENU_PATH;
    DWORD type = 0;
    memset(value, 0, sizeof(value));
    LONG result = RegQueryValueExA(key, "Programs", 0, &type, (BYTE*)value, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS || type != REG_SZ || !value[0] ||
        strlen(value) >= KV_START_MENU_PATH)
        return 0;
    strcpy(path, value);
    if (AppendPathPart(path, name))
        return 1;
    path[0] = 0;
    return 0;
}

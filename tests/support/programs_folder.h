// The current user's Start-menu Programs folder as the shell's folder list
// in the registry gives it, read independently of the code under test.
#ifndef KV_TESTS_PROGRAMS_FOLDER_H
#define KV_TESTS_PROGRAMS_FOLDER_H

#include <windows.h>

#include <string>

// The folder, or "" when the registry does not name it.
inline std::string ProgramsFolder()
{
    HKEY key = 0;
    char value[261] = {0};
    DWORD size = 260;
    if (RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                      0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "";
    RegQueryValueExA(key, "Programs", 0, 0, (BYTE*)value, &size);
    RegCloseKey(key);
    return value;
}

#endif

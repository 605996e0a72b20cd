// Program objects through the registry's Programs folder and the shell's
// link object.
#include <windows.h>
#include <objbase.h>
#include <shlobj.h>

#include "programobject.h"

#include <string.h>

#include "classlib/strings.h"
#include "package/macros.h"
#include "package/startmenu.h"

// Makes a folder when kind is "WPFolder" (ignoring case), otherwise a shell link. Returns 1 when
// the folder's path could be built, or when the link was saved.
int CreateProgramObject(const char* kind, const char* name, const char* target,
                        const char* arguments, const char* workingDirectory, const char* folder)
{
    char path[KV_START_MENU_PATH];
    CString folderKind((char*)"WPFolder");
    if (folderKind.EqualsIgnoreCase((char*)kind)) {
        if (!StartMenuPath(path, name))
            return 0;
        // The result is not checked, so a folder that already exists still counts as made.
        CreateDirectoryA(path, 0);
        return 1;
    }

    int made = 0;
    // Every path through the link branch reaches the matching CoUninitialize below.
    CoInitialize(0);
    IShellLinkA* link = 0;
    if (CoCreateInstance(CLSID_ShellLink, 0, CLSCTX_INPROC_SERVER, IID_IShellLinkA,
                         (void**)&link) == S_OK) {
        IPersistFile* persist = 0;
        // If this query fails, persist stays 0: the link is set up but never saved, and made stays
        // 0.
        link->QueryInterface(IID_IPersistFile, (void**)&persist);
        link->SetPath(target);
        link->SetArguments(arguments);
        link->SetDescription(name);
        link->SetWorkingDirectory(workingDirectory);
        // Only a target containing ".exe" anywhere (ignoring case) gives its own first icon.
        if (StrFindNoCase((char*)target, ".exe"))
            link->SetIconLocation(target, 0);
        if (persist) {
            if (StartMenuPath(path, folder)) {
                CreateDirectoryA(path, 0);
                // Requiring strlen + 4 < KV_START_MENU_PATH leaves room for the four characters of
                // ".lnk" and the closing NUL.
                if (AppendPathPart(path, name) && strlen(path) + 4 < KV_START_MENU_PATH) {
                    strcat(path, ".lnk");
                    WCHAR wide[KV_START_MENU_PATH];
                    // Save takes a wide path. The conversion uses the ANSI code page and returns 0
                    // when the result does not fit, leaving made at 0.
                    if (MultiByteToWideChar(CP_ACP, 0, path, -1, wide, KV_START_MENU_PATH) > 0)
                        made = persist->Save(wide, TRUE) == S_OK;
                }
            }
            persist->Release();
        }
        link->Release();
    }
    CoUninitialize();
    return made;
}

// Paths below the current user's Start-menu Programs folder: where the
// installation makes its program objects and the uninstaller removes them.
#ifndef KV_PACKAGE_STARTMENU_H
#define KV_PACKAGE_STARTMENU_H

// Size of every buffer that holds such a path.
#define KV_START_MENU_PATH 260

// Reads the Programs folder afresh from the registry into path, a buffer of
// KV_START_MENU_PATH bytes, and appends "\" and name. 0 when the folder
// cannot be read or the whole path would not fit; path is then empty, so it
// never names a file.
int StartMenuPath(char* path, const char* name);

// Appends "\" and name to path, a buffer of KV_START_MENU_PATH bytes, when
// the result fits (1); otherwise path is left as it was (0).
int AppendPathPart(char* path, const char* name);

#endif

// What a path names, before anything is written to or removed from it:
// a full path from a drive or a network share, a device instead of a file,
// a name that climbs out of the folder it is meant to stay in.
#ifndef KV_PACKAGE_PATHNAMES_H
#define KV_PACKAGE_PATHNAMES_H

// 1 for a path from the root of a drive ("C:\...") or of a network share
// ("\\server\share..."); 0 for an empty, relative or drive-relative path
// ("Zorva", "C:Zorva", "\Zorva").
int KvIsFullPath(const char* path);

// 1 when a part of the path between backslashes names a device (CON, PRN,
// AUX, NUL, COM1 to COM9, LPT1 to LPT9, without regard to case, with or
// without an extension): Windows opens the device, not a file, under such
// a name in any folder.
int KvNamesDevice(const char* path);

// 1 when a part of the path between backslashes (or slashes) is "..": a
// name meant to stay below a folder would leave it.
int KvClimbsOut(const char* path);

#endif

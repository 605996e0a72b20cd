// The kernel's handle table: file handles are small numbers (multiples of
// 4, as on Windows) indexing this table, so a stale or made-up handle is
// refused instead of followed.
#ifndef KV_PLATFORM_KERNEL_HANDLES_H
#define KV_PLATFORM_KERNEL_HANDLES_H

#include <time.h>

#include <windef.h>

struct KvFileHandle
{
    int used;
    int fd;
    int ownsFd;       // 0 for a handle lent to a C stream's descriptor
    int isFolder;
    int stamped;      // SetFileTime was called: keep those times
    struct timespec stamp[2]; // access, write (UTIME_OMIT for unchanged)
    int writeError;   // errno of a held-back write that failed, still to report
    // The file's identity, and what this handle may do with it and lets
    // others do (CreateFileA's access and share mode); 0 for handles that
    // do not take part in sharing.
    int sharing;
    int identified;   // dev and ino are known (asked of fd when first needed)
    unsigned long long dev;
    unsigned long long ino;
    int reads;
    int writes;
    DWORD share;
};

// Share modes, as far as one process can keep them: a file opened through
// CreateFileA refuses, within this process, an open, a delete or a rename
// that its share mode does not allow (ERROR_SHARING_VIOLATION). Other host
// processes are not held back: the host has no such locks.
// 1 when a new handle reading and/or writing the file with the share mode
// share may open beside the handles open now.
int KvShareAllowsOpen(unsigned long long dev, unsigned long long ino, int reads, int writes, DWORD share);
// 1 when the file may be deleted or renamed: every handle open on it lets
// others delete it.
int KvShareAllowsDelete(unsigned long long dev, unsigned long long ino);

// The entry of a handle, or null (last error ERROR_INVALID_HANDLE). Writes
// held back for any handle reach the file first, so whatever the caller
// does through the entry sees them.
KvFileHandle* KvLookUpHandle(HANDLE handle);

// Small writes through a file handle are held back in one buffer, so that a
// file written a few hundred bytes at a time costs a system call per 64 KB,
// not per write. Everything that could see the file (any handle operation,
// any path, the end of the process) first passes them on to the file; a
// failure is reported by the next WriteFile or CloseHandle of the handle.
void KvFlushWrites();

// A new handle over fd; the handle owns and closes the descriptor unless
// ownsFd is 0. INVALID_HANDLE_VALUE when the table is full.
HANDLE KvNewHandle(int fd, int ownsFd, int isFolder);

// The handle lent to a C stream's descriptor (see _get_osfhandle), made on
// first use.
HANDLE KvHandleForDescriptor(int fd);

// Puts the times set through the handle lent to fd back on the file (a
// write since then has moved them) and forgets the handle. Called before a
// stream over fd is closed.
void KvReleaseDescriptor(int fd);

// Thread and event handles (threads.cpp) take values no file handle takes:
// 1 for a value in their range; CloseHandle closes them there.
int KvIsSyncHandle(HANDLE handle);
BOOL KvCloseSyncHandle(HANDLE handle);

#endif

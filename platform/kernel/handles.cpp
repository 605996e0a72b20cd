// File handles: CreateFileA, ReadFile, WriteFile, SetFilePointer,
// CloseHandle and the handle-based file times, over host descriptors.
#include "handles.h"

#include <errno.h>
#include <stdlib.h>
#include <fcntl.h>
#include <pthread.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <io.h>
#include <windows.h>

#include "machine.h"

namespace {

enum { kMaxHandles = 2048 };
KvFileHandle g_handles[kMaxHandles];
// Slots from here on have never been used.
int g_handlesTop = 0;
thread_local DWORD g_lastError = 0;

// FILETIME counts 100 ns steps from 1601-01-01; the host counts seconds
// from 1970-01-01.
const long long kEpochDifference = 11644473600LL;

void ToTimespec(const FILETIME* time, struct timespec* out)
{
    unsigned long long value = ((unsigned long long)time->dwHighDateTime << 32) | time->dwLowDateTime;
    // Zero and all ones both mean "leave this time as it is".
    if (value == 0 || value == 0xFFFFFFFFFFFFFFFFULL) {
        out->tv_sec = 0;
        out->tv_nsec = UTIME_OMIT;
        return;
    }
    out->tv_sec = (time_t)((long long)(value / 10000000ULL) - kEpochDifference);
    out->tv_nsec = (long)((value % 10000000ULL) * 100);
}

void FromTimespec(const struct timespec* time, FILETIME* out)
{
    long long seconds = (long long)time->tv_sec + kEpochDifference;
    unsigned long long value = seconds < 0 ? 0 : (unsigned long long)seconds * 10000000ULL +
                                                      (unsigned long long)time->tv_nsec / 100;
    out->dwLowDateTime = (DWORD)value;
    out->dwHighDateTime = (DWORD)(value >> 32);
}

// A handle taking part in sharing knows its file's identity; 0 for one that
// takes no part (or whose descriptor cannot tell).
int Identify(KvFileHandle* entry)
{
    if (!entry->sharing)
        return 0;
    if (!entry->identified) {
        struct stat st;
        if (fstat(entry->fd, &st) != 0) {
            entry->sharing = 0;
            return 0;
        }
        entry->dev = st.st_dev;
        entry->ino = st.st_ino;
        entry->identified = 1;
    }
    return 1;
}

void Reapply(KvFileHandle* entry)
{
    if (entry->stamped)
        futimens(entry->fd, entry->stamp);
}

// The table slot a handle value names, in use or not; -1 for a value that
// cannot be a handle.
int IndexOf(HANDLE handle)
{
    uintptr_t value = (uintptr_t)handle;
    if (value == 0 || value % 4 != 0 || value / 4 > kMaxHandles)
        return -1;
    return (int)(value / 4) - 1;
}

// Writes to one descriptor until all count bytes are out. 0 with errno set.
int WriteOut(int fd, const char* data, DWORD count, DWORD* done)
{
    *done = 0;
    if (count > 0)
        KvStepOnDescriptor("bytes written", fd);
    while (*done < count) {
        ssize_t n = ::write(fd, data + *done, count - *done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return 0;
        }
        *done += (DWORD)n;
    }
    return 1;
}

// The held-back writes: at most one handle's at a time.
enum { kHeldBytes = 64 * 1024 };
struct HeldWrites
{
    int index;  // of the handle; -1 for none
    DWORD used;
    char data[kHeldBytes];
};
HeldWrites g_held = {-1, 0, {0}};
int g_flushAtExit;
// The held bytes and the write errors they leave are shared by every
// thread that touches a handle (the package check reads on a thread of its
// own): one lock guards them. It is recursive, as Hold flushes.
pthread_mutex_t g_heldLock = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

class CHeldLock
{
public:
    CHeldLock() { pthread_mutex_lock(&g_heldLock); }
    ~CHeldLock() { pthread_mutex_unlock(&g_heldLock); }

private:
    CHeldLock(const CHeldLock&);
};

void FlushAtExit()
{
    KvFlushWrites();
}

// Takes the write into the held bytes when it fits; 0 when it goes
// straight to the file, behind whatever was held before it.
int Hold(int index, const void* buffer, DWORD count)
{
    CHeldLock lock;
    if (g_held.index != index || count >= kHeldBytes || g_held.used + count > kHeldBytes) {
        KvFlushWrites();
        if (count >= kHeldBytes || g_handles[index].writeError)
            return 0;
    }
    if (!g_flushAtExit) {
        g_flushAtExit = 1;
        atexit(FlushAtExit);
    }
    g_held.index = index;
    memcpy(g_held.data + g_held.used, buffer, count);
    g_held.used += count;
    return 1;
}

// Reports a held-back write that failed, once. 1 when there was none.
int ReportWriteError(KvFileHandle* entry)
{
    CHeldLock lock;
    if (!entry->writeError)
        return 1;
    KvSetErrorFromErrno(entry->writeError == EBADF ? EACCES : entry->writeError, 0);
    entry->writeError = 0;
    return 0;
}

} // namespace

void KvFlushWrites()
{
    CHeldLock lock;
    if (g_held.index < 0)
        return;
    KvFileHandle* entry = &g_handles[g_held.index];
    DWORD done = 0;
    if (!WriteOut(entry->fd, g_held.data, g_held.used, &done))
        entry->writeError = errno;
    // Times set through the handle stay: writing does not move them.
    Reapply(entry);
    g_held.index = -1;
    g_held.used = 0;
}

extern "C" DWORD WINAPI GetLastError(void)
{
    return g_lastError;
}

extern "C" void WINAPI SetLastError(DWORD error)
{
    g_lastError = error;
}

KvFileHandle* KvLookUpHandle(HANDLE handle)
{
    KvFlushWrites();
    int index = IndexOf(handle);
    if (index < 0 || !g_handles[index].used) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    return &g_handles[index];
}

HANDLE KvNewHandle(int fd, int ownsFd, int isFolder)
{
    for (int i = 0; i < kMaxHandles; i++) {
        if (g_handles[i].used)
            continue;
        KvFileHandle* entry = &g_handles[i];
        memset(entry, 0, sizeof *entry);
        if (i >= g_handlesTop)
            g_handlesTop = i + 1;
        entry->used = 1;
        entry->fd = fd;
        entry->ownsFd = ownsFd;
        entry->isFolder = isFolder;
        return (HANDLE)(uintptr_t)((i + 1) * 4);
    }
    SetLastError(ERROR_TOO_MANY_OPEN_FILES);
    return INVALID_HANDLE_VALUE;
}

int KvShareAllowsOpen(unsigned long long dev, unsigned long long ino, int reads, int writes, DWORD share)
{
    for (int i = 0; i < g_handlesTop; i++) {
        const KvFileHandle* e = &g_handles[i];
        if (!e->used || !Identify(&g_handles[i]) || e->dev != dev || e->ino != ino)
            continue;
        if ((reads && !(e->share & FILE_SHARE_READ)) || (writes && !(e->share & FILE_SHARE_WRITE)) ||
            (e->reads && !(share & FILE_SHARE_READ)) || (e->writes && !(share & FILE_SHARE_WRITE)))
            return 0;
    }
    return 1;
}

int KvShareAllowsDelete(unsigned long long dev, unsigned long long ino)
{
    for (int i = 0; i < g_handlesTop; i++) {
        const KvFileHandle* e = &g_handles[i];
        if (e->used && Identify(&g_handles[i]) && e->dev == dev && e->ino == ino && !(e->share & FILE_SHARE_DELETE))
            return 0;
    }
    return 1;
}

HANDLE KvHandleForDescriptor(int fd)
{
    for (int i = 0; i < kMaxHandles; i++) {
        if (g_handles[i].used && !g_handles[i].ownsFd && g_handles[i].fd == fd)
            return (HANDLE)(uintptr_t)((i + 1) * 4);
    }
    return KvNewHandle(fd, 0, 0);
}

void KvReleaseDescriptor(int fd)
{
    for (int i = 0; i < kMaxHandles; i++) {
        if (g_handles[i].used && !g_handles[i].ownsFd && g_handles[i].fd == fd) {
            Reapply(&g_handles[i]);
            g_handles[i].used = 0;
        }
    }
}

extern "C" intptr_t _get_osfhandle(int fd)
{
    if (fd < 0 || fcntl(fd, F_GETFD) < 0) {
        errno = EBADF;
        return -1;
    }
    HANDLE handle = KvHandleForDescriptor(fd);
    return handle == INVALID_HANDLE_VALUE ? -1 : (intptr_t)handle;
}

extern "C" HANDLE WINAPI CreateFileA(LPCSTR path, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES attributes,
                                     DWORD disposition, DWORD flags, HANDLE templateFile)
{
    (void)attributes;
    (void)templateFile;
    char host[KV_HOST_PATH_MAX];
    KvFound found;
    if (!KvMapPathFound(path, host, sizeof host, &found))
        return INVALID_HANDLE_VALUE;
    int reading = (access & (GENERIC_READ | GENERIC_ALL | FILE_READ_DATA)) != 0;
    int writing = (access & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA)) != 0;
    int openFlags = O_CLOEXEC;
    int existsError = 0;
    switch (disposition) {
    case CREATE_NEW:
        openFlags |= O_CREAT | O_EXCL;
        break;
    case CREATE_ALWAYS:
        openFlags |= O_CREAT | O_TRUNC;
        existsError = 1;
        break;
    case OPEN_EXISTING:
        break;
    case OPEN_ALWAYS:
        openFlags |= O_CREAT;
        existsError = 1;
        break;
    case TRUNCATE_EXISTING:
        if (!writing) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return INVALID_HANDLE_VALUE;
        }
        openFlags |= O_TRUNC;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    // What is there, a link followed to what it points to.
    struct stat st;
    int existed;
    if (found.looked && (!found.exists || !S_ISLNK(found.st.st_mode))) {
        existed = found.exists;
        st = found.st;
    } else {
        existed = stat(host, &st) == 0;
    }
    if (existed && S_ISDIR(st.st_mode)) {
        // A folder opens only for its attributes and times, and only when
        // asked for with backup semantics.
        if (!(flags & FILE_FLAG_BACKUP_SEMANTICS) || (openFlags & (O_EXCL | O_TRUNC))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return INVALID_HANDLE_VALUE;
        }
        int fd = open(host, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) {
            KvSetErrorFromErrno(errno, host);
            return INVALID_HANDLE_VALUE;
        }
        HANDLE handle = KvNewHandle(fd, 1, 1);
        if (handle == INVALID_HANDLE_VALUE)
            close(fd);
        else
            SetLastError(existsError ? ERROR_ALREADY_EXISTS : 0);
        return handle;
    }
    // Before anything is truncated: what the handles open on the file allow.
    if (existed && !KvShareAllowsOpen(st.st_dev, st.st_ino, reading, writing || (openFlags & O_TRUNC), share)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    if (writing && reading)
        openFlags |= O_RDWR;
    else if (writing || (openFlags & O_TRUNC))
        openFlags |= reading ? O_RDWR : O_WRONLY;
    else
        openFlags |= O_RDONLY;
    mode_t mode = (flags & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
    if (openFlags & (O_CREAT | O_TRUNC))
        KvStep("a file created or opened for writing", host);
    int fd = open(host, openFlags, mode);
    if (fd < 0) {
        if (errno == EEXIST)
            SetLastError(ERROR_FILE_EXISTS);
        else
            KvSetErrorFromErrno(errno, host);
        return INVALID_HANDLE_VALUE;
    }
    HANDLE handle = KvNewHandle(fd, 1, 0);
    if (handle == INVALID_HANDLE_VALUE) {
        close(fd);
        return handle;
    }
    // The file's identity is asked of the descriptor when a share mode is
    // first checked against this handle.
    KvFileHandle* entry = &g_handles[IndexOf(handle)];
    entry->sharing = 1;
    entry->reads = reading;
    entry->writes = writing;
    entry->share = share;
    SetLastError(existsError && existed ? ERROR_ALREADY_EXISTS : 0);
    return handle;
}

// With an OVERLAPPED the read is positioned (pread): threads reading one
// handle at offsets of their own never move each other's place. The file
// pointer is left behind the bytes read, as Windows leaves it.
extern "C" BOOL WINAPI ReadFile(HANDLE file, LPVOID buffer, DWORD count, LPDWORD read, LPOVERLAPPED overlapped)
{
    if (read)
        *read = 0;
    KvFileHandle* entry = KvLookUpHandle(file);
    if (!entry)
        return FALSE;
    off_t at = overlapped ? (off_t)(((unsigned long long)overlapped->OffsetHigh << 32) | overlapped->Offset) : 0;
    DWORD done = 0;
    while (done < count) {
        ssize_t n = overlapped ? ::pread(entry->fd, (char*)buffer + done, count - done, at + (off_t)done)
                               : ::read(entry->fd, (char*)buffer + done, count - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            KvSetErrorFromErrno(errno == EBADF ? EACCES : errno, 0);
            return FALSE;
        }
        if (n == 0)
            break;
        done += (DWORD)n;
    }
    if (read)
        *read = done;
    if (overlapped) {
        overlapped->Internal = 0;
        overlapped->InternalHigh = done;
        lseek(entry->fd, at + (off_t)done, SEEK_SET);
        // A positioned read that starts at or past the end reads nothing
        // and fails.
        if (done == 0 && count > 0) {
            SetLastError(ERROR_HANDLE_EOF);
            return FALSE;
        }
    }
    return TRUE;
}

extern "C" BOOL WINAPI WriteFile(HANDLE file, LPCVOID buffer, DWORD count, LPDWORD written,
                                 LPOVERLAPPED overlapped)
{
    (void)overlapped;
    if (written)
        *written = 0;
    // The handle's own held-back bytes stay held: this write goes behind them.
    CHeldLock lock;
    int index = IndexOf(file);
    KvFileHandle* entry = index >= 0 && index == g_held.index ? &g_handles[index] : KvLookUpHandle(file);
    if (!entry)
        return FALSE;
    if (!ReportWriteError(entry))
        return FALSE;
    // A handle that owns its descriptor and names a file may hold its writes
    // back; one lent to a C stream writes through, in step with the stream.
    if (entry->ownsFd && !entry->isFolder && Hold((int)(entry - g_handles), buffer, count)) {
        if (written)
            *written = count;
        return TRUE;
    }
    // Making room may have passed held bytes on, and failed.
    if (!ReportWriteError(entry))
        return FALSE;
    DWORD done = 0;
    int ok = WriteOut(entry->fd, (const char*)buffer, count, &done);
    if (!ok)
        KvSetErrorFromErrno(errno == EBADF ? EACCES : errno, 0);
    // Times set through this handle stay: writing does not move them.
    Reapply(entry);
    if (written)
        *written = done;
    return ok ? TRUE : FALSE;
}

extern "C" DWORD WINAPI SetFilePointer(HANDLE file, LONG distance, PLONG distanceHigh, DWORD method)
{
    KvFileHandle* entry = KvLookUpHandle(file);
    if (!entry)
        return INVALID_SET_FILE_POINTER;
    long long offset = distanceHigh ? (long long)(((unsigned long long)(DWORD)*distanceHigh << 32) | (DWORD)distance)
                                    : (long long)distance;
    int whence;
    switch (method) {
    case FILE_BEGIN:
        whence = SEEK_SET;
        break;
    case FILE_CURRENT:
        whence = SEEK_CUR;
        break;
    case FILE_END:
        whence = SEEK_END;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_SET_FILE_POINTER;
    }
    off_t base = 0;
    if (whence == SEEK_CUR)
        base = lseek(entry->fd, 0, SEEK_CUR);
    else if (whence == SEEK_END)
        base = lseek(entry->fd, 0, SEEK_END);
    if (base < 0 || (long long)base + offset < 0) {
        if (base >= 0 && whence != SEEK_CUR)
            lseek(entry->fd, 0, SEEK_CUR);
        SetLastError(ERROR_NEGATIVE_SEEK);
        return INVALID_SET_FILE_POINTER;
    }
    off_t position = lseek(entry->fd, (off_t)((long long)base + offset), SEEK_SET);
    if (position < 0) {
        KvSetErrorFromErrno(errno, 0);
        return INVALID_SET_FILE_POINTER;
    }
    if (distanceHigh)
        *distanceHigh = (LONG)((unsigned long long)position >> 32);
    SetLastError(0);
    return (DWORD)position;
}

extern "C" BOOL WINAPI SetEndOfFile(HANDLE file)
{
    KvFileHandle* entry = KvLookUpHandle(file);
    if (!entry)
        return FALSE;
    off_t position = lseek(entry->fd, 0, SEEK_CUR);
    if (position < 0 || ftruncate(entry->fd, position) != 0) {
        KvSetErrorFromErrno(errno == EINVAL || errno == EBADF ? EACCES : errno, 0);
        return FALSE;
    }
    Reapply(entry);
    return TRUE;
}

extern "C" DWORD WINAPI GetFileSize(HANDLE file, LPDWORD sizeHigh)
{
    KvFileHandle* entry = KvLookUpHandle(file);
    struct stat st;
    if (!entry || fstat(entry->fd, &st) != 0) {
        if (entry)
            KvSetErrorFromErrno(errno, 0);
        return INVALID_FILE_SIZE;
    }
    if (sizeHigh)
        *sizeHigh = (DWORD)((unsigned long long)st.st_size >> 32);
    SetLastError(0);
    return (DWORD)st.st_size;
}

extern "C" BOOL WINAPI FlushFileBuffers(HANDLE file)
{
    // Passing held-back bytes on may fail (a full disk): that is reported
    // here, as Windows reports a write it could not make when flushing.
    KvFileHandle* entry = KvLookUpHandle(file);
    if (!entry)
        return FALSE;
    if (!ReportWriteError(entry))
        return FALSE;
    if (fsync(entry->fd) != 0 && errno != EINVAL && errno != EROFS) {
        KvSetErrorFromErrno(errno, 0);
        return FALSE;
    }
    return TRUE;
}

extern "C" BOOL WINAPI CloseHandle(HANDLE object)
{
    if (KvIsSyncHandle(object))
        return KvCloseSyncHandle(object);
    KvFileHandle* entry = KvLookUpHandle(object);
    if (!entry)
        return FALSE;
    // A handle that owns its descriptor has put its times back after each
    // of its writes already; one lent to a C stream has not.
    if (!entry->ownsFd)
        Reapply(entry);
    int ok = ReportWriteError(entry);
    if (entry->ownsFd && close(entry->fd) != 0 && ok) {
        KvSetErrorFromErrno(errno, 0);
        ok = 0;
    }
    entry->used = 0;
    return ok ? TRUE : FALSE;
}

extern "C" BOOL WINAPI GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite)
{
    KvFileHandle* entry = KvLookUpHandle(file);
    if (!entry)
        return FALSE;
    struct stat st;
    if (fstat(entry->fd, &st) != 0) {
        KvSetErrorFromErrno(errno, 0);
        return FALSE;
    }
    if (creation) {
        // The host keeps no creation time it lets us set; the change time
        // comes closest to "when this file came into being" for a file we
        // wrote ourselves.
        struct statx sx;
        if (statx(entry->fd, "", AT_EMPTY_PATH, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
            struct timespec birth;
            birth.tv_sec = (time_t)sx.stx_btime.tv_sec;
            birth.tv_nsec = (long)sx.stx_btime.tv_nsec;
            FromTimespec(&birth, creation);
        } else {
            FromTimespec(&st.st_ctim, creation);
        }
    }
    if (lastAccess)
        FromTimespec(&st.st_atim, lastAccess);
    if (lastWrite)
        FromTimespec(&st.st_mtim, lastWrite);
    return TRUE;
}

extern "C" BOOL WINAPI SetFileTime(HANDLE file, const FILETIME* creation, const FILETIME* lastAccess,
                                   const FILETIME* lastWrite)
{
    (void)creation;
    KvFileHandle* entry = KvLookUpHandle(file);
    if (!entry)
        return FALSE;
    struct timespec times[2];
    times[0].tv_sec = times[1].tv_sec = 0;
    times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
    if (lastAccess)
        ToTimespec(lastAccess, &times[0]);
    if (lastWrite)
        ToTimespec(lastWrite, &times[1]);
    if (futimens(entry->fd, times) != 0) {
        KvSetErrorFromErrno(errno, 0);
        return FALSE;
    }
    // Remember the times: Windows keeps times set through a handle even
    // when the handle writes afterwards, so they are put back after every
    // later write and when the handle is closed.
    for (int i = 0; i < 2; i++) {
        if (times[i].tv_nsec != UTIME_OMIT || !entry->stamped)
            entry->stamp[i] = times[i];
    }
    entry->stamped = 1;
    return TRUE;
}

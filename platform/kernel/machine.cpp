// The machine in the prefix folder and the mapping of Windows paths to host
// paths. Windows paths are 1252 text with "\" or "/" separators, drive
// letters and names compared without regard to case; host names are UTF-8.
#include "machine.h"

#include "handles.h"

#include <dirent.h>
#include <limits.h>
#include <pthread.h>
#include <stdarg.h>
#include <stdint.h>
#include <new>
#include <stdio.h>
#include <errno.h>
#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

namespace {

char g_prefix[KV_HOST_PATH_MAX];
char g_programs[MAX_PATH];
int g_ready = 0;

// 0x80-0x9F of code page 1252; the five unassigned bytes map to the C1
// control of the same value, as Windows converts them.
const WCHAR kHigh1252[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int AppendText(char* out, size_t size, size_t* used, const char* text, size_t length)
{
    if (*used + length + 1 > size)
        return 0;
    memcpy(out + *used, text, length);
    *used += length;
    out[*used] = 0;
    return 1;
}

// Folds a code point for case-insensitive comparison of names: the letters
// of code page 1252 go to upper case.
unsigned FoldCase(unsigned c)
{
    if (c >= 'a' && c <= 'z')
        return c - 32;
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return c - 32;
    if (c == 0xFF)
        return 0x178;
    if (c == 0x153 || c == 0x161 || c == 0x17E)
        return c - 1;
    return c;
}

// Next code point of UTF-8 text; a byte that does not start a valid
// sequence stands for itself (offset into a private range, so it never
// matches a real character).
unsigned NextCodePoint(const unsigned char** p)
{
    const unsigned char* s = *p;
    unsigned c = s[0];
    int extra = 0;
    if (c < 0x80) {
        *p = s + 1;
        return c;
    }
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        c &= 0x1F;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        c &= 0x0F;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        c &= 0x07;
    } else {
        *p = s + 1;
        return 0x110000 + s[0];
    }
    for (int i = 1; i <= extra; i++) {
        if ((s[i] & 0xC0) != 0x80) {
            *p = s + 1;
            return 0x110000 + s[0];
        }
        c = (c << 6) | (s[i] & 0x3F);
    }
    *p = s + 1 + extra;
    return c;
}

int NamesEqualNoCase(const char* a, const char* b)
{
    const unsigned char* p = (const unsigned char*)a;
    const unsigned char* q = (const unsigned char*)b;
    while (*p && *q) {
        if (FoldCase(NextCodePoint(&p)) != FoldCase(NextCodePoint(&q)))
            return 0;
    }
    return *p == 0 && *q == 0;
}

int PathExists(const char* hostPath)
{
    struct stat st;
    return lstat(hostPath, &st) == 0;
}

void BuildPrefix()
{
    const char* env = getenv("KV_PREFIX");
    if (env && env[0]) {
        KvFormat(g_prefix, sizeof g_prefix, "%s", env);
    } else {
        const char* home = getenv("HOME");
        if (!home || !home[0]) {
            struct passwd* pw = getpwuid(getuid());
            home = pw && pw->pw_dir ? pw->pw_dir : "/tmp";
        }
        KvFormat(g_prefix, sizeof g_prefix, "%s/.kelvane", home);
    }
    size_t n = strlen(g_prefix);
    while (n > 1 && g_prefix[n - 1] == '/')
        g_prefix[--n] = 0;

    // The user's folder is named after the host account; characters a
    // Windows name cannot hold become '_'.
    char user[64];
    const char* name = getenv("USER");
    if (!name || !name[0]) {
        struct passwd* pw = getpwuid(getuid());
        name = pw && pw->pw_name ? pw->pw_name : "user";
    }
    KvFormat(user, sizeof user, "%s", name);
    for (char* c = user; *c; c++) {
        if (strchr("\\/:*?\"<>|", *c) || (unsigned char)*c < 32 || (unsigned char)*c >= 128)
            *c = '_';
    }
    KvFormat(g_programs, sizeof g_programs,
             "C:\\Documents and Settings\\%s\\Start Menu\\Programs", user);
}

// Lexical form of a Windows path: drive letter and the list of name
// components after "." and ".." are resolved, as Windows does before it
// looks at the disk. Components are kept in host (UTF-8) form.
struct CPathParts
{
    char drive;
    int count;
    char* names[512];
    char text[KV_HOST_PATH_MAX * 2];
    size_t used;
};

int PushName(CPathParts* parts, const char* name, size_t length)
{
    if (parts->count >= 512 || parts->used + length + 1 > sizeof parts->text) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    char* slot = parts->text + parts->used;
    memcpy(slot, name, length);
    slot[length] = 0;
    parts->used += length + 1;
    parts->names[parts->count++] = slot;
    return 1;
}

// Adds the components of text, separated by "\" or "/". Windows names
// (fromWindows) are 1252 text and are checked for the characters Windows
// refuses; host names come from getcwd and are taken as they are.
int AddComponents(CPathParts* parts, const char* text, int fromWindows)
{
    const char* p = text;
    while (*p) {
        while (*p == '/' || (fromWindows && *p == '\\'))
            p++;
        if (!*p)
            break;
        const char* start = p;
        while (*p && *p != '/' && (!fromWindows || *p != '\\'))
            p++;
        size_t length = (size_t)(p - start);
        if (length == 1 && start[0] == '.')
            continue;
        if (length == 2 && start[0] == '.' && start[1] == '.') {
            if (parts->count > 0) {
                parts->count--;
                parts->used = (size_t)(parts->names[parts->count] - parts->text);
            }
            continue;
        }
        if (!fromWindows) {
            if (!PushName(parts, start, length))
                return 0;
            continue;
        }
        // Windows drops trailing dots and blanks of a name.
        while (length > 0 && (start[length - 1] == '.' || start[length - 1] == ' '))
            length--;
        if (length == 0)
            continue;
        if (length > MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        int plain = 1;  // ASCII only: the same bytes in UTF-8
        for (size_t i = 0; i < length; i++) {
            unsigned char c = (unsigned char)start[i];
            if (c < 32 || c == '<' || c == '>' || c == ':' || c == '"' || c == '|' || c == '?' || c == '*') {
                SetLastError(ERROR_INVALID_NAME);
                return 0;
            }
            if (c >= 0x80)
                plain = 0;
        }
        if (plain) {
            if (!PushName(parts, start, length))
                return 0;
            continue;
        }
        char ansi[MAX_PATH + 1];
        memcpy(ansi, start, length);
        ansi[length] = 0;
        char utf8[MAX_PATH * 3 + 1];
        if (!KvAnsiToUtf8(ansi, utf8, sizeof utf8)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
        if (!PushName(parts, utf8, strlen(utf8)))
            return 0;
    }
    return 1;
}

int SplitWindowsPath(const char* path, CPathParts* parts)
{
    parts->count = 0;
    parts->used = 0;
    parts->drive = 'Z';
    if (!path || !path[0]) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    // "\\?\C:\..." is a plain path with its parsing switched off.
    if ((path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
        path[2] == '?' && (path[3] == '\\' || path[3] == '/'))
        path += 4;
    if ((path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/')) {
        SetLastError(ERROR_BAD_NETPATH);
        return 0;
    }
    const char* rest = path;
    int relative = 1;
    if (((path[0] >= 'a' && path[0] <= 'z') || (path[0] >= 'A' && path[0] <= 'Z')) && path[1] == ':') {
        parts->drive = (char)(path[0] & ~0x20);
        rest = path + 2;
        // "X:name" is relative to the drive's current folder: the host's
        // current folder on Z:, the root on any other drive.
        relative = rest[0] != '\\' && rest[0] != '/' && parts->drive == 'Z';
    } else if (path[0] == '\\' || path[0] == '/') {
        relative = 0;
    }
    if (relative) {
        char cwd[KV_HOST_PATH_MAX];
        if (!getcwd(cwd, sizeof cwd)) {
            SetLastError(ERROR_PATH_NOT_FOUND);
            return 0;
        }
        if (!AddComponents(parts, cwd, 0))
            return 0;
    }
    return AddComponents(parts, rest, 1);
}

// Host folder of a drive: C: and any drive with a drive_<letter> folder in
// the prefix, Z: is the host root.
// A drive once found stays: the prefix's drive folders are the machine's
// own and outlive its programs.
int DriveRoot(char drive, char* root, size_t size)
{
    static int s_found[26];
    if (drive == 'Z') {
        root[0] = 0;
        return 1;
    }
    const char* prefix = KvPrefix();
    size_t length = strlen(prefix);
    if (length + sizeof "/drive_x" > size) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    memcpy(root, prefix, length);
    memcpy(root + length, "/drive_x", sizeof "/drive_x");
    root[length + 7] = (char)(drive | 0x20);
    int index = (drive | 0x20) - 'a';
    if (index >= 0 && index < 26 && s_found[index])
        return 1;
    struct stat st;
    if (stat(root, &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (index >= 0 && index < 26)
        s_found[index] = 1;
    return 1;
}

// The names of a folder, for the question a path look-up asks of a name
// not there in the case given: is there one in another case? Each listing
// keeps, per hash of a name folded to upper case, how many names of the
// folder have it, so that the answer "none" takes no reading of the folder.
// The kernel reports every change of a listed folder (inotify), whoever
// makes it; the changes are applied before a listing is used, so a listing
// is never behind the folder. A folder moved or removed, or changes lost
// to a full event queue, drop listings. Where the host offers no such
// reports, every look-up reads the folder as before.
struct CListing
{
    char* path;
    unsigned long long dev;
    unsigned long long ino;
    int wd;
    unsigned lastUse;
    // Open addressing: key 0 is a free slot; a count of 0 keeps the slot
    // for its key until the table grows.
    uint32_t* keys;
    uint32_t* counts;
    size_t capacity;
    size_t used;
};

enum {
    kMaxListings = 32,
    // A folder of more names than this is read at every look-up instead.
    kMaxListedNames = 1 << 16
};

CListing g_listings[kMaxListings];
int g_notify = -2;  // the inotify descriptor; -1 when there is none
unsigned g_listingClock;
pthread_mutex_t g_listingLock = PTHREAD_MUTEX_INITIALIZER;

uint32_t FoldedHash(const char* name)
{
    uint32_t h = 2166136261u;
    const unsigned char* p = (const unsigned char*)name;
    while (*p) {
        unsigned c = FoldCase(NextCodePoint(&p));
        for (int i = 0; i < 4; i++) {
            h ^= (c >> (8 * i)) & 0xFF;
            h *= 16777619u;
        }
    }
    return h ? h : 1;
}

uint32_t* Slot(CListing* l, uint32_t key)
{
    size_t mask = l->capacity - 1;
    for (size_t i = key & mask;; i = (i + 1) & mask) {
        if (l->keys[i] == key || l->keys[i] == 0)
            return &l->keys[i];
    }
}

// Watches are numbered from 1; 0 is none.
void DropListing(CListing* l)
{
    if (l->wd > 0)
        inotify_rm_watch(g_notify, l->wd);
    free(l->path);
    delete[] l->keys;
    delete[] l->counts;
    memset(l, 0, sizeof *l);
}

void DropAllListings()
{
    for (int i = 0; i < kMaxListings; i++)
        DropListing(&g_listings[i]);
}

int Grow(CListing* l)
{
    size_t capacity = l->capacity ? l->capacity * 2 : 64;
    uint32_t* keys = new (std::nothrow) uint32_t[capacity];
    uint32_t* counts = new (std::nothrow) uint32_t[capacity];
    if (!keys || !counts) {
        delete[] keys;
        delete[] counts;
        return 0;
    }
    memset(keys, 0, capacity * sizeof *keys);
    memset(counts, 0, capacity * sizeof *counts);
    uint32_t* oldKeys = l->keys;
    uint32_t* oldCounts = l->counts;
    size_t oldCapacity = l->capacity;
    l->keys = keys;
    l->counts = counts;
    l->capacity = capacity;
    l->used = 0;
    for (size_t i = 0; i < oldCapacity; i++) {
        if (oldKeys[i] && oldCounts[i]) {
            uint32_t* slot = Slot(l, oldKeys[i]);
            *slot = oldKeys[i];
            counts[slot - keys] = oldCounts[i];
            l->used++;
        }
    }
    delete[] oldKeys;
    delete[] oldCounts;
    return 1;
}

// A name came into the folder (1) or left it (-1). 0 when the listing
// could not take it and has to go.
int Count(CListing* l, const char* name, int change)
{
    if (!strcmp(name, ".") || !strcmp(name, ".."))
        return 1;
    uint32_t key = FoldedHash(name);
    uint32_t* slot = Slot(l, key);
    if (*slot == 0) {
        if (change < 0)
            return 1;
        if ((l->used + 1) * 2 > l->capacity) {
            if (l->used >= kMaxListedNames || !Grow(l))
                return 0;
            slot = Slot(l, key);
        }
        *slot = key;
        l->used++;
    }
    uint32_t* count = &l->counts[slot - l->keys];
    if (change > 0)
        (*count)++;
    else if (*count > 0)
        (*count)--;
    return 1;
}

CListing* ListingOfWatch(int wd)
{
    for (int i = 0; i < kMaxListings; i++) {
        if (g_listings[i].path && g_listings[i].wd == wd)
            return &g_listings[i];
    }
    return 0;
}

// Applies the changes the kernel has reported since the last time.
void ApplyChanges()
{
    static char buffer[16384] __attribute__((aligned(__alignof__(struct inotify_event))));
    for (;;) {
        ssize_t n = read(g_notify, buffer, sizeof buffer);
        if (n <= 0)
            return;
        for (ssize_t at = 0; at < n;) {
            const struct inotify_event* e = (const struct inotify_event*)(buffer + at);
            at += (ssize_t)(sizeof *e + e->len);
            if (e->mask & IN_Q_OVERFLOW) {
                DropAllListings();
                continue;
            }
            CListing* l = ListingOfWatch(e->wd);
            if (!l)
                continue;
            if (e->mask & IN_IGNORED) {
                l->wd = 0;  // the kernel dropped the watch itself
                DropListing(l);
            } else if (e->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_UNMOUNT)) {
                DropListing(l);
            } else if (e->len > 0 && (e->mask & (IN_CREATE | IN_MOVED_TO))) {
                if (!Count(l, e->name, 1))
                    DropListing(l);
            } else if (e->len > 0 && (e->mask & (IN_DELETE | IN_MOVED_FROM))) {
                Count(l, e->name, -1);
            }
        }
        // Room left for one more event of the longest name: the queue was
        // empty when it was read.
        if ((size_t)n + sizeof(struct inotify_event) + NAME_MAX + 1 <= sizeof buffer)
            return;
    }
}

// Lists the folder at path (a folder with the identity st): watched first,
// then read, so that no change falls between the two. Null when it cannot
// be listed.
CListing* MakeListing(const char* path, const struct stat* st)
{
    int wd = inotify_add_watch(g_notify, path,
                               IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF |
                                   IN_MOVE_SELF | IN_ONLYDIR);
    if (wd <= 0)
        return 0;
    // The same folder under another path has its listing already.
    if (ListingOfWatch(wd))
        return 0;
    CListing* l = &g_listings[0];
    for (int i = 0; i < kMaxListings; i++) {
        if (!g_listings[i].path) {
            l = &g_listings[i];
            break;
        }
        if (g_listings[i].lastUse < l->lastUse)
            l = &g_listings[i];
    }
    DropListing(l);
    l->wd = wd;
    l->path = strdup(path);
    DIR* dir = l->path ? opendir(path) : 0;
    struct stat opened;
    int ok = dir && fstat(dirfd(dir), &opened) == 0 && opened.st_dev == st->st_dev && opened.st_ino == st->st_ino &&
             Grow(l);
    l->dev = st->st_dev;
    l->ino = st->st_ino;
    struct dirent* entry;
    while (ok && (entry = readdir(dir)) != 0)
        ok = Count(l, entry->d_name, 1);
    if (dir)
        closedir(dir);
    if (!ok) {
        DropListing(l);
        return 0;
    }
    return l;
}

// The listing of the folder at path, up to date; null when there is none
// to be had. st is what lstat found at path, or null when it was not looked
// at.
CListing* ListingOf(const char* path, const struct stat* st)
{
    if (g_notify == -2)
        g_notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (g_notify < 0)
        return 0;
    struct stat now;
    if (!st || S_ISLNK(st->st_mode)) {
        if (stat(path, &now) != 0)
            return 0;
        st = &now;
    }
    if (!S_ISDIR(st->st_mode))
        return 0;
    ApplyChanges();
    CListing* l = 0;
    for (int i = 0; i < kMaxListings && !l; i++) {
        if (g_listings[i].path && !strcmp(g_listings[i].path, path))
            l = &g_listings[i];
    }
    // Another folder at the same path (one on the way was moved or
    // replaced): the listing is of the old one.
    if (l && (l->dev != (unsigned long long)st->st_dev || l->ino != (unsigned long long)st->st_ino)) {
        DropListing(l);
        l = 0;
    }
    if (!l)
        l = MakeListing(path, st);
    if (l)
        l->lastUse = ++g_listingClock;
    return l;
}

// The name of the folder at path that equals name but for its case, into
// found (size bytes); 0 when there is none. st as for ListingOf.
int FindOtherCase(const char* path, const struct stat* st, const char* name, char* found, size_t size)
{
    pthread_mutex_lock(&g_listingLock);
    CListing* l = ListingOf(path, st);
    int maybe = !l || l->counts[Slot(l, FoldedHash(name)) - l->keys] > 0;
    pthread_mutex_unlock(&g_listingLock);
    if (!maybe)
        return 0;
    DIR* dir = opendir(path);
    if (!dir)
        return 0;
    int ok = 0;
    struct dirent* entry;
    while ((entry = readdir(dir)) != 0) {
        if (NamesEqualNoCase(entry->d_name, name)) {
            ok = KvFormat(found, size, "%s", entry->d_name);
            break;
        }
    }
    closedir(dir);
    return ok;
}

} // namespace

const char* KvPrefix()
{
    if (!g_ready) {
        g_ready = 1;
        BuildPrefix();
        static const char* const folders[] = {
            "drive_c/WINDOWS/SYSTEM32",
            "drive_c/Program Files",
        };
        char host[KV_HOST_PATH_MAX];
        for (unsigned i = 0; i < sizeof folders / sizeof folders[0]; i++) {
            KvFormat(host, sizeof host, "%s/%s", g_prefix, folders[i]);
            KvMakeHostFolders(host);
        }
        // The Programs folder, below drive_c.
        char utf8[MAX_PATH * 3];
        KvAnsiToUtf8(g_programs + 3, utf8, sizeof utf8);
        for (char* c = utf8; *c; c++) {
            if (*c == '\\')
                *c = '/';
        }
        KvFormat(host, sizeof host, "%s/drive_c/%s", g_prefix, utf8);
        KvMakeHostFolders(host);
    }
    return g_prefix;
}

const char* KvProgramsFolder()
{
    KvPrefix();
    return g_programs;
}

int KvMapPathFound(const char* windowsPath, char* hostPath, size_t size, KvFound* found)
{
    // Whatever is done with the file next sees the writes held back for it.
    KvFlushWrites();
    found->looked = 0;
    found->exists = 0;
    found->error = 0;
    found->folderIsDir = 0;
    CPathParts* parts = new (std::nothrow) CPathParts;
    if (!parts) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    SetLastError(0);
    int ok = SplitWindowsPath(windowsPath, parts);
    char root[KV_HOST_PATH_MAX];
    if (ok)
        ok = DriveRoot(parts->drive, root, sizeof root);
    size_t used = 0;
    if (ok) {
        hostPath[0] = 0;
        ok = AppendText(hostPath, size, &used, root, strlen(root));
    }
    // Most paths name what is there in the case given, or a new name in a
    // folder that is: one look at the whole path, or at its folder, tells
    // that every folder on the way is there as named.
    int known = 0;  // leading names known to be there as given
    int wholeMissing = 0;
    struct stat folder;
    int folderLooked = 0;
    if (ok && parts->count > 0) {
        size_t whole = used;
        size_t cut = used;
        for (int i = 0; ok && i < parts->count; i++) {
            cut = whole;
            ok = AppendText(hostPath, size, &whole, "/", 1) &&
                 AppendText(hostPath, size, &whole, parts->names[i], strlen(parts->names[i]));
        }
        if (ok) {
            found->looked = 1;
            if (lstat(hostPath, &found->st) == 0) {
                found->exists = 1;
                known = parts->count;
            } else {
                found->error = errno;
                wholeMissing = 1;
                hostPath[cut] = 0;
                if (lstat(cut ? hostPath : "/", &folder) == 0) {
                    folderLooked = 1;
                    found->folderIsDir = S_ISDIR(folder.st_mode);
                    known = parts->count - 1;
                }
            }
        }
        hostPath[used] = 0;
    }
    int lookUp = 1;
    for (int i = 0; ok && i < parts->count; i++) {
        const char* name = parts->names[i];
        size_t mark = used;
        ok = AppendText(hostPath, size, &used, "/", 1) && AppendText(hostPath, size, &used, name, strlen(name));
        if (!ok || !lookUp || i < known)
            continue;
        int last = i == parts->count - 1;
        // The whole path as given was looked at already.
        int asLooked = last && wholeMissing && found->looked;
        if (!asLooked && PathExists(hostPath))
            continue;
        // Not there in this case: look for the name in another case.
        hostPath[mark] = 0;
        char other[NAME_MAX + 1];
        int there = FindOtherCase(mark ? hostPath : "/", asLooked && folderLooked ? &folder : 0, name, other,
                                  sizeof other);
        used = mark;
        ok = AppendText(hostPath, size, &used, "/", 1) &&
             AppendText(hostPath, size, &used, there ? other : name, strlen(there ? other : name));
        // The path now names another entry than the one looked at.
        if (there && strcmp(other, name))
            found->looked = 0;
        if (!there)
            lookUp = 0;
    }
    if (ok && used == 0)
        ok = AppendText(hostPath, size, &used, "/", 1);
    if (!ok && GetLastError() == 0)
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
    if (!ok)
        found->looked = 0;
    delete parts;
    return ok;
}

int KvMapPath(const char* windowsPath, char* hostPath, size_t size)
{
    KvFound found;
    return KvMapPathFound(windowsPath, hostPath, size, &found);
}

void KvSetNotFoundError(const KvFound* found, const char* hostPath)
{
    if (found->error == ENOENT && found->folderIsDir)
        SetLastError(ERROR_FILE_NOT_FOUND);
    else
        KvSetErrorFromErrno(found->error, hostPath);
}

int KvUnmapPath(const char* hostPath, char* windowsPath, size_t size)
{
    char full[KV_HOST_PATH_MAX];
    if (!realpath(hostPath, full)) {
        if (hostPath[0] == '/') {
            KvFormat(full, sizeof full, "%s", hostPath);
        } else {
            char cwd[KV_HOST_PATH_MAX];
            if (!getcwd(cwd, sizeof cwd))
                return 0;
            KvFormat(full, sizeof full, "%s/%s", strcmp(cwd, "/") ? cwd : "", hostPath);
        }
    }
    char driveC[KV_HOST_PATH_MAX];
    KvFormat(driveC, sizeof driveC, "%s/drive_c", KvPrefix());
    char realC[KV_HOST_PATH_MAX];
    if (realpath(driveC, realC))
        KvFormat(driveC, sizeof driveC, "%s", realC);
    size_t n = strlen(driveC);
    char drive = 'Z';
    const char* rest = full;
    if (strncmp(full, driveC, n) == 0 && (full[n] == '/' || full[n] == 0)) {
        drive = 'C';
        rest = full + n;
    }
    char ansi[KV_HOST_PATH_MAX];
    if (!KvUtf8ToAnsi(rest, ansi, sizeof ansi))
        return 0;
    if (strlen(ansi) + 4 > size)
        return 0;
    windowsPath[0] = drive;
    windowsPath[1] = ':';
    size_t used = 2;
    for (const char* c = ansi; *c; c++)
        windowsPath[used++] = *c == '/' ? '\\' : *c;
    if (used == 2)
        windowsPath[used++] = '\\';
    windowsPath[used] = 0;
    return 1;
}

void KvSetErrorFromErrno(int error, const char* hostPath)
{
    DWORD code;
    switch (error) {
    case 0:
        code = ERROR_SUCCESS;
        break;
    case ENOENT: {
        code = ERROR_FILE_NOT_FOUND;
        if (hostPath) {
            char parent[KV_HOST_PATH_MAX];
            KvFormat(parent, sizeof parent, "%s", hostPath);
            char* slash = strrchr(parent, '/');
            if (slash && slash != parent) {
                *slash = 0;
                struct stat st;
                if (stat(parent, &st) != 0 || !S_ISDIR(st.st_mode))
                    code = ERROR_PATH_NOT_FOUND;
            }
        }
        break;
    }
    case ENOTDIR:
        code = ERROR_PATH_NOT_FOUND;
        break;
    case EACCES:
    case EPERM:
    case EISDIR:
    case EBUSY:
        code = ERROR_ACCESS_DENIED;
        break;
    case EROFS:
        code = ERROR_WRITE_PROTECT;
        break;
    case EEXIST:
        code = ERROR_ALREADY_EXISTS;
        break;
    case ENOTEMPTY:
        code = ERROR_DIR_NOT_EMPTY;
        break;
    case EMFILE:
    case ENFILE:
        code = ERROR_TOO_MANY_OPEN_FILES;
        break;
    case ENOSPC:
        code = ERROR_DISK_FULL;
        break;
    case ENAMETOOLONG:
        code = ERROR_FILENAME_EXCED_RANGE;
        break;
    case ENOMEM:
        code = ERROR_NOT_ENOUGH_MEMORY;
        break;
    case EXDEV:
        code = ERROR_NOT_SAME_DEVICE;
        break;
    case EBADF:
        code = ERROR_INVALID_HANDLE;
        break;
    case EINVAL:
        code = ERROR_INVALID_PARAMETER;
        break;
    default:
        code = ERROR_INVALID_FUNCTION;
        break;
    }
    SetLastError(code);
}

WCHAR KvAnsiToWide(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0)
        return kHigh1252[c - 0x80];
    return c;
}

int KvWideToAnsi(WCHAR w)
{
    if (w < 0x80 || (w >= 0xA0 && w <= 0xFF))
        return w;
    for (int i = 0; i < 32; i++) {
        if (kHigh1252[i] == w)
            return 0x80 + i;
    }
    return 0;
}

int KvAnsiToUtf8(const char* ansi, char* utf8, size_t size)
{
    size_t used = 0;
    for (const unsigned char* p = (const unsigned char*)ansi; *p; p++) {
        unsigned c = KvAnsiToWide(*p);
        char bytes[3];
        size_t n;
        if (c < 0x80) {
            bytes[0] = (char)c;
            n = 1;
        } else if (c < 0x800) {
            bytes[0] = (char)(0xC0 | (c >> 6));
            bytes[1] = (char)(0x80 | (c & 0x3F));
            n = 2;
        } else {
            bytes[0] = (char)(0xE0 | (c >> 12));
            bytes[1] = (char)(0x80 | ((c >> 6) & 0x3F));
            bytes[2] = (char)(0x80 | (c & 0x3F));
            n = 3;
        }
        if (!AppendText(utf8, size, &used, bytes, n))
            return 0;
    }
    if (used == 0 && size > 0)
        utf8[0] = 0;
    return size > 0;
}

int KvUtf8ToAnsi(const char* utf8, char* ansi, size_t size)
{
    size_t used = 0;
    const unsigned char* p = (const unsigned char*)utf8;
    while (*p) {
        unsigned c = NextCodePoint(&p);
        int a = c < 0x10000 ? KvWideToAnsi((WCHAR)c) : 0;
        char b = a ? (char)a : '?';
        if (!AppendText(ansi, size, &used, &b, 1))
            return 0;
    }
    if (used == 0 && size > 0)
        ansi[0] = 0;
    return size > 0;
}

int KvMakeHostFolders(const char* hostPath)
{
    char path[KV_HOST_PATH_MAX];
    KvFormat(path, sizeof path, "%s", hostPath);
    for (char* p = path + 1; *p; p++) {
        if (*p != '/')
            continue;
        *p = 0;
        mkdir(path, 0777);
        *p = '/';
    }
    if (mkdir(path, 0777) == 0 || errno == EEXIST)
        return 1;
    return 0;
}

int KvWriteFileAtomic(const char* hostPath, const void* data, size_t size)
{
    KvStep("a file replaced whole", hostPath);
    char temp[KV_HOST_PATH_MAX];
    KvFormat(temp, sizeof temp, "%s.XXXXXX", hostPath);
    int fd = mkstemp(temp);
    if (fd < 0)
        return 0;
    const char* p = (const char*)data;
    size_t left = size;
    int ok = 1;
    while (left > 0) {
        ssize_t n = write(fd, p, left);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = 0;
            break;
        }
        p += n;
        left -= (size_t)n;
    }
    if (ok && fsync(fd) != 0)
        ok = 0;
    fchmod(fd, 0644);
    if (close(fd) != 0)
        ok = 0;
    if (ok && renameat(AT_FDCWD, temp, AT_FDCWD, hostPath) != 0)
        ok = 0;
    if (!ok)
        unlink(temp);
    return ok;
}

int KvFormat(char* out, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    int n = vsnprintf(out, size, format, args);
    va_end(args);
    return n >= 0 && (size_t)n < size;
}

size_t KvReadFully(int fd, void* data, size_t size)
{
    size_t got = 0;
    while (got < size) {
        ssize_t n = read(fd, (char*)data + got, size - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += (size_t)n;
    }
    return got;
}

// The registry functions (RegOpenKeyExA and the rest) over the hive
// storage (hive.h). A handle names a hive and a key path; every call opens
// the hive afresh, so changes made by other processes show at once.
#include <stdint.h>
#include <string.h>

#include <windows.h>

#include "hive.h"

namespace {

// Open keys: small numbers (multiples of 4) indexing this table.
struct COpenKey
{
    // 1 while the slot holds an open key; NewKeyHandle takes the first slot at 0, and RegCloseKey
    // sets it back to 0.
    int used;
    int hive;
    // The key's path as the hive stores it, or empty for a handle on a hive's root.
    char path[KV_REG_PATH_MAX];
};
// Slot i is handle (i + 1) * 4, so handle 4 is slot 0 and handle 1024 is slot 255; at most 256
// keys are open at once in this process.
COpenKey g_keys[256];

// The hive and full path of key plus subKey; ERROR_SUCCESS or an error.
LONG Resolve(HKEY key, const char* subKey, int* hive, char* path)
{
    // Before any slot is read, the handle must be nonzero, a multiple of 4 and no more than 1024.
    uintptr_t value = (uintptr_t)key;
    if (key == HKEY_LOCAL_MACHINE) {
        *hive = KV_HIVE_MACHINE;
        path[0] = 0;
    } else if (key == HKEY_CURRENT_USER) {
        *hive = KV_HIVE_USER;
        path[0] = 0;
    } else if (value && value % 4 == 0 && value / 4 <= 256 && g_keys[value / 4 - 1].used) {
        *hive = g_keys[value / 4 - 1].hive;
        strcpy(path, g_keys[value / 4 - 1].path);
    } else {
        return ERROR_INVALID_HANDLE;
    }
    // With no subKey, the result is the handle's own hive and path.
    if (!subKey)
        return ERROR_SUCCESS;
    size_t used = strlen(path);
    // Runs of backslashes are skipped, so "\\A\\\\B\\" below the root gives "A\\B".
    for (const char* p = subKey; *p;) {
        while (*p == '\\')
            p++;
        const char* start = p;
        while (*p && *p != '\\')
            p++;
        size_t n = (size_t)(p - start);
        // Only trailing backslashes reach this point.
        if (n == 0)
            break;
        // Each name is at most 255 bytes, and room is kept for a backslash and the NUL: with used
        // at 1000, a 22-byte name fits (1023 bytes plus the NUL) and a 23-byte name is refused.
        if (n > 255 || used + n + 2 > KV_REG_PATH_MAX)
            return ERROR_INVALID_PARAMETER;
        if (used)
            path[used++] = '\\';
        memcpy(path + used, start, n);
        used += n;
    }
    path[used] = 0;
    return ERROR_SUCCESS;
}

LONG NewKeyHandle(int hive, const char* path, PHKEY result)
{
    // Takes the first free slot; when all 256 are used, *result is left as the caller set it.
    for (int i = 0; i < 256; i++) {
        if (g_keys[i].used)
            continue;
        g_keys[i].used = 1;
        g_keys[i].hive = hive;
        strcpy(g_keys[i].path, path);
        *result = (HKEY)(uintptr_t)((i + 1) * 4);
        return ERROR_SUCCESS;
    }
    return ERROR_NOT_ENOUGH_MEMORY;
}

// The key a handle names, inside a session; *error when it is gone.
KvRegKey* KeyOf(KvHiveSession& session, const char* path, LONG* error)
{
    // An empty path is the hive's root, which is no key of the tree.
    int at = path[0] ? session.Hive().Find(path) : -1;
    // The key the handle was opened on is no longer in the hive file it read.
    if (path[0] && at < 0) {
        *error = ERROR_KEY_DELETED;
        return 0;
    }
    // Callers map this case: RegSetValueExA gives ERROR_ACCESS_DENIED and RegEnumValueA gives
    // ERROR_NO_MORE_ITEMS.
    if (at < 0) {
        // A hive's root holds no values of its own here.
        *error = ERROR_FILE_NOT_FOUND;
        return 0;
    }
    return session.Hive().m_keys[at];
}

// The key a handle names, with its hive opened in session: the key, or null
// and *error.
KvRegKey* OpenKeyOf(HKEY key, int writing, KvHiveSession& session, LONG* error)
{
    int hive;
    char path[KV_REG_PATH_MAX];
    *error = Resolve(key, 0, &hive, path);
    if (*error != ERROR_SUCCESS)
        return 0;
    // The lock is held until the caller's session goes, and the returned key lives in that
    // session's tree, so it is valid only that long.
    if (!session.Open(hive, writing)) {
        *error = session.Error();
        return 0;
    }
    return KeyOf(session, path, error);
}

} // namespace

extern "C" LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result)
{
    (void)options;
    (void)access;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    int hive;
    char path[KV_REG_PATH_MAX];
    LONG error = Resolve(key, subKey, &hive, path);
    if (error != ERROR_SUCCESS)
        return error;
    // This takes a shared lock; if the hive file is missing, it is seeded under the exclusive lock
    // instead.
    KvHiveSession session(hive, 0);
    if (!session.Ok())
        return session.Error();
    // A root path always opens, while any other path must already be a key.
    if (path[0] && session.Hive().Find(path) < 0)
        return ERROR_FILE_NOT_FOUND;
    // Keep the stored spelling of the path.
    int at = path[0] ? session.Hive().Find(path) : -1;
    return NewKeyHandle(hive, at >= 0 ? session.Hive().m_keys[at]->m_path : path, result);
}

extern "C" LONG WINAPI RegOpenKeyA(HKEY key, LPCSTR subKey, PHKEY result)
{
    return RegOpenKeyExA(key, subKey, 0, KEY_ALL_ACCESS, result);
}

extern "C" LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD reserved, LPSTR keyClass, DWORD options,
                                       REGSAM access, void* security, PHKEY result, LPDWORD disposition)
{
    (void)reserved;
    (void)keyClass;
    (void)options;
    (void)access;
    (void)security;
    if (!result)
        return ERROR_INVALID_PARAMETER;
    *result = 0;
    int hive;
    char path[KV_REG_PATH_MAX];
    LONG error = Resolve(key, subKey, &hive, path);
    if (error != ERROR_SUCCESS)
        return error;
    // A root handle needs no session and creates nothing, and *disposition is left unset.
    if (!path[0])
        return NewKeyHandle(hive, path, result);
    // The exclusive lock covers the lookup, the creation and the Save, so no other writer can make
    // the same key in between.
    KvHiveSession session(hive, 1);
    if (!session.Ok())
        return session.Error();
    int at = session.Hive().Find(path);
    if (disposition)
        *disposition = at >= 0 ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    // Create also makes each missing parent: "A\\B\\C" in an empty hive adds A, A\\B and A\\B\\C,
    // in that order.
    if (at < 0) {
        if (!session.Hive().Create(path))
            return ERROR_NOT_ENOUGH_MEMORY;
        // If the write fails, no handle is made, and the new keys go away with the session.
        error = session.Save();
        if (error != ERROR_SUCCESS)
            return error;
        at = session.Hive().Find(path);
    }
    return NewKeyHandle(hive, session.Hive().m_keys[at]->m_path, result);
}

extern "C" LONG WINAPI RegCreateKeyA(HKEY key, LPCSTR subKey, PHKEY result)
{
    return RegCreateKeyExA(key, subKey, 0, 0, 0, KEY_ALL_ACCESS, 0, result, 0);
}

extern "C" LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR name, LPDWORD reserved, LPDWORD type, LPBYTE data,
                                        LPDWORD size)
{
    (void)reserved;
    // Without size, the buffer's room is unknown.
    if (data && !size)
        return ERROR_INVALID_PARAMETER;
    KvHiveSession session;
    LONG error;
    KvRegKey* entry = OpenKeyOf(key, 0, session, &error);
    if (!entry)
        return error;
    // A null name stands for the value named "", the key's default value.
    int at = entry->Find(name ? name : "");
    if (at < 0)
        return ERROR_FILE_NOT_FOUND;
    const KvRegValue& v = entry->m_values[at];
    if (type)
        *type = v.type;
    if (!data) {
        if (size)
            *size = v.size;
        return ERROR_SUCCESS;
    }
    // Nothing is copied; *size reports the room needed.
    if (*size < v.size) {
        *size = v.size;
        return ERROR_MORE_DATA;
    }
    // For example, "abc" stored as REG_SZ with size 3 and read into a 4-byte buffer gets a NUL at
    // byte 3, and *size is 3.
    memcpy(data, v.data, v.size);
    // A string stored without its NUL still reads as a terminated string
    // when there is room.
    if ((v.type == REG_SZ || v.type == REG_EXPAND_SZ) && *size > v.size && (v.size == 0 || v.data[v.size - 1]))
        data[v.size] = 0;
    *size = v.size;
    return ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegSetValueExA(HKEY key, LPCSTR name, DWORD reserved, DWORD type, const BYTE* data,
                                      DWORD size)
{
    (void)reserved;
    if (!data && size)
        return ERROR_INVALID_PARAMETER;
    // REG_DWORD data must be exactly 4 bytes; other types take any size.
    if (type == REG_DWORD && size != 4)
        return ERROR_INVALID_PARAMETER;
    KvHiveSession session;
    LONG error;
    KvRegKey* entry = OpenKeyOf(key, 1, session, &error);
    // The root of a hive takes no values.
    if (!entry)
        return error == ERROR_FILE_NOT_FOUND ? ERROR_ACCESS_DENIED : error;
    // An existing value, matched without case, keeps its stored name and its place and gets the
    // new type and data.
    if (!entry->Set(name ? name : "", type, data, size))
        return ERROR_NOT_ENOUGH_MEMORY;
    return session.Save();
}

extern "C" LONG WINAPI RegDeleteValueA(HKEY key, LPCSTR name)
{
    KvHiveSession session;
    LONG error;
    KvRegKey* entry = OpenKeyOf(key, 1, session, &error);
    if (!entry)
        return error;
    int at = entry->Find(name ? name : "");
    if (at < 0)
        return ERROR_FILE_NOT_FOUND;
    // Later values move down one place, so the indices used by RegEnumValueA shift.
    entry->Remove(at);
    return session.Save();
}

extern "C" LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey)
{
    // Deleting the handle's own key through an empty subkey is refused.
    if (!subKey || !subKey[0])
        return ERROR_INVALID_PARAMETER;
    int hive;
    char path[KV_REG_PATH_MAX];
    LONG error = Resolve(key, subKey, &hive, path);
    if (error != ERROR_SUCCESS)
        return error;
    // This is reached when subKey holds only backslashes.
    if (!path[0])
        return ERROR_ACCESS_DENIED;
    KvHiveSession session(hive, 1);
    if (!session.Ok())
        return session.Error();
    int at = session.Hive().Find(path);
    if (at < 0)
        return ERROR_FILE_NOT_FOUND;
    // As on Windows: a key with subkeys stays.
    if (session.Hive().NextChild(session.Hive().m_keys[at]->m_path, 0) >= 0)
        return ERROR_ACCESS_DENIED;
    // Handles already open on this key stay in the table; their later calls get ERROR_KEY_DELETED.
    session.Hive().Remove(at);
    return session.Save();
}

extern "C" LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                                     LPSTR keyClass, LPDWORD classSize, FILETIME* lastWrite)
{
    (void)reserved;
    (void)keyClass;
    if (classSize)
        *classSize = 0;
    if (lastWrite)
        lastWrite->dwLowDateTime = lastWrite->dwHighDateTime = 0;
    if (!name || !nameSize)
        return ERROR_INVALID_PARAMETER;
    int hive;
    char path[KV_REG_PATH_MAX];
    LONG error = Resolve(key, 0, &hive, path);
    if (error != ERROR_SUCCESS)
        return error;
    KvHiveSession session(hive, 0);
    if (!session.Ok())
        return session.Error();
    if (path[0] && session.Hive().Find(path) < 0)
        return ERROR_KEY_DELETED;
    int at = -1;
    // Each call walks from the first key, so index 2 takes three NextChild steps; children come in
    // the hive's key order.
    for (DWORD i = 0; i <= index; i++) {
        at = session.Hive().NextChild(path, at + 1);
        if (at < 0)
            return ERROR_NO_MORE_ITEMS;
    }
    const char* full = session.Hive().m_keys[at]->m_path;
    // The child's name is its path after the parent's path and one backslash.
    const char* child = path[0] ? full + strlen(path) + 1 : full;
    DWORD length = (DWORD)strlen(child);
    // On entry the size counts the NUL, and on success it does not: "Run" needs at least 4, and 3
    // comes back.
    if (*nameSize <= length) {
        *nameSize = length + 1;
        return ERROR_MORE_DATA;
    }
    memcpy(name, child, length + 1);
    *nameSize = length;
    return ERROR_SUCCESS;
}

extern "C" LONG WINAPI RegEnumValueA(HKEY key, DWORD index, LPSTR name, LPDWORD nameSize, LPDWORD reserved,
                                     LPDWORD type, LPBYTE data, LPDWORD dataSize)
{
    (void)reserved;
    if (!name || !nameSize || (data && !dataSize))
        return ERROR_INVALID_PARAMETER;
    KvHiveSession session;
    LONG error;
    KvRegKey* entry = OpenKeyOf(key, 0, session, &error);
    if (!entry)
        return error == ERROR_FILE_NOT_FOUND ? ERROR_NO_MORE_ITEMS : error;
    if ((int)index >= entry->m_count)
        return ERROR_NO_MORE_ITEMS;
    const KvRegValue& v = entry->m_values[index];
    DWORD length = (DWORD)strlen(v.name);
    // If either buffer is too small, nothing is copied and both needed sizes are reported, the
    // name's with its NUL.
    if (*nameSize <= length || (data && *dataSize < v.size)) {
        *nameSize = length + 1;
        if (dataSize)
            *dataSize = v.size;
        return ERROR_MORE_DATA;
    }
    memcpy(name, v.name, length + 1);
    *nameSize = length;
    if (type)
        *type = v.type;
    if (data)
        memcpy(data, v.data, v.size);
    if (dataSize)
        *dataSize = v.size;
    return ERROR_SUCCESS;
}

// Each change is written whole by Save before its call returns, so only the handle is checked
// here.
extern "C" LONG WINAPI RegFlushKey(HKEY key)
{
    int hive;
    char path[KV_REG_PATH_MAX];
    return Resolve(key, 0, &hive, path);
}

extern "C" LONG WINAPI RegCloseKey(HKEY key)
{
    // The two root handles have no slot to free.
    if (key == HKEY_LOCAL_MACHINE || key == HKEY_CURRENT_USER)
        return ERROR_SUCCESS;
    uintptr_t value = (uintptr_t)key;
    if (!value || value % 4 != 0 || value / 4 > 256 || !g_keys[value / 4 - 1].used)
        return ERROR_INVALID_HANDLE;
    // Only the slot is freed; the hive file is not touched.
    g_keys[value / 4 - 1].used = 0;
    return ERROR_SUCCESS;
}

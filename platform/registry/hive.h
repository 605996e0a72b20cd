// The registry's storage: a hive as a tree of keys and values in memory,
// the text of a hive file, and the machine's two hive files, each read and
// written whole under the registry lock. The registry functions work on
// this tree; handles and the Win32 calls are theirs (registry.cpp).
#ifndef KV_PLATFORM_REGISTRY_HIVE_H
#define KV_PLATFORM_REGISTRY_HIVE_H

#include <stddef.h>

#include <windef.h>

// The hives: HKEY_LOCAL_MACHINE and HKEY_CURRENT_USER.
enum { KV_HIVE_MACHINE = 0, KV_HIVE_USER = 1 };

// The longest key path with its NUL; the most keys one hive holds.
enum { KV_REG_PATH_MAX = 1024, KV_HIVE_MAX_KEYS = 512 };

struct KvRegValue
{
    char* name;
    DWORD type;
    char* data; // size bytes and a NUL
    DWORD size;
};

// A key: its path below the hive's root (names joined by backslashes) and
// its values in the order they were first set. Names compare without case.
class KvRegKey
{
public:
    KvRegKey();
    ~KvRegKey();

    // The index of the named value, or -1.
    int Find(const char* name) const;
    // Adds the value or replaces its type and data. 1, or 0 when out of
    // memory.
    int Set(const char* name, DWORD type, const void* data, DWORD size);
    // Adds a value the key does not hold (the caller has checked). 1, or 0
    // when out of memory.
    int Append(const char* name, DWORD type, const void* data, DWORD size);
    void Remove(int i);

    char* m_path;
    KvRegValue* m_values;
    int m_count;
    int m_capacity;

private:
    KvRegKey(const KvRegKey&) = delete;
    KvRegKey& operator=(const KvRegKey&) = delete;
};

// One hive: its keys in the order they were made. The root itself is no
// key; a key's parents are keys of their own.
class KvHive
{
public:
    KvHive();
    ~KvHive();

    // The index of the key with this path, or -1.
    int Find(const char* path) const;
    // A new key with this path (which the caller has checked is not there);
    // null when the hive is full or out of memory.
    KvRegKey* Add(const char* path);
    // Creates the key and every missing key above it. Null on failure.
    KvRegKey* Create(const char* path);
    // The index of the first direct subkey of path at or after from, or -1.
    int NextChild(const char* path, int from) const;
    void Remove(int i);

    KvRegKey* m_keys[KV_HIVE_MAX_KEYS];
    int m_count;

private:
    KvHive(const KvHive&) = delete;
    KvHive& operator=(const KvHive&) = delete;
};

// The tree a hive file's bytes hold, or null when they are not a whole hive
// file (or memory runs out). Any bytes at all may be passed.
KvHive* KvParseHive(const void* bytes, size_t size);

// The whole hive as file text; null when out of memory. *length gets its
// size. The caller frees the text with delete[].
char* KvSerialiseHive(const KvHive* hive, size_t* length);

// A hive of the machine read under the registry lock, which is held until
// the session goes. A hive file that does not exist yet is made with the
// keys a new machine has.
class KvHiveSession
{
public:
    KvHiveSession();
    KvHiveSession(int hive, int writing);
    ~KvHiveSession();

    // Takes the lock (shared for reading, exclusive for writing) and reads
    // the hive, once per session. 1, or 0 with Error() set.
    int Open(int hive, int writing);
    int Ok() const { return m_ok; }
    LONG Error() const { return m_error; }
    // The tree read; only after Open succeeded.
    KvHive& Hive() { return *m_data; }
    // Writes the tree back whole. ERROR_SUCCESS or an error.
    LONG Save();

private:
    KvHiveSession(const KvHiveSession&) = delete;
    KvHiveSession& operator=(const KvHiveSession&) = delete;

    int Load(const char* path);
    int Seed();

    int m_hive;
    int m_lock;
    int m_ok;
    LONG m_error;
    KvHive* m_data;
};

#endif

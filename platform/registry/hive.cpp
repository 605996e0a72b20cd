// The registry's hive storage: the tree of keys and values, the hive file
// format, and reading and writing the hive files under the registry lock.
//
// HKEY_LOCAL_MACHINE lives in <prefix>/system.reg, HKEY_CURRENT_USER in
// <prefix>/user.reg. Every session reads the file under a lock and every
// change writes it back whole through a temporary file and a rename, so
// another process always finds a complete registry, also when a writer is
// killed halfway, and two processes never lose each other's changes.
//
// File format, one item per line: a first line "KELVANE REGISTRY 1", then
// for each key a "[path]" line followed by its values as "name=type:data",
// and a last line "END". Names and data are kept byte for byte; bytes
// below 0x20 or above 0x7E and the characters % = [ ] : are written as %XX.
#include "hive.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <new>
#include <set>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <windows.h>

#include "../kernel/machine.h"

namespace {

const char kHeader[] = "KELVANE REGISTRY 1";
const char kFooter[] = "END";

unsigned char Fold(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return (unsigned char)(c - 32);
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return (unsigned char)(c - 32);
    if (c == 0x9A || c == 0x9C || c == 0x9E)
        return (unsigned char)(c - 16);
    if (c == 0xFF)
        return 0x9F;
    return c;
}

int EqualNoCase(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; i++) {
        if (Fold((unsigned char)a[i]) != Fold((unsigned char)b[i]))
            return 0;
        if (!a[i])
            return 1;
    }
    return 1;
}

int SameName(const char* a, const char* b)
{
    size_t n = strlen(a);
    return n == strlen(b) && EqualNoCase(a, b, n);
}

char* CopyBytes(const void* data, size_t size)
{
    char* copy = new (std::nothrow) char[size + 1];
    if (copy) {
        if (size)
            memcpy(copy, data, size);
        copy[size] = 0;
    }
    return copy;
}

void HivePath(int hive, char* out, size_t size)
{
    KvFormat(out, size, "%s/%s", KvPrefix(), hive == KV_HIVE_MACHINE ? "system.reg" : "user.reg");
}

void AppendEscaped(char* out, size_t* used, const char* data, size_t size, int keepBackslash)
{
    static const char hex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < size; i++) {
        unsigned char c = (unsigned char)data[i];
        if (c < 0x20 || c > 0x7E || strchr("%=[]:", c) || (c == '\\' && !keepBackslash)) {
            out[(*used)++] = '%';
            out[(*used)++] = hex[c >> 4];
            out[(*used)++] = hex[c & 15];
        } else {
            out[(*used)++] = (char)c;
        }
    }
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Decodes escaped text in place; returns its length, or -1 when malformed.
long Unescape(char* text, size_t length)
{
    size_t out = 0;
    for (size_t i = 0; i < length; i++) {
        if (text[i] != '%') {
            text[out++] = text[i];
            continue;
        }
        if (i + 2 >= length)
            return -1;
        int high = HexValue(text[i + 1]);
        int low = high < 0 ? -1 : HexValue(text[i + 2]);
        if (low < 0)
            return -1;
        text[out++] = (char)(high * 16 + low);
        i += 2;
    }
    text[out] = 0;
    return (long)out;
}

// A name as names compare: every letter folded.
std::string Folded(const char* name)
{
    std::string folded(name);
    for (size_t i = 0; i < folded.size(); i++)
        folded[i] = (char)Fold((unsigned char)folded[i]);
    return folded;
}

// Reads hive file text into an empty hive, cutting the lines up and
// decoding them in place; data has room for a NUL after its size bytes.
// 1, or 0 when the text is not a whole hive file. A key no registry call
// could name (its path too long) or a name given twice is not ours. Names
// seen are kept sorted, so that the time stays near linear in the size of
// the text, whatever it holds.
int Parse(char* data, size_t size, KvHive* hive)
{
    data[size] = 0;
    char* line = data;
    int sawHeader = 0;
    int sawFooter = 0;
    KvRegKey* key = 0;
    std::set<std::string> keys;
    std::set<std::string> values;  // of the current key
    while (line < data + size) {
        char* end = strchr(line, '\n');
        if (!end)
            return 0; // a last line without its line end: not a whole file
        *end = 0;
        if (end > line && end[-1] == '\r')
            end[-1] = 0;
        if (!sawHeader) {
            if (strcmp(line, kHeader) != 0)
                return 0;
            sawHeader = 1;
        } else if (sawFooter) {
            return 0;
        } else if (!strcmp(line, kFooter)) {
            sawFooter = 1;
        } else if (line[0] == '[') {
            size_t n = strlen(line);
            if (n < 2 || line[n - 1] != ']')
                return 0;
            line[n - 1] = 0;
            if (Unescape(line + 1, n - 2) < 0 || strlen(line + 1) >= KV_REG_PATH_MAX ||
                !keys.insert(Folded(line + 1)).second)
                return 0;
            key = hive->Add(line + 1);
            if (!key)
                return 0;
            values.clear();
        } else if (line[0]) {
            char* equals = strchr(line, '=');
            char* colon = equals ? strchr(equals, ':') : 0;
            if (!key || !equals || !colon)
                return 0;
            *equals = 0;
            *colon = 0;
            long nameLength = Unescape(line, (size_t)(equals - line));
            char* stop = 0;
            unsigned long type = strtoul(equals + 1, &stop, 10);
            long dataLength = Unescape(colon + 1, strlen(colon + 1));
            if (nameLength < 0 || dataLength < 0 || stop != colon || (long)strlen(line) != nameLength ||
                !values.insert(Folded(line)).second)
                return 0;
            if (!key->Append(line, (DWORD)type, colon + 1, (DWORD)dataLength))
                return 0;
        }
        line = end + 1;
    }
    return sawHeader && sawFooter;
}

// Temporary files of writers that were killed before their rename. With
// the write lock held no writer is busy, so any such file is stale.
void RemoveStaleTemporaries(const char* path)
{
    const char* slash = strrchr(path, '/');
    if (!slash)
        return;
    char folder[KV_HOST_PATH_MAX];
    size_t n = (size_t)(slash - path);
    memcpy(folder, path, n);
    folder[n] = 0;
    const char* base = slash + 1;
    size_t baseLength = strlen(base);
    DIR* dir = opendir(folder);
    if (!dir)
        return;
    struct dirent* entry;
    while ((entry = readdir(dir)) != 0) {
        if (strlen(entry->d_name) == baseLength + 7 && !strncmp(entry->d_name, base, baseLength) &&
            entry->d_name[baseLength] == '.') {
            char stale[KV_HOST_PATH_MAX];
            if (KvFormat(stale, sizeof stale, "%s/%s", folder, entry->d_name))
                unlink(stale);
        }
    }
    closedir(dir);
}

} // namespace


KvRegKey::KvRegKey() : m_path(0), m_values(0), m_count(0), m_capacity(0) {}

KvRegKey::~KvRegKey()
{
    for (int i = 0; i < m_count; i++) {
        delete[] m_values[i].name;
        delete[] m_values[i].data;
    }
    delete[] m_values;
    delete[] m_path;
}

int KvRegKey::Find(const char* name) const
{
    for (int i = 0; i < m_count; i++) {
        if (SameName(m_values[i].name, name))
            return i;
    }
    return -1;
}

int KvRegKey::Set(const char* name, DWORD type, const void* data, DWORD size)
{
    int i = Find(name);
    if (i < 0)
        return Append(name, type, data, size);
    char* copy = CopyBytes(data, size);
    if (!copy)
        return 0;
    delete[] m_values[i].data;
    m_values[i].type = type;
    m_values[i].data = copy;
    m_values[i].size = size;
    return 1;
}

int KvRegKey::Append(const char* name, DWORD type, const void* data, DWORD size)
{
    if (m_count == m_capacity) {
        int capacity = m_capacity ? m_capacity * 2 : 8;
        KvRegValue* values = new (std::nothrow) KvRegValue[capacity];
        if (!values)
            return 0;
        for (int j = 0; j < m_count; j++)
            values[j] = m_values[j];
        delete[] m_values;
        m_values = values;
        m_capacity = capacity;
    }
    char* copy = CopyBytes(data, size);
    char* nameCopy = CopyBytes(name, strlen(name));
    if (!copy || !nameCopy) {
        delete[] copy;
        delete[] nameCopy;
        return 0;
    }
    KvRegValue& v = m_values[m_count++];
    v.name = nameCopy;
    v.type = type;
    v.data = copy;
    v.size = size;
    return 1;
}

void KvRegKey::Remove(int i)
{
    delete[] m_values[i].name;
    delete[] m_values[i].data;
    for (int j = i; j + 1 < m_count; j++)
        m_values[j] = m_values[j + 1];
    m_count--;
}

KvHive::KvHive() : m_count(0) {}

KvHive::~KvHive()
{
    for (int i = 0; i < m_count; i++)
        delete m_keys[i];
}

int KvHive::Find(const char* path) const
{
    for (int i = 0; i < m_count; i++) {
        if (SameName(m_keys[i]->m_path, path))
            return i;
    }
    return -1;
}

KvRegKey* KvHive::Add(const char* path)
{
    if (m_count == KV_HIVE_MAX_KEYS)
        return 0;
    KvRegKey* key = new (std::nothrow) KvRegKey;
    if (!key)
        return 0;
    key->m_path = CopyBytes(path, strlen(path));
    if (!key->m_path) {
        delete key;
        return 0;
    }
    m_keys[m_count++] = key;
    return key;
}

KvRegKey* KvHive::Create(const char* path)
{
    char prefix[KV_REG_PATH_MAX];
    size_t n = strlen(path);
    KvRegKey* key = 0;
    for (size_t i = 0; i <= n; i++) {
        if (path[i] != '\\' && path[i] != 0)
            continue;
        memcpy(prefix, path, i);
        prefix[i] = 0;
        int at = Find(prefix);
        key = at >= 0 ? m_keys[at] : Add(prefix);
        if (!key)
            return 0;
    }
    return key;
}

int KvHive::NextChild(const char* path, int from) const
{
    size_t n = strlen(path);
    for (int i = from; i < m_count; i++) {
        const char* p = m_keys[i]->m_path;
        if (n == 0) {
            if (p[0] && !strchr(p, '\\'))
                return i;
            continue;
        }
        if (strlen(p) > n + 1 && p[n] == '\\' && EqualNoCase(p, path, n) && !strchr(p + n + 1, '\\'))
            return i;
    }
    return -1;
}

void KvHive::Remove(int i)
{
    delete m_keys[i];
    for (int j = i; j + 1 < m_count; j++)
        m_keys[j] = m_keys[j + 1];
    m_count--;
}

KvHive* KvParseHive(const void* bytes, size_t size)
{
    // The parser cuts lines up in place: it works on a copy.
    char* text = CopyBytes(bytes, size);
    KvHive* hive = new (std::nothrow) KvHive;
    int ok = text && hive && Parse(text, size, hive);
    delete[] text;
    if (!ok) {
        delete hive;
        return 0;
    }
    return hive;
}

char* KvSerialiseHive(const KvHive* hive, size_t* length)
{
    size_t size = sizeof kHeader + sizeof kFooter + 4;
    for (int i = 0; i < hive->m_count; i++) {
        const KvRegKey* key = hive->m_keys[i];
        size += strlen(key->m_path) * 3 + 4;
        for (int j = 0; j < key->m_count; j++)
            size += (strlen(key->m_values[j].name) + key->m_values[j].size) * 3 + 16;
    }
    char* text = new (std::nothrow) char[size];
    if (!text)
        return 0;
    size_t used = 0;
    memcpy(text, kHeader, sizeof kHeader - 1);
    used = sizeof kHeader - 1;
    text[used++] = '\n';
    for (int i = 0; i < hive->m_count; i++) {
        const KvRegKey* key = hive->m_keys[i];
        text[used++] = '[';
        AppendEscaped(text, &used, key->m_path, strlen(key->m_path), 1);
        text[used++] = ']';
        text[used++] = '\n';
        for (int j = 0; j < key->m_count; j++) {
            const KvRegValue& v = key->m_values[j];
            AppendEscaped(text, &used, v.name, strlen(v.name), 0);
            used += (size_t)snprintf(text + used, 16, "=%u:", (unsigned)v.type);
            AppendEscaped(text, &used, v.data, v.size, 1);
            text[used++] = '\n';
        }
    }
    memcpy(text + used, kFooter, sizeof kFooter - 1);
    used += sizeof kFooter - 1;
    text[used++] = '\n';
    *length = used;
    return text;
}

KvHiveSession::KvHiveSession() : m_hive(0), m_lock(-1), m_ok(0), m_error(ERROR_SUCCESS), m_data(0) {}

KvHiveSession::KvHiveSession(int hive, int writing)
    : m_hive(0), m_lock(-1), m_ok(0), m_error(ERROR_SUCCESS), m_data(0)
{
    Open(hive, writing);
}

KvHiveSession::~KvHiveSession()
{
    if (m_lock >= 0)
        close(m_lock);
    delete m_data;
}

int KvHiveSession::Open(int hive, int writing)
{
    m_hive = hive;
    char lockPath[KV_HOST_PATH_MAX];
    KvFormat(lockPath, sizeof lockPath, "%s/registry.lock", KvPrefix());
    m_lock = open(lockPath, O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (m_lock < 0) {
        m_error = ERROR_CANTOPEN;
        return 0;
    }
    // Seeding a new hive writes it, so reading takes the write lock
    // until the hive exists.
    char path[KV_HOST_PATH_MAX];
    HivePath(hive, path, sizeof path);
    struct stat st;
    int exists = stat(path, &st) == 0;
    while (flock(m_lock, writing || !exists ? LOCK_EX : LOCK_SH) != 0) {
        if (errno != EINTR) {
            m_error = ERROR_CANTOPEN;
            return 0;
        }
    }
    m_ok = Load(path);
    return m_ok;
}

LONG KvHiveSession::Save()
{
    char path[KV_HOST_PATH_MAX];
    HivePath(m_hive, path, sizeof path);
    RemoveStaleTemporaries(path);
    size_t length;
    char* text = KvSerialiseHive(m_data, &length);
    if (!text)
        return ERROR_NOT_ENOUGH_MEMORY;
    int ok = KvWriteFileAtomic(path, text, length);
    delete[] text;
    return ok ? ERROR_SUCCESS : ERROR_CANTWRITE;
}

int KvHiveSession::Load(const char* path)
{
    m_data = new (std::nothrow) KvHive;
    if (!m_data) {
        m_error = ERROR_NOT_ENOUGH_MEMORY;
        return 0;
    }
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            m_error = ERROR_CANTOPEN;
            return 0;
        }
        return Seed();
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        close(fd);
        m_error = ERROR_CANTREAD;
        return 0;
    }
    size_t size = (size_t)st.st_size;
    char* data = new (std::nothrow) char[size + 1];
    if (!data) {
        close(fd);
        m_error = ERROR_NOT_ENOUGH_MEMORY;
        return 0;
    }
    size_t got = KvReadFully(fd, data, size);
    close(fd);
    int ok = got == size && Parse(data, size, m_data);
    delete[] data;
    if (!ok)
        m_error = ERROR_BADDB; // never written by us: left as it is
    return ok;
}

// A new machine's registry: the program-files folder and the user's
// Start-menu Programs folder.
int KvHiveSession::Seed()
{
    KvRegKey* key;
    if (m_hive == KV_HIVE_MACHINE) {
        key = m_data->Create("SOFTWARE\\Microsoft\\Windows\\CurrentVersion");
        if (!key || !key->Set("ProgramFilesDir", REG_SZ, KV_PROGRAM_FILES_DIR, sizeof KV_PROGRAM_FILES_DIR)) {
            m_error = ERROR_NOT_ENOUGH_MEMORY;
            return 0;
        }
    } else {
        const char* programs = KvProgramsFolder();
        key = m_data->Create("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");
        if (!key || !key->Set("Programs", REG_SZ, programs, (DWORD)strlen(programs) + 1)) {
            m_error = ERROR_NOT_ENOUGH_MEMORY;
            return 0;
        }
    }
    m_error = Save();
    return m_error == ERROR_SUCCESS;
}

// An installation over an earlier one: the lines of the earlier log that
// name what this run does not are carried into the new log, behind this
// run's own lines, so that an uninstall removes both, the earlier last.
#include <windows.h>

#include "engine.h"

#include <new>
#include <stdio.h>
#include <string.h>

#include "progress/logline.h"

// An earlier log larger than this is not one the setup wrote: it is left
// alone, and so is anything that cannot be read whole.
#define KV_EARLIER_LOG_LIMIT (16UL * 1024 * 1024)

namespace {

// The key two lines share when they name the same thing: the kind and the
// argument with ASCII letters folded and without a closing backslash
// (C:\Zorva\ and c:\zorva are one folder). 0 when it does not fit.
int LineKey(KvLogLineKind kind, const char* argument, char* key, size_t size)
{
    size_t n = strlen(argument);
    while (n > 0 && argument[n - 1] == '\\')
        --n;
    if (n + 3 > size)
        return 0;
    key[0] = (char)('0' + kind);
    key[1] = ' ';
    for (size_t i = 0; i < n; ++i) {
        char c = argument[i];
        key[2 + i] = c >= 'a' && c <= 'z' ? (char)(c - 'a' + 'A') : c;
    }
    key[2 + n] = 0;
    return 1;
}

// A set of keys, hashed so that two logs of many thousand lines are
// compared in one pass each. Without memory for the hash it searches the
// list.
class CKeySet
{
public:
    CKeySet() : m_pSlots(0), m_nSlots(0), m_bBroken(0) {}
    virtual ~CKeySet() { delete[] m_pSlots; }

    int Has(const char* key)
    {
        if (m_bBroken) {
            for (int i = 0; i < m_keys.GetSize(); ++i)
                if (m_keys[i].GetBuffer(0) && strcmp(m_keys[i].GetBuffer(0), key) == 0)
                    return 1;
            return 0;
        }
        if (m_nSlots == 0)
            return 0;
        for (unsigned long at = Hash(key) & (m_nSlots - 1);; at = (at + 1) & (m_nSlots - 1)) {
            int slot = m_pSlots[at];
            if (slot == 0)
                return 0;
            char* text = m_keys[slot - 1].GetBuffer(0);
            if (text && strcmp(text, key) == 0)
                return 1;
        }
    }
    void Add(const char* key)
    {
        if (Has(key))
            return;
        VekMakeRoom(m_keys);
        m_keys.Add((char*)key);
        if (m_bBroken)
            return;
        if ((unsigned long)m_keys.GetSize() * 2 > m_nSlots && !Grow()) {
            m_bBroken = 1;
            return;
        }
        Place(m_keys.GetSize() - 1);
    }

private:
    CKeySet(const CKeySet&);
    static unsigned long Hash(const char* text)
    {
        unsigned long h = 2166136261UL;
        for (const unsigned char* p = (const unsigned char*)text; *p; ++p)
            h = ((h ^ *p) * 16777619UL) & 0xFFFFFFFFUL;
        return h;
    }
    void Place(int index)
    {
        char* text = m_keys[index].GetBuffer(0);
        unsigned long at = Hash(text ? text : "") & (m_nSlots - 1);
        while (m_pSlots[at] != 0)
            at = (at + 1) & (m_nSlots - 1);
        m_pSlots[at] = index + 1;
    }
    int Grow()
    {
        unsigned long slots = m_nSlots ? m_nSlots * 2 : 64;
        int* fresh = new (std::nothrow) int[slots];
        if (!fresh)
            return 0;
        memset(fresh, 0, slots * sizeof(int));
        delete[] m_pSlots;
        m_pSlots = fresh;
        m_nSlots = slots;
        for (int i = 0; i < m_keys.GetSize() - 1; ++i)
            Place(i);
        return 1;
    }

    CStringArray m_keys;
    int* m_pSlots;  // key index + 1; 0 for an empty slot
    unsigned long m_nSlots;  // a power of two
    int m_bBroken;
};

} // namespace

void CInstallEngine::ReadEarlierLog()
{
    m_earlierLog.RemoveAll();
    m_bEarlierLogUnread = 0;
    char path[KV_LOG_LINE];
    char* main = m_strMainDir.GetBuffer(0);
    if (!main || snprintf(path, sizeof(path), "%s\\install.log", main) >= (int)sizeof(path))
        return;
    DWORD attributes = GetFileAttributesA(path);
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        DWORD error = GetLastError();
        if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND)
            m_bEarlierLogUnread = 1;
        return;
    }
    HANDLE file = INVALID_HANDLE_VALUE;
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY))
        file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE) {
        m_bEarlierLogUnread = 1;
        return;
    }
    // Lines are cut at LF, a CR before it dropped. A line longer than the
    // setup writes is one the uninstaller ignores whole: it is not carried.
    // The buffer holds the longest line and its CR.
    char line[KV_LOG_LINE + 1];
    size_t used = 0;
    int tooLong = 0;
    unsigned long total = 0;
    char buffer[4096];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file, buffer, sizeof(buffer), &got, 0)) {
            m_bEarlierLogUnread = 1;
            break;
        }
        if (got == 0)
            break;
        total += got;
        if (total > KV_EARLIER_LOG_LIMIT) {
            m_bEarlierLogUnread = 1;
            break;
        }
        for (DWORD i = 0; i < got; ++i) {
            if (buffer[i] != '\n') {
                if (used + 1 < sizeof(line))
                    line[used++] = buffer[i];
                else
                    tooLong = 1;
                continue;
            }
            if (used > 0 && line[used - 1] == '\r')
                --used;
            line[used] = 0;
            if (!tooLong && used > 0 && used < KV_LOG_LINE) {
                VekMakeRoom(m_earlierLog);
                m_earlierLog.Add(line);
            }
            used = 0;
            tooLong = 0;
        }
    }
    CloseHandle(file);
    if (m_bEarlierLogUnread) {
        m_earlierLog.RemoveAll();
        return;
    }
    if (used > 0 && line[used - 1] == '\r')
        --used;
    line[used] = 0;
    if (!tooLong && used > 0 && used < KV_LOG_LINE)
        m_earlierLog.Add(line);
}

void CInstallEngine::CarryEarlierLog()
{
    if (m_earlierLog.GetSize() == 0)
        return;
    CKeySet done;
    char key[KV_LOG_LINE + 4];
    for (int i = 0; i < m_logList.GetSize(); ++i) {
        char* line = m_logList[i].GetBuffer(0);
        const char* argument = 0;
        KvLogLineKind kind = (KvLogLineKind)ClassifyLogLine(line ? line : "", &argument);
        if (kind != KvLineIgnored && LineKey(kind, argument, key, sizeof(key)))
            done.Add(key);
    }

    // An earlier line is carried when it names what this run's lines do not.
    // A file this run wrote again is its file now; when this run first
    // moved the one in place to a backup, the uninstall puts that back, and
    // it stays: it may hold the user's changes. A folder both runs name is removed
    // once, after what either run put in it: its earlier line is carried
    // and this run's is dropped. Run lines record what the earlier run
    // started and undo nothing; its Application line would be a second
    // title.
    CStringArray carried;
    CKeySet folders;
    for (int i = 0; i < m_earlierLog.GetSize(); ++i) {
        char* line = m_earlierLog[i].GetBuffer(0);
        const char* argument = 0;
        KvLogLineKind kind = (KvLogLineKind)ClassifyLogLine(line ? line : "", &argument);
        if (kind == KvLineIgnored || !LineKey(kind, argument, key, sizeof(key)))
            continue;
        if (kind == KvLineCreateFolder && done.Has(key))
            folders.Add(key);
        else if (done.Has(key))
            continue;
        VekMakeRoom(carried);
        carried.Add(line);
    }
    if (carried.GetSize() == 0)
        return;

    // The list is written last line first: the carried lines go ahead of
    // this run's, the last of them first.
    CStringArray merged;
    merged.SetSize(carried.GetSize() + m_logList.GetSize() + 1);
    for (int i = carried.GetUpperBound(); i >= 0; --i)
        merged.Add(carried[i]);
    for (int i = 0; i < m_logList.GetSize(); ++i) {
        char* line = m_logList[i].GetBuffer(0);
        const char* argument = 0;
        KvLogLineKind kind = (KvLogLineKind)ClassifyLogLine(line ? line : "", &argument);
        if (kind == KvLineCreateFolder && LineKey(kind, argument, key, sizeof(key)) && folders.Has(key))
            continue;
        merged.Add(m_logList[i]);
    }
    m_logList = merged;
}

// Loading the project record into the model, field after field, with the
// running checksum over everything read.
#include "project.h"

#include <new>
#include <string.h>

#include "macros.h"

static const char s_objectId[] = "OBJECTID=";
#define KV_OBJECTID_LENGTH 9

// One string field of the record into its member; the caller's buffer
// carries the text.
static unsigned long ReadText(CPackageStream* s, char* buffer, int size, CString& field, unsigned long crc)
{
    crc = ReadString(s, buffer, size, crc);
    field.CopyFrom(buffer);
    return crc;
}

// Adds a text to a list of the model. A full list doubles its block: the
// arrays' own step of four slots copies every text again at each step, so
// a record of some ten thousand entries would take minutes to load.
static void Append(CStringArray& list, char* text)
{
    VekMakeRoom(list);
    list.Add(text);
}

static unsigned char FoldKey(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + 0x20) : c;
}

// The first key of the object lists that equals a text, ignoring the case
// of ASCII letters: a hash of the keys read so far, so that resolving every
// object's parent is no search through all the objects before it. Without
// memory for the hash it searches the list.
class CKeyIndex
{
public:
    CKeyIndex(CStringArray* keys) : m_pKeys(keys), m_pSlots(0), m_nSlots(0), m_nUsed(0), m_bBroken(0) {}
    virtual ~CKeyIndex() { delete[] m_pSlots; }

    // The index of the first key equal to text, or -1.
    int Find(char* text)
    {
        if (m_bBroken) {
            for (int i = 0; i < m_pKeys->GetSize(); ++i)
                if ((*m_pKeys)[i].EqualsIgnoreCase(text))
                    return i;
            return -1;
        }
        if (m_nSlots == 0)
            return -1;
        for (unsigned long at = Hash(text) & (m_nSlots - 1);; at = (at + 1) & (m_nSlots - 1)) {
            int slot = m_pSlots[at];
            if (slot == 0)
                return -1;
            if ((*m_pKeys)[slot - 1].EqualsIgnoreCase(text))
                return slot - 1;
        }
    }
    // The key just added at index; an earlier equal key keeps its place.
    void Added(int index)
    {
        if (m_bBroken || Find((*m_pKeys)[index]) >= 0)
            return;
        if ((m_nUsed + 1) * 2 > m_nSlots && !Grow()) {
            m_bBroken = 1;
            return;
        }
        Place(index);
    }

private:
    CKeyIndex(const CKeyIndex&);
    static unsigned long Hash(const char* text)
    {
        unsigned long h = 2166136261UL;
        for (const unsigned char* p = (const unsigned char*)(text ? text : ""); *p; ++p)
            h = ((h ^ FoldKey(*p)) * 16777619UL) & 0xFFFFFFFFUL;
        return h;
    }
    void Place(int index)
    {
        unsigned long at = Hash((*m_pKeys)[index]) & (m_nSlots - 1);
        while (m_pSlots[at] != 0)
            at = (at + 1) & (m_nSlots - 1);
        m_pSlots[at] = index + 1;
        ++m_nUsed;
    }
    int Grow()
    {
        unsigned long slots = m_nSlots ? m_nSlots * 2 : 64;
        int* old = m_pSlots;
        unsigned long oldSlots = m_nSlots;
        m_pSlots = new (std::nothrow) int[slots];
        if (!m_pSlots) {
            m_pSlots = old;
            return 0;
        }
        memset(m_pSlots, 0, slots * sizeof(int));
        m_nSlots = slots;
        m_nUsed = 0;
        for (unsigned long i = 0; i < oldSlots; ++i)
            if (old[i] != 0)
                Place(old[i] - 1);
        delete[] old;
        return 1;
    }

    CStringArray* m_pKeys;
    int* m_pSlots;  // key index + 1; 0 for an empty slot
    unsigned long m_nSlots;  // a power of two
    unsigned long m_nUsed;
    int m_bBroken;
};

CProject::CProject()
    : m_nReadme(0), m_nLicence(0), m_nUninstaller(0), m_nPassword(0), m_nPasswordCrc(0),
      m_nReserved(0), m_nRecordCrc(0), m_nStoredCrc(0)
{
}

CProject::~CProject()
{
}

void CProject::AppendKey(CKeyIndex* keys, char* text)
{
    int before = m_keyList.GetSize();
    Append(m_keyList, text);
    if (m_keyList.GetSize() == before + 1)
        keys->Added(before);
}

// One object record: its kind, then the strings that kind carries. Folders
// and programs become one entry in each of the six object lists.
unsigned long CProject::ReadObject(unsigned long crc, CKeyIndex* keys)
{
    char buffer[KV_PROJECT_STRING];
    int kind = 0;
    crc = ReadInt(&m_package, &kind, crc);
    if (kind == 2 || kind == 3) {
        for (int i = (kind == 2 ? 3 : 8); i > 0; --i)
            crc = ReadString(&m_package, buffer, sizeof(buffer), crc);
        return crc;
    }
    if (kind != 4 && kind != 5)
        return crc;

    // The parent, as "OBJECTID=" and its id, names the earlier object whose
    // key holds the same text; that object's title is the folder.
    memcpy(buffer, s_objectId, KV_OBJECTID_LENGTH);
    crc = ReadString(&m_package, buffer + KV_OBJECTID_LENGTH,
                     sizeof(buffer) - KV_OBJECTID_LENGTH, crc);
    if (m_package.Failed())
        return crc;
    int parent = keys->Find(buffer);
    if (parent >= 0 && parent < m_titleList.GetSize())
        Append(m_folderList, m_titleList[parent]);
    else
        Append(m_folderList, buffer);

    crc = ReadString(&m_package, buffer, sizeof(buffer), crc);
    Append(m_titleList, buffer);
    if (kind == 4) {
        Append(m_kindList, (char*)"WPFolder");
        memcpy(buffer, s_objectId, KV_OBJECTID_LENGTH);
        crc = ReadString(&m_package, buffer + KV_OBJECTID_LENGTH,
                         sizeof(buffer) - KV_OBJECTID_LENGTH, crc);
        AppendKey(keys, buffer);
        Append(m_workDirList, (char*)"");
        Append(m_targetList, (char*)"");
        return crc;
    }
    Append(m_kindList, (char*)"WPProgram");
    crc = ReadString(&m_package, buffer, sizeof(buffer), crc);  // program type
    crc = ReadString(&m_package, buffer, sizeof(buffer), crc);
    Append(m_targetList, buffer);
    crc = ReadString(&m_package, buffer, sizeof(buffer), crc);
    AppendKey(keys, buffer);
    crc = ReadString(&m_package, buffer, sizeof(buffer), crc);
    Append(m_workDirList, buffer);
    crc = ReadString(&m_package, buffer, sizeof(buffer), crc);
    crc = ReadString(&m_package, buffer, sizeof(buffer), crc);
    return crc;
}

int CProject::LoadProject()
{
    char buffer[KV_PROJECT_STRING];
    CPackageStream* s = &m_package;
    int value = 0;
    unsigned long crc = KV_RECORD_CRC_START;

    crc = ReadInt(s, &value, crc);  // format value
    crc = ReadText(s, buffer, sizeof(buffer), m_strProduct, crc);
    crc = ReadText(s, buffer, sizeof(buffer), m_strVersion, crc);
    crc = ReadText(s, buffer, sizeof(buffer), m_strCompany, crc);
    crc = ReadText(s, buffer, sizeof(buffer), m_strCopyright, crc);
    crc = ReadInt(s, &m_nReadme, crc);
    crc = ReadString(s, buffer, sizeof(buffer), crc);  // readme source
    crc = ReadInt(s, &m_nLicence, crc);
    crc = ReadString(s, buffer, sizeof(buffer), crc);  // licence source

    // The main directory is still empty here, so %MAINDIR% in the default
    // expands to nothing. A default too long to expand is kept as stored.
    crc = ReadString(s, buffer, sizeof(buffer), crc);
    ReplaceMacro(buffer, sizeof(buffer));
    m_strMainDir.CopyFrom(buffer);

    int count = 0;
    crc = ReadInt(s, &count, crc);
    // The file list takes all its slots at once rather than doubling to
    // them: a doubled block is made while the old one still holds every
    // entry. A count that the rest of the package cannot hold (each record
    // takes at least 9 bytes) is damage and gets no slots of its own.
    if (count > 8 && count <= KV_FILE_LIST_AT_ONCE && (unsigned long)count <= s->GetRemaining() / 9)
        m_fileList.SetSize(count);
    for (int i = 0; i < count && !s->Failed(); ++i) {
        // Two characters in front of the target: kind and replace mode.
        char entry[2 + KV_PROJECT_STRING];
        int kind = 0;
        entry[0] = ' ';
        entry[1] = ' ';
        crc = ReadInt(s, &kind, crc);
        crc = ReadString(s, entry + 2, KV_PROJECT_STRING, crc);
        if (kind == 1)
            entry[0] = '0';
        else if (kind == 0)
            entry[0] = '1';
        if (kind == 1) {
            int mode = 0;
            crc = ReadInt(s, &mode, crc);
            if (mode >= 0 && mode <= 3)
                entry[1] = (char)('0' + mode);
        }
        if (!s->Failed())
            Append(m_fileList, entry);
    }

    crc = ReadInt(s, &count, crc);
    CKeyIndex keys(&m_keyList);
    for (int i = 0; i < count && !s->Failed(); ++i)
        crc = ReadObject(crc, &keys);

    crc = ReadInt(s, &m_nUninstaller, crc);
    crc = ReadInt(s, &m_nPassword, crc);
    crc = ReadInt(s, &m_nPasswordCrc, crc);
    crc = ReadText(s, buffer, sizeof(buffer), m_strSpare1, crc);
    crc = ReadText(s, buffer, sizeof(buffer), m_strSpare2, crc);
    crc = ReadText(s, buffer, sizeof(buffer), m_strSpare3, crc);
    crc = ReadText(s, buffer, sizeof(buffer), m_strSpare4, crc);
    crc = ReadInt(s, &count, crc);
    for (int i = 0; i < count && !s->Failed(); ++i) {
        crc = ReadString(s, buffer, sizeof(buffer), crc);
        if (!s->Failed())
            Append(m_spareList, buffer);
    }
    crc = ReadText(s, buffer, sizeof(buffer), m_strSpare5, crc);
    crc = ReadText(s, buffer, sizeof(buffer), m_strSpare6, crc);
    crc = ReadText(s, buffer, sizeof(buffer), m_strEndRun, crc);
    crc = ReadText(s, buffer, sizeof(buffer), m_strStartRun, crc);
    crc = ReadInt(s, &m_nReserved, crc);
    m_nRecordCrc = crc;
    ReadInt(s, &value, 0);
    m_nStoredCrc = (unsigned long)(unsigned)value;
    return !s->Failed();
}

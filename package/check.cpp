// The package check: one walk over a whole package through one open file,
// stopping at the first thing the setup program could not install.
#include "check.h"

#include <new>
#include <string.h>
#include <zlib.h>

#include "bytes.h"
#include "crc.h"

// Read and inflate buffers of the entries.
#define KV_CHECK_BUFFER (64 * 1024)
// Entries found before the workers inflate them, and the most workers.
#define KV_CHECK_BATCH 256
#define KV_CHECK_WORKERS 16
// The buffer the targets of the file records are read through.
#define KV_TARGET_BUFFER 4096
// The readers' limits: project strings, and the ids read behind
// "OBJECTID=".
#define KV_STRING_LIMIT 511
#define KV_ID_LIMIT 502

// The entries of one batch, found by the walk and inflated by workers;
// each worker takes every count-th entry, in its own buffers.
struct CPackageCheck::Batch {
    CPackageCheck* check;
    int count;           // workers
    int entries;         // entries found in this batch
    struct Found {
        unsigned long at;        // package offset of the entry's header
        unsigned char header[8];
        unsigned long long inflated;
        int sound;
        KvPackagePart part;
        char problem[120];
    } found[KV_CHECK_BATCH];
};

static const char* const s_fieldNames[] = {"",
    "format value", "product name", "version", "company", "copyright",
    "readme flag", "readme source", "licence flag", "licence source",
    "default main directory", "file count", "file records", "object count",
    "object records", "uninstaller flag", "password flag", "password checksum",
    "spare text 1", "spare text 2", "spare text 3", "spare text 4", "spare count",
    "spare strings", "spare text 5", "spare text 6", "end run command",
    "start run command", "reserved", "record checksum"};

const char* KvRecordFieldName(int field)
{
    return field >= 1 && field <= 29 ? s_fieldNames[field] : "";
}

static void FieldName(int field, char* item, int size)
{
    snprintf(item, size, "record field %d (%s)", field, KvRecordFieldName(field));
}

CPackageCheck::CPackageCheck(CPackageVisitor* visitor)
    : m_pVisitor(visitor ? visitor : &m_quiet), m_pSource(0), m_nStart(0), m_nSize(0), m_nAt(0),
      m_nCrc(KV_RECORD_CRC_START), m_pInput(0), m_pOutput(0), m_nFilesAt(0), m_nEntries(0),
      m_nUninstallerFlag(0), m_pWorkers(0), m_pWorkerBuffers(0), m_nWorkerBuffers(0), m_pBatch(0), m_part(KvPartNone), m_offset(0)
{
    memset(&m_walk, 0, sizeof(m_walk));
    memset(&m_targets, 0, sizeof(m_targets));
    m_item[0] = 0;
    m_problem[0] = 0;
}

CPackageCheck::~CPackageCheck()
{
    FreeBuffers();
}

// The reading and inflating buffers go as soon as the walk is over: the
// setup keeps its check (the verdict and the totals) through the whole
// run, which needs that memory for its own lists.
void CPackageCheck::FreeBuffers()
{
    delete[] m_pInput;
    m_pInput = 0;
    delete[] m_pOutput;
    m_pOutput = 0;
    delete[] m_pWorkerBuffers;
    m_pWorkerBuffers = 0;
    m_nWorkerBuffers = 0;
    delete m_pBatch;
    m_pBatch = 0;
    delete[] m_walk.buffer;
    memset(&m_walk, 0, sizeof(m_walk));
    delete[] m_targets.buffer;
    memset(&m_targets, 0, sizeof(m_targets));
}

unsigned long CPackageCheck::Take(Cursor* cursor, void* buffer, unsigned long n)
{
    unsigned long got = 0;
    while (got < n) {
        if (cursor->used < cursor->filled) {
            unsigned long take = cursor->filled - cursor->used;
            if (take > n - got)
                take = n - got;
            memcpy((char*)buffer + got, cursor->buffer + cursor->used, take);
            cursor->used += take;
            got += take;
            continue;
        }
        unsigned long next = cursor->at + cursor->filled;
        if (next >= m_nSize)
            break;
        unsigned long fill = m_nSize - next < cursor->capacity ? m_nSize - next : cursor->capacity;
        cursor->at = next;
        cursor->used = 0;
        cursor->filled = m_pSource->ReadAt((unsigned long long)m_nStart + next, cursor->buffer, fill);
        if (cursor->filled == 0)
            break;
    }
    return got;
}

// Puts the cursor at a package offset. One that its buffer holds is taken
// from there: the headers of small entries lie many to a buffer, which
// would otherwise be read again for each of them.
void CPackageCheck::MoveTo(Cursor* cursor, unsigned long offset)
{
    if (offset >= cursor->at && offset - cursor->at <= cursor->filled) {
        cursor->used = offset - cursor->at;
        return;
    }
    cursor->at = offset;
    cursor->used = 0;
    cursor->filled = 0;
}

int CPackageCheck::Fail(KvPackagePart part, const char* item, unsigned long offset, const char* problem)
{
    m_part = part;
    snprintf(m_item, sizeof(m_item), "%s", item);
    m_offset = m_nStart + offset;
    snprintf(m_problem, sizeof(m_problem), "%s", problem);
    return 0;
}

// The next n bytes of the package; an item that runs past its end fails.
int CPackageCheck::Read(void* buffer, unsigned long n, const char* item, KvPackagePart part)
{
    if (m_nSize - m_nAt < n)
        return Fail(part, item, m_nAt, "the package ends inside it");
    if (n > 0 && Take(&m_walk, buffer, n) != n)
        return Fail(KvPartFile, item, m_nAt, "the file cannot be read");
    m_nAt += n;
    return 1;
}

// Passes over n bytes, reading them: a file that cannot be read shows here.
// The bytes of an uninstaller program go to its image as they pass.
int CPackageCheck::Skip(unsigned long n, CProgramImage* image)
{
    while (n > 0) {
        unsigned long step = n > KV_CHECK_BUFFER ? KV_CHECK_BUFFER : n;
        if (Take(&m_walk, m_pInput, step) != step)
            return Fail(KvPartFile, "the package", m_nAt, "the file cannot be read");
        if (image)
            image->Add(m_pInput, step);
        m_nAt += step;
        n -= step;
        m_pVisitor->OnProgress(m_nAt, m_nSize);
    }
    return 1;
}

int CPackageCheck::RawInt(const char* item, KvPackagePart part, unsigned long* value)
{
    unsigned char bytes[4];
    if (!Read(bytes, 4, item, part))
        return 0;
    *value = KvLe32(bytes);
    return 1;
}

// An integer of the record, folded into the running checksum.
int CPackageCheck::RecordInt(const char* item, long* value)
{
    unsigned char bytes[4];
    if (!Read(bytes, 4, item, KvPartRecord))
        return 0;
    m_nCrc = BufferCrc32((const char*)bytes, 4, m_nCrc);
    *value = (long)(int)(unsigned)KvLe32(bytes);
    return 1;
}

int CPackageCheck::Int(int field, long* value)
{
    char item[64];
    FieldName(field, item, sizeof(item));
    if (!RecordInt(item, value))
        return 0;
    m_pVisitor->OnInt(field, *value);
    return 1;
}

// A string of the record into text (room for limit characters and the NUL).
int CPackageCheck::String(const char* item, int limit, char* text)
{
    unsigned long start = m_nAt;
    unsigned long n = 0;
    if (!RawInt(item, KvPartRecord, &n))
        return 0;
    if (n > (unsigned long)limit) {
        char problem[120];
        snprintf(problem, sizeof(problem), "string length %lu exceeds the reader's %d characters", n, limit);
        return Fail(KvPartRecord, item, start, problem);
    }
    if (!Read(text, n + 1, item, KvPartRecord))
        return 0;
    if (text[n] != 0)
        return Fail(KvPartRecord, item, start, "the string is not followed by its NUL");
    if (strlen(text) != n)
        return Fail(KvPartRecord, item, start, "the string holds a NUL character");
    m_nCrc = BufferCrc32(text, (int)n, m_nCrc);
    return 1;
}

int CPackageCheck::Field(int field, char* text, int limit)
{
    char item[64];
    FieldName(field, item, sizeof(item));
    if (!String(item, limit, text))
        return 0;
    m_pVisitor->OnString(field, text);
    return 1;
}

// A count of records that each take at least each bytes must fit in what
// is left of the package.
int CPackageCheck::Count(int field, unsigned long each, long* count)
{
    unsigned long start = m_nAt;
    if (!Int(field, count))
        return 0;
    char item[64];
    FieldName(field, item, sizeof(item));
    if (*count < 0)
        return Fail(KvPartRecord, item, start, "negative count");
    if ((unsigned long long)*count * each > m_nSize - m_nAt)
        return Fail(KvPartRecord, item, start, "more records than the rest of the package can hold");
    return 1;
}

int CPackageCheck::Record(long* readme, long* licence, long* uninstaller)
{
    char text[KV_STRING_LIMIT + 1];
    long value = 0;
    if (!Int(1, &value))
        return 0;
    for (int field = 2; field <= 5; ++field)
        if (!Field(field, text, KV_STRING_LIMIT))
            return 0;
    if (!Int(6, readme) || !Field(7, text, KV_STRING_LIMIT) || !Int(8, licence) ||
        !Field(9, text, KV_STRING_LIMIT) || !Field(10, text, KV_STRING_LIMIT))
        return 0;

    long files = 0;
    if (!Count(11, 9, &files))
        return 0;
    m_nFilesAt = m_nAt;
    for (long i = 0; i < files; ++i) {
        char item[48];
        snprintf(item, sizeof(item), "file record %ld", i);
        long kind = 0, mode = -1;
        if (!RecordInt(item, &kind) || !String(item, KV_STRING_LIMIT, text))
            return 0;
        if (kind == 1) {
            if (!RecordInt(item, &mode))
                return 0;
            ++m_nEntries;
        }
        m_pVisitor->OnFile(i, kind, mode, text);
    }

    long objects = 0;
    if (!Count(13, 4, &objects))
        return 0;
    for (long i = 0; i < objects; ++i) {
        char item[48];
        snprintf(item, sizeof(item), "object record %ld", i);
        long kind = 0;
        if (!RecordInt(item, &kind))
            return 0;
        // The strings each kind carries; ids are read behind "OBJECTID=".
        static const int folder[] = {KV_ID_LIMIT, KV_STRING_LIMIT, KV_ID_LIMIT};
        static const int program[] = {KV_ID_LIMIT, KV_STRING_LIMIT, KV_STRING_LIMIT, KV_STRING_LIMIT,
                                      KV_STRING_LIMIT, KV_STRING_LIMIT, KV_STRING_LIMIT, KV_STRING_LIMIT};
        static const int plain[] = {KV_STRING_LIMIT, KV_STRING_LIMIT, KV_STRING_LIMIT, KV_STRING_LIMIT,
                                    KV_STRING_LIMIT, KV_STRING_LIMIT, KV_STRING_LIMIT, KV_STRING_LIMIT};
        const int* limits = kind == 4 ? folder : kind == 5 ? program : plain;
        int count = kind == 4 ? 3 : kind == 5 ? 8 : kind == 2 ? 3 : kind == 3 ? 8 : 0;
        char strings[8][KV_STRING_LIMIT + 1];
        char* pointers[8];
        for (int k = 0; k < count; ++k) {
            if (!String(item, limits[k], strings[k]))
                return 0;
            pointers[k] = strings[k];
        }
        m_pVisitor->OnObject(i, kind, pointers, count);
    }

    if (!Int(15, uninstaller) || !Int(16, &value) || !Int(17, &value))
        return 0;
    for (int field = 18; field <= 21; ++field)
        if (!Field(field, text, KV_STRING_LIMIT))
            return 0;
    long spares = 0;
    if (!Count(22, 5, &spares))
        return 0;
    for (long i = 0; i < spares; ++i) {
        char item[48];
        snprintf(item, sizeof(item), "spare string %ld", i);
        if (!String(item, KV_STRING_LIMIT, text))
            return 0;
        m_pVisitor->OnSpare(i, text);
    }
    for (int field = 24; field <= 27; ++field)
        if (!Field(field, text, KV_STRING_LIMIT))
            return 0;
    if (!Int(28, &value))
        return 0;

    unsigned long running = m_nCrc;
    unsigned long at = m_nAt;
    unsigned long stored = 0;
    char item[64];
    FieldName(29, item, sizeof(item));
    if (!RawInt(item, KvPartRecord, &stored))
        return 0;
    m_pVisitor->OnInt(29, (long)stored);
    if (stored != running) {
        char problem[96];
        snprintf(problem, sizeof(problem), "stored 0x%08lX, the record sums to 0x%08lX", stored, running);
        return Fail(KvPartRecord, item, at, problem);
    }
    m_pVisitor->OnRecordEnd(m_nAt);
    return 1;
}

// Where an entry's stream bytes come from: the walk's cursor, or a worker's
// own reads at the entry's offset.
class CPackageCheck::CStreamReader
{
public:
    virtual ~CStreamReader() {}
    // The next n bytes of the stream into buffer; 0 when they cannot be read.
    virtual int Next(unsigned char* buffer, unsigned long n) = 0;
};

// The walk's cursor, counting the bytes it passes and telling the visitor.
class CPackageCheck::CWalkReader : public CPackageCheck::CStreamReader
{
public:
    CWalkReader(CPackageCheck* check) : m_pCheck(check) {}
    virtual int Next(unsigned char* buffer, unsigned long n)
    {
        if (m_pCheck->Take(&m_pCheck->m_walk, buffer, n) != n)
            return 0;
        m_pCheck->m_nAt += n;
        m_pCheck->m_pVisitor->OnProgress(m_pCheck->m_nAt, m_pCheck->m_nSize);
        return 1;
    }

private:
    CPackageCheck* m_pCheck;
};

// Reads of one entry's stream at its offset in the file, beside the walk.
class CPackageCheck::CAtReader : public CPackageCheck::CStreamReader
{
public:
    CAtReader(CPackageSource* source, unsigned long long at) : m_pSource(source), m_nAt(at) {}
    virtual int Next(unsigned char* buffer, unsigned long n)
    {
        if (m_pSource->ReadAt(m_nAt, buffer, n) != n)
            return 0;
        m_nAt += n;
        return 1;
    }

private:
    CPackageSource* m_pSource;
    unsigned long long m_nAt;
};

// Inflates a zlib stream of length bytes that must end exactly with them,
// through input and output buffers of KV_CHECK_BUFFER bytes. 1 when it is
// sound (inflated: its inflated length); 0 with the part and the problem.
int CPackageCheck::InflateStream(CStreamReader* reader, unsigned long length, unsigned char* input,
                                 unsigned char* output, unsigned long long* inflated, KvPackagePart* part,
                                 char* problem, int size)
{
    *inflated = 0;
    *part = KvPartEntry;
    if (length == 0)
        return 1;
    z_stream zs;
    memset(&zs, 0, sizeof(zs));
    if (inflateInit(&zs) != Z_OK) {
        *part = KvPartFile;
        snprintf(problem, size, "there is not enough memory to check it");
        return 0;
    }
    unsigned long left = length;
    int result = Z_OK;
    while (result == Z_OK) {
        if (zs.avail_in == 0 && left > 0) {
            unsigned long n = left > KV_CHECK_BUFFER ? KV_CHECK_BUFFER : left;
            if (!reader->Next(input, n)) {
                inflateEnd(&zs);
                *part = KvPartFile;
                snprintf(problem, size, "the file cannot be read");
                return 0;
            }
            left -= n;
            zs.next_in = input;
            zs.avail_in = (uInt)n;
        }
        zs.next_out = output;
        zs.avail_out = KV_CHECK_BUFFER;
        result = inflate(&zs, Z_NO_FLUSH);
        *inflated += KV_CHECK_BUFFER - zs.avail_out;
        // Out of input with the stream unfinished: it is cut short.
        if (result == Z_BUF_ERROR && zs.avail_in == 0 && left == 0)
            break;
    }
    unsigned long unused = zs.avail_in + left;
    const char* message = zs.msg;
    if (result == Z_DATA_ERROR || result == Z_NEED_DICT)
        snprintf(problem, size, "damaged zlib stream (%s)", message ? message : "data error");
    inflateEnd(&zs);
    if (result == Z_DATA_ERROR || result == Z_NEED_DICT)
        return 0;
    if (result == Z_MEM_ERROR) {
        *part = KvPartFile;
        snprintf(problem, size, "there is not enough memory to check it");
        return 0;
    }
    if (result != Z_STREAM_END) {
        snprintf(problem, size, "the zlib stream is cut short");
        return 0;
    }
    if (unused > 0) {
        snprintf(problem, size, "%lu bytes follow the end of the zlib stream", unused);
        return 0;
    }
    return 1;
}

// An entry's header: its length, which must lie within the package, and
// its date and time. 1 with the header in header; 0 with the problem.
int CPackageCheck::EntryHeader(unsigned char* header, char* problem, int size)
{
    if (m_nSize - m_nAt < 8) {
        snprintf(problem, size, "the package ends inside it");
        return 0;
    }
    if (Take(&m_walk, header, 8) != 8) {
        snprintf(problem, size, "the file cannot be read");
        return -1;
    }
    m_nAt += 8;
    if (m_nSize - m_nAt < KvLe32(header)) {
        snprintf(problem, size, "the package ends inside it");
        return 0;
    }
    return 1;
}

// One compressed entry: its length and time, then a zlib stream that must
// end exactly with the entry's bytes. An entry without bytes is an empty
// file.
int CPackageCheck::Entry(long index, const char* target)
{
    char item[600];
    snprintf(item, sizeof(item), "entry %ld (%s)", index, target);
    unsigned long start = m_nAt;
    unsigned char header[8];
    char problem[120];
    int found = EntryHeader(header, problem, sizeof(problem));
    if (found <= 0)
        return Fail(found < 0 ? KvPartFile : KvPartEntry, item, start, problem);
    unsigned long length = KvLe32(header);
    unsigned long long inflated = 0;
    KvPackagePart part = KvPartEntry;
    CWalkReader reader(this);
    if (!InflateStream(&reader, length, m_pInput, m_pOutput, &inflated, &part, problem, sizeof(problem)))
        return Fail(part, item, start, problem);
    m_pVisitor->OnEntry(index, length, inflated, KvLe16(header + 4), KvLe16(header + 6), target);
    return 1;
}

void CPackageCheck::Inflate(void* context, int worker)
{
    Batch* batch = (Batch*)context;
    CPackageCheck* check = batch->check;
    unsigned char* input = check->m_pWorkerBuffers + (size_t)worker * 2 * KV_CHECK_BUFFER;
    unsigned char* output = input + KV_CHECK_BUFFER;
    for (int j = worker; j < batch->entries; j += batch->count) {
        Batch::Found* f = &batch->found[j];
        CAtReader reader(check->m_pSource, (unsigned long long)check->m_nStart + f->at + 8);
        f->sound = InflateStream(&reader, KvLe32(f->header), input, output, &f->inflated, &f->part, f->problem,
                                 sizeof(f->problem));
    }
}

// The entries from first on in batches, each inflated by the workers at
// once; what they find is told in the entries' order, so the verdict, the
// problem and what the visitor sees are those of the walk one entry after
// another. 0 when the package is damaged.
int CPackageCheck::EntriesInBatches(long first, int count)
{
    if (!m_pWorkerBuffers || m_nWorkerBuffers < count) {
        delete[] m_pWorkerBuffers;
        m_nWorkerBuffers = 0;
        m_pWorkerBuffers = new (std::nothrow) unsigned char[(size_t)count * 2 * KV_CHECK_BUFFER];
        if (!m_pWorkerBuffers)
            return -1;
        m_nWorkerBuffers = count;
    }
    if (!m_pBatch) {
        m_pBatch = new (std::nothrow) Batch;
        if (!m_pBatch)
            return -1;
    }
    Batch* batch = m_pBatch;
    batch->check = this;
    batch->count = count;
    // The headers, one after another: each gives where the next begins.
    // A header that fails ends the batch; it is told in its place.
    long last = first + KV_CHECK_BATCH < m_nEntries ? first + KV_CHECK_BATCH : m_nEntries;
    int broken = -1;
    char brokenProblem[120];
    int brokenRead = 0;
    batch->entries = 0;
    for (long i = first; i < last; ++i) {
        Batch::Found* f = &batch->found[batch->entries];
        f->at = m_nAt;
        int found = EntryHeader(f->header, brokenProblem, sizeof(brokenProblem));
        if (found <= 0) {
            broken = batch->entries;
            brokenRead = found < 0;
            break;
        }
        ++batch->entries;
        // The stream is the workers' to read: the walk goes past it.
        unsigned long length = KvLe32(f->header);
        m_nAt += length;
        MoveTo(&m_walk, m_nAt);
    }
    m_pWorkers->Run(Inflate, batch, count);
    for (int j = 0; j <= batch->entries && j < KV_CHECK_BATCH; ++j) {
        if (j == batch->entries && broken != j)
            break;
        long index = first + j;
        char target[KV_STRING_LIMIT + 1];
        if (!NextTarget(target))
            return Fail(KvPartFile, "the package", m_nFilesAt, "the file cannot be read");
        char item[600];
        snprintf(item, sizeof(item), "entry %ld (%s)", index, target);
        Batch::Found* f = &batch->found[j];
        if (j == broken)
            return Fail(brokenRead ? KvPartFile : KvPartEntry, item, f->at, brokenProblem);
        if (!f->sound)
            return Fail(f->part, item, f->at, f->problem);
        unsigned long length = KvLe32(f->header);
        m_pVisitor->OnEntry(index, length, f->inflated, KvLe16(f->header + 4), KvLe16(f->header + 6), target);
        m_pVisitor->OnProgress(f->at + 8 + length, m_nSize);
    }
    return 1;
}

// The target of the next file record that has an entry, read through the
// second cursor from records the walk has already found sound.
int CPackageCheck::NextTarget(char* text)
{
    for (;;) {
        unsigned char bytes[4];
        if (Take(&m_targets, bytes, 4) != 4)
            return 0;
        unsigned long kind = KvLe32(bytes);
        if (Take(&m_targets, bytes, 4) != 4)
            return 0;
        unsigned long n = KvLe32(bytes);
        if (n > KV_STRING_LIMIT || Take(&m_targets, text, n + 1) != n + 1)
            return 0;
        text[n] = 0;
        if (kind == 1)
            return Take(&m_targets, bytes, 4) == 4;
    }
}

// The uninstaller item's program, when the setup installs it: a Windows
// program whose checksum matches its bytes, or an ELF program whose tables
// lie within it (see CProgramImage).
int CPackageCheck::Uninstaller(unsigned long length)
{
    unsigned long start = m_nAt - 4;
    CProgramImage image;
    char problem[200];
    if (!image.ReadHeaders(m_pSource, (unsigned long long)m_nStart + m_nAt, length)) {
        snprintf(problem, sizeof(problem), "the program it holds is damaged: %s", image.GetProblem());
        return Fail(KvPartUninstaller, "uninstaller item", start, problem);
    }
    if (!Skip(length, &image))
        return 0;
    if (!image.Finish()) {
        snprintf(problem, sizeof(problem), "the program it holds is damaged: %s", image.GetProblem());
        return Fail(KvPartUninstaller, "uninstaller item", start, problem);
    }
    return 1;
}

// The record and the text blocks that follow it.
int CPackageCheck::WalkRecord()
{
    long readme = 0, licence = 0;
    if (!Record(&readme, &licence, &m_nUninstallerFlag))
        return 0;
    long flags[2] = {readme, licence};
    static const char* const blocks[2] = {"readme text block", "licence text block"};
    for (int b = 0; b < 2; ++b) {
        if (flags[b] != 1)
            continue;
        unsigned long start = m_nAt;
        unsigned long n = 0;
        if (!RawInt(blocks[b], KvPartTextBlock, &n))
            return 0;
        if (m_nSize - m_nAt < n)
            return Fail(KvPartTextBlock, blocks[b], start, "the package ends inside it");
        if (!Skip(n, 0))
            return 0;
        m_pVisitor->OnTextBlock(b, n);
    }
    return 1;
}

// The entries, the uninstaller item and the end of the package.
int CPackageCheck::WalkRest()
{
    long uninstaller = m_nUninstallerFlag;
    m_targets.at = m_nFilesAt;
    m_targets.used = 0;
    m_targets.filled = 0;
    for (long i = 0; i < m_nEntries;) {
        // The workers on hand decide batch by batch: a check may be asked
        // to hurry while it runs.
        int count = m_pWorkers ? m_pWorkers->GetCount() : 1;
        if (count > KV_CHECK_WORKERS)
            count = KV_CHECK_WORKERS;
        if (count > 1) {
            int sound = EntriesInBatches(i, count);
            if (sound < 0)
                return Fail(KvPartFile, "the package", m_nAt, "there is not enough memory to check it");
            if (!sound)
                return 0;
            i = i + KV_CHECK_BATCH < m_nEntries ? i + KV_CHECK_BATCH : m_nEntries;
            continue;
        }
        char target[KV_STRING_LIMIT + 1];
        if (!NextTarget(target))
            return Fail(KvPartFile, "the package", m_nFilesAt, "the file cannot be read");
        if (!Entry(i, target))
            return 0;
        ++i;
    }
    // The uninstaller item ends the package. A package whose uninstaller is
    // not installed may leave it out.
    if (m_nAt < m_nSize || uninstaller == 1) {
        unsigned long start = m_nAt;
        unsigned long n = 0;
        if (!RawInt("uninstaller item", KvPartUninstaller, &n))
            return 0;
        if (m_nSize - m_nAt < n)
            return Fail(KvPartUninstaller, "uninstaller item", start, "the package ends inside it");
        if (uninstaller == 1 ? !Uninstaller(n) : !Skip(n, 0))
            return 0;
        m_pVisitor->OnUninstaller(n);
    }
    if (m_nAt != m_nSize) {
        char problem[80];
        snprintf(problem, sizeof(problem), "%lu bytes follow the last item of the package", m_nSize - m_nAt);
        return Fail(KvPartEnd, "end of package", m_nAt, problem);
    }
    return 1;
}

namespace {

// A file named by its path, read through one stdio handle.
class CFileSource : public CPackageSource
{
public:
    CFileSource(const char* path) : m_pFile(fopen(path, "rb")) {}
    virtual ~CFileSource()
    {
        if (m_pFile)
            fclose(m_pFile);
    }
    int IsOpen() { return m_pFile != 0; }
    virtual unsigned long long GetFileLength()
    {
        if (fseek(m_pFile, 0, SEEK_END) != 0)
            return 0;
        long total = ftell(m_pFile);
        return total < 0 ? 0 : (unsigned long long)total;
    }
    virtual unsigned long ReadAt(unsigned long long offset, void* buffer, unsigned long n)
    {
        if (offset > 0x7FFFFFFFUL || fseek(m_pFile, (long)offset, SEEK_SET) != 0)
            return 0;
        return (unsigned long)fread(buffer, 1, n, m_pFile);
    }

private:
    CFileSource(const CFileSource&);
    FILE* m_pFile;
};

}  // namespace

int CPackageCheck::Check(const char* path)
{
    CFileSource file(path);
    if (!file.IsOpen())
        return Fail(KvPartFile, path, 0, "the file cannot be opened");
    unsigned long start = 0, size = 0;
    char problem[200];
    if (KvFindPackage(&file, &start, &size, problem, sizeof(problem)) != KvPlaceFound) {
        unsigned long long total = file.GetFileLength();
        return Fail(KvPartFile, path, total >= 4 ? (unsigned long)total - 4 : 0, problem);
    }
    return Check(&file, path, start, size);
}

int CPackageCheck::Check(CPackageSource* source, const char* name, unsigned long start, unsigned long size)
{
    return CheckRecord(source, name, start, size) && CheckRest();
}

int CPackageCheck::CheckRecord(CPackageSource* source, const char* name, unsigned long start, unsigned long size)
{
    m_pSource = source;
    m_nStart = 0;
    m_nSize = size;
    m_nAt = 0;
    FreeBuffers();
    m_pInput = new (std::nothrow) unsigned char[KV_CHECK_BUFFER];
    m_pOutput = new (std::nothrow) unsigned char[KV_CHECK_BUFFER];
    m_walk.buffer = new (std::nothrow) unsigned char[KV_CHECK_BUFFER];
    m_walk.capacity = KV_CHECK_BUFFER;
    m_targets.buffer = new (std::nothrow) unsigned char[KV_TARGET_BUFFER];
    m_targets.capacity = KV_TARGET_BUFFER;
    if (!m_pInput || !m_pOutput || !m_walk.buffer || !m_targets.buffer)
        return Fail(KvPartFile, name, 0, "there is not enough memory to check it");
    m_nStart = start;
    m_pVisitor->OnStart(m_nStart, m_nSize);
    if (!WalkRecord()) {
        m_pSource = 0;
        FreeBuffers();
        return 0;
    }
    return 1;
}

int CPackageCheck::CheckRest()
{
    if (!m_pSource)
        return 0;
    int sound = WalkRest();
    m_pSource = 0;
    FreeBuffers();
    return sound;
}

void CPackageCheck::UserMessage(char* text, int size)
{
    const char* what;
    switch (m_part) {
    case KvPartFile:
        what = m_problem;
        break;
    case KvPartRecord:
        what = "the description of the product is damaged";
        break;
    case KvPartTextBlock:
        what = "the readme or licence text is damaged";
        break;
    case KvPartEntry:
        what = "the data of a file to install is damaged";
        break;
    case KvPartUninstaller:
        what = "the uninstaller it carries is damaged";
        break;
    default:
        what = "it ends with data that does not belong to it";
        break;
    }
    snprintf(text, size,
             "This setup cannot install the product: its installation data is damaged or "
             "incomplete (%s).\n\nNothing has been installed. Please obtain a new copy of the setup.\n\n"
             "Details: %s at offset %lu: %s.",
             what, m_item, m_offset, m_problem);
}

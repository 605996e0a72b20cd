// CPackageCheck: reads a whole package, front to back, and tells whether the
// setup program can install it: the record within the file with its
// checksum, every string within its reader's buffer, every count within
// what is left of the file, the text blocks, every compressed entry
// inflating to its end with its Adler-32 and nothing after it, and the
// uninstaller item ending the package, its program whole when it is
// installed. Memory stays the same whatever the package's size.
//
// The setup program checks the very file it then installs from, through
// the handle its package stream holds, before its wizard shows; kvpack
// lists a package through the same walk, as a CPackageVisitor.
#ifndef KV_PACKAGE_CHECK_H
#define KV_PACKAGE_CHECK_H

#include <stdio.h>

#include "image.h"

// What the walk finds, item by item, for a caller that shows it. Field
// numbers are those of the project record (1 to 29).
class CPackageVisitor
{
public:
    virtual ~CPackageVisitor() {}
    virtual void OnStart(unsigned long, unsigned long) {}  // package offset and length
    virtual void OnInt(int, long) {}                       // field, value
    virtual void OnString(int, const char*) {}             // field, text
    // file record index, kind, replace mode (-1 for none), target
    virtual void OnFile(long, long, long, const char*) {}
    // object record index, kind, its strings
    virtual void OnObject(long, long, char** , int) {}
    virtual void OnSpare(long, const char*) {}
    virtual void OnRecordEnd(unsigned long) {}  // the record's length
    virtual void OnTextBlock(int, unsigned long) {}  // 0 readme, 1 licence; length
    // entry index, stored length, inflated length, DOS date and time, target
    virtual void OnEntry(long, unsigned long, unsigned long long, unsigned, unsigned, const char*) {}
    virtual void OnUninstaller(unsigned long) {}
    // Bytes checked so far out of the package's length.
    virtual void OnProgress(unsigned long long, unsigned long long) {}
};

// The name of a field of the project record (1 to 29), such as
// "product name".
const char* KvRecordFieldName(int field);

// The parts of a package, as a problem names them.
enum KvPackagePart {
    KvPartNone,
    KvPartFile,         // the file itself: missing, unreadable, no package
    KvPartRecord,       // a field of the project record
    KvPartTextBlock,    // the readme or licence text
    KvPartEntry,        // a compressed file entry
    KvPartUninstaller,  // the uninstaller item
    KvPartEnd           // bytes after the last item
};

// Runs a job on several threads at once: job(context, w) for every w from
// 0 to count - 1, returning when all have returned. The check asks how many
// it may run (GetCount) before each batch of entries.
class CCheckWorkers
{
public:
    virtual ~CCheckWorkers() {}
    virtual int GetCount() = 0;
    virtual void Run(void (*job)(void* context, int worker), void* context, int count) = 0;
};

class CPackageCheck
{
public:
    CPackageCheck(CPackageVisitor* visitor = 0);
    virtual ~CPackageCheck();

    // Checks the package in path: a bare package, or a program with a
    // package appended. 1 when it is sound; 0 with the problem recorded.
    int Check(const char* path);
    // Checks the package of size bytes at start in an open file, named name
    // in what the check reports.
    int Check(CPackageSource* source, const char* name, unsigned long start, unsigned long size);

    // The same check in two halves, for a setup that reads its record while
    // the rest is checked: CheckRecord checks the project record and the
    // text blocks (what the wizard's pages read); CheckRest, after a sound
    // CheckRecord, the entries, the uninstaller item and the end, through
    // the source given to CheckRecord (which may meanwhile be read by
    // others: the check only reads at offsets of its own).
    int CheckRecord(CPackageSource* source, const char* name, unsigned long start, unsigned long size);
    int CheckRest();
    // Workers to inflate the entries with, in batches, the walk finding
    // where each begins; the verdict and the problem are the same as with
    // none. Without workers (or with one) the entries are checked one after
    // another. The workers read the source at once: its ReadAt must allow
    // that (positioned reads, as CPackageStream's); Check(path) has none.
    void SetWorkers(CCheckWorkers* workers) { m_pWorkers = workers; }

    // The problem: the part, a name for the item within it (for instance
    // "record field 2 (product name)" or "entry 3 (%MAINDIR%\ZORVA.EXE)"),
    // its offset in the file, and what is wrong, in words.
    KvPackagePart GetPart() { return m_part; }
    const char* GetItem() { return m_item; }
    unsigned long GetOffset() { return m_offset; }
    const char* GetProblem() { return m_problem; }

    // The message a setup shows its user for the problem.
    void UserMessage(char* text, int size);

private:
    void FreeBuffers();
    CPackageCheck(const CPackageCheck&);
    int Fail(KvPackagePart part, const char* item, unsigned long offset, const char* problem);
    int Read(void* buffer, unsigned long n, const char* item, KvPackagePart part);
    int RecordInt(const char* item, long* value);
    int Int(int field, long* value);
    int RawInt(const char* item, KvPackagePart part, unsigned long* value);
    int String(const char* item, int limit, char* text);
    int Field(int field, char* text, int limit);
    int Count(int field, unsigned long each, long* count);
    int WalkRecord();
    int WalkRest();
    int Uninstaller(unsigned long length);
    int Record(long* readme, long* licence, long* uninstaller);
    int Entry(long index, const char* target);
    class CStreamReader;
    class CWalkReader;
    class CAtReader;
    struct Batch;
    friend class CWalkReader;
    static int InflateStream(CStreamReader* reader, unsigned long length, unsigned char* input,
                             unsigned char* output, unsigned long long* inflated, KvPackagePart* part,
                             char* problem, int size);
    int EntryHeader(unsigned char* header, char* problem, int size);
    static void Inflate(void* context, int worker);
    int EntriesInBatches(long first, int count);
    int NextTarget(char* text);
    int Skip(unsigned long n, CProgramImage* image);

    // One way forward through the package, with a buffer of its own: the
    // walk and the reading of the targets each have one, over one file.
    struct Cursor {
        unsigned long at;         // package offset of the buffer's first byte
        unsigned long used;       // bytes of the buffer taken
        unsigned long filled;     // bytes in the buffer
        unsigned long capacity;
        unsigned char* buffer;
    };
    // Up to n bytes of the package for the cursor; how many arrived.
    unsigned long Take(Cursor* cursor, void* buffer, unsigned long n);
    void MoveTo(Cursor* cursor, unsigned long offset);

    CPackageVisitor* m_pVisitor;
    CPackageVisitor m_quiet;
    CPackageSource* m_pSource;
    Cursor m_walk;
    unsigned long m_nStart;     // file offset of the package
    unsigned long m_nSize;      // the package's length
    unsigned long m_nAt;        // bytes of the package read so far
    unsigned long m_nCrc;
    unsigned char* m_pInput;    // read buffer of the entries
    unsigned char* m_pOutput;   // inflate's output, thrown away
    // The entries are named by the targets of their file records: a second
    // cursor reads them from the record, one file record after another,
    // as the walk comes to each entry.
    Cursor m_targets;
    unsigned long m_nFilesAt;   // package offset of the first file record
    long m_nEntries;            // file records that have an entry
    long m_nUninstallerFlag;    // record field 15
    CCheckWorkers* m_pWorkers;
    unsigned char* m_pWorkerBuffers;  // input and output of each worker
    int m_nWorkerBuffers;
    Batch* m_pBatch;
    KvPackagePart m_part;
    char m_item[600];
    char m_problem[200];
    unsigned long m_offset;
};

#endif

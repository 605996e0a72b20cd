// CCheckThread: the package check on a thread of its own, so that the
// setup's pages show while the package's entries are checked. The one job
// the setup gives a second thread, with one hand-over:
//
//   CheckRecord  on the caller's thread: the project record and the text
//                blocks, which the wizard reads (a damaged record never
//                reaches the project loader)
//   Start        the rest (entries, uninstaller, end) on the thread
//   IsDone, Wait whether it has ended; waits for its end and gives the result
//                (the entries left are then checked on all processors)
//   Stop         ends it early (the setup ends without installing)
//
// The thread reads the package through the handle the setup opened, with
// positioned reads only: the wizard goes on reading the same handle. What
// the check learns (the result, the problem, the space the package inflates
// to) is read only once the thread has ended.
#ifndef KV_PACKAGE_CHECKTHREAD_H
#define KV_PACKAGE_CHECKTHREAD_H

#include <windows.h>

#include "check.h"

// Workers for the check: threads made for each batch of entries, as many
// as the count says (1: the entries are checked on the check's own thread).
// The count may change between batches, from any thread.
class CCheckPool : public CCheckWorkers
{
public:
    CCheckPool(int count = 1) : m_nCount(count) {}
    virtual int GetCount() { return (int)InterlockedCompareExchange(&m_nCount, 0, 0); }
    void SetCount(int count) { InterlockedExchange(&m_nCount, count); }
    virtual void Run(void (*job)(void* context, int worker), void* context, int count);
    // The machine's processors.
    static int Processors();

private:
    volatile LONG m_nCount;
};

class CCheckThread
{
public:
    CCheckThread();
    // Stops the check and waits for its thread: the handle it reads must
    // stay open until then.
    virtual ~CCheckThread();

    // Checks the record and text blocks of the package of size bytes at
    // start in file (named name in what the check reports). 1 when sound.
    int CheckRecord(HANDLE file, const char* name, unsigned long start, unsigned long size);
    // Starts checking the rest on a thread. 0 when no thread could be made:
    // Wait then checks on the caller's thread.
    int Start();
    // 1 once the check has ended (a check never started counts as ended).
    int IsDone();
    // Waits at most milliseconds (INFINITE: until it ends); 1 when it ended.
    int WaitFor(DWORD milliseconds);
    // Waits for the end: 1 when the whole package is sound, 0 when it is
    // damaged (UserMessage and GetCheck say how). The check hurries first.
    int Wait();
    // Someone waits: the rest of the entries are checked on all the
    // machine's processors. Until then the check keeps to one, beside the
    // pages the person reads.
    void Hurry();
    // Ends the check early and waits for its thread; its result is then
    // that of a failed check.
    void Stop();

    // Bytes checked so far of the package's length; any thread may ask.
    void GetProgress(unsigned long* done, unsigned long* total);
    // After Wait: what the package's entries inflate to, and the stored
    // uninstaller's length (for the check of free space).
    unsigned long long GetInflated() { return m_totals.m_nInflated; }
    unsigned long GetUninstaller() { return m_totals.m_nUninstaller; }
    // After Wait: the problem, as the setup tells its user.
    void UserMessage(char* text, int size) { m_check.UserMessage(text, size); }
    CPackageCheck& GetCheck() { return m_check; }
    const char* GetName() { return m_szName; }

    // For tests: the thread waits until hold is set before it checks, so
    // that a test sees a check under way without depending on time.
    void SetHold(HANDLE hold) { m_hHold = hold; }
    // For tests: set when someone starts to wait for the check (Hurry), so
    // that a test can let a held check go only once the run waits for it.
    void SetWaitingSignal(HANDLE waiting) { m_hWaiting = waiting; }

private:
    CCheckThread(const CCheckThread&);
    static DWORD WINAPI ThreadMain(LPVOID self);
    void Run();

    // The package's file read at any offset through the shared handle.
    class CHandleSource : public CPackageSource
    {
    public:
        CHandleSource() : m_hFile(INVALID_HANDLE_VALUE), m_nStopped(0) {}
        virtual unsigned long long GetFileLength();
        // Nothing arrives once stopped: the check then ends at its next read.
        virtual unsigned long ReadAt(unsigned long long offset, void* buffer, unsigned long n);
        HANDLE m_hFile;
        volatile LONG m_nStopped;
    };
    // What the walk finds that the run needs; the progress for the waiting
    // window, shared between threads.
    class CTotals : public CPackageVisitor
    {
    public:
        CTotals() : m_nInflated(0), m_nUninstaller(0), m_nDone(0), m_nTotal(0) {}
        virtual void OnEntry(long, unsigned long, unsigned long long inflated, unsigned, unsigned, const char*)
        {
            m_nInflated += inflated;
        }
        virtual void OnUninstaller(unsigned long length) { m_nUninstaller = length; }
        virtual void OnProgress(unsigned long long done, unsigned long long total);
        unsigned long long m_nInflated;
        unsigned long m_nUninstaller;
        volatile LONG m_nDone;
        volatile LONG m_nTotal;
    };

    CHandleSource m_source;
    CTotals m_totals;
    CCheckPool m_pool;
    CPackageCheck m_check;
    HANDLE m_hThread;
    HANDLE m_hHold;
    HANDLE m_hWaiting;
    int m_bRecordSound;
    int m_bRan;      // the rest was checked (on the thread or by Wait)
    int m_bSound;
    char m_szName[512];
};

#endif

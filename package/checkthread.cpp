// The package check beside the setup's pages: the record on the caller's
// thread, the rest on a thread of its own.
#include <windows.h>

#include "checkthread.h"

#include <string.h>

#include "stream.h"

unsigned long long CCheckThread::CHandleSource::GetFileLength()
{
    DWORD high = 0;
    DWORD low = ::GetFileSize(m_hFile, &high);
    // GetFileSize also returns INVALID_FILE_SIZE as the low half of a valid large size, so only a
    // set last error marks a failure; a failure reports a length of 0.
    if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR)
        return 0;
    return ((unsigned long long)high << 32) | low;
}

unsigned long CCheckThread::CHandleSource::ReadAt(unsigned long long offset, void* buffer, unsigned long n)
{
    // Comparing against 0 and exchanging 0 reads the flag atomically without changing it; once
    // Stop sets it, every read gets 0 bytes and the check fails at its next read.
    if (InterlockedCompareExchange(&m_nStopped, 0, 0))
        return 0;
    return KvReadFileAt(m_hFile, offset, buffer, n);
}

void CCheckThread::CTotals::OnProgress(unsigned long long done, unsigned long long total)
{
    // Both counts are cut to 32 bits so they can be stored with interlocked calls that any thread
    // may read.
    InterlockedExchange(&m_nDone, (LONG)(unsigned long)done);
    InterlockedExchange(&m_nTotal, (LONG)(unsigned long)total);
}

namespace {

// One worker's share of a batch.
struct WorkerCall {
    void (*job)(void* context, int worker);
    void* context;
    int worker;
};

DWORD WINAPI RunWorker(LPVOID parameter)
{
    WorkerCall* call = (WorkerCall*)parameter;
    call->job(call->context, call->worker);
    return 0;
}

}  // namespace

int CCheckPool::Processors()
{
    SYSTEM_INFO info;
    memset(&info, 0, sizeof(info));
    ::GetSystemInfo(&info);
    return info.dwNumberOfProcessors > 0 ? (int)info.dwNumberOfProcessors : 1;
}

// Worker 0 is the calling thread; a worker whose thread cannot be made
// (or beyond the most threads made at once) does its share there, after
// its own.
void CCheckPool::Run(void (*job)(void* context, int worker), void* context, int count)
{
    enum { kMost = 64 };
    // These arrays live on this stack frame, which the threads' WorkerCall pointers rely on; Run
    // returns only after every thread it made has been waited for.
    WorkerCall calls[kMost];
    HANDLE threads[kMost];
    int made = count < kMost ? count : kMost;
    for (int w = 1; w < made; ++w) {
        calls[w].job = job;
        calls[w].context = context;
        calls[w].worker = w;
        threads[w] = ::CreateThread(0, 0, RunWorker, &calls[w], 0, 0);
    }
    job(context, 0);
    // For example, with count 70 threads serve workers 1 to 63; after joining them, workers 64 to
    // 69 run here one by one. A worker whose CreateThread failed also runs here.
    for (int w = 1; w < count; ++w) {
        if (w < made && threads[w]) {
            ::WaitForSingleObject(threads[w], INFINITE);
            ::CloseHandle(threads[w]);
        } else {
            job(context, w);
        }
    }
}

CCheckThread::CCheckThread()
    : m_check(&m_totals), m_hThread(0), m_hHold(0), m_hWaiting(0), m_bRecordSound(0), m_bRan(0), m_bSound(0)
{
    m_szName[0] = 0;
    // The pool starts with a count of 1, so entries are inflated on the check's own thread until
    // Hurry raises it.
    m_check.SetWorkers(&m_pool);
}

CCheckThread::~CCheckThread()
{
    Stop();
}

int CCheckThread::CheckRecord(HANDLE file, const char* name, unsigned long start, unsigned long size)
{
    m_source.m_hFile = file;
    strncpy(m_szName, name ? name : "", sizeof(m_szName) - 1);
    m_szName[sizeof(m_szName) - 1] = 0;
    // The total is set before the record check, so GetProgress reports the package's length even
    // before the first OnProgress.
    InterlockedExchange(&m_totals.m_nTotal, (LONG)size);
    m_bRecordSound = m_check.CheckRecord(&m_source, m_szName, start, size);
    return m_bRecordSound;
}

void CCheckThread::Run()
{
    if (m_hHold)
        ::WaitForSingleObject(m_hHold, INFINITE);
    // The rest is checked only after a sound record; otherwise m_bSound stays 0.
    m_bSound = m_bRecordSound && m_check.CheckRest();
    m_bRan = 1;
}

DWORD WINAPI CCheckThread::ThreadMain(LPVOID self)
{
    ((CCheckThread*)self)->Run();
    return 0;
}

int CCheckThread::Start()
{
    if (m_hThread || m_bRan || !m_bRecordSound)
        return 0;
    m_hThread = ::CreateThread(0, 0, ThreadMain, this, 0, 0);
    return m_hThread != 0;
}

int CCheckThread::IsDone()
{
    return WaitFor(0);
}

int CCheckThread::WaitFor(DWORD milliseconds)
{
    if (!m_hThread)
        return 1;
    // On a timeout the handle stays open; once the thread has ended it is closed and cleared, so
    // later calls return 1 at once.
    if (::WaitForSingleObject(m_hThread, milliseconds) != WAIT_OBJECT_0)
        return 0;
    ::CloseHandle(m_hThread);
    m_hThread = 0;
    return 1;
}

void CCheckThread::Hurry()
{
    // The new count takes effect at the next batch, since the check asks GetCount before each
    // batch.
    m_pool.SetCount(CCheckPool::Processors());
    if (m_hWaiting)
        ::SetEvent(m_hWaiting);
}

int CCheckThread::Wait()
{
    Hurry();
    WaitFor(INFINITE);
    // No thread could be made: the rest is checked here and now.
    if (!m_bRan)
        Run();
    return m_bSound;
}

void CCheckThread::Stop()
{
    if (!m_hThread)
        return;
    InterlockedExchange(&m_source.m_nStopped, 1);
    // The hold is released so that a thread held for a test reaches its first read, gets nothing
    // and ends.
    if (m_hHold)
        ::SetEvent(m_hHold);
    WaitFor(INFINITE);
}

void CCheckThread::GetProgress(unsigned long* done, unsigned long* total)
{
    *done = (unsigned long)InterlockedCompareExchange(&m_totals.m_nDone, 0, 0);
    *total = (unsigned long)InterlockedCompareExchange(&m_totals.m_nTotal, 0, 0);
}

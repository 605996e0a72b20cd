// Threads and events over POSIX threads: CreateThread, CreateEventA,
// SetEvent, ResetEvent, WaitForSingleObject and CloseHandle of either, the
// Interlocked functions and the processor count of GetSystemInfo.
//
// Thread and event handles live in a table of their own, in a range of
// handle values no file handle takes. One mutex and one condition guard
// every such object: the programs wait on a few objects, rarely.
#include "handles.h"

#include <errno.h>
#include <pthread.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <windows.h>

namespace {

enum { kMaxObjects = 256, kFirstValue = 0x40000 };

struct SyncObject
{
    int used;         // the slot is taken (handle open, or thread still running)
    int open;         // the handle has not been closed
    int isThread;
    int running;      // a thread whose function has not returned yet
    int manualReset;  // events
    int signalled;
    LPTHREAD_START_ROUTINE start;
    LPVOID parameter;
};

SyncObject g_objects[kMaxObjects];
pthread_mutex_t g_lock = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t g_changed;
pthread_once_t g_once = PTHREAD_ONCE_INIT;

// Waits with a timeout are measured on the monotonic clock: a change of
// the wall clock does not shorten or lengthen them.
void InitCondition()
{
    pthread_condattr_t attributes;
    pthread_condattr_init(&attributes);
    pthread_condattr_setclock(&attributes, CLOCK_MONOTONIC);
    pthread_cond_init(&g_changed, &attributes);
    pthread_condattr_destroy(&attributes);
}

// The slot of an open handle; -1 (last error set) for anything else. The
// caller holds the lock.
int SlotOf(HANDLE handle)
{
    uintptr_t value = (uintptr_t)handle;
    if (value < kFirstValue || value % 4 != 0 || (value - kFirstValue) / 4 >= kMaxObjects) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    int slot = (int)((value - kFirstValue) / 4);
    if (!g_objects[slot].used || !g_objects[slot].open) {
        SetLastError(ERROR_INVALID_HANDLE);
        return -1;
    }
    return slot;
}

// A new object, or -1 when the table is full. The caller holds the lock.
int NewSlot()
{
    for (int i = 0; i < kMaxObjects; i++) {
        if (g_objects[i].used)
            continue;
        memset(&g_objects[i], 0, sizeof g_objects[i]);
        g_objects[i].used = 1;
        g_objects[i].open = 1;
        return i;
    }
    return -1;
}

HANDLE HandleOf(int slot)
{
    return (HANDLE)(uintptr_t)(kFirstValue + slot * 4);
}

void* RunThread(void* argument)
{
    int slot = (int)(intptr_t)argument;
    pthread_mutex_lock(&g_lock);
    LPTHREAD_START_ROUTINE start = g_objects[slot].start;
    LPVOID parameter = g_objects[slot].parameter;
    pthread_mutex_unlock(&g_lock);
    start(parameter);
    pthread_mutex_lock(&g_lock);
    SyncObject* object = &g_objects[slot];
    object->running = 0;
    object->signalled = 1;
    // A closed handle leaves the slot to the thread, which frees it now.
    if (!object->open)
        object->used = 0;
    pthread_cond_broadcast(&g_changed);
    pthread_mutex_unlock(&g_lock);
    return 0;
}

} // namespace

int KvIsSyncHandle(HANDLE handle)
{
    uintptr_t value = (uintptr_t)handle;
    return value >= kFirstValue && value < kFirstValue + 4 * (uintptr_t)kMaxObjects;
}

BOOL KvCloseSyncHandle(HANDLE handle)
{
    pthread_mutex_lock(&g_lock);
    int slot = SlotOf(handle);
    if (slot >= 0) {
        g_objects[slot].open = 0;
        if (!g_objects[slot].running)
            g_objects[slot].used = 0;
    }
    pthread_mutex_unlock(&g_lock);
    return slot >= 0 ? TRUE : FALSE;
}

extern "C" HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                                      LPTHREAD_START_ROUTINE start, LPVOID parameter, DWORD flags,
                                      LPDWORD threadId)
{
    (void)attributes;
    if (!start || flags != 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    pthread_once(&g_once, InitCondition);
    pthread_mutex_lock(&g_lock);
    int slot = NewSlot();
    if (slot >= 0) {
        g_objects[slot].isThread = 1;
        g_objects[slot].running = 1;
        g_objects[slot].start = start;
        g_objects[slot].parameter = parameter;
    }
    pthread_mutex_unlock(&g_lock);
    if (slot < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    pthread_attr_t threadAttributes;
    pthread_attr_init(&threadAttributes);
    pthread_attr_setdetachstate(&threadAttributes, PTHREAD_CREATE_DETACHED);
    if (stackSize > 0)
        pthread_attr_setstacksize(&threadAttributes, stackSize < 65536 ? 65536 : stackSize);
    pthread_t thread;
    int failed = pthread_create(&thread, &threadAttributes, RunThread, (void*)(intptr_t)slot);
    pthread_attr_destroy(&threadAttributes);
    if (failed) {
        pthread_mutex_lock(&g_lock);
        g_objects[slot].used = 0;
        pthread_mutex_unlock(&g_lock);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    if (threadId)
        *threadId = (DWORD)(slot + 1);
    return HandleOf(slot);
}

extern "C" HANDLE WINAPI CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                                      LPCSTR name)
{
    (void)attributes;
    if (name) {
        // Named events are shared between processes; there are none here.
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    pthread_once(&g_once, InitCondition);
    pthread_mutex_lock(&g_lock);
    int slot = NewSlot();
    if (slot >= 0) {
        g_objects[slot].manualReset = manualReset ? 1 : 0;
        g_objects[slot].signalled = initialState ? 1 : 0;
    }
    pthread_mutex_unlock(&g_lock);
    if (slot < 0) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    SetLastError(0);
    return HandleOf(slot);
}

static BOOL SetSignal(HANDLE event, int signalled)
{
    pthread_once(&g_once, InitCondition);
    pthread_mutex_lock(&g_lock);
    int slot = SlotOf(event);
    int ok = slot >= 0 && !g_objects[slot].isThread;
    if (ok) {
        g_objects[slot].signalled = signalled;
        pthread_cond_broadcast(&g_changed);
    } else if (slot >= 0) {
        SetLastError(ERROR_INVALID_HANDLE);
    }
    pthread_mutex_unlock(&g_lock);
    return ok ? TRUE : FALSE;
}

extern "C" BOOL WINAPI SetEvent(HANDLE event)
{
    return SetSignal(event, 1);
}

extern "C" BOOL WINAPI ResetEvent(HANDLE event)
{
    return SetSignal(event, 0);
}

extern "C" DWORD WINAPI WaitForSingleObject(HANDLE object, DWORD milliseconds)
{
    if (!KvIsSyncHandle(object)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    pthread_once(&g_once, InitCondition);
    struct timespec until;
    clock_gettime(CLOCK_MONOTONIC, &until);
    until.tv_sec += milliseconds / 1000;
    until.tv_nsec += (long)(milliseconds % 1000) * 1000000L;
    if (until.tv_nsec >= 1000000000L) {
        until.tv_sec += 1;
        until.tv_nsec -= 1000000000L;
    }
    pthread_mutex_lock(&g_lock);
    DWORD result = WAIT_FAILED;
    for (;;) {
        int slot = SlotOf(object);
        if (slot < 0)
            break;
        SyncObject* entry = &g_objects[slot];
        if (entry->signalled) {
            if (!entry->isThread && !entry->manualReset)
                entry->signalled = 0;
            result = WAIT_OBJECT_0;
            break;
        }
        if (milliseconds == 0) {
            result = WAIT_TIMEOUT;
            break;
        }
        int waited = milliseconds == INFINITE ? pthread_cond_wait(&g_changed, &g_lock)
                                              : pthread_cond_timedwait(&g_changed, &g_lock, &until);
        if (waited == ETIMEDOUT) {
            // One last look: the object may have been signalled just now.
            result = g_objects[slot].used && g_objects[slot].signalled ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
            if (result == WAIT_OBJECT_0 && !entry->isThread && !entry->manualReset)
                entry->signalled = 0;
            break;
        }
    }
    pthread_mutex_unlock(&g_lock);
    return result;
}

extern "C" LONG WINAPI InterlockedExchange(LONG volatile* target, LONG value)
{
    return __atomic_exchange_n(target, value, __ATOMIC_SEQ_CST);
}

extern "C" LONG WINAPI InterlockedExchangeAdd(LONG volatile* target, LONG value)
{
    return __atomic_fetch_add(target, value, __ATOMIC_SEQ_CST);
}

extern "C" LONG WINAPI InterlockedCompareExchange(LONG volatile* target, LONG value, LONG comparand)
{
    __atomic_compare_exchange_n(target, &comparand, value, 0, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    return comparand;
}

extern "C" void WINAPI GetSystemInfo(LPSYSTEM_INFO info)
{
    memset(info, 0, sizeof *info);
    long processors = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = processors > 0 ? (DWORD)processors : 1;
    info->dwPageSize = 4096;
    info->dwAllocationGranularity = 65536;
}

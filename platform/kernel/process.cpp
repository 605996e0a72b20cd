// The process and its machine: the program's own file, the Windows and
// System folders, Sleep (with the fast mode for test runs), moveable memory
// blocks, the 1252 code page and the lstr text helpers.
#include <errno.h>
#include <new>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>
#include <unistd.h>

#include <windows.h>

#include "machine.h"

namespace {

// Copies text the way the folder queries report it: the length without
// the NUL when it fits, else the size needed with the NUL and no copy.
UINT ReportText(const char* text, LPSTR buffer, UINT size)
{
    // Returns length + 1 (the size needed) when buffer is null or too small, writing nothing. For
    // example, a 10-character folder name with size 10 returns 11 and copies nothing; with size 11
    // it copies 11 bytes and returns 10.
    UINT length = (UINT)strlen(text);
    if (!buffer || size <= length)
        return length + 1;
    memcpy(buffer, text, length + 1);
    return length;
}

// Milliseconds that Sleep skipped under KV_FAST_SLEEP=1, printed at exit; g_fastSleepReported
// makes sure the exit report is registered once.
unsigned long long g_fastSleepTotal = 0;
int g_fastSleepReported = 0;

void ReportFastSleep()
{
    fprintf(stderr, "KV_FAST_SLEEP total %llu ms\n", g_fastSleepTotal);
}

unsigned long g_stepCount = 0;
// Once read, 0 means print every step and a positive value means stop the process at that step
// number.
long g_stopAtStep = -1;  // -1: not yet read; -2: not counting

void ReportSteps()
{
    fprintf(stderr, "KV_STEPS total %lu\n", g_stepCount);
}

// Memory blocks. A moveable block's handle is a small number indexing a
// table (never a valid pointer, as on Windows), which GlobalLock turns into
// the data pointer. A fixed block's handle is its data pointer; the blocks
// are listed so that a pointer that did not come from GlobalAlloc is never
// read as one of them.
struct CGlobalBlock
{
    // 1 while the slot holds a live block; GlobalFree clears it so GlobalAlloc can reuse the slot.
    int used;
    int moveable;
    // Counted only for moveable blocks; GlobalLock and GlobalUnlock change it, and GlobalFree
    // ignores it.
    unsigned locks;
    // The size the caller asked for; data always has at least one byte, even for size 0.
    SIZE_T size;
    char* data;
};

// Moveable handles step by 4 from kMoveableBase, so slot i is 0x1000 + 4*i and all 1024 slots fit
// below 0x2000.
enum { kMaxGlobalBlocks = 1024, kMoveableBase = 0x1000 };
CGlobalBlock g_blocks[kMaxGlobalBlocks];

CGlobalBlock* BlockOf(HGLOBAL memory)
{
    uintptr_t value = (uintptr_t)memory;
    if (!memory)
        return 0;
    // A value in the moveable range and a multiple of 4 is read only as a table index (0x100C
    // gives slot 3); a free or fixed slot there gives null rather than a pointer search.
    if (value >= kMoveableBase && value < kMoveableBase + 4 * kMaxGlobalBlocks && value % 4 == 0) {
        CGlobalBlock* block = &g_blocks[(value - kMoveableBase) / 4];
        return block->used && block->moveable ? block : 0;
    }
    // A fixed block is found only by a linear search for a matching data pointer among the used
    // fixed slots.
    for (int i = 0; i < kMaxGlobalBlocks; i++) {
        if (g_blocks[i].used && !g_blocks[i].moveable && g_blocks[i].data == (char*)memory)
            return &g_blocks[i];
    }
    return 0;
}

HGLOBAL HandleOf(CGlobalBlock* block)
{
    if (!block->moveable)
        return block->data;
    return (HGLOBAL)(uintptr_t)(kMoveableBase + 4 * (block - g_blocks));
}

// Built on the first GetCommandLineA call and returned by every call after it.
char g_commandLine[32768];

} // namespace

// The program's own module: the one module of the process, at the address
// a Windows program's image is loaded to by default.
#define KV_PROGRAM_MODULE ((HMODULE)(uintptr_t)0x00400000)

extern "C" HMODULE WINAPI GetModuleHandleA(LPCSTR name)
{
    if (name) {
        // Only the program itself is loaded; its name is accepted with or
        // without ".exe".
        char own[MAX_PATH];
        // The name is compared with the base name of the program's own file. For "GAME.EXE", both
        // "game.exe" and "game" match, ignoring case.
        if (GetModuleFileNameA(0, own, sizeof own) > 0) {
            const char* base = strrchr(own, '\\');
            base = base ? base + 1 : own;
            size_t n = strlen(base);
            if (!strcasecmp(name, base) || (n > 4 && !strcasecmp(base + n - 4, ".exe") &&
                                            strlen(name) == n - 4 && !strncasecmp(name, base, n - 4)))
                return KV_PROGRAM_MODULE;
        }
        // Any other name goes to the system module lookup; a null result there sets
        // ERROR_MOD_NOT_FOUND.
        HMODULE system = KvLoadedSystemModule(name);
        if (!system)
            SetLastError(ERROR_MOD_NOT_FOUND);
        return system;
    }
    // A null name always means the program itself.
    return KV_PROGRAM_MODULE;
}

extern "C" DWORD WINAPI GetModuleFileNameA(HMODULE module, LPSTR buffer, DWORD size)
{
    // A zero size cannot hold even the NUL, and size - 1 below would wrap around.
    if (size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    char path[KV_HOST_PATH_MAX];
    // A system library's file is in the System folder; any other handle
    // means the program itself.
    if (!KvSystemModuleFileName(module, path, sizeof path)) {
        char host[KV_HOST_PATH_MAX];
        // readlink adds no NUL, so one byte is kept free for the NUL written after it.
        ssize_t n = readlink("/proc/self/exe", host, sizeof host - 1);
        if (n <= 0) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return 0;
        }
        host[n] = 0;
        if (!KvUnmapPath(host, path, sizeof path)) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return 0;
        }
    }
    DWORD length = (DWORD)strlen(path);
    // For example, a 20-character path with size 20 copies 19 characters plus the NUL and returns
    // 20 with ERROR_INSUFFICIENT_BUFFER.
    if (length >= size) {
        // Cut to the buffer, NUL included, as current Windows does.
        memcpy(buffer, path, size - 1);
        buffer[size - 1] = 0;
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    memcpy(buffer, path, length + 1);
    // A path that fits clears the last error.
    SetLastError(0);
    return length;
}

extern "C" UINT WINAPI GetWindowsDirectoryA(LPSTR buffer, UINT size)
{
    KvPrefix();
    return ReportText(KV_WINDOWS_DIR, buffer, size);
}

extern "C" UINT WINAPI GetSystemDirectoryA(LPSTR buffer, UINT size)
{
    KvPrefix();
    return ReportText(KV_SYSTEM_DIR, buffer, size);
}

extern "C" DWORD WINAPI GetCurrentDirectoryA(DWORD size, LPSTR buffer)
{
    char path[KV_HOST_PATH_MAX];
    // The host's current directory "." is turned into the reported form through KvUnmapPath, then
    // sized or copied like the folder queries.
    if (!KvUnmapPath(".", path, sizeof path)) {
        SetLastError(ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    return ReportText(path, buffer, size);
}

extern "C" DWORD WINAPI GetFullPathNameA(LPCSTR path, DWORD size, LPSTR buffer, LPSTR* filePart)
{
    char host[KV_HOST_PATH_MAX];
    char full[KV_HOST_PATH_MAX];
    // The path is mapped to the host and back, which yields its full form; a failure in either
    // step returns 0.
    if (!KvMapPath(path, host, sizeof host) || !KvUnmapPath(host, full, sizeof full))
        return 0;
    DWORD result = ReportText(full, buffer, size);
    // filePart is set only when the text was copied (result < size). It is null when there is no
    // backslash or the path ends in one; "C:\A\B.TXT" gives "B.TXT".
    if (filePart && buffer && result < size) {
        char* cut = strrchr(buffer, '\\');
        *filePart = cut && cut[1] ? cut + 1 : 0;
    }
    return result;
}

namespace {

int CountingSteps()
{
    // The environment is read only on the first call, since -1 is replaced at once. An empty or
    // missing KV_STOP_AT_STEP leaves -2 (no counting), and a negative number becomes 0 (print
    // every step).
    if (g_stopAtStep == -1) {
        const char* text = getenv("KV_STOP_AT_STEP");
        g_stopAtStep = -2;
        if (text && *text) {
            g_stopAtStep = strtol(text, 0, 10);
            if (g_stopAtStep < 0)
                g_stopAtStep = 0;
            atexit(ReportSteps);
        }
    }
    return g_stopAtStep >= 0;
}

} // namespace

void KvStep(const char* what, const char* hostPath, const char* otherPath)
{
    if (!CountingSteps())
        return;
    ++g_stepCount;
    // With 0 every step is printed; otherwise only the step whose number equals g_stopAtStep is
    // reported, and then the process stops itself.
    if (g_stopAtStep == 0) {
        fprintf(stderr, "KV_STEP %lu %s %s%s%s\n", g_stepCount, what, hostPath ? hostPath : "",
                otherPath ? " " : "", otherPath ? otherPath : "");
    } else if ((long)g_stepCount == g_stopAtStep) {
        fprintf(stderr, "KV_STEPS stopped at %lu: %s %s\n", g_stepCount, what, hostPath ? hostPath : "");
        // Flushed before SIGSTOP so the message is out while the process is stopped.
        fflush(stderr);
        raise(SIGSTOP);
    }
}

void KvStepOnDescriptor(const char* what, int fd)
{
    if (!CountingSteps())
        return;
    char link[64];
    char path[KV_HOST_PATH_MAX];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    // The descriptor's host path comes from its /proc link; a failed readlink (-1) leaves an empty
    // path.
    ssize_t n = readlink(link, path, sizeof path - 1);
    path[n > 0 ? n : 0] = 0;
    KvStep(what, path);
}

extern "C" void WINAPI Sleep(DWORD milliseconds)
{
    // The variable is read on every call, and only the exact value "1" turns sleeping off.
    const char* fast = getenv("KV_FAST_SLEEP");
    if (fast && !strcmp(fast, "1")) {
        g_fastSleepTotal += milliseconds;
        if (!g_fastSleepReported) {
            g_fastSleepReported = 1;
            atexit(ReportFastSleep);
        }
        return;
    }
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    // INFINITE never returns; pause is looped because any handled signal wakes it.
    if (milliseconds == INFINITE) {
        for (;;)
            pause();
    }
    struct timespec wait;
    // For example, 2500 ms becomes 2 seconds and 500000000 nanoseconds.
    wait.tv_sec = milliseconds / 1000;
    wait.tv_nsec = (long)(milliseconds % 1000) * 1000000L;
    // nanosleep writes the remaining time back into wait, so a sleep cut short by a signal resumes
    // with only what is left.
    while (nanosleep(&wait, &wait) != 0 && errno == EINTR) {
    }
}

extern "C" DWORD WINAPI GetTickCount(void)
{
    struct timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The DWORD cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days.
    return (DWORD)((unsigned long long)now.tv_sec * 1000ULL + (unsigned long long)now.tv_nsec / 1000000ULL);
}

extern "C" void WINAPI ExitProcess(UINT exitCode)
{
    // exit runs the atexit handlers, so the fast-sleep and step totals are printed on this path
    // too.
    exit((int)exitCode);
}

extern "C" LPSTR WINAPI GetCommandLineA(void)
{
    // The program's own command line in Windows form: the arguments joined
    // by blanks, those with blanks quoted.
    if (!g_commandLine[0]) {
        // /proc/self/cmdline holds each argument followed by a NUL.
        FILE* file = fopen("/proc/self/cmdline", "rb");
        size_t used = 0;
        if (file) {
            char arguments[32768];
            // At most size - 1 bytes are read so that the added NUL always ends the last argument.
            size_t n = fread(arguments, 1, sizeof arguments - 1, file);
            fclose(file);
            arguments[n] = 0;
            for (size_t i = 0; i < n;) {
                const char* argument = arguments + i;
                size_t length = strlen(argument);
                // Arguments with a blank are quoted, and so are empty ones. For example, prog, "a
                // b" and "" give: prog "a b" "".
                int quote = strchr(argument, ' ') != 0 || length == 0;
                // The 4 covers the separator, two quotes and the NUL; an argument that does not
                // fit ends the line there instead of being cut.
                if (used + length + 4 >= sizeof g_commandLine)
                    break;
                if (used)
                    g_commandLine[used++] = ' ';
                if (quote)
                    g_commandLine[used++] = '"';
                memcpy(g_commandLine + used, argument, length);
                used += length;
                if (quote)
                    g_commandLine[used++] = '"';
                i += length + 1;
            }
        }
        // If cmdline could not be opened the result is empty, and the next call tries again
        // because g_commandLine[0] is still 0.
        g_commandLine[used] = 0;
    }
    return g_commandLine;
}

extern "C" HGLOBAL WINAPI GlobalAlloc(UINT flags, SIZE_T size)
{
    // Takes the first free slot; once all 1024 are used, allocation fails whatever the size.
    for (int i = 0; i < kMaxGlobalBlocks; i++) {
        CGlobalBlock* block = &g_blocks[i];
        if (block->used)
            continue;
        char* data = new (std::nothrow) char[size ? size : 1];
        if (!data)
            break;
        if (flags & GMEM_ZEROINIT)
            memset(data, 0, size);
        block->used = 1;
        block->moveable = (flags & GMEM_MOVEABLE) != 0;
        block->locks = 0;
        block->size = size;
        block->data = data;
        return HandleOf(block);
    }
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
}

extern "C" HGLOBAL WINAPI GlobalReAlloc(HGLOBAL memory, SIZE_T size, UINT flags)
{
    CGlobalBlock* block = BlockOf(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    // A fixed block's handle is its pointer, so it may shrink or keep its size but never grow.
    if (!block->moveable && size > block->size) {
        // A fixed block cannot move.
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    // The new contents are built in a fresh buffer first, so a failed allocation leaves the block
    // unchanged.
    char* data = new (std::nothrow) char[size ? size : 1];
    if (!data) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return 0;
    }
    SIZE_T keep = block->size < size ? block->size : size;
    memcpy(data, block->data, keep);
    // For example, growing 100 bytes to 200 with GMEM_ZEROINIT copies 100 bytes and zeroes the
    // other 100.
    if ((flags & GMEM_ZEROINIT) && size > keep)
        memset(data + keep, 0, size - keep);
    // A moveable block takes the new buffer and keeps its handle; a fixed block copies back into
    // its own data, so its pointer stays.
    if (block->moveable) {
        delete[] block->data;
        block->data = data;
    } else {
        memcpy(block->data, data, keep);
        delete[] data;
    }
    block->size = size;
    return HandleOf(block);
}

extern "C" LPVOID WINAPI GlobalLock(HGLOBAL memory)
{
    CGlobalBlock* block = BlockOf(memory);
    if (!block) {
        // Fixed memory is its own data, whoever allocated it.
        if (memory && (uintptr_t)memory >= kMoveableBase + 4 * kMaxGlobalBlocks)
            return memory;
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (block->moveable)
        block->locks++;
    return block->data;
}

extern "C" BOOL WINAPI GlobalUnlock(HGLOBAL memory)
{
    CGlobalBlock* block = BlockOf(memory);
    // Fixed blocks and unknown values report FALSE with no error, as an unlocked block does.
    if (!block || !block->moveable) {
        SetLastError(NO_ERROR);
        return FALSE;
    }
    // TRUE while the block stays locked, as Windows reports it.
    if (block->locks > 0)
        block->locks--;
    SetLastError(NO_ERROR);
    return block->locks > 0;
}

extern "C" SIZE_T WINAPI GlobalSize(HGLOBAL memory)
{
    CGlobalBlock* block = BlockOf(memory);
    // An unknown handle reports size 0.
    return block ? block->size : 0;
}

extern "C" HGLOBAL WINAPI GlobalFree(HGLOBAL memory)
{
    CGlobalBlock* block = BlockOf(memory);
    if (!block) {
        SetLastError(ERROR_INVALID_HANDLE);
        // Failure hands the handle back, and success returns null.
        return memory;
    }
    delete[] block->data;
    // The slot, and so the same moveable handle number, may be handed out again by a later
    // GlobalAlloc.
    block->used = 0;
    block->data = 0;
    return 0;
}

extern "C" int WINAPI MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR text, int length, LPWSTR wide,
                                          int wideLength)
{
    (void)flags;
    // length must be -1 or positive; wideLength 0 asks only for the size needed.
    if (!text || wideLength < 0 || (wideLength > 0 && !wide) || length == 0 || length < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Every code page accepted here is converted through the same byte table, KvAnsiToWide.
    if (codePage != CP_ACP && codePage != CP_THREAD_ACP && codePage != CP_OEMCP && codePage != 1252) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    // With -1 the terminating NUL is counted and converted: "abc" gives 4.
    int count = length == -1 ? (int)strlen(text) + 1 : length;
    if (wideLength == 0)
        return count;
    if (wideLength < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // Each byte becomes exactly one wide character, so the result equals the input count.
    for (int i = 0; i < count; i++)
        wide[i] = KvAnsiToWide((unsigned char)text[i]);
    return count;
}

extern "C" int WINAPI WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR wide, int wideLength, LPSTR text,
                                          int length, LPCSTR defaultChar, LPBOOL usedDefault)
{
    (void)flags;
    if (!wide || length < 0 || (length > 0 && !text) || wideLength == 0 || wideLength < -1) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (codePage != CP_ACP && codePage != CP_THREAD_ACP && codePage != CP_OEMCP && codePage != 1252) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    int count = wideLength;
    // With -1 the count includes the terminating NUL, which is converted as well.
    if (count == -1) {
        count = 0;
        while (wide[count])
            count++;
        count++;
    }
    // Reset before the size-only query too, which returns without looking at the characters.
    if (usedDefault)
        *usedDefault = FALSE;
    if (length == 0)
        return count;
    if (length < count) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    for (int i = 0; i < count; i++) {
        int c = KvWideToAnsi(wide[i]);
        // A zero result from a nonzero character means it has no byte in the code page; a real NUL
        // stays 0. The first byte of defaultChar, or '?', replaces it.
        if (!c && wide[i]) {
            c = defaultChar ? (unsigned char)defaultChar[0] : '?';
            if (usedDefault)
                *usedDefault = TRUE;
        }
        text[i] = (char)c;
    }
    return count;
}

extern "C" int WINAPI lstrlenA(LPCSTR text)
{
    // A null pointer counts as an empty string.
    return text ? (int)strlen(text) : 0;
}

extern "C" LPSTR WINAPI lstrcpyA(LPSTR target, LPCSTR source)
{
    return strcpy(target, source);
}

extern "C" LPSTR WINAPI lstrcpynA(LPSTR target, LPCSTR source, int size)
{
    // A size of 0 or less writes nothing, not even a NUL.
    if (size <= 0)
        return target;
    int i = 0;
    // At most size - 1 characters are copied, then the NUL: size 4 with "hello" gives "hel".
    for (; i < size - 1 && source[i]; i++)
        target[i] = source[i];
    target[i] = 0;
    return target;
}

extern "C" LPSTR WINAPI lstrcatA(LPSTR target, LPCSTR source)
{
    return strcat(target, source);
}

extern "C" int WINAPI lstrcmpA(LPCSTR a, LPCSTR b)
{
    int r = strcmp(a, b);
    // The strcmp difference is reduced to -1, 0 or 1.
    return r < 0 ? -1 : r > 0;
}

extern "C" int WINAPI lstrcmpiA(LPCSTR a, LPCSTR b)
{
    int r = strcasecmp(a, b);
    return r < 0 ? -1 : r > 0;
}

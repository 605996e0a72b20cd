// File extraction: one compressed entry of the package to its target, with
// the entry's replace mode and time stamp, and the stored uninstaller image.
#include <windows.h>

#include "engine.h"

#include <new>
#include <string.h>
#include <zlib.h>

#include "journal.h"
#include "package/macros.h"

// The existing target's last-write time as a local DOS date and time.
// 0 when there is no such file.
static int ReadTargetTime(const char* path, WORD* date, WORD* time)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    FILETIME written, local;
    *date = 0;
    *time = 0;
    if (GetFileTime(file, 0, 0, &written) && FileTimeToLocalFileTime(&written, &local))
        FileTimeToDosDateTime(&local, date, time);
    CloseHandle(file);
    return 1;
}

// Dates decide first; only equal dates leave it to the times.
static int CompareDosTimes(WORD date1, WORD time1, WORD date2, WORD time2)
{
    if (date1 != date2)
        return date1 < date2 ? -1 : 1;
    if (time1 != time2)
        return time1 < time2 ? -1 : 1;
    return 0;
}

// The backup name of a target: the target up to the first '.' of its file
// name, and ".bak"; the folders keep their dots, so the backup stays beside
// its file. A name already taken (by another file, an older backup, or the
// target itself) is never used: the next free one of NAME.b01 to NAME.b99
// is. 0 when none is free or it does not fit in size bytes.
static int BackupName(const char* target, char* backup, size_t size)
{
    char stem[KV_LOG_LINE];
    size_t length = strlen(target);
    if (length >= sizeof(stem))
        return 0;
    memcpy(stem, target, length + 1);
    char* name = stem;
    for (char* p = stem; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    char* dot = strchr(name, '.');
    if (dot)
        *dot = 0;
    return KvFreeBackupName(stem, backup, size);
}

// The next n bytes of file are data; compare (at least n bytes) receives
// them.
static int NextBytesAre(HANDLE file, const unsigned char* data, DWORD n, unsigned char* compare)
{
    DWORD got = 0;
    return n == 0 || (ReadFile(file, compare, n, &got, 0) && got == n && memcmp(compare, data, n) == 0);
}

// The sizes of the extraction buffers: whole small entries in one read and
// one inflate call, and the inflated bytes written in large pieces. Without
// the memory for them, an entry goes through buffers of kSmallBuffer bytes
// on the stack: slower, with the same result.
enum {
    kInputBuffer = 64 * 1024,
    kOutputBuffer = 128 * 1024,
    kSmallBuffer = 512
};

static int WriteAll(HANDLE file, const void* data, DWORD n)
{
    DWORD written = 0;
    return n == 0 || (WriteFile(file, data, n, &written, 0) && written == n);
}

HANDLE CInstallEngine::CreateTemp(char* target, const char* temp)
{
    // temp is target's folder and the temporary name.
    size_t folder = strlen(temp) - (sizeof(KV_TEMP_NAME) - 1);
    int known = folder < sizeof(m_lastFolder) && strlen(m_lastFolder) == folder &&
                memcmp(m_lastFolder, temp, folder) == 0;
    if (!known)
        BuildPath(target);
    HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE && known) {
        // The folder went since the last file: made again, as for any file.
        BuildPath(target);
        file = CreateFileA(temp, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    }
    if (file == INVALID_HANDLE_VALUE || folder >= sizeof(m_lastFolder)) {
        m_lastFolder[0] = 0;
    } else {
        memcpy(m_lastFolder, temp, folder);
        m_lastFolder[folder] = 0;
    }
    return file;
}

int CInstallEngine::CopyCompressedFile(char* entry)
{
    unsigned char header[8];
    m_package.Read(header, 8);
    unsigned long length = KvLe32(header);
    WORD entryDate = (WORD)KvLe16(header + 4);
    WORD entryTime = (WORD)KvLe16(header + 6);
    char mode = entry[1];
    char* target = entry + 2;
    int suppress = 0;
    int empty = length == 0;  // an entry without data stands for an empty file
    // Whatever stands at the target: only a name that was free is a new
    // file of this run, to be removed again if the run is undone.
    DWORD attributes = GetFileAttributesA(target);
    int present = attributes != INVALID_FILE_ATTRIBUTES || (GetLastError() != ERROR_FILE_NOT_FOUND &&
                                                            GetLastError() != ERROR_PATH_NOT_FOUND);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        NoteFailure("%s is a folder, so the file of that name was not installed", target);
        m_package.Skip(length);
        return 0;
    }

    WORD date = 0, time = 0;
    char backup[KV_LOG_LINE];
    char renameLine[KV_LOG_LINE];
    int backingUp = 0;
    if (mode != '0' && present) {
        // A file whose time cannot be read is replaced, as an older one.
        int order = ReadTargetTime(target, &date, &time) ? CompareDosTimes(date, time, entryDate, entryTime) : -1;
        if ((mode == '1' && order >= 0) || (mode == '2' && order > 0)) {
            m_package.Skip(length);
            return 1;
        }
        if (mode == '1' || mode == '2')
            suppress = 1;
        if (mode == '3') {
            // An existing file that cannot be backed up stays as it is and
            // nothing is logged for it: no backup name is free, or the names
            // do not fit the uninstaller's log line.
            int n = -1;
            if (BackupName(target, backup, sizeof(backup)))
                n = snprintf(renameLine, sizeof(renameLine), "Rename \"%s\" \"%s\"", target, backup);
            if (n < 0 || n >= (int)sizeof(renameLine)) {
                NoteFailure("%s could not be backed up, so it was not replaced", target);
                m_package.Skip(length);
                return 0;
            }
            backingUp = 1;
        }
    }

    // The new contents go to a temporary file beside the target; the target
    // (and in backup mode the old file) is touched only once they are whole.
    char temp[KV_LOG_LINE];
    HANDLE file = INVALID_HANDLE_VALUE;
    if (KvTempPath(target, temp, sizeof(temp)) && m_journal.NoteTemp(temp))
        file = CreateTemp(target, temp);
    if (file == INVALID_HANDLE_VALUE) {
        NoteFailure("%s could not be created", target);
        m_package.Skip(length);
        return 0;
    }
    // In backup mode the file in place is compared with the new bytes as
    // they come.
    HANDLE existing = INVALID_HANDLE_VALUE;
    if (backingUp)
        existing = CreateFileA(target, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    int same = existing != INVALID_HANDLE_VALUE;
    if (!m_bExtractBuffersTried) {
        m_bExtractBuffersTried = 1;
        m_pExtractBuffers = new (std::nothrow) unsigned char[kInputBuffer + 2 * kOutputBuffer];
    }
    unsigned char small[3 * kSmallBuffer];
    unsigned char* input = m_pExtractBuffers ? m_pExtractBuffers : small;
    unsigned inputSize = m_pExtractBuffers ? kInputBuffer : kSmallBuffer;
    unsigned char* output = input + inputSize;
    unsigned outputSize = m_pExtractBuffers ? kOutputBuffer : kSmallBuffer;
    unsigned char* compare = output + outputSize;
    z_stream zs;
    memset(&zs, 0, sizeof(zs));
    inflateInit_(&zs, "1.1.2", (int)sizeof(z_stream));
    int result = Z_OK;
    int written = 1;
    unsigned long long inflated = 0;  // zlib's own count is 32 bits wide
    while (length > 0) {
        unsigned n = length < inputSize ? (unsigned)length : inputSize;
        unsigned got = m_package.Read(input, n);
        length -= n;
        if (got == 0)
            break;
        zs.next_in = input;
        zs.avail_in = got;
        // A stream that has ended, or is damaged, consumes no more; the
        // rest of the entry is still read so that the next one is found.
        // Output comes in pieces as long as the input lasts, or as long as
        // it fills the buffer (zlib may hold more for it).
        while (result == Z_OK) {
            zs.next_out = output;
            zs.avail_out = outputSize;
            int status = inflate(&zs, Z_NO_FLUSH);
            DWORD produced = (DWORD)(outputSize - zs.avail_out);
            inflated += produced;
            if (!WriteAll(file, output, produced))
                written = 0;
            if (same && !NextBytesAre(existing, output, produced, compare))
                same = 0;
            // No progress without more input: the next piece brings it.
            if (status == Z_BUF_ERROR)
                break;
            result = status;
            if (zs.avail_in == 0 && zs.avail_out > 0)
                break;
        }
        if (zs.avail_in > 0)
            result = Z_DATA_ERROR;  // bytes after the end of the stream
    }
    inflateEnd(&zs);
    if (existing != INVALID_HANDLE_VALUE) {
        unsigned char more;
        DWORD got = 0;
        if (same && (!ReadFile(existing, &more, 1, &got, 0) || got != 0))
            same = 0;
        CloseHandle(existing);
    }
    int sound = (result == Z_STREAM_END || empty) && !m_package.Failed();

    FILETIME local, stamp;
    if (DosDateTimeToFileTime(entryDate, entryTime, &local) && LocalFileTimeToFileTime(&local, &stamp))
        SetFileTime(file, 0, &stamp, &stamp);
    // A write that could not be made shows at the latest as the file is
    // closed. (Product files are not forced to the disk one by one: that
    // would make an installation of many small files many times slower.)
    if (!CloseHandle(file))
        written = 0;
    if (!written || !sound) {
        DeleteFileA(temp);
        if (!written)
            NoteFailure("%s could not be written completely, so it was not installed", target);
        else
            NoteFailure("%s is damaged in the installation data, so it was not installed", target);
        return 0;
    }

    if (backingUp && same) {
        // The file in place holds these very bytes already (the same file
        // installed before): a backup of it would be a copy of the new
        // file, and the uninstall would restore that instead of what an
        // earlier installation backed up. It stays as it is, unlogged.
        DeleteFileA(temp);
        m_nWrittenBytes += inflated;
        return 1;
    }
    if (backingUp) {
        if (!m_journal.NoteBackup(target, backup) || !MoveFileA(target, backup)) {
            DeleteFileA(temp);
            NoteFailure("%s could not be moved to %s, so it was not replaced", target, backup);
            return 0;
        }
        if (!MoveFileA(temp, target)) {
            // The old file goes back under its name.
            MoveFileA(backup, target);
            DeleteFileA(temp);
            NoteFailure("%s could not be replaced", target);
            return 0;
        }
        m_logList.Add(renameLine);
    } else if ((!present && !m_journal.NoteNew(target)) ||
               !KvPutInPlace(temp, target)) {
        // A read-only file, or a folder, of the target's name stays.
        DeleteFileA(temp);
        NoteFailure("%s could not be %s", target, present ? "replaced" : "created");
        return 0;
    }
    // What the product's files take on the disk, for the Uninstall entry.
    m_nWrittenBytes += inflated;
    if (!suppress)
        AppendLog("CopyFile %s", target);
    return 1;
}

void CInstallEngine::SkipCompressedFile()
{
    unsigned long length = ReadLength(&m_package);
    unsigned char stamp[4];
    m_package.Read(stamp, 4);
    m_package.Skip(length);
}

int CInstallEngine::CopyFileA(char* path)
{
    // Written whole under a temporary name, then put in place: the file
    // it replaces serves every product installed before.
    char temp[KV_LOG_LINE];
    HANDLE file = INVALID_HANDLE_VALUE;
    if (KvTempPath(path, temp, sizeof(temp)) && m_journal.NoteTemp(temp))
        file = CreateTemp(path, temp);
    unsigned long length = ReadLength(&m_package);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    int ok = !m_package.Failed();
    char buffer[2048];
    while (length > 0) {
        unsigned n = length < sizeof(buffer) ? (unsigned)length : (unsigned)sizeof(buffer);
        unsigned got = m_package.Read(buffer, n);
        if (!WriteAll(file, buffer, got))
            ok = 0;
        if (got < n) {
            ok = 0;
            break;
        }
        length -= n;
    }
    if (!FlushFileBuffers(file))
        ok = 0;
    if (!CloseHandle(file))
        ok = 0;
    if (ok && KvPutInPlace(temp, path))
        return 1;
    DeleteFileA(temp);
    return 0;
}

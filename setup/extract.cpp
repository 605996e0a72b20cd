// File extraction: one compressed entry of the package to its target, with
// the entry's replace mode and time stamp, and the stored uninstaller image.
#include <windows.h>

#include "engine.h"

#include <string.h>
#include <zlib.h>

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
// its file. 0 when it does not fit in size bytes or would be the target itself
// (a file already named "*.bak").
static int BackupName(const char* target, char* backup, size_t size)
{
    size_t length = strlen(target);
    if (length + 5 > size)
        return 0;
    memcpy(backup, target, length + 1);
    char* name = backup;
    for (char* p = backup; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    char* dot = strchr(name, '.');
    if (dot) {
        if (strlen(dot) == 4 && StrFindNoCase(dot, ".bak") == dot)
            return 0;
        *dot = 0;
    }
    strcat(backup, ".bak");
    return 1;
}

static int WriteAll(HANDLE file, const void* data, DWORD n)
{
    DWORD written = 0;
    return n == 0 || (WriteFile(file, data, n, &written, 0) && written == n);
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

    WORD date = 0, time = 0;
    if (mode != '0' && ReadTargetTime(target, &date, &time)) {
        int order = CompareDosTimes(date, time, entryDate, entryTime);
        if ((mode == '1' && order >= 0) || (mode == '2' && order > 0)) {
            m_package.Skip(length);
            return 1;
        }
        if (mode == '1' || mode == '2')
            suppress = 1;
        if (mode == '3') {
            // An existing file that cannot be backed up stays as it is and
            // nothing is logged for it: its backup name is its own, the names
            // do not fit the uninstaller's log line, or the move fails.
            char backup[KV_LOG_LINE];
            char line[KV_LOG_LINE];
            int n = -1;
            if (BackupName(target, backup, sizeof(backup)))
                n = snprintf(line, sizeof(line), "Rename \"%s\" \"%s\"", target, backup);
            if (n < 0 || n >= (int)sizeof(line)) {
                NoteFailure("%s could not be backed up, so it was not replaced", target);
                m_package.Skip(length);
                return 0;
            }
            DeleteFileA(backup);
            if (!MoveFileA(target, backup)) {
                NoteFailure("%s could not be moved to %s, so it was not replaced", target, backup);
                m_package.Skip(length);
                return 0;
            }
            m_logList.Add(line);
        }
    }

    BuildPath(target);
    HANDLE file = CreateFileA(target, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    int sound = 0;
    if (file != INVALID_HANDLE_VALUE) {
        z_stream zs;
        memset(&zs, 0, sizeof(zs));
        inflateInit_(&zs, "1.1.2", (int)sizeof(z_stream));
        unsigned char input[512];
        unsigned char output[512];
        int result = Z_OK;
        int written = 1;
        unsigned long long produced = 0;  // zlib's own count is 32 bits wide
        while (length > 0) {
            unsigned n = length < 512 ? (unsigned)length : 512;
            unsigned got = m_package.Read(input, n);
            length -= n;
            if (got == 0)
                break;
            zs.next_in = input;
            zs.avail_in = got;
            // A stream that has ended, or is damaged, consumes no more; the
            // rest of the entry is still read so that the next one is found.
            while (result == Z_OK && zs.avail_in > 0) {
                zs.next_out = output;
                zs.avail_out = sizeof(output);
                result = inflate(&zs, Z_FULL_FLUSH);
                DWORD out = (DWORD)(sizeof(output) - zs.avail_out);
                produced += out;
                if (!WriteAll(file, output, out))
                    written = 0;
            }
            if (zs.avail_in > 0)
                result = Z_DATA_ERROR;  // bytes after the end of the stream
        }
        inflateEnd(&zs);
        sound = (result == Z_STREAM_END || empty) && written && !m_package.Failed();

        FILETIME local, stamp;
        if (DosDateTimeToFileTime(entryDate, entryTime, &local) &&
            LocalFileTimeToFileTime(&local, &stamp))
            SetFileTime(file, 0, &stamp, &stamp);
        // Writes may reach the disk only as the file is closed.
        if (!CloseHandle(file))
            written = 0;
        if (sound && written)
            m_nWrittenBytes += produced;
        if (!written)
            NoteFailure("%s could not be written completely", target);
        else if (!sound)
            NoteFailure("%s is damaged in the installation data", target);
    } else {
        NoteFailure("%s could not be created", target);
        m_package.Skip(length);
    }
    if (!suppress)
        AppendLog("CopyFile %s", target);
    return sound;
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
    BuildPath(path);
    HANDLE file = CreateFileA(path, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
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
    if (!CloseHandle(file))
        ok = 0;
    return ok;
}

// The run's journal, and the writing of files under temporary names.
#include <windows.h>

#include "journal.h"

#include "engine.h"

#include <new>
#include <stdio.h>
#include <string.h>

#include "progress/warning.h"

int KvTempPath(const char* target, char* temp, size_t size)
{
    const char* name = target;
    for (const char* p = target; *p; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    size_t folder = (size_t)(name - target);
    if (folder + sizeof(KV_TEMP_NAME) > size)
        return 0;
    memcpy(temp, target, folder);
    memcpy(temp + folder, KV_TEMP_NAME, sizeof(KV_TEMP_NAME));
    return 1;
}

int KvNameTaken(const char* path)
{
    if (GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES)
        return 1;
    // A name that cannot be looked at (no access) counts as taken.
    DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND;
}

int KvFreeBackupName(const char* stem, char* backup, size_t size)
{
    for (int i = 0; i < 100; ++i) {
        int n = i == 0 ? snprintf(backup, size, "%s.bak", stem)
                       : snprintf(backup, size, "%s.b%02d", stem, i);
        if (n < 0 || (size_t)n >= size)
            return 0;
        if (!KvNameTaken(backup))
            return 1;
    }
    return 0;
}

int KvPutInPlace(const char* temp, const char* target)
{
    // A new name first: no file there to look at.
    if (MoveFileExA(temp, target, 0))
        return 1;
    if (GetLastError() != ERROR_ALREADY_EXISTS && GetLastError() != ERROR_FILE_EXISTS)
        return 0;
    DWORD attributes = GetFileAttributesA(target);
    if (attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & (FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    return MoveFileExA(temp, target, MOVEFILE_REPLACE_EXISTING);
}

CInstallJournal::CInstallJournal() : m_file(INVALID_HANDLE_VALUE)
{
    m_path[0] = 0;
}

CInstallJournal::~CInstallJournal()
{
    // A journal still open here belongs to a run that did not end: it stays
    // for the next run to undo.
    if (m_file != INVALID_HANDLE_VALUE)
        CloseHandle(m_file);
}

int CInstallJournal::Append(const char* line)
{
    if (m_file == INVALID_HANDLE_VALUE)
        return 1;
    char text[KV_JOURNAL_LINE + 2];
    int n = snprintf(text, sizeof(text), "%s\r\n", line);
    if (n < 0 || n >= (int)sizeof(text))
        return 0;
    // Handed to the system before the step it announces is made, so a
    // killed run has recorded every step it began. It is not forced to the
    // disk itself: a disk flush per step made an installation of 2,000
    // small files ten times slower, for a power cut only.
    DWORD written = 0;
    return WriteFile(m_file, text, (DWORD)n, &written, 0) && written == (DWORD)n;
}

int CInstallJournal::NoteTemp(const char* path)
{
    char line[KV_JOURNAL_LINE];
    int n = snprintf(line, sizeof(line), "Temp %s", path);
    return n >= 0 && n < (int)sizeof(line) && Append(line);
}

int CInstallJournal::NoteNew(const char* path)
{
    char line[KV_JOURNAL_LINE];
    int n = snprintf(line, sizeof(line), "New %s", path);
    return n >= 0 && n < (int)sizeof(line) && Append(line);
}

int CInstallJournal::NoteBackup(const char* target, const char* backup)
{
    char line[KV_JOURNAL_LINE];
    int n = snprintf(line, sizeof(line), "Backup \"%s\" \"%s\"", target, backup);
    return n >= 0 && n < (int)sizeof(line) && Append(line);
}

int CInstallJournal::Begin(const char* directory, CStringArray* failures)
{
    if (m_file != INVALID_HANDLE_VALUE)
        return 1;
    size_t n = strlen(directory);
    int n2 = snprintf(m_path, sizeof(m_path), "%s%s" KV_JOURNAL_NAME, directory,
                      n > 0 && directory[n - 1] == '\\' ? "" : "\\");
    if (n2 < 0 || n2 >= (int)sizeof(m_path)) {
        m_path[0] = 0;
        return 0;
    }
    if (KvNameTaken(m_path))
        Undo(m_path, failures);
    m_file = CreateFileA(m_path, GENERIC_WRITE, FILE_SHARE_READ, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0);
    return m_file != INVALID_HANDLE_VALUE;
}

void CInstallJournal::End()
{
    if (m_file == INVALID_HANDLE_VALUE)
        return;
    // Should the removal fail, the journal still says that nothing is to
    // be undone.
    Append("Done");
    CloseHandle(m_file);
    m_file = INVALID_HANDLE_VALUE;
    DeleteFileA(m_path);
}

namespace {

void Fail(CStringArray* failures, const char* format, const char* a, const char* b = "")
{
    if (!failures)
        return;
    char text[KV_FAILURE_TEXT];
    snprintf(text, sizeof(text), format, a, b);
    failures->Add(text);
}

// The two quoted paths of a Backup line. 0 when the line is not one.
int SplitQuoted(char* rest, char** first, char** second)
{
    if (rest[0] != '"')
        return 0;
    *first = rest + 1;
    char* end = strchr(*first, '"');
    if (!end || end[1] != ' ' || end[2] != '"')
        return 0;
    *end = 0;
    *second = end + 3;
    end = strchr(*second, '"');
    if (!end || end[1] != 0)
        return 0;
    *end = 0;
    return 1;
}

// Undoes one step; 1 when it is undone (or there was nothing to undo).
int UndoStep(char* line, CStringArray* failures)
{
    if (!strncmp(line, "Temp ", 5)) {
        // Only a file of the temporary name is ever removed as a leftover.
        char* path = line + 5;
        char* name = path;
        for (char* p = path; *p; ++p)
            if (*p == '\\' || *p == '/')
                name = p + 1;
        if (lstrcmpiA(name, KV_TEMP_NAME) != 0 || !KvNameTaken(path))
            return 1;
        if (DeleteFileA(path))
            return 1;
        Fail(failures, "the unfinished file %s of an interrupted installation could not be removed", path);
        return 0;
    }
    if (!strncmp(line, "New ", 4)) {
        char* path = line + 4;
        if (!KvNameTaken(path) || DeleteFileA(path))
            return 1;
        Fail(failures, "%s, written by an interrupted installation, could not be removed", path);
        return 0;
    }
    char* target;
    char* backup;
    if (!strncmp(line, "Backup ", 7) && SplitQuoted(line + 7, &target, &backup)) {
        // The backup name was free when the step was noted: a file there
        // is the one moved away, and whatever stands at the target came
        // from the interrupted run.
        if (!KvNameTaken(backup))
            return 1;
        if (KvNameTaken(target) && !DeleteFileA(target)) {
            Fail(failures, "%s could not be put back from %s: the interrupted installation's file "
                 "there could not be removed", target, backup);
            return 0;
        }
        if (MoveFileA(backup, target))
            return 1;
        Fail(failures, "%s could not be put back from %s", target, backup);
        return 0;
    }
    return 1;  // Done, or a line of no step
}

}  // namespace

int CInstallJournal::Undo(const char* path, CStringArray* failures)
{
    HANDLE file = CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE) {
        Fail(failures, "the record %s of an interrupted installation could not be read", path);
        return 0;
    }
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    char* text = 0;
    DWORD got = 0;
    if (size != INVALID_FILE_SIZE && high == 0 && size <= (DWORD)KV_JOURNAL_MAX)
        text = new (std::nothrow) char[size + 1];
    int read = text && ReadFile(file, text, size, &got, 0) && got == size;
    CloseHandle(file);
    if (!read) {
        delete[] text;
        Fail(failures, "the record %s of an interrupted installation could not be read", path);
        return 0;
    }
    text[size] = 0;

    // Complete lines only: a line cut by the kill announced a step that was
    // never begun.
    int count = 0;
    int done = 0;
    for (char* p = text; (p = strstr(p, "\r\n")) != 0; p += 2)
        ++count;
    char** starts = new (std::nothrow) char*[count > 0 ? count : 1];
    if (!starts) {
        delete[] text;
        Fail(failures, "the record %s of an interrupted installation could not be read", path);
        return 0;
    }
    int i = 0;
    for (char* p = text; i < count; ++i) {
        char* end = strstr(p, "\r\n");
        *end = 0;
        starts[i] = p;
        if (!strcmp(p, "Done"))
            done = 1;
        p = end + 2;
    }
    int ok = 1;
    if (!done)
        for (i = count - 1; i >= 0; --i)
            if (!UndoStep(starts[i], failures))
                ok = 0;
    delete[] starts;
    delete[] text;
    // What could not be undone is listed; the journal goes in any case, so
    // that no later run undoes steps of this one over what it writes.
    if (!DeleteFileA(path)) {
        Fail(failures, "the record %s of an interrupted installation could not be removed", path);
        ok = 0;
    }
    return ok;
}

void CInstallEngine::OpenJournal()
{
    char* mainDir = m_strMainDir.GetBuffer(0);
    if (!mainDir || !*mainDir)
        return;
    char path[KV_JOURNAL_LINE];
    int n = snprintf(path, sizeof(path), "%s\\" KV_JOURNAL_NAME, mainDir);
    if (n < 0 || n >= (int)sizeof(path))
        return;
    BuildPath(path);
    // A main directory that cannot be made fails every step of the run on
    // its own; only a journal that cannot be kept in a folder that is there
    // is a failure of its own.
    DWORD attributes = GetFileAttributesA(mainDir);
    if (!m_journal.Begin(mainDir, &m_failures) && attributes != INVALID_FILE_ATTRIBUTES &&
        (attributes & FILE_ATTRIBUTE_DIRECTORY))
        NoteFailure("the record of this installation's steps could not be kept in %s", mainDir);
}

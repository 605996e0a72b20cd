// The installation log list: lines appended in the order of the actions,
// written once, last line first, for the uninstaller to read top to bottom.
#include <windows.h>

#include "engine.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "journal.h"
#include "package/macros.h"
#include "progress/warning.h"

CInstallEngine::CInstallEngine()
    : m_nWrittenBytes(0), m_bNoPauses(0), m_nFilesSize(0), m_nUninstallerSize(0), m_pExtractBuffers(0),
      m_bExtractBuffersTried(0), m_bEarlierLogUnread(0)
{
    m_lastFolder[0] = 0;
}

CInstallEngine::~CInstallEngine()
{
    delete[] m_pExtractBuffers;
}

int CInstallEngine::AppendLog(const char* format, ...)
{
    char line[KV_LOG_LINE];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    if (n < 0)
        line[0] = 0;
    if (n < 0 || n >= (int)sizeof(line)) {
        // A cut line would name another file, so it is left out; what it
        // records will not be undone, and the user is told.
        NoteFailure("a line of the installation log is longer than %d characters and was left out, "
                    "so the uninstall will not undo it: %.100s...", KV_LOG_LINE - 1, line);
        return 0;
    }
    m_logList.Add(line);
    return 1;
}

void CInstallEngine::NoteFailure(const char* format, ...)
{
    char line[KV_FAILURE_TEXT];
    va_list args;
    va_start(args, format);
    vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    m_failures.Add(line);
}

int CInstallEngine::WriteLog()
{
    // A main directory lost to an allocation failure names no folder to
    // hold the log.
    char* mainDir = m_strMainDir.GetBuffer(0);
    if (!mainDir)
        return 0;
    char path[KV_LOG_LINE];
    int n = snprintf(path, sizeof(path), "%s\\install.log", mainDir);
    if (n < 0 || n >= (int)sizeof(path))
        return 0;
    // Written whole under a temporary name and then put in place: a log cut
    // short would undo only part of the installation. Every write is
    // checked up to the close, and the lines end with CR LF on every
    // platform.
    char temp[KV_LOG_LINE];
    if (!KvTempPath(path, temp, sizeof(temp)) || !m_journal.NoteTemp(temp))
        return 0;
    HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    int ok = 1;
    for (int i = m_logList.GetUpperBound(); i >= 0 && ok; --i) {
        char* text = m_logList[i].GetBuffer(0);
        char line[KV_LOG_LINE + 2];
        int length = snprintf(line, sizeof(line), "%s\r\n", text ? text : "");
        DWORD written = 0;
        if (length < 0 || length >= (int)sizeof(line) ||
            !WriteFile(file, line, (DWORD)length, &written, 0) || written != (DWORD)length)
            ok = 0;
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

void CInstallEngine::UpdatePath(char* command, char* pathText, int size, char* items)
{
    char token[KV_LOG_LINE];
    char* p = items;
    while (*p) {
        while (*p == ';')
            ++p;
        char* start = p;
        while (*p && *p != ';')
            ++p;
        int length = (int)(p - start);
        if (length == 0 || length >= (int)sizeof(token))
            continue;
        memcpy(token, start, length);
        token[length] = 0;
        if (StrFindNoCase(pathText, token))
            continue;
        int used = (int)strlen(pathText);
        int joint = (used > 0 && pathText[used - 1] != ';') ? 1 : 0;
        if (used + joint + length >= size)
            continue;
        if (joint)
            pathText[used++] = ';';
        memcpy(pathText + used, token, length + 1);
        AppendLog("%s \"%s\"", command, token);
    }
}

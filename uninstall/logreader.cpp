// Reading the installation log: where it is, its title and its lines.
#include <windows.h>

#include "engine.h"

#include <stdio.h>
#include <string.h>

// Title of the message boxes when the log names no application.
#define KV_DEFAULT_TITLE "Kelvane"
#define KV_TITLE_KEYWORD "Application "

CUninstallEngine::CUninstallEngine()
{
}

CUninstallEngine::~CUninstallEngine()
{
}

// The log is a text file: the stream turns its CR LF line ends into "\n".
static FILE* OpenLog(CString& path)
{
    char* name = path.GetBuffer(0);
    return name ? fopen(name, "r") : 0;
}

// Reads the next piece of at most KV_LOG_READ characters into line, cut at
// its first line break. 0 at the end of the file.
static int ReadPiece(FILE* file, char* line)
{
    if (!fgets(line, KV_LOG_READ + 1, file))
        return 0;
    char* end = strchr(line, '\n');
    if (end)
        *end = 0;
    return 1;
}

void CUninstallEngine::SetLogPath(char* commandLine)
{
    if (!commandLine)
        commandLine = (char*)"";
    int length = (int)strlen(commandLine);
    if (length >= 2 && commandLine[0] == '"' && commandLine[length - 1] == '"')
        m_strLogPath.AssignExact(commandLine + 1, length - 2);
    else
        m_strLogPath.CopyFrom(commandLine);
}

void CUninstallEngine::ReadTitle()
{
    m_strTitle.CopyFrom((char*)KV_DEFAULT_TITLE);
    FILE* file = OpenLog(m_strLogPath);
    if (!file)
        return;
    char line[KV_UNDO_LINE];
    int read = ReadPiece(file, line);
    fclose(file);
    // The keyword is matched exactly here, unlike the keywords of the
    // lines to undo.
    int keyword = (int)strlen(KV_TITLE_KEYWORD);
    if (read && strncmp(line, KV_TITLE_KEYWORD, keyword) == 0)
        m_strTitle.CopyFrom(line + keyword);
}

void CUninstallEngine::ReadLines()
{
    FILE* file = OpenLog(m_strLogPath);
    if (!file)
        return;
    char line[KV_UNDO_LINE];
    while (ReadPiece(file, line)) {
        VekMakeRoom(m_lineList);
        m_lineList.Add(line);
    }
    fclose(file);
}

void CUninstallEngine::DeleteLog()
{
    char* name = m_strLogPath.GetBuffer(0);
    if (name && !DeleteFileA(name) && GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES)
        NoteFailure("the installation log %s could not be deleted", name);
}

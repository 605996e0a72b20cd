// Undoing the logged actions, one line at a time, last action first.
#include <windows.h>

#include "engine.h"

#include <stdio.h>
#include <string.h>

#include "package/macros.h"
#include "package/startmenu.h"
#include "progress/warning.h"

// Pause after every line, so each step can be seen in the progress dialog.
#define KV_UNDO_PAUSE 50

static const struct {
    const char* keyword;
    int kind;
} s_keywords[] = {
    {"CopyFile ", KvLineCopyFile},
    {"CreateFolder ", KvLineCreateFolder},
    {"CreateObject ", KvLineCreateObject},
    {"CreateKey ", KvLineCreateKey},
    {"Rename ", KvLineRename},
};

int ClassifyLogLine(char* line, char** argument)
{
    *argument = line;
    for (unsigned i = 0; i < sizeof(s_keywords) / sizeof(s_keywords[0]); ++i) {
        if (StrStartsNoCase(line, s_keywords[i].keyword)) {
            *argument = line + strlen(s_keywords[i].keyword);
            return s_keywords[i].kind;
        }
    }
    return KvLineIgnored;
}

// A directory from the root of a drive (C:\...) or of a network share
// (\\server\...): the installation's main directory or a folder entry of
// its file list. Any other directory is a Start-menu folder name.
static int IsAbsolute(const char* path)
{
    char c = path[0];
    int letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    return (letter && path[1] == ':' && path[2] == '\\') || (path[0] == '\\' && path[1] == '\\');
}

static int Exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

// Removes a directory the installation made. Only an empty directory goes:
// one that still holds anything (files of the user, or of another
// installation, or the product's settings) stays, as it should.
static void RemoveFolder(const char* argument)
{
    if (IsAbsolute(argument)) {
        RemoveDirectoryA(argument);
        return;
    }
    char path[KV_START_MENU_PATH];
    if (StartMenuPath(path, argument))
        RemoveDirectoryA(path);
}

// A file already gone counts as removed.
void CUninstallEngine::DeleteInstalledFile(const char* path, const char* what)
{
    if (!DeleteFileA(path) && Exists(path))
        NoteFailure(what, path);
}

void CUninstallEngine::DeleteStartMenuObject(const char* argument)
{
    char path[KV_START_MENU_PATH];
    if (StartMenuPath(path, argument))
        DeleteInstalledFile(path, "the Start-menu entry %s could not be removed");
}

void CUninstallEngine::DeleteKey(const char* name)
{
    if (RegDeleteKeyA(HKEY_LOCAL_MACHINE, name) == ERROR_SUCCESS)
        return;
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, name, 0, KEY_QUERY_VALUE, &key) == ERROR_SUCCESS) {
        RegCloseKey(key);
        NoteFailure("the registry key HKEY_LOCAL_MACHINE\\%s could not be removed", name);
    }
}

// A Rename line holds the target and its backup each in double quotes. The
// backup is moved back to the target, which the CopyFile line above it has
// already deleted. A line without its four double quotes is left alone: it
// may have been cut by the line reader, and a cut path could name another
// file.
void CUninstallEngine::RestoreBackup(char* line)
{
    char* quote[4];
    char* p = line;
    for (int i = 0; i < 4; ++i) {
        quote[i] = strchr(p, '"');
        if (!quote[i])
            return;
        p = quote[i] + 1;
    }
    *quote[1] = 0;
    *quote[3] = 0;
    if (!MoveFileA(quote[2] + 1, quote[0] + 1) && Exists(quote[2] + 1))
        NoteFailure("the backup %s could not be moved back to %s", quote[2] + 1, quote[0] + 1);
}

void CUninstallEngine::UndoLine(char* line, CInstallMonitor* monitor)
{
    char* argument = 0;
    switch (ClassifyLogLine(line, &argument)) {
    case KvLineCopyFile:
        monitor->SetAction((char*)"Deleting file:");
        monitor->SetItem(argument);
        DeleteInstalledFile(argument, "the file %s could not be removed");
        break;
    case KvLineCreateFolder:
        monitor->SetAction((char*)"Removing directory:");
        monitor->SetItem(argument);
        RemoveFolder(argument);
        break;
    case KvLineCreateObject:
        monitor->SetAction((char*)"Deleting object:");
        monitor->SetItem(argument);
        DeleteStartMenuObject(argument);
        break;
    case KvLineCreateKey:
        DeleteKey(argument);
        break;
    case KvLineRename:
        RestoreBackup(line);
        break;
    default:
        break;
    }
}

void CUninstallEngine::NoteFailure(const char* format, const char* name, const char* other)
{
    char text[2 * KV_UNDO_LINE + 128];
    snprintf(text, sizeof(text), format, name, other);
    m_failures.Add(text);
}

void CUninstallEngine::FinalMessage(char* text, int size)
{
    if (m_failures.GetSize() == 0)
        snprintf(text, size, "Uninstall successfull!");
    else
        KvWarningOfFailures(m_failures, "Uninstall could not remove everything:\n",
                            "\n\nThey may be in use. Close the programs that use them and remove them by hand.",
                            text, size);
}

void CUninstallEngine::Undo(CInstallMonitor* monitor)
{
    CInstallMonitor quiet;
    if (!monitor)
        monitor = &quiet;
    int count = m_lineList.GetSize();
    if (count > 0)
        monitor->SetPosition(0, count);
    char line[KV_UNDO_LINE];
    for (int i = 0; i < count; ++i) {
        monitor->SetPosition(i + 1, count);
        char* text = m_lineList[i].GetBuffer(0);
        strncpy(line, text ? text : "", KV_UNDO_LINE - 1);
        line[KV_UNDO_LINE - 1] = 0;
        UndoLine(line, monitor);
        Sleep(KV_UNDO_PAUSE);
    }
}

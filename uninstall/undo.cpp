// Undoing the logged actions, one line at a time, last action first; and
// the run around it: the question, the progress, the closing message and
// the exit code.
#include <windows.h>

#include "engine.h"

#include <stdio.h>
#include <string.h>

#include "package/macros.h"
#include "package/pathnames.h"
#include "package/startmenu.h"
#include "progress/exitcodes.h"
#include "progress/warning.h"

#define KV_CAPTION "Kelvane"
#define KV_QUESTION "Are you sure you want to remove this application and all its components?"
#define KV_SUCCESS "Uninstall successfull!"

static int IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A name that stays below the Start-menu Programs folder when it is joined
// to it: not empty, not from a drive or a root ("C:x", "\x"), no part that
// climbs out (".."), and no part of only dots and blanks, which Windows
// reads as the folder itself ("." or " "): joined, such a name would
// remove the Programs folder.
static int StaysBelowPrograms(const char* name)
{
    if (!*name || name[0] == '\\' || name[0] == '/' || (IsLetter(name[0]) && name[1] == ':'))
        return 0;
    if (KvClimbsOut(name))
        return 0;
    const char* part = name;
    int onlyDots = 1;
    for (const char* p = name;; ++p) {
        if (*p == 0 || *p == '\\' || *p == '/') {
            if (p > part && onlyDots)
                return 0;
            if (*p == 0)
                return 1;
            part = p + 1;
            onlyDots = 1;
        } else if (*p != '.' && *p != ' ') {
            onlyDots = 0;
        }
    }
}

static int Exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

void CUninstallEngine::Ignore(int number, const char* why, const char* line)
{
    char text[64];
    snprintf(text, sizeof(text), "Line %d ignored: ", number);
    CString words((char*)text);
    words.Append((char*)why);
    Step("%s: %s", words.GetBuffer(0), line);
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

// A Rename line holds the target and its backup each in double quotes, both
// full paths. The backup is moved back to the target, which the CopyFile
// line above it has already deleted. Any other line is left alone.
void CUninstallEngine::RestoreBackup(char* line, int number)
{
    char original[KV_UNDO_LINE];
    strcpy(original, line);
    char* quote[4];
    char* p = line;
    for (int i = 0; i < 4; ++i) {
        quote[i] = strchr(p, '"');
        if (!quote[i]) {
            Ignore(number, "not two paths in double quotes", original);
            return;
        }
        p = quote[i] + 1;
    }
    *quote[1] = 0;
    *quote[3] = 0;
    const char* target = quote[0] + 1;
    const char* backup = quote[2] + 1;
    if (!KvIsFullPath(target) || !KvIsFullPath(backup)) {
        Ignore(number, "a path is not a full path", original);
        return;
    }
    Step("Moving the backup %s back to %s", backup, target);
    if (!MoveFileA(backup, target) && Exists(backup))
        NoteFailure("the backup %s could not be moved back to %s", backup, target);
}

void CUninstallEngine::UndoLine(char* line, int number, CUninstallView* view)
{
    char* argument = 0;
    switch (ClassifyLogLine(line, &argument)) {
    case KvLineCopyFile:
        if (!KvIsFullPath(argument)) {
            Ignore(number, "the file is not a full path", line);
            break;
        }
        view->SetAction((char*)"Deleting file:");
        view->SetItem(argument);
        Step("Deleting file: %s", argument);
        DeleteInstalledFile(argument, "the file %s could not be removed");
        break;
    case KvLineCreateFolder:
        // A full path is a folder of the disk (the main directory, a
        // folder entry); only an empty one goes, one that still holds
        // anything stays. Any other name is a Start-menu folder.
        if (!KvIsFullPath(argument) && !StaysBelowPrograms(argument)) {
            Ignore(number, "the folder is neither a full path nor a name below the Programs folder", line);
            break;
        }
        view->SetAction((char*)"Removing directory:");
        view->SetItem(argument);
        Step("Removing directory: %s", argument);
        if (KvIsFullPath(argument)) {
            RemoveDirectoryA(argument);
        } else {
            char path[KV_START_MENU_PATH];
            if (StartMenuPath(path, argument))
                RemoveDirectoryA(path);
        }
        break;
    case KvLineCreateObject:
        if (!StaysBelowPrograms(argument)) {
            Ignore(number, "the shortcut is not a name below the Programs folder", line);
            break;
        }
        view->SetAction((char*)"Deleting object:");
        view->SetItem(argument);
        Step("Deleting object: %s", argument);
        DeleteStartMenuObject(argument);
        break;
    case KvLineCreateKey:
        if (!*argument) {
            Ignore(number, "it names no key", line);
            break;
        }
        Step("Deleting registry key: HKEY_LOCAL_MACHINE\\%s", argument);
        DeleteKey(argument);
        break;
    case KvLineRename:
        RestoreBackup(line, number);
        break;
    default:
        break;
    }
}

void CUninstallEngine::NoteFailure(const char* format, const char* name, const char* other)
{
    char text[KV_FAILURE_TEXT];
    snprintf(text, sizeof(text), format, name, other);
    m_failures.Add(text);
    Step("Failed: %s", text);
}

void CUninstallEngine::FinalMessage(char* text, int size)
{
    if (m_failures.GetSize() == 0)
        snprintf(text, size, KV_SUCCESS);
    else
        KvWarningOfFailures(m_failures, "Uninstall could not remove everything:\n",
                            "\n\nThey may be in use. Close the programs that use them and remove them by hand.",
                            text, size);
}

void CUninstallEngine::Undo(CUninstallView* view)
{
    CUninstallView quiet;
    CUninstallView* shown = view ? view : &quiet;
    int count = m_nLines;
    if (count > 0)
        shown->SetPosition(0, count);
    char line[KV_UNDO_LINE];
    const char* text = m_pLines;
    for (int i = 0; i < count; ++i) {
        shown->SetPosition(i + 1, count);
        // Every line is at most KV_LOG_LINE characters long (the reader
        // made it so): it fits whole.
        size_t length = strlen(text);
        if (length > KV_LOG_LINE)
            length = KV_LOG_LINE;
        memcpy(line, text, length);
        line[length] = 0;
        text += strlen(text) + 1;
        UndoLine(line, i + 1, shown);
        // Nobody watches a silent run: it does not pause.
        if (view)
            view->Pause(KV_UNDO_PAUSE);
    }
}

// Shows text to the person, or (in a silent run, or when no box can be
// shown) writes it to standard error; a silent run's good news is not
// written anywhere but the run log.
void CUninstallEngine::Tell(CUninstallView* view, const char* text, unsigned style)
{
    Step("%s", text);
    if (view && view->Message(text, KV_CAPTION, style) > 0)
        return;
    if (!view && m_failures.GetSize() == 0 && strcmp(text, KV_SUCCESS) == 0)
        return;
    fprintf(stderr, "unkv2: %s\n", text);
    fflush(stderr);
}

int CUninstallEngine::Run(char* commandLine, CUninstallView* view)
{
    char text[KV_WARNING_TEXT];
    int usable = SetCommandLine(commandLine);
    if (m_bSilent)
        view = 0;
    if (!usable || !OpenRunLog()) {
        snprintf(text, sizeof(text), "Uninstall cannot start: %s. Nothing has been removed.", m_strError.GetBuffer(0));
        Tell(view, text, MB_ICONWARNING);
        return KV_EXIT_STOPPED;
    }
    char* logPath = m_strLogPath.GetBuffer(0);
    Step("Uninstalling with the installation log %s", logPath ? logPath : "");
    static const char* const s_problems[] = {
        "", "", "cannot be found", "is a folder, not a file", "is a device, not a file", "is larger than 16 MiB",
        "cannot be read", "cannot be read: there is not enough memory"};
    int problem = ReadLog();
    if (problem != KvLogUsable) {
        if (problem == KvLogNotNamed)
            snprintf(text, sizeof(text), "Uninstall cannot start: no installation log was named. Nothing has been removed.");
        else
            snprintf(text, sizeof(text), "Uninstall cannot start: the installation log %s %s. Nothing has been removed.",
                     logPath, s_problems[problem]);
        Tell(view, text, MB_ICONWARNING);
        CloseRunLog();
        return KV_EXIT_NO_PACKAGE;
    }
    if (view) {
        int answer = view->Message(KV_QUESTION, m_strTitle.GetBuffer(0), MB_ICONQUESTION | MB_YESNO);
        if (answer != IDYES) {
            // No box at all is not the person's No: the program could not
            // ask (no display; Windows says 0, Wine -1), and says so where
            // it can.
            if (answer != IDNO)
                Tell(0, "Uninstall cannot ask its question: no window can be shown (/S uninstalls without one). "
                        "Nothing has been removed.",
                     MB_ICONWARNING);
            else
                Step("Cancelled: the answer was No. Nothing has been removed.");
            CloseRunLog();
            return answer != IDNO ? KV_EXIT_STOPPED : KV_EXIT_CANCELLED;
        }
        // Without its dialog nothing is undone, and the log stays for
        // another attempt; the person is told so instead of being told it
        // went well.
        if (!view->ShowProgress()) {
            Tell(view, "Uninstall could not start: its window cannot be shown. Nothing has been removed.",
                 MB_ICONWARNING);
            CloseRunLog();
            return KV_EXIT_STOPPED;
        }
    }
    DeleteLog();
    Undo(view);
    if (view)
        view->HideProgress();
    snprintf(text, sizeof(text), "%d", m_failures.GetSize());
    Step("Done, with %s failures.", text);
    char* runLog = m_strRunLogPath.GetBuffer(0);
    if (!CloseRunLog())
        NoteFailure("the run log %s could not be written whole", runLog ? runLog : "");
    FinalMessage(text, sizeof(text));
    Tell(view, text, MB_ICONWARNING);
    return m_failures.GetSize() ? KV_EXIT_FAILURES : KV_EXIT_DONE;
}

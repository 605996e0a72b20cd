// CUninstallEngine: the uninstaller's work without any window. It reads an
// installation log (the title of its first line, then every line), deletes
// the log, and undoes the logged actions from the top of the file to the
// bottom: installed files, Start-menu folders and shortcuts, the Uninstall
// registry key, backed-up files moved back.
#ifndef KV_UNINSTALL_ENGINE_H
#define KV_UNINSTALL_ENGINE_H

#include "classlib/arrays.h"
#include "classlib/strings.h"
#include "progress/monitor.h"

// Each piece of the log is read into a buffer of this size, at most
// KV_LOG_READ characters at a time; a longer line arrives in pieces.
#define KV_UNDO_LINE 512
#define KV_LOG_READ 510

// What a log line asks to undo, by its keyword.
enum KvLogLineKind {
    KvLineIgnored,
    KvLineCopyFile,
    KvLineCreateFolder,
    KvLineCreateObject,
    KvLineCreateKey,
    KvLineRename
};

// The kind of line, by its beginning without regard to ASCII letter case;
// *argument gets the text after the keyword and its blank (the whole line
// for an ignored one).
int ClassifyLogLine(char* line, char** argument);

class CUninstallEngine
{
public:
    CUninstallEngine();
    virtual ~CUninstallEngine();

    // The log path from the program's command line: the whole line, blanks
    // included; one pair of double quotes around it is taken off.
    void SetLogPath(char* commandLine);

    // The title of the message boxes: the rest of the log's first line when
    // it begins with "Application ", otherwise "Kelvane".
    void ReadTitle();

    // Reads the log, line by line in pieces, into the line list. A log that
    // cannot be opened gives no lines.
    void ReadLines();

    // Deletes the log file, so the installation cannot be undone twice.
    void DeleteLog();

    // Undoes every line of the list from first to last, telling monitor the
    // progress (none for an empty list) and pausing after each line.
    void Undo(CInstallMonitor* monitor);

    // Undoes one line; line is a buffer of KV_UNDO_LINE bytes that may be
    // changed.
    void UndoLine(char* line, CInstallMonitor* monitor);

    // Notes something the uninstaller could not remove that is still there.
    void NoteFailure(const char* format, const char* name, const char* other = "");

    // The message that ends the run: "Uninstall successfull!", or a warning
    // listing what could not be removed. text holds size bytes.
    void FinalMessage(char* text, int size);

    CString m_strLogPath;
    CString m_strTitle;
    CStringArray m_lineList;
    // What could not be removed and still exists, in words for the user.
    CStringArray m_failures;

private:
    CUninstallEngine(const CUninstallEngine&);
    void DeleteInstalledFile(const char* path, const char* what);
    void DeleteStartMenuObject(const char* argument);
    void DeleteKey(const char* name);
    void RestoreBackup(char* line);
};

#endif

// CUninstallEngine: the uninstaller's work. It takes the switches and the
// log path off the command line, reads the installation log whole (the
// title of its first line, then every line), asks the person through its
// view, deletes the log, and undoes the logged actions from the top of the
// file to the bottom: installed files, Start-menu folders and shortcuts,
// the Uninstall registry key, backed-up files moved back. A silent run has
// no view: no question, no window, no pause.
#ifndef KV_UNINSTALL_ENGINE_H
#define KV_UNINSTALL_ENGINE_H

#include <stdio.h>

#include "classlib/arrays.h"
#include "classlib/strings.h"
#include "progress/logline.h"
#include "progress/monitor.h"

// A log line is undone in a buffer of this size: the setup formats each
// line into one of the same size, so a line holds at most KV_LOG_LINE
// characters. A longer line is not one the setup wrote; it is ignored
// whole.
#define KV_UNDO_LINE 512
#define KV_LOG_LINE (KV_UNDO_LINE - 1)

// The largest log the uninstaller reads: far more than any installation
// writes, and a bound on the memory and time a strange file can take.
#define KV_LOG_SIZE (16 * 1024 * 1024)

// Pause after every line, so each step can be seen in the progress dialog.
#define KV_UNDO_PAUSE 50


// Why a log cannot be used.
enum KvLogProblem {
    KvLogUsable,
    KvLogNotNamed,
    KvLogMissing,
    KvLogFolder,
    KvLogDevice,
    KvLogTooLarge,
    KvLogUnreadable,
    KvLogNoMemory
};

// What the person sees of a run that is not silent: message boxes, the
// progress dialog (the monitor's position and text lines) and the pause
// after every line. The program shows windows; a test records.
class CUninstallView : public CInstallMonitor
{
public:
    virtual ~CUninstallView() {}
    // A message box with no owner: the button pressed (IDYES, IDOK...),
    // or 0 or less when no box could be shown.
    virtual int Message(const char* text, const char* caption, unsigned style)
    {
        (void)text;
        (void)caption;
        (void)style;
        return 0;
    }
    // 1 when the progress dialog is made and shown.
    virtual int ShowProgress() { return 0; }
    virtual void HideProgress() {}
    virtual void Pause(int milliseconds) { (void)milliseconds; }
};

class CUninstallEngine
{
public:
    CUninstallEngine();
    virtual ~CUninstallEngine();

    // The whole run of the program over its command line (switches, then
    // the log path): the exit code. view shows it to a person; a /S run
    // never uses it.
    int Run(char* commandLine, CUninstallView* view);

    // Takes the switches /S and /LOG=FILE off the front of the command
    // line (in any order; a /LOG= value may be in double quotes); the rest
    // is the log path, blanks included, and one pair of double quotes
    // around it is taken off. 0 when a switch is malformed (m_strError
    // says how).
    int SetCommandLine(char* commandLine);

    // Reads the log whole: its title and its lines. A KvLogProblem.
    int ReadLog();

    // The lines read, in file order: GetLine walks them from the first
    // (for tests and the fuzz target; the run walks them once).
    int GetLineCount() { return m_nLines; }
    char* GetLine(int index);

    // Deletes the log file, so the installation cannot be undone twice.
    void DeleteLog();

    // Undoes every line from first to last, telling view the progress
    // (none for an empty log) and pausing after each line; a null view
    // shows nothing and does not pause.
    void Undo(CUninstallView* view);

    // Undoes one line; line is a buffer of KV_UNDO_LINE bytes that may be
    // changed; number counts from 1, for the run log.
    void UndoLine(char* line, int number, CUninstallView* view);

    // Notes something the uninstaller could not remove that is still there.
    void NoteFailure(const char* format, const char* name, const char* other = "");

    // The message that ends the run: "Uninstall successfull!", or a warning
    // listing what could not be removed. text holds size bytes.
    void FinalMessage(char* text, int size);

    // The run log of /LOG=FILE: opened for appending (an existing file is
    // never overwritten), one step a line, CR LF. 0 when it cannot be.
    int OpenRunLog();
    void Step(const char* format, const char* a = "", const char* b = "");
    // 1 when every step reached the file; closes it.
    int CloseRunLog();

    int m_bSilent;
    CString m_strRunLogPath;
    CString m_strLogPath;
    CString m_strTitle;
    CString m_strError;
    // What could not be removed and still exists, in words for the user.
    CStringArray m_failures;

private:
    CUninstallEngine(const CUninstallEngine&);
    void SplitLines(size_t size);
    void Tell(CUninstallView* view, const char* text, unsigned style);
    void DeleteInstalledFile(const char* path, const char* what);
    void DeleteStartMenuObject(const char* argument);
    void DeleteKey(const char* name);
    void RestoreBackup(char* line, int number);
    void Ignore(int number, const char* why, const char* line);

    // The log's lines one after another, each ending in a NUL.
    char* m_pLines;
    int m_nLines;
    FILE* m_pRunLog;
    int m_bRunLogFailed;
};

#endif

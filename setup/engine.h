// CInstallEngine: the installation engine of the setup wizard, without any
// window. On top of the project model it keeps the installation log list
// and turns the package's items into files: compressed entries to their
// targets with their replace modes, and the stored uninstaller image.
//
// The wizard derives from it, so these are the wizard's own operations and
// its own log list.
#ifndef KV_SETUP_ENGINE_H
#define KV_SETUP_ENGINE_H

#include "classlib/arrays.h"
#include "journal.h"
#include "progress/monitor.h"
#include "package/project.h"

// Every log line is formatted into a buffer of this size.
#define KV_LOG_LINE 512

class CInstallEngine : public CProject
{
public:
    CInstallEngine();
    virtual ~CInstallEngine();

    // Formats one line and appends it to the log list. A line longer than
    // 511 characters is not appended (0): a cut path would name another file.
    int AppendLog(const char* format, ...)
#ifdef __GNUC__
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // Notes one step of the installation that could not be done, in words
    // for the user; the run goes on.
    void NoteFailure(const char* format, ...)
#ifdef __GNUC__
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    // Writes the log list, last line first, to "install.log" in the main
    // directory, each line ending with CR LF. 0 when it cannot be written.
    int WriteLog();

    // Merges the ";"-separated items into pathText, a buffer of size bytes,
    // logging each item added as: command "item". Items already inside the
    // path text, and items that would not fit, are left out.
    void UpdatePath(char* command, char* pathText, int size, char* items);

    // Extracts the compressed entry at the package stream's position to the
    // target of entry (kind, replace mode, expanded target). The stream ends
    // up behind the entry in every case. 1 when the target was written from a
    // sound stream or left in place by its replace mode; 0 when it could not
    // be written, the entry is damaged, or an existing file could not be
    // backed up (in backup mode): that file is then left as it was and
    // nothing is logged for it.
    int CopyCompressedFile(char* entry);

    // Passes over the compressed entry at the stream's position, for an
    // entry whose target cannot be used (its path did not expand).
    void SkipCompressedFile();

    // Writes the stored item at the stream's position (the uninstaller image)
    // to path. 1 when every byte was written.
    int CopyFileA(char* path);

    // The whole installation run into destination (the main directory as
    // the user confirmed it, at most 255 characters taken): the product's
    // files, the uninstaller and its Uninstall entry, the Start-menu
    // objects and the log, reporting its progress to monitor.
    void Install(char* destination, CInstallMonitor* monitor);

    // Writes the uninstaller image (the stream's next item) to UNKV2.EXE
    // in the Windows directory and registers it under the Uninstall key
    // with the product's name.
    void RegisterUninstaller();

    // Undoes the steps of an interrupted run in the main directory, then
    // starts this run's journal there (creating the main directory).
    void OpenJournal();

    CStringArray m_logList;
    // What the run could not do, for the warning shown after it.
    CStringArray m_failures;
    // The steps of the run, on disk while it works.
    CInstallJournal m_journal;

private:
    CInstallEngine(const CInstallEngine&);
};

#endif

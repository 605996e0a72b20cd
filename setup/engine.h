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
    // objects and the log, reporting its progress to monitor. 1 when the
    // run went through (what failed is in m_failures); 0 when it stopped
    // before its first write, with the reason in m_strStopped: the
    // destination is not a full path or cannot be created, or its disk (or
    // the Windows folder's) has too little free space.
    int Install(char* destination, CInstallMonitor* monitor);

    // What the package's items take on disk once inflated: the product's
    // files together, and the uninstaller image written to the Windows
    // folder. The package check knows them; the run compares them with the
    // free space before it writes anything. Both 0 until set.
    void SetSpaceNeeded(unsigned long long files, unsigned long long uninstaller);

    // Writes the uninstaller image (the stream's next item) to UNKV2.EXE
    // in the Windows directory and registers it under the Uninstall key
    // with the product's name: the values Windows and package managers
    // read (name, version, publisher, folder, icon, size, the commands).
    void RegisterUninstaller();

    // The icon the Uninstall entry shows, "PATH,0", into icon (size
    // bytes): the first program object whose target is a program (the
    // icon its shortcut gets), else the uninstaller.
    void UninstallIcon(char* icon, int size);
    // Undoes the steps of an interrupted run in the main directory, then
    // starts this run's journal there (creating the main directory).
    void OpenJournal();

    CStringArray m_logList;
    // What the run could not do, for the warning shown after it.
    CStringArray m_failures;
    // Why the run stopped before its first write, in words for the user.
    CString m_strStopped;
    // Bytes of the product's files the run has written (the uninstaller
    // not counted): the size the Uninstall entry shows.
    unsigned long long m_nWrittenBytes;
    // 1: the run makes no pauses. They are there for a person watching
    // the progress; an unattended run has nobody watching.
    int m_bNoPauses;
    // The steps of the run, on disk while it works.
    CInstallJournal m_journal;

private:
    CInstallEngine(const CInstallEngine&);
    void Stop(const char* format, ...)
#ifdef __GNUC__
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // The steps of Install before its first write: the destination, the
    // space, the log of an earlier installation. 0 when the run stops.
    int CheckDestination();
    int CheckSpace();
    void ReadEarlierLog();
    // The product's files, and the Start-menu objects, with the entries
    // whose targets cannot be used passed over and listed.
    void InstallFiles(CInstallMonitor* monitor);
    void MakeProgramObjects();
    // Puts the lines of the earlier log that name what this run did not
    // ahead of this run's lines in the list: after them in the file.
    void CarryEarlierLog();

    unsigned long long m_nFilesSize;
    unsigned long long m_nUninstallerSize;
    // The buffers of CopyCompressedFile (compressed input, inflated output
    // and the existing file's bytes to compare with), made on first use and
    // kept for the engine's life; null when there was no memory for them
    // (the entries then go through small buffers on the stack).
    unsigned char* m_pExtractBuffers;
    int m_bExtractBuffersTried;
    // The folder the last product file was created in. Files of one folder
    // come one after another, and BuildPath tries to create every folder
    // on the way to each of them: for the next file of the same folder it
    // is called only if the file then cannot be created.
    char m_lastFolder[KV_LOG_LINE];
    // Creates target's temporary file temp (a product file's or the
    // uninstaller's), the folders on the way first unless they were made
    // for the file before. INVALID_HANDLE_VALUE when it cannot be created.
    HANDLE CreateTemp(char* target, const char* temp);
    // The log an earlier installation left in the destination, top line
    // first, and whether one was there that could not be read.
    CStringArray m_earlierLog;
    int m_bEarlierLogUnread;
};

#endif

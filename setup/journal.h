// CInstallJournal: what an installation run has begun to change, kept on
// disk while the run works, so that a run that was killed can be undone by
// the next one. The journal is a text file ("install.jnl") in the main
// directory; each step is added to it, and handed to the system, before the
// step is made:
//   Temp PATH                 a file is about to be written under a
//                             temporary name (PATH)
//   New PATH                  a file is about to be put where none was
//   Backup "TARGET" "BACKUP"  TARGET is about to move to BACKUP, and a new
//                             file to take its name
//   Done                      the run has ended; nothing is to be undone
// A run that ends removes its journal. A run that finds a journal without
// "Done" undoes it, last step first: it removes the temporary files and the
// new files, and puts every backed-up file back under its own name.
//
// The helpers below are shared by every writer of the setup: a file is
// written whole under a temporary name in its own folder and then renamed
// onto its name, and a backup takes the first free name of its file.
#ifndef KV_SETUP_JOURNAL_H
#define KV_SETUP_JOURNAL_H

#include <windows.h>

#include <stddef.h>

#include "classlib/arrays.h"

// The journal's name in the main directory.
#define KV_JOURNAL_NAME "install.jnl"
// The temporary name of a file being written, in the folder of the file.
// Only the setup writes files of this name, and one at a time per folder.
#define KV_TEMP_NAME "~kvsetup.tmp"
// Longest line of the journal, as of the installation log.
#define KV_JOURNAL_LINE 1100
// A journal larger than this was not written by a run: it is not read.
#define KV_JOURNAL_MAX (16L * 1024 * 1024)

// The temporary name for a file: KV_TEMP_NAME in the file's folder. 0 when
// it does not fit in size bytes.
int KvTempPath(const char* target, char* temp, size_t size);

// The first free backup name for stem (a path without its extension):
// stem.bak, else stem.b01 to stem.b99. A name is free when nothing of that
// name exists. 0 when none is free or the name does not fit.
int KvFreeBackupName(const char* stem, char* backup, size_t size);

// The file of that name exists (a file or a folder, readable or not).
int KvNameTaken(const char* path);

// Renames the whole temporary file onto target, replacing a file there.
// A read-only file or a folder of that name is never replaced (Windows
// refuses the first; Wine would replace it, so it is checked here on
// every system). 0 when the target was not replaced; temp then stays.
int KvPutInPlace(const char* temp, const char* target);

class CInstallJournal
{
public:
    CInstallJournal();
    virtual ~CInstallJournal();

    // Undoes the run recorded in directory's journal, if there is one and
    // that run did not end; then starts this run's journal there. What the
    // undo could not do is added to failures. 1 when the journal is kept.
    int Begin(const char* directory, CStringArray* failures);

    // Each notes one step before it is made; 1 when the note is on disk, or
    // when no journal is kept (the step is then made unrecorded). 0 means
    // the step must not be made.
    int NoteTemp(const char* path);
    int NoteNew(const char* path);
    int NoteBackup(const char* target, const char* backup);

    // Marks the run ended and removes the journal.
    void End();

    int IsOpen() { return m_file != INVALID_HANDLE_VALUE; }

    // Undoes the journal at path (the steps of an interrupted run) and
    // removes it. What could not be undone is added to failures. 1 when
    // everything that was recorded is undone.
    static int Undo(const char* path, CStringArray* failures);

private:
    int Append(const char* line);

    HANDLE m_file;
    char m_path[KV_JOURNAL_LINE];

    CInstallJournal(const CInstallJournal&);
    CInstallJournal& operator=(const CInstallJournal&);
};

#endif

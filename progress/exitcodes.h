// The exit codes of both programs, the same natively and on Windows. 3 and 4
// are taken by the scripted user and kvdrive (a script line that could not
// be satisfied, a script used up while the program waits for input).
#ifndef KV_PROGRESS_EXITCODES_H
#define KV_PROGRESS_EXITCODES_H

#define KV_EXIT_DONE 0
// No package, or a damaged one; for the uninstaller, no usable log.
#define KV_EXIT_NO_PACKAGE 1
#define KV_EXIT_CANCELLED 2
// The run ended, but some of its steps failed; the failures were listed.
#define KV_EXIT_FAILURES 5
// The run stopped before its first write: the destination, the space on
// the disk or the password did not allow it.
#define KV_EXIT_STOPPED 6
// The program cannot show its window (no display, no desktop): nothing was
// done. An unattended run uses /S, which needs none.
#define KV_EXIT_NO_WINDOW 7

#endif

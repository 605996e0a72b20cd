// The warning that ends a run of either program when it could not do
// everything: what it could not do, in words for the user.
#ifndef KV_PROGRESS_WARNING_H
#define KV_PROGRESS_WARNING_H

#include "classlib/arrays.h"

// The most failures a warning lists one by one.
#define KV_WARNING_LINES 12

// The longest failure text either program notes (two paths and the words
// around them), and room for a warning that lists KV_WARNING_LINES such
// failures whole, with its opening and closing.
#define KV_FAILURE_TEXT 1152
#define KV_WARNING_TEXT (KV_WARNING_LINES * (KV_FAILURE_TEXT + 4) + 512)

// The warning about the failures noted during a run: the opening, the first
// KV_WARNING_LINES failures one to a line, how many more there are, and the
// closing, cut to fit size.
void KvWarningOfFailures(CStringArray& failures, const char* opening, const char* closing, char* text,
                         int size);

#endif

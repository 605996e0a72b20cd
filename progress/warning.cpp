// The warning that ends a run which could not do everything: both programs
// list their failures the same way.
#include "warning.h"

#include <stdio.h>

void KvWarningOfFailures(CStringArray& failures, const char* opening, const char* closing, char* text, int size)
{
    int count = failures.GetSize();
    int used = snprintf(text, size, "%s", opening);
    for (int i = 0; i < count && i < KV_WARNING_LINES && used < size; ++i)
        used += snprintf(text + used, size - used, "\n- %s", failures[i].GetBuffer(0));
    if (count > KV_WARNING_LINES && used < size)
        used += snprintf(text + used, size - used, "\n- and %d more", count - KV_WARNING_LINES);
    if (used < size)
        snprintf(text + used, size - used, "%s", closing);
}

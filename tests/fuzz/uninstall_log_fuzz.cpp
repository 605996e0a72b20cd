// The uninstaller's log reader and line classifier over any bytes: the
// title from the first line, every line in pieces, and each line classified
// in the buffer the uninstaller undoes it in. An argument must lie inside
// its line.
#include <stdlib.h>
#include <string.h>

#include "fuzz_support.h"
#include "uninstall/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CUninstallEngine engine;
    engine.SetLogPath((char*)KvFuzzFile(data, size));
    engine.ReadTitle();
    engine.ReadLines();
    for (int i = 0; i < engine.m_lineList.GetSize(); ++i) {
        char line[KV_UNDO_LINE];
        char* text = engine.m_lineList[i].GetBuffer(0);
        strncpy(line, text ? text : "", KV_UNDO_LINE - 1);
        line[KV_UNDO_LINE - 1] = 0;
        char* argument = 0;
        ClassifyLogLine(line, &argument);
        size_t length = strlen(line);
        if (!argument || argument < line || argument > line + length)
            abort();
    }
    return 0;
}

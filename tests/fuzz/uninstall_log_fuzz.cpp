// The uninstaller's log reader and line classifier over any bytes: the
// log read whole into its lines, and each line classified in the buffer the
// uninstaller undoes it in. Every line must fit that buffer, and an
// argument must lie inside its line.
#include <stdlib.h>
#include <string.h>

#include "fuzz_support.h"
#include "uninstall/engine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CUninstallEngine engine;
    engine.SetCommandLine((char*)KvFuzzFile(data, size));
    if (engine.ReadLog() != KvLogUsable)
        return 0;
    char* text = engine.GetLine(0);
    for (int i = 0; i < engine.GetLineCount(); ++i) {
        size_t length = strlen(text);
        if (length > KV_LOG_LINE)
            abort();
        char line[KV_UNDO_LINE];
        memcpy(line, text, length + 1);
        text += length + 1;
        char* argument = 0;
        ClassifyLogLine(line, &argument);
        if (!argument || argument < line || argument > line + length)
            abort();
    }
    return 0;
}

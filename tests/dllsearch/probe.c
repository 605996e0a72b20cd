/* The positive control of the library search test: a program that does not
 * restrict where libraries are searched for and loads, by name, each library
 * named on its command line, as a program does that knows no better. It
 * imports nothing but kernel32, so that no library it loads is one it
 * needed to start. Exit code: how many of the names could not be loaded. */
#include <windows.h>

void ProbeMain(void)
{
    char* p = GetCommandLineA();
    UINT missing = 0;
    // Past the program's own name, quoted or not.
    if (*p == '"') {
        for (++p; *p && *p != '"'; ++p) {
        }
        if (*p)
            ++p;
    } else {
        while (*p && *p != ' ')
            ++p;
    }
    for (;;) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        char name[MAX_PATH];
        int n = 0;
        while (*p && *p != ' ' && n < MAX_PATH - 1)
            name[n++] = *p++;
        name[n] = 0;
        if (!LoadLibraryA(name))
            missing++;
    }
    ExitProcess(missing);
}

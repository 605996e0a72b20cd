// kvdrive SCRIPT -- PROGRAM [ARGS...]: starts a Windows program and plays a
// scripted user's lines against its windows from outside, in the language
// the native build's scripted user (KV_SCRIPT) reads, so that one script
// drives the program natively and on Windows.
// kvdrive SCRIPT --line "COMMAND LINE": the same with a whole command line
// started as it stands, as Windows starts a registered command (an
// UninstallString): the system finds the program in the unquoted line.
// Exit code: the program's own;
// 3 when a line cannot be satisfied; 4 when the script is used up and the
// program still waits for input; 2 when kvdrive itself cannot start.
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include <string>

#include "player.h"
#include "program.h"

namespace {

// One argument as the C runtime's command-line parser reads it back:
// quoted when it has blanks or quotes or is empty, backslashes doubled
// where a quote follows them.
std::string QuoteArgument(const std::string& argument, int always)
{
    if (!always && !argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos)
        return argument;
    std::string quoted = "\"";
    size_t backslashes = 0;
    for (size_t i = 0; i < argument.size(); ++i) {
        char c = argument[i];
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        if (c == '"')
            quoted.append(backslashes * 2 + 1, '\\');
        else
            quoted.append(backslashes, '\\');
        backslashes = 0;
        quoted += c;
    }
    quoted.append(backslashes * 2, '\\');
    return quoted + "\"";
}

}  // namespace

int main(int argc, char** argv)
{
    int whole = argc == 4 && strcmp(argv[2], "--line") == 0;
    if (!whole && (argc < 4 || strcmp(argv[2], "--") != 0)) {
        fprintf(stderr, "usage: kvdrive SCRIPT -- PROGRAM [ARGS...]\n"
                        "       kvdrive SCRIPT --line \"COMMAND LINE\"\n");
        return 2;
    }
    CDrivenProgram program;
    CScriptPlayer player(&program);
    if (!player.Load(argv[1])) {
        fprintf(stderr, "KV_SCRIPT: cannot read %s\n", argv[1]);
        return 3;
    }
    // The program's path is always quoted, as Windows' own shell does.
    std::string commandLine = whole ? std::string(argv[3]) : QuoteArgument(argv[3], 1);
    for (int i = 4; !whole && i < argc; ++i)
        commandLine += " " + QuoteArgument(argv[i], 0);
    DWORD error = 0;
    if (!program.Start(commandLine, &error)) {
        fprintf(stderr, "kvdrive: cannot start %s (error %lu)\n", argv[3], (unsigned long)error);
        return 2;
    }
    return player.Play();
}

// kvpack: builds the packages the setup program installs, and lists and
// checks them.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "codepage.h"
#include "compressor.h"
#include "package.h"
#include "project.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace fs = std::filesystem;

// --help prints this text to stdout; every command-line error prints it to stderr after the
// problem.
static const char s_usage[] =
    "usage: kvpack build PROJECT.toml -o OUT [options]\n"
    "       kvpack list FILE [--codepage N]\n"
    "       kvpack --help\n"
    "\n"
    "build   writes the package described by PROJECT.toml to OUT: a bare package\n"
    "        (what install.1 holds), or with --setup a self-extracting setup, which\n"
    "        may be signed afterwards (osslsigncode sign, signtool sign).\n"
    "        The project is UTF-8; the package holds 8-bit text of the Windows\n"
    "        ANSI code page the setup runs under, which the project names in\n"
    "        [product] as codepage = N (default 1252, western Europe). Every\n"
    "        text is stored in it: the project's strings, the file and folder\n"
    "        names of a tree, the readme and licence. A character the code\n"
    "        page cannot hold, and text that is not UTF-8, are refused with\n"
    "        the file and line (for a name of a tree: the file's path).\n"
    "        Code pages: 874, 1250 to 1257.\n"
    "  --setup STUB        the setup program to put in front of the package\n"
    "  --uninstaller IMAGE the uninstaller program to store (default: unkv2 or\n"
    "                      unkv2.exe beside the --setup program, else beside\n"
    "                      kvpack): a Windows program, stored with its checksum\n"
    "                      filled in, or an ELF program\n"
    "  --level N           every file's compression level: 0 stores, 1 is fastest,\n"
    "                      9 is zlib's and gzip's best; 10 to 12 compress harder\n"
    "                      still, with libdeflate only. Default: 9; with\n"
    "                      libdeflate, 10 for files of up to 64 KiB\n"
    "  --zlib              compress with zlib rather than libdeflate (the same\n"
    "                      format; libdeflate is faster and smaller)\n"
    "  --jobs N            compression threads (default: the number of cores);\n"
    "                      the output is the same for every N\n"
    "  --keep-line-ends    store readme and licence texts as they are (default:\n"
    "                      bare LF line ends are stored as CR LF)\n"
    "list    prints every record field, the files, the objects, the text blocks\n"
    "        and the uninstaller of a package or setup, and checks them; exits 1\n"
    "        naming the first damaged item. Texts are shown in UTF-8, read in\n"
    "        code page N (default 1252): a package does not say its own.\n";

// Exit code 2 marks a bad command line. Code 1 is left for a failed build or a damaged package.
static int Usage(const char* problem)
{
    fprintf(stderr, "kvpack: %s\n\n%s", problem, s_usage);
    return 2;
}

// Only a whole decimal number within [low, high] is accepted, and *value is changed only on
// success. For example, "" fails on !*text, "9x" fails because end points at 'x', and an
// overflowing number fails the range check. strtol skips leading blanks, so " 5" is accepted.
static int Number(const char* text, int low, int high, int* value)
{
    char* end = 0;
    long v = strtol(text, &end, 10);
    if (!*text || *end || v < low || v > high)
        return 0;
    *value = (int)v;
    return 1;
}

// The uninstaller beside a program: named unkv2 with that program's own
// file suffix, with ".exe" or with none. Empty when there is none.
static std::string UninstallerBeside(const fs::path& program)
{
    // With the error_code overload, a file that cannot be examined counts as not there instead of
    // throwing.
    std::error_code ec;
    // The program's own suffix is tried first, so setup.exe finds unkv2.exe. For a program without
    // a suffix, the first and last tries are the same name, unkv2.
    for (std::string suffix : {program.extension().u8string(), std::string(".exe"), std::string()}) {
        fs::path image = program.parent_path() / fs::u8path("unkv2" + suffix);
        if (fs::is_regular_file(image, ec))
            return image.u8string();
    }
    return "";
}

// The uninstaller that matches the setup program: the one built beside it,
// else the one built beside kvpack.
static std::string DefaultUninstaller(const std::string& setupStub, const std::string& argv0)
{
    // An uninstaller beside the --setup program wins over one beside kvpack.
    if (!setupStub.empty()) {
        std::string image = UninstallerBeside(fs::u8path(setupStub));
        if (!image.empty())
            return image;
    }
    fs::path self = fs::u8path(argv0);
    // When argv[0] has no folder part, for instance when kvpack was found through PATH, nothing is
    // searched and the result is empty.
    return self.has_parent_path() ? UninstallerBeside(self) : "";
}

// The words of the command line in UTF-8, as kvpack names host files.
// Windows hands a program its ANSI words, which hold only the characters
// of the code page: there they are taken from the wide command line.
static std::vector<std::string> Arguments(int argc, char** argv)
{
    // Outside Windows, the words are used exactly as argv holds them.
    std::vector<std::string> args(argv, argv + argc);
#ifdef _WIN32
    int count = 0;
    wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
    // The wide words replace the ANSI ones only when both split into the same count, so that
    // args[i] still lines up with argv[i].
    if (wide && count == argc) {
        for (int i = 0; i < count; ++i)
            args[i] = fs::path(wide[i]).u8string();
    }
    if (wide)
        LocalFree(wide);
#endif
    return args;
}

int main(int argc, char** argv)
{
    if (argc < 2)
        return Usage("no command given");
    // Commands are plain ASCII names, so the ANSI argv is enough to pick one.
    std::string command = argv[1];
    if (command == "--help" || command == "-h" || command == "help") {
        fputs(s_usage, stdout);
        return 0;
    }
    try {
        if (command == "list") {
            int codePage = kvpack::kDefaultCodePage;
            const char* file = nullptr;
            for (int i = 2; i < argc; ++i) {
                std::string a = argv[i];
                if (a == "--codepage" && i + 1 < argc) {
                    // The number must be in range and also known to FindCodePage, which is what
                    // lets ListPackage dereference the page without a check.
                    if (!Number(argv[++i], 1, 65535, &codePage) || !kvpack::FindCodePage(codePage))
                        return Usage(("--codepage takes one of " + kvpack::KnownCodePages()).c_str());
                } else if (!file && (a.empty() || a[0] != '-')) {
                    file = argv[i];
                } else {
                    return Usage("list takes one file and --codepage N");
                }
            }
            if (!file)
                return Usage("list takes one file");
            return kvpack::ListPackage(file, codePage);
        }
        if (command != "build")
            return Usage(("unknown command " + command).c_str());

        kvpack::BuildOptions options;
        // hardware_concurrency may return 0 when it cannot tell; one thread is used then.
        unsigned cores = std::thread::hardware_concurrency();
        options.jobs = cores > 0 ? (int)cores : 1;
        // A build without libdeflate forces zlib, so --zlib only matters where libdeflate exists.
        options.zlib = !kvpack::HaveLibdeflate();
        std::string projectFile;
        bool levelGiven = false;
        std::vector<std::string> args = Arguments(argc, argv);
        for (int i = 2; i < argc; ++i) {
            std::string a = args[i];
            // When an option that takes a value is the last word, it fails its own test and ends
            // at "unknown option or missing value".
            bool more = i + 1 < argc;
            if (a == "-o" && more)
                options.output = args[++i];
            else if (a == "--setup" && more)
                options.setupStub = args[++i];
            else if (a == "--uninstaller" && more)
                options.uninstaller = args[++i];
            else if (a == "--level" && more) {
                if (!Number(args[++i].c_str(), 0, 12, &options.level))
                    return Usage("--level takes a number from 0 to 12");
                levelGiven = true;
            } else if (a == "--jobs" && more) {
                if (!Number(args[++i].c_str(), 1, 256, &options.jobs))
                    return Usage("--jobs takes a number from 1 to 256");
            } else if (a == "--zlib")
                options.zlib = true;
            else if (a == "--keep-line-ends")
                options.keepLineEnds = true;
            else if (!a.empty() && a[0] == '-')
                return Usage(("unknown option or missing value: " + a).c_str());
            else if (projectFile.empty())
                projectFile = a;
            else
                return Usage("build takes one project file");
        }
        // Levels 10 to 12 exist only in libdeflate. The message tells apart a user who chose
        // --zlib from a kvpack that has nothing else.
        if (options.zlib && options.level > 9)
            return Usage(kvpack::HaveLibdeflate() ? "--zlib takes a level from 0 to 9"
                                                  : "this kvpack compresses with zlib: --level takes 0 to 9");
        // A level given is every file's; by default small files get
        // libdeflate's level 10 (zlib has no stronger level than 9).
        options.smallLevel = levelGiven ? options.level : options.zlib ? 9 : 10;
        if (projectFile.empty())
            return Usage("build needs a project file");
        if (options.output.empty())
            return Usage("build needs -o OUT");
        // An --uninstaller given on the command line is never replaced. The default may still be
        // empty, and then no uninstaller is stored.
        if (options.uninstaller.empty())
            options.uninstaller = DefaultUninstaller(options.setupStub, args[0]);
        // The progress line is shown only when stderr is a terminal, so redirected output stays
        // free of it.
        options.progress = isatty(2) != 0;
        // Errors while loading or building arrive as exceptions derived from std::exception, are
        // reported once by the handler below and exit with 1.
        kvpack::Project project = kvpack::LoadProjectFile(projectFile);
        kvpack::BuildPackage(project, options);
        return 0;
    } catch (const std::exception& e) {
        fprintf(stderr, "kvpack: %s\n", e.what());
        return 1;
    }
}

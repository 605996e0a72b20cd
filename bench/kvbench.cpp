// kvbench: the payloads and the setup program's parts of the benchmark.
//   kvbench generate NAME DIR     writes the payload NAME (mixed, single,
//                                 small, text, tiny) and its project.toml into DIR
//   kvbench check PACKAGE         the package check alone, timed
//   kvbench extract PACKAGE DEST  loads the package's record and extracts
//                                 every file entry below DEST, timed
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>

#include <sys/stat.h>

#include <vector>

#include "package/check.h"
#include "payload.h"
#include "setup/engine.h"

namespace {

int Generate(const char* name, const char* dir)
{
    std::vector<PayloadFile> files = PlanPayload(name);
    if (files.empty()) {
        fprintf(stderr, "kvbench: no payload named %s\n", name);
        return 2;
    }
    std::string root = dir;
    mkdir(root.c_str(), 0755);
    if (!WritePayload(files, root + "/payload")) {
        fprintf(stderr, "kvbench: cannot write the payload below %s\n", dir);
        return 1;
    }
    FILE* f = fopen((root + "/project.toml").c_str(), "wb");
    if (!f)
        return 1;
    fprintf(f, "[product]\nname = \"Bench %s\"\nversion = \"1\"\n\n"
               "[install]\nmaindir = \"%%PROGRAM%%\\\\Bench %s\"\nuninstaller = true\n\n"
               "[[entry]]\nkind = \"tree\"\nsource = \"payload\"\ntarget = \"%%MAINDIR%%\"\n",
            name, name);
    fclose(f);
    unsigned long long total = 0;
    for (const PayloadFile& file : files)
        total += file.size;
    printf("kvbench: %s: %zu files, %llu bytes in %s/payload\n", name, files.size(), total, dir);
    return 0;
}

// The setup program's package check alone, timed.
int Check(const char* package)
{
    auto start = std::chrono::steady_clock::now();
    CPackageCheck check;
    int sound = check.Check(package);
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    printf("check: %.3f s%s\n", seconds, sound ? "" : " (DAMAGED)");
    return sound ? 0 : 1;
}

struct BenchEngine : CInstallEngine {
};

int Extract(const char* package, const char* dest)
{
    BenchEngine e;
    if (!e.m_package.OpenPackageFile(package)) {
        fprintf(stderr, "kvbench: cannot open %s\n", package);
        return 1;
    }
    e.ReadDirectories();
    if (!e.LoadProject()) {
        fprintf(stderr, "kvbench: %s: damaged record\n", package);
        return 1;
    }
    e.m_strMainDir = (char*)dest;
    // As the installation run does: room for a log line per entry at once.
    e.m_logList.SetSize(e.m_fileList.GetSize() + 8, 256);
    auto start = std::chrono::steady_clock::now();
    int files = 0, failed = 0;
    for (int i = 0; i < e.m_fileList.GetSize(); ++i) {
        char entry[256];
        if (e.m_fileList[i].GetLength() >= (int)sizeof(entry))
            return 1;
        strcpy(entry, e.m_fileList[i].GetBuffer(0));
        e.ReplaceMacro(entry, sizeof(entry));
        if (entry[0] != '0')
            continue;
        if (!e.CopyCompressedFile(entry))
            ++failed;
        ++files;
    }
    double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    unsigned long long bytes = 0;
    for (int i = 0; i < e.m_logList.GetSize(); ++i) {
        const char* path = e.m_logList[i].GetBuffer(0) + 9;  // behind "CopyFile "
        FILE* f = fopen(path, "rb");
        if (f) {
            fseek(f, 0, SEEK_END);
            bytes += (unsigned long long)ftell(f);
            fclose(f);
        }
    }
    printf("extract: %d files, %.1f MB in %.2f s: %.1f MB/s%s\n", files, bytes / 1048576.0,
           seconds, bytes / 1048576.0 / seconds, failed ? " (SOME FAILED)" : "");
    return failed ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 4 && !strcmp(argv[1], "generate"))
        return Generate(argv[2], argv[3]);
    if (argc == 3 && !strcmp(argv[1], "check"))
        return Check(argv[2]);
    if (argc == 4 && !strcmp(argv[1], "extract"))
        return Extract(argv[2], argv[3]);
    fprintf(stderr, "usage: kvbench generate mixed|single|small|text|tiny DIR | kvbench check PACKAGE |\n"
                    "       kvbench extract PACKAGE DEST\n");
    return 2;
}

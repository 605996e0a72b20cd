// The fuzz targets' temporary file and machine folder.
#include "fuzz_support.h"

#include <stdio.h>
#include <stdlib.h>
#include <string>
#include <unistd.h>

namespace {

// Empty until the first KvFuzzFile call makes the file; that one path then serves every later
// input.
std::string g_file;
std::string g_prefix;

void RemoveFile()
{
    unlink(g_file.c_str());
}

void RemovePrefix()
{
    (void)system(("rm -rf '" + g_prefix + "'").c_str());
}

std::string TempName(const char* what)
{
    const char* dir = getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp, giving for example /tmp/kv_fuzz_input_XXXXXX.
    return std::string(dir && *dir ? dir : "/tmp") + "/kv_fuzz_" + what + "_XXXXXX";
}

}  // namespace

const char* KvFuzzFile(const uint8_t* data, size_t size)
{
    if (g_file.empty()) {
        std::string name = TempName("input");
        int fd = mkstemp(&name[0]);
        if (fd < 0)
            abort();
        // Only the name is kept; each input reopens the file with "wb", which truncates it first.
        close(fd);
        g_file = name;
        atexit(RemoveFile);
    }
    FILE* file = fopen(g_file.c_str(), "wb");
    // An empty input skips fwrite and leaves an empty file; any failed write or close aborts the
    // run.
    if (!file || (size && fwrite(data, 1, size, file) != size) || fclose(file) != 0)
        abort();
    return g_file.c_str();
}

const char* KvFuzzPrefix()
{
    if (g_prefix.empty()) {
        std::string name = TempName("prefix");
        if (!mkdtemp(&name[0]))
            abort();
        g_prefix = name;
        // Overwrites any KV_PREFIX already set, so later reads of it find this folder.
        setenv("KV_PREFIX", g_prefix.c_str(), 1);
        atexit(RemovePrefix);
    }
    return g_prefix.c_str();
}

// The registry hive parser over any bytes, twice over. KvParseHive must
// take any bytes; a hive it accepts must come back the same from its own
// file text. Then the bytes are the machine's HKEY_LOCAL_MACHINE file, and
// the registry functions walk it: every key opened, every value listed and
// queried, as a reader of the registry would.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

#include "fuzz_support.h"
#include "platform/registry/hive.h"

namespace {

std::string g_hiveFile;

void WriteHiveFile(const uint8_t* data, size_t size)
{
    FILE* file = fopen(g_hiveFile.c_str(), "wb");
    if (!file || (size && fwrite(data, 1, size, file) != size) || fclose(file) != 0)
        abort();
}

void RoundTrip(const uint8_t* data, size_t size)
{
    KvHive* hive = KvParseHive(data, size);
    if (!hive)
        return;
    size_t length = 0;
    char* text = KvSerialiseHive(hive, &length);
    KvHive* again = text ? KvParseHive(text, length) : 0;
    size_t length2 = 0;
    char* text2 = again ? KvSerialiseHive(again, &length2) : 0;
    if (!text2 || length2 != length || memcmp(text, text2, length) != 0)
        abort();
    delete[] text;
    delete[] text2;
    delete hive;
    delete again;
}

// Every registry call reads the whole hive file afresh, so the calls one
// input makes are counted against a budget: the walk stays short however
// large the file.
struct CWalk
{
    int calls;
    int Take() { return calls > 0 ? calls-- : 0; }
};

// Values of a key: listed, then each queried by its name.
void Values(HKEY key, CWalk* walk)
{
    for (DWORD i = 0; walk->Take(); ++i) {
        char name[300];
        DWORD nameSize = sizeof(name);
        BYTE value[512];
        DWORD valueSize = sizeof(value);
        DWORD type = 0;
        if (RegEnumValueA(key, i, name, &nameSize, 0, &type, value, &valueSize) != ERROR_SUCCESS)
            break;
        valueSize = 1;
        if (walk->Take())
            RegQueryValueExA(key, name, 0, &type, value, &valueSize);
    }
}

// The keys below key, depth first.
void Walk(HKEY key, CWalk* walk)
{
    for (DWORD i = 0; walk->Take(); ++i) {
        char name[300];
        DWORD nameSize = sizeof(name);
        if (RegEnumKeyExA(key, i, name, &nameSize, 0, 0, 0, 0) != ERROR_SUCCESS)
            break;
        HKEY child = 0;
        if (!walk->Take() || RegOpenKeyExA(key, name, 0, KEY_READ, &child) != ERROR_SUCCESS)
            continue;
        Values(child, walk);
        Walk(child, walk);
        RegCloseKey(child);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    g_hiveFile = std::string(KvFuzzPrefix()) + "/system.reg";
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    RoundTrip(data, size);
    WriteHiveFile(data, size);
    CWalk walk = {24};
    Walk(HKEY_LOCAL_MACHINE, &walk);
    return 0;
}

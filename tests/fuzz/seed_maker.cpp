// Writes the seed inputs that come from the platform layer and the class
// library, as they write them: shell links, the machine's registry hive
// files, and archives in the archive target's form (an operation byte
// before each item). Usage: fuzz_seed_maker OUT (OUT/link, OUT/hive and
// OUT/archive must exist).
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <string>

#include "classlib/archive.h"
#include "fuzz_support.h"
#include "package_builder.h"
#include "platform/shell/linkfile.h"

namespace {

std::string g_out;

int Links()
{
    struct {
        const char* name;
        const char* target;
        const char* arguments;
        const char* directory;
        const char* description;
        const char* icon;
    } rows[] = {
        {"program", "C:\\Program Files\\Zorva\\ZORVA.EXE", "", "C:\\Program Files\\Zorva", "Zorva",
         "C:\\Program Files\\Zorva\\ZORVA.EXE"},
        {"arguments", "C:\\WINDOWS\\NOTEPAD.EXE", "\"C:\\Program Files\\Zorva\\README.TXT\"", "", "Read me", ""},
        {"bare", "Z:\\tmp\\a.exe", "", "", "", ""},
        {"nothing", "", "", "", "", ""},
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); ++i) {
        static KvLinkData link;
        memset(&link, 0, sizeof(link));
        strcpy(link.target, rows[i].target);
        strcpy(link.arguments, rows[i].arguments);
        strcpy(link.workingDirectory, rows[i].directory);
        strcpy(link.description, rows[i].description);
        strcpy(link.iconLocation, rows[i].icon);
        link.iconIndex = (int)i;
        link.showCommand = SW_SHOWNORMAL;
        link.attributes = FILE_ATTRIBUTE_ARCHIVE;
        link.write.dwLowDateTime = 0x12345678;
        link.write.dwHighDateTime = 0x01D00000;
        link.size = 4096;
        unsigned char bytes[8192];
        size_t n = KvEncodeLink(&link, bytes, sizeof(bytes));
        if (!n)
            return 0;
        WriteBytes(g_out + "/link/" + rows[i].name + ".lnk", std::string((const char*)bytes, n));
    }
    return 1;
}

// A machine's two hive files after the keys and values an installation
// writes, with a value of every kind.
int Hives()
{
    std::string prefix = KvFuzzPrefix();
    HKEY key = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zorva", 0, 0,
                        0, KEY_ALL_ACCESS, 0, &key, 0) != ERROR_SUCCESS)
        return 0;
    const char* display = "Zorva 2.1";
    const char* command = "C:\\WINDOWS\\unkv2.exe C:\\Program Files\\Zorva\\install.log";
    DWORD number = 0x01020304;
    const BYTE binary[] = {0x00, 0x25, 0x3D, 0x5B, 0x5D, 0x3A, 0x0A, 0xFF};
    RegSetValueExA(key, "DisplayName", 0, REG_SZ, (const BYTE*)display, (DWORD)strlen(display) + 1);
    RegSetValueExA(key, "UninstallString", 0, REG_SZ, (const BYTE*)command, (DWORD)strlen(command) + 1);
    RegSetValueExA(key, "Number", 0, REG_DWORD, (const BYTE*)&number, sizeof(number));
    RegSetValueExA(key, "Odd=[name]:%", 0, REG_BINARY, binary, sizeof(binary));
    RegCloseKey(key);
    if (RegCreateKeyExA(HKEY_CURRENT_USER, "Software\\Zorva", 0, 0, 0, KEY_ALL_ACCESS, 0, &key, 0) != ERROR_SUCCESS)
        return 0;
    RegCloseKey(key);
    const char* hives[] = {"system.reg", "user.reg"};
    for (const char* hive : hives) {
        std::string text = ReadBytes(prefix + "/" + hive);
        if (text == "<missing>")
            return 0;
        WriteBytes(g_out + "/hive/" + hive, text);
    }
    return 1;
}

// One operation byte, then the item: 0 a string, 1 a string array, 2 to 8
// the scalars (as the archive target reads them).
int Archives()
{
    CFile file;
    if (!file.Open((g_out + "/archive/items.ar").c_str(), CFile::modeWrite))
        return 0;
    CArchive ar(&file, CArchive::store);
    CString name;
    name.CopyFrom((char*)"Zorva");
    CString longText;
    for (int i = 0; i < 30; ++i)
        longText.Append((char*)"0123456789");
    CStringArray list;
    list.Add((char*)"one");
    list.Add((char*)"");
    list.Add(longText);
    ar << (unsigned char)0 << name;
    ar << (unsigned char)1 << list;
    ar << (unsigned char)0 << longText;
    ar << (unsigned char)2 << (unsigned char)7;
    ar << (unsigned char)3 << (unsigned short)0xBEEF;
    ar << (unsigned char)4 << (long)-5;
    ar << (unsigned char)5 << (unsigned long)0xFFFFFFFFUL;
    ar << (unsigned char)6 << 1.5f;
    ar << (unsigned char)7 << 2.25;
    ar << (unsigned char)8 << 42;
    file.Close();
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: fuzz_seed_maker OUT\n");
        return 2;
    }
    g_out = argv[1];
    if (!Links() || !Hives() || !Archives()) {
        fprintf(stderr, "fuzz_seed_maker: a seed could not be written in %s\n", argv[1]);
        return 1;
    }
    return 0;
}

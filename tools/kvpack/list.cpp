// kvpack list: prints what a package (or a setup with its package) holds
// while the setup program's own package check walks it, and says where the
// package is damaged when the check stops. The package's texts are shown
// in UTF-8, read in the code page named (the package does not say which).
#include "package.h"

#include <stdio.h>

#include <string>

#include "codepage.h"
#include "package/check.h"

namespace kvpack {

namespace {

// Each callback prints one line for an item that CPackageCheck reports as it walks the package.
// The class keeps no state except the code page that package texts are read in.
class Listing : public CPackageVisitor
{
public:
    // The page is held by reference, so the CodePage passed in must stay alive for as long as the
    // listing is in use.
    explicit Listing(const CodePage& page) : m_page(page) {}

    // A text of the package in quotes, in UTF-8 for the terminal.
    std::string Quote(const std::string& s) const
    {
        return "\"" + ToUtf8(m_page, s) + "\"";
    }
    // A start above zero means a setup program sits in front of the package. Its length equals the
    // package's offset, so the same number is printed twice; a bare package starts at 0 and prints
    // only "project record".
    void OnStart(unsigned long start, unsigned long) override
    {
        if (start > 0)
            printf("setup program: %lu bytes, package at offset %lu\n", start, start);
        printf("project record\n");
    }
    void OnInt(int field, long value) override
    {
        // Fields 17 and 29 are shown as hex of their low 32 bits, so a value of -1 prints as
        // 0xFFFFFFFF; every other field prints as a signed decimal.
        if (field == 17 || field == 29)
            printf("%2d %-22s 0x%08lX\n", field, KvRecordFieldName(field), (unsigned long)value & 0xFFFFFFFFUL);
        else
            printf("%2d %-22s %ld\n", field, KvRecordFieldName(field), value);
    }
    void OnString(int field, const char* text) override
    {
        printf("%2d %-22s %s\n", field, KvRecordFieldName(field), Quote(text).c_str());
    }
    void OnFile(long index, long kind, long mode, const char* target) override
    {
        // The index is the mode number, in the same order that Reader::Mode gives the project's
        // mode names. A number outside 0 to 3 prints "mode?" instead of reading past the array,
        // and folders leave the column empty.
        static const char* modes[] = {"always", "newer", "unless-newer", "backup"};
        printf("   file %-4ld %-6s %-12s %s\n", index, kind == 1 ? "file" : kind == 0 ? "folder" : "other",
               kind != 1 ? "" : (mode >= 0 && mode <= 3) ? modes[mode] : "mode?", Quote(target).c_str());
    }
    void OnObject(long index, long kind, char** s, int) override
    {
        // Kinds 4 and 5 are the numbers that LoadProjectFile gives to folder and program objects.
        // For a folder, s[2] is the id, s[0] the parent and s[1] the title; a program's s[2] is
        // not printed.
        if (kind == 4)
            printf("   object %-3ld folder  id=%s parent=%s title=%s\n", index, Quote(s[2]).c_str(),
                   Quote(s[0]).c_str(), Quote(s[1]).c_str());
        else if (kind == 5)
            printf("   object %-3ld program parent=%s title=%s target=%s arguments=%s workdir=%s\n", index,
                   Quote(s[0]).c_str(), Quote(s[1]).c_str(), Quote(s[3]).c_str(), Quote(s[4]).c_str(),
                   Quote(s[5]).c_str());
        else if (kind == 2 || kind == 3)
            printf("   object %-3ld kind %ld (not installed)\n", index, kind);
        else
            printf("   object %-3ld kind %ld (ignored)\n", index, kind);
    }
    void OnSpare(long index, const char* text) override
    {
        printf("   spare %-3ld %s\n", index, Quote(text).c_str());
    }
    void OnRecordEnd(unsigned long length) override
    {
        printf("record: %lu bytes, checksum sound\n", length);
    }
    void OnTextBlock(int which, unsigned long length) override
    {
        printf("%s text block: %lu bytes\n", which == 0 ? "readme" : "licence", length);
    }
    void OnEntry(long index, unsigned long length, unsigned long long inflated, unsigned date, unsigned time,
                 const char* target) override
    {
        // The DOS date decodes as bits 15-9 for years since 1980, 8-5 for the month and 4-0 for
        // the day. The time decodes as 15-11 for hours, 10-5 for minutes and 4-0 for seconds
        // halved. For example, date (1<<5)|1 prints as 1980-01-01, the fallback that DosTimeOf
        // writes.
        printf("   entry %-4ld %10lu -> %10llu bytes  %04u-%02u-%02u %02u:%02u:%02u  %s\n", index, length,
               inflated, 1980 + (date >> 9), (date >> 5) & 15, date & 31, time >> 11, (time >> 5) & 63,
               (time & 31) * 2, ToUtf8(m_page, target).c_str());
    }
    void OnUninstaller(unsigned long length) override
    {
        printf("uninstaller item: %lu bytes\n", length);
    }

private:
    const CodePage& m_page;
};

}  // namespace

int ListPackage(const std::string& path, int codePage)
{
    // FindCodePage is dereferenced without a null check, so codePage must be a known page; main
    // checks this before calling.
    Listing listing(*FindCodePage(codePage));
    CPackageCheck check(&listing);
    if (!check.Check(path.c_str())) {
        // stdout is flushed first so that the lines listed so far come out ahead of the damage
        // message when both streams go to the same place.
        fflush(stdout);
        fprintf(stderr, "kvpack: %s: damaged: %s at offset %lu: %s\n", path.c_str(), check.GetItem(),
                check.GetOffset(), check.GetProblem());
        return 1;
    }
    printf("package sound\n");
    return 0;
}

}  // namespace kvpack

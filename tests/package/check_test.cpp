// The package check against lengths and counts that lie: each is refused,
// naming the part it lies in, without reading, allocating or inflating
// beyond what the file holds.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "package/check.h"
#include "package/checkthread.h"
#include "package/stream.h"
#include "tests/package/package_builder.h"

namespace {

// A sound record with one file and no objects, the uninstaller flag as
// given; the rest of the package follows it.
std::string OneFileRecord(int uninstaller = 0)
{
    PackageBuilder b;
    RecordHead(b, "A").Int(1).Int(1).Str("%MAINDIR%\\A.TXT").Int(0).Int(0);
    return RecordTail(b, uninstaller).bytes;
}

std::string Le32(unsigned long v)
{
    PackageBuilder b;
    return b.Raw(v).bytes;
}

// An entry of stored length and stream as given, dated 2026-01-01.
std::string EntryOf(const std::string& stream, unsigned long length)
{
    return Le32(length) + std::string("\x21\x5C\x00\x00", 4) + stream;
}

void Put32(std::string& s, size_t at, unsigned long v)
{
    for (int i = 0; i < 4; ++i)
        s[at + i] = (char)((v >> (8 * i)) & 0xFF);
}

void Put16(std::string& s, size_t at, unsigned v)
{
    s[at] = (char)(v & 0xFF);
    s[at + 1] = (char)(v >> 8);
}

// Where a 32-bit Windows program of WindowsProgram keeps its checksum and
// its data directories.
const size_t kChecksumAt = 64 + 24 + 64;
const size_t kDirectoriesAt = 64 + 24 + 96;

// The documented Windows checksum: the 16-bit words summed, each carry
// folded back at once, the checksum field counted as zero; plus the length.
unsigned long WordSum(const std::string& image)
{
    unsigned long sum = 0;
    for (size_t i = 0; i < image.size(); i += 2) {
        unsigned word = (unsigned char)image[i];
        if (i + 1 < image.size())
            word |= (unsigned)(unsigned char)image[i + 1] << 8;
        if (i >= kChecksumAt && i < kChecksumAt + 4)
            word = 0;
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return sum + (unsigned long)image.size();
}

// The smallest 32-bit Windows program: headers of 512 bytes and one section
// filling the rest of size bytes, its checksum filled in.
std::string WindowsProgram(size_t size)
{
    std::string image(size, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    Put32(image, 0x3C, 64);
    image.replace(64, 4, std::string("PE\0\0", 4));
    Put16(image, 64 + 4, 0x14C);
    Put16(image, 64 + 6, 1);    // one section
    Put16(image, 64 + 20, 224); // the optional header's size
    Put16(image, 88, 0x10B);
    Put32(image, 88 + 60, 512); // SizeOfHeaders
    Put32(image, 88 + 92, 16);  // data directories
    size_t section = 88 + 224;
    image.replace(section, 5, ".text");
    Put32(image, section + 16, (unsigned long)size - 512);
    Put32(image, section + 20, 512);
    for (size_t i = 512; i < size; ++i)
        image[i] = (char)(i * 7);
    Put32(image, kChecksumAt, WordSum(image));
    return image;
}

// The smallest 64-bit ELF program: its header, one program header and a
// loadable segment of the whole file.
std::string ElfProgram(size_t size)
{
    std::string image(size, '\xC3');
    image.replace(0, 64, std::string(64, '\0'));
    image.replace(0, 7, "\x7F" "ELF\x02\x01\x01");
    Put16(image, 16, 2);    // an executable
    Put16(image, 18, 62);
    Put32(image, 20, 1);
    Put32(image, 0x20, 64); // program headers at 64
    Put16(image, 0x34, 64);
    Put16(image, 0x36, 56);
    Put16(image, 0x38, 1);
    Put16(image, 0x3A, 64);
    image.replace(64, 56, std::string(56, '\0'));
    Put32(image, 64, 1);
    Put32(image, 64 + 8, 0);
    Put32(image, 64 + 32, (unsigned long)size);
    return image;
}

struct Result {
    int sound;
    KvPackagePart part;
    std::string item;
    DWORD ms;
};

Result CheckBytes(const std::string& bytes)
{
    WriteBytes("check.pkg", bytes);
    CPackageCheck check;
    DWORD start = GetTickCount();
    int sound = check.Check("check.pkg");
    return {sound, check.GetPart(), check.GetItem(), GetTickCount() - start};
}

}  // namespace

TEST(PackageCheck, LyingLengthsAndCountsAreRefused)
{
    std::string text = "hello, world";
    std::string stream = PackageBuilder::Compress(text);
    // A stream with its last byte taken off, and one that never ends: a
    // stored block of 65535 bytes that is not the last, and no block after.
    std::string early = stream.substr(0, stream.size() - 1);
    std::string open = std::string("\x78\x01\x00\xFF\xFF\x00\x00", 7) + std::string(65535, 'x');

    PackageBuilder longString;
    longString.Int(100).Raw(512).Bytes(std::string(512, 'n') + '\0');
    PackageBuilder hugeString;
    hugeString.Int(100).Raw(0xFFFFFFFFUL);
    PackageBuilder negativeCount;
    RecordHead(negativeCount, "A").Raw(0x80000000UL);
    PackageBuilder hugeCount;
    RecordHead(hugeCount, "A").Int(0x7FFFFFFF).Int(1).Str("x").Int(0);
    PackageBuilder manyObjects;
    RecordHead(manyObjects, "A").Int(0).Int(0x7FFFFFFF);
    PackageBuilder manySpares;
    RecordHead(manySpares, "A").Int(0).Int(0).Int(0).Int(0).Int(0).Str("").Str("").Str("").Str("")
        .Int(0x40000000);
    PackageBuilder textBlock;
    textBlock.Int(100).Str("A").Str("1").Str("").Str("").Int(1).Str("").Int(0).Str("").Str("").Int(0).Int(0);
    RecordTail(textBlock);

    struct Case {
        const char* what;
        std::string bytes;
        KvPackagePart part;
        const char* item;
    } cases[] = {
        {"string of 512 characters", longString.bytes, KvPartRecord, "record field 2"},
        {"string length 0xFFFFFFFF", hugeString.bytes, KvPartRecord, "record field 2"},
        {"file count 2^31", negativeCount.bytes, KvPartRecord, "record field 11"},
        {"file count 2^31 - 1", hugeCount.bytes, KvPartRecord, "record field 11"},
        {"object count 2^31 - 1", manyObjects.bytes, KvPartRecord, "record field 13"},
        {"spare count 2^30", manySpares.bytes, KvPartRecord, "record field 22"},
        {"readme length beyond the file", textBlock.bytes + Le32(1000) + "short", KvPartTextBlock,
         "readme text block"},
        {"readme length 0xFFFFFFFF", textBlock.bytes + Le32(0xFFFFFFFFUL), KvPartTextBlock,
         "readme text block"},
        {"entry length beyond the file", OneFileRecord() + EntryOf(stream, 0xFFFFFFF0UL), KvPartEntry,
         "entry 0 (%MAINDIR%\\A.TXT)"},
        {"zlib stream ending early", OneFileRecord() + EntryOf(early, (unsigned long)early.size()),
         KvPartEntry, "entry 0"},
        {"zlib stream that never ends", OneFileRecord() + EntryOf(open, (unsigned long)open.size()),
         KvPartEntry, "entry 0"},
        {"bytes after the zlib stream", OneFileRecord() + EntryOf(stream + "xy", (unsigned long)stream.size() + 2),
         KvPartEntry, "entry 0"},
        {"entry length short of the stream", OneFileRecord() + EntryOf(stream, (unsigned long)stream.size() - 2) +
                                                 Le32(0),
         KvPartEntry, "entry 0"},
        {"uninstaller length beyond the file",
         OneFileRecord(1) + EntryOf(stream, (unsigned long)stream.size()) + Le32(0x7FFFFFFFUL) + "MZ",
         KvPartUninstaller, "uninstaller item"},
    };
    for (const Case& c : cases) {
        Result r = CheckBytes(c.bytes);
        EXPECT_FALSE(r.sound) << c.what;
        EXPECT_EQ(r.part, c.part) << c.what << ": " << r.item;
        EXPECT_EQ(r.item.compare(0, strlen(c.item), c.item), 0) << c.what << ": " << r.item;
    }
    // A string whose NUL is another byte is refused for that, not for what
    // the bytes behind it happen to hold.
    PackageBuilder noNul;
    noNul.Int(100).Raw(3).Bytes("abcX").Bytes(std::string(600, 'y'));
    WriteBytes("check.pkg", noNul.bytes);
    CPackageCheck check;
    EXPECT_FALSE(check.Check("check.pkg"));
    EXPECT_STREQ(check.GetItem(), "record field 2 (product name)");
    EXPECT_STREQ(check.GetProblem(), "the string is not followed by its NUL");
    // The same package with honest lengths is sound.
    std::string program = WindowsProgram(600);
    EXPECT_TRUE(CheckBytes(OneFileRecord(1) + EntryOf(stream, (unsigned long)stream.size()) +
                           Le32((unsigned long)program.size()) + program).sound);
}

// Entries are named by their targets without keeping a list of them: a
// record of many file records is checked in time proportional to it.
TEST(PackageCheck, ManyFileRecordsInLinearTime)
{
    const int count = 100000;
    PackageBuilder b;
    FileRecords(RecordHead(b, "A"), count, "").Int(0);
    RecordTail(b);
    std::string stream = PackageBuilder::Compress("");
    for (int i = 0; i < count; ++i)
        b.Bytes(EntryOf(stream, (unsigned long)stream.size()));
    Result r = CheckBytes(b.bytes);
    EXPECT_TRUE(r.sound) << r.item;
    EXPECT_LT(r.ms, 20000u);
}

// The uninstaller program a package installs is checked by its own kind:
// a Windows program against its checksum, an ELF program against its
// tables; anything else is refused. One that is not installed is not read.
TEST(PackageCheck, UninstallerProgramIsWhole)
{
    std::string windows = WindowsProgram(1024);
    std::string elf = ElfProgram(300);
    std::string changed = windows;
    changed[700] ^= 0x01;
    std::string changedHeader = windows;
    changedHeader[88 + 68] ^= 0x02;  // the subsystem field
    std::string changedChecksum = windows;
    changedChecksum[kChecksumAt] ^= 0x01;
    std::string noPe = windows;
    noPe[64] = 'X';
    std::string sectionOutside = windows;
    Put32(sectionOutside, 88 + 224 + 16, 4096);
    Put32(sectionOutside, kChecksumAt, WordSum(sectionOutside));
    std::string elfSegmentOutside = elf;
    Put32(elfSegmentOutside, 64 + 32, 301);
    std::string elfSectionsOutside = elf;
    Put32(elfSectionsOutside, 0x28, 290);
    Put16(elfSectionsOutside, 0x3C, 1);
    std::string elfBigEndian = elf;
    elfBigEndian[5] = 2;
    std::string elfNotProgram = elf;
    Put16(elfNotProgram, 16, 1);

    struct Case {
        const char* what;
        int installed;
        std::string image;
        int sound;
    } cases[] = {
        {"a Windows program with its checksum", 1, windows, 1},
        {"an ELF program", 1, elf, 1},
        {"one byte of a section changed", 1, changed, 0},
        {"one byte of the headers changed", 1, changedHeader, 0},
        {"the checksum changed", 1, changedChecksum, 0},
        {"MZ without a PE header", 1, noPe, 0},
        {"a section outside the image", 1, sectionOutside, 0},
        {"text", 1, "MZ stand-in uninstaller", 0},
        {"nothing", 1, "", 0},
        {"an ELF segment outside the image", 1, elfSegmentOutside, 0},
        {"an ELF section table outside the image", 1, elfSectionsOutside, 0},
        {"a big-endian ELF file", 1, elfBigEndian, 0},
        {"an ELF file that is not a program", 1, elfNotProgram, 0},
        {"not installed: not read", 0, "MZ stand-in uninstaller", 1},
    };
    for (const Case& c : cases) {
        PackageBuilder b;
        RecordHead(b, "A").Int(0).Int(0);
        std::string package = RecordTail(b, c.installed).bytes + Le32((unsigned long)c.image.size()) + c.image;
        Result r = CheckBytes(package);
        EXPECT_EQ(r.sound, c.sound) << c.what << ": " << r.item;
        if (!c.sound) {
            EXPECT_EQ(r.part, KvPartUninstaller) << c.what;
            EXPECT_EQ(r.item, "uninstaller item") << c.what;
        }
    }
}

// A setup signed after it was made: padding to 8 bytes and a certificate
// table named by the program's security directory end the file. The
// package is found before them, by the check and by the stream alike,
// whatever the padding; a table anywhere else is refused.
TEST(PackageCheck, SignedSetupProgram)
{
    std::string package = MinimalRecord("Signed");
    std::string table = Le32(24) + std::string("\x00\x02\x02\x00", 4) + std::string(16, '\x30');
    // Uninstaller items (not installed, so not read) of 0 to 7 bytes give
    // every padding; the start offset's high bytes are zeros, like the
    // padding's.
    for (int extra = 0; extra < 8; ++extra) {
        std::string program = WindowsProgram(1024);
        std::string item = package + Le32((unsigned long)extra) + std::string(extra, 'u');
        std::string setup = program + item + Le32((unsigned long)program.size());
        setup += std::string((8 - setup.size() % 8) % 8, '\0');
        Put32(setup, kDirectoriesAt + 4 * 8, (unsigned long)setup.size());
        Put32(setup, kDirectoriesAt + 4 * 8 + 4, (unsigned long)table.size());
        setup += table;
        WriteBytes("signed.exe", setup);
        CPackageCheck check;
        EXPECT_TRUE(check.Check("signed.exe")) << extra << ": " << check.GetItem() << ": " << check.GetProblem();
        CPackageStream stream;
        ASSERT_TRUE(stream.OpenPackageFile("signed.exe")) << extra;
        EXPECT_EQ(stream.GetStart(), program.size()) << extra;
        EXPECT_EQ(stream.GetSize(), item.size()) << extra;
    }

    std::string program = WindowsProgram(1024);
    std::string unsigned_ = program + package + Le32((unsigned long)program.size());
    std::string padded = unsigned_ + std::string((8 - unsigned_.size() % 8) % 8, '\0');
    auto Sign = [&](unsigned long at, unsigned long size, const std::string& after) {
        std::string setup = padded;
        Put32(setup, kDirectoriesAt + 4 * 8, at);
        Put32(setup, kDirectoriesAt + 4 * 8 + 4, size);
        return setup + table + after;
    };
    struct Case {
        const char* what;
        std::string setup;
        int sound;
    } cases[] = {
        {"signed", Sign((unsigned long)padded.size(), (unsigned long)table.size(), ""), 1},
        {"bytes after the table", Sign((unsigned long)padded.size(), (unsigned long)table.size(), "junk"), 0},
        {"a table ending before the file", Sign((unsigned long)padded.size(), 8, ""), 0},
        {"a table beyond the file", Sign((unsigned long)padded.size() + 8, (unsigned long)table.size(), ""), 0},
        {"a table larger than the file", Sign((unsigned long)padded.size(), 0xFFFFFFF0UL, ""), 0},
        {"unsigned", unsigned_, 1},
        {"unsigned with bytes after the offset", unsigned_ + "SIGNATURE", 0},
    };
    for (const Case& c : cases) {
        WriteBytes("signed.exe", c.setup);
        CPackageCheck check;
        EXPECT_EQ(check.Check("signed.exe"), c.sound) << c.what << ": " << check.GetProblem();
        CPackageStream stream;
        EXPECT_EQ(stream.OpenPackageFile("signed.exe"), c.sound) << c.what;
        if (!c.sound) {
            EXPECT_EQ(check.GetPart(), KvPartFile) << c.what;
            EXPECT_NE(std::string(check.GetProblem()).find("carries no package"), std::string::npos)
                << c.what << ": " << check.GetProblem();
        }
    }
    DeleteFileA("signed.exe");
}

// While the package is open nobody can write, rename or delete its file:
// the check and the run read the same bytes. Others may still read it.
TEST(PackageStream, FileHeldWhileOpen)
{
    WriteBytes("held.pkg", MinimalRecord("Held"));
    CPackageStream stream;
    ASSERT_TRUE(stream.OpenPackageFile("held.pkg"));
    struct Case {
        const char* what;
        DWORD access;
        DWORD share;
        DWORD disposition;
        int opens;
    } cases[] = {
        {"read, sharing reading and writing", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, 1},
        {"write", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, OPEN_EXISTING, 0},
        {"truncate", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, CREATE_ALWAYS, 0},
        {"read, sharing nothing", GENERIC_READ, 0, OPEN_EXISTING, 0},
    };
    for (const Case& c : cases) {
        HANDLE other = CreateFileA("held.pkg", c.access, c.share, 0, c.disposition, FILE_ATTRIBUTE_NORMAL, 0);
        EXPECT_EQ(other != INVALID_HANDLE_VALUE, c.opens != 0) << c.what;
        if (other != INVALID_HANDLE_VALUE)
            CloseHandle(other);
        else
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_SHARING_VIOLATION) << c.what;
    }
    EXPECT_FALSE(DeleteFileA("held.pkg"));
    EXPECT_FALSE(MoveFileA("held.pkg", "moved.pkg"));
    EXPECT_EQ(ReadBytes("held.pkg"), MinimalRecord("Held"));
    char product[8] = "";
    unsigned char formatAndLength[8];
    EXPECT_EQ(stream.Read(formatAndLength, 8), 8u);
    EXPECT_EQ(stream.Read(product, 5), 5u);
    EXPECT_STREQ(product, "Held");
    stream.Close();
    EXPECT_TRUE(DeleteFileA("held.pkg"));
}

namespace {

// The totals a one-thread check's visitor sees, for comparison with the
// check thread's.
class CTotalsSeen : public CPackageVisitor
{
public:
    CTotalsSeen() : inflated(0), uninstaller(0) {}
    virtual void OnEntry(long, unsigned long, unsigned long long n, unsigned, unsigned, const char*) { inflated += n; }
    virtual void OnUninstaller(unsigned long n) { uninstaller = n; }
    unsigned long long inflated;
    unsigned long uninstaller;
};

}  // namespace

// The check on its own thread hands over the same verdict, problem and
// totals as the check in one go, for sound and damaged packages. The thread
// is held by an event until the test lets it go: meanwhile it has not
// ended, and the package stream reads the same handle (the wizard's pages);
// both read at offsets of their own.
TEST(CheckThread, HandsOverTheVerdict)
{
    std::string text = "hello, world, hello, world";
    std::string stream = PackageBuilder::Compress(text);
    std::string early = stream.substr(0, stream.size() - 1);
    std::string changed = stream;
    changed[changed.size() / 2] ^= 0x10;
    std::string program = WindowsProgram(600);
    std::string entries = EntryOf(stream, (unsigned long)stream.size());
    std::string tail = Le32((unsigned long)program.size()) + program;
    std::string sound = OneFileRecord(1) + entries + tail;
    std::string brokenRecord = sound;
    brokenRecord[10] ^= 0x01;

    struct Case {
        const char* what;
        std::string bytes;
        int recordSound;
        int sound;
    } cases[] = {
        {"sound", sound, 1, 1},
        {"record damaged", brokenRecord, 0, 0},
        {"zlib stream ending early", OneFileRecord(1) + EntryOf(early, (unsigned long)early.size()) + tail, 1, 0},
        {"a byte changed in the stream", OneFileRecord(1) + EntryOf(changed, (unsigned long)changed.size()) + tail,
         1, 0},
        {"entry length beyond the file", OneFileRecord(1) + EntryOf(stream, 0xFFFFFFF0UL), 1, 0},
        {"no uninstaller item", OneFileRecord(1) + entries, 1, 0},
        {"uninstaller program damaged", OneFileRecord(1) + entries + tail.substr(0, tail.size() - 1) + "x", 1, 0},
        {"bytes after the last item", sound + "xyz", 1, 0},
    };
    for (const Case& c : cases) {
        WriteBytes("thread.pkg", c.bytes);
        CTotalsSeen seen;
        CPackageCheck whole(&seen);
        EXPECT_EQ(whole.Check("thread.pkg"), c.sound) << c.what;

        CPackageStream package;
        ASSERT_TRUE(package.OpenPackageFile("thread.pkg")) << c.what;
        HANDLE hold = CreateEventA(0, TRUE, FALSE, 0);
        ASSERT_NE(hold, (HANDLE)0);
        {
            CCheckThread check;
            check.SetHold(hold);
            EXPECT_EQ(check.CheckRecord(package.GetHandle(), "thread.pkg", package.GetStart(), package.GetSize()),
                      c.recordSound)
                << c.what;
            if (c.recordSound) {
                EXPECT_TRUE(check.Start()) << c.what;
                EXPECT_FALSE(check.IsDone()) << c.what;
            }
            // The stream reads the record's start while the check is held.
            unsigned char head[8];
            EXPECT_EQ(package.Read(head, 8), 8u) << c.what;
            EXPECT_EQ(head[0], 100) << c.what;
            EXPECT_TRUE(SetEvent(hold));
            EXPECT_EQ(check.Wait(), c.sound) << c.what;
            EXPECT_TRUE(check.IsDone()) << c.what;
            CPackageCheck& verdict = check.GetCheck();
            EXPECT_EQ(verdict.GetPart(), whole.GetPart()) << c.what;
            EXPECT_STREQ(verdict.GetItem(), whole.GetItem()) << c.what;
            EXPECT_STREQ(verdict.GetProblem(), whole.GetProblem()) << c.what;
            EXPECT_EQ(verdict.GetOffset(), whole.GetOffset()) << c.what;
            if (c.sound) {
                EXPECT_EQ(check.GetInflated(), (unsigned long long)text.size()) << c.what;
                EXPECT_EQ(check.GetUninstaller(), (unsigned long)program.size()) << c.what;
                EXPECT_EQ(seen.inflated, check.GetInflated()) << c.what;
                EXPECT_EQ(seen.uninstaller, check.GetUninstaller()) << c.what;
                unsigned long done = 0, total = 0;
                check.GetProgress(&done, &total);
                EXPECT_EQ(done, package.GetSize()) << c.what;
                EXPECT_EQ(total, package.GetSize()) << c.what;
            } else {
                char message[1024];
                check.UserMessage(message, sizeof(message));
                EXPECT_NE(strstr(message, "This setup cannot install the product"), nullptr) << c.what;
                EXPECT_NE(strstr(message, whole.GetProblem()), nullptr) << c.what;
            }
            // The stream read on where it stood, untouched by the check.
            EXPECT_EQ(package.GetPosition(), 8u) << c.what;
            EXPECT_FALSE(package.Failed()) << c.what;
        }
        CloseHandle(hold);
        package.Close();
        EXPECT_TRUE(DeleteFileA("thread.pkg")) << c.what;
    }
}

// A check stopped while it is held (the person cancelled the setup) ends
// as failed, and its thread is gone before the package's handle closes.
TEST(CheckThread, StoppedWhileHeld)
{
    std::string stream = PackageBuilder::Compress("stop");
    WriteBytes("stopped.pkg", OneFileRecord() + EntryOf(stream, (unsigned long)stream.size()));
    CPackageStream package;
    ASSERT_TRUE(package.OpenPackageFile("stopped.pkg"));
    HANDLE hold = CreateEventA(0, TRUE, FALSE, 0);
    CCheckThread check;
    check.SetHold(hold);
    ASSERT_TRUE(check.CheckRecord(package.GetHandle(), "stopped.pkg", package.GetStart(), package.GetSize()));
    ASSERT_TRUE(check.Start());
    EXPECT_FALSE(check.IsDone());
    check.Stop();
    EXPECT_TRUE(check.IsDone());
    EXPECT_FALSE(check.Wait());
    EXPECT_EQ(check.GetCheck().GetPart(), KvPartFile);
    CloseHandle(hold);
    package.Close();
    EXPECT_TRUE(DeleteFileA("stopped.pkg"));
}

namespace {

// Every entry the walk reports, in order, as one text.
class CEntriesSeen : public CPackageVisitor
{
public:
    virtual void OnEntry(long index, unsigned long stored, unsigned long long inflated, unsigned date, unsigned time,
                         const char* target)
    {
        char line[700];
        snprintf(line, sizeof(line), "%ld %lu %llu %u %u %s\n", index, stored, inflated, date, time, target);
        text += line;
    }
    virtual void OnUninstaller(unsigned long n) { text += "uninstaller " + std::to_string(n) + "\n"; }
    std::string text;
};

}  // namespace

// The entries split between threads in batches give the verdict, the
// problem (part, item, offset, words) and the visitor's view of one thread,
// wherever the damage lies: in the first batch, across a batch's edge, in
// the last entry, in a header, or behind the entries.
TEST(CheckThread, SplitBetweenThreadsGivesOneThreadsVerdict)
{
    const int count = 600;  // more than two batches
    std::vector<std::string> streams;
    for (int i = 0; i < count; ++i)
        streams.push_back(PackageBuilder::Compress(std::string((size_t)(i % 37) * 50, (char)('a' + i % 26)) +
                                                   std::to_string(i)));
    std::string program = WindowsProgram(600);
    // The package with entry damaged changed by change (or none).
    auto Build = [&](int damaged, int how) {
        PackageBuilder b;
        RecordHead(b, "Split").Int(count);
        for (int i = 0; i < count; ++i)
            b.Int(1).Str("%MAINDIR%\\F" + std::to_string(i) + ".TXT").Int(0);
        b.Int(0);
        RecordTail(b, 1);
        for (int i = 0; i < count; ++i) {
            std::string s = streams[i];
            unsigned long length = (unsigned long)s.size();
            if (i == damaged && how == 0)
                s[s.size() / 2] ^= 0x20;                 // a changed byte
            if (i == damaged && how == 1)
                s[s.size() - 1] ^= 0x01;                 // its Adler-32
            if (i == damaged && how == 2)
                length += 3, s += "xyz";                 // bytes after the stream
            if (i == damaged && how == 3)
                length = 0x7FFFFFF0UL;                   // a header that lies
            b.Bytes(EntryOf(s, length));
            if (i == damaged && how == 3)
                break;
        }
        std::string bytes = b.bytes;
        if (how != 3)
            bytes += Le32((unsigned long)program.size()) + program;
        if (how == 4)
            bytes += "trailing";
        if (how == 5)
            bytes = bytes.substr(0, bytes.size() - program.size() - 4 - 5);  // cut inside the last entry
        return bytes;
    };
    struct Case {
        const char* what;
        int damaged;
        int how;
    } cases[] = {
        {"sound", -1, -1},
        {"entry 0 Adler-32", 0, 1},
        {"entry 36 changed", 36, 0},
        {"entry 255 Adler-32", 255, 1},
        {"entry 256 changed (second batch)", 256, 0},
        {"entry 300 bytes after its stream", 300, 2},
        {"entry 599 changed", 599, 0},
        {"entry 10 header lies", 10, 3},
        {"entry 511 header lies", 511, 3},
        {"bytes after the uninstaller", -1, 4},
        {"cut inside the last entry", -1, 5},
    };
    for (const Case& c : cases) {
        WriteBytes("split.pkg", Build(c.damaged, c.how));
        CEntriesSeen oneSeen;
        CPackageCheck one(&oneSeen);
        int oneSound = one.Check("split.pkg");
        EXPECT_EQ(oneSound, c.damaged < 0 && c.how < 0) << c.what << ": " << one.GetProblem();
        // Workers read the package stream's handle at offsets of their own.
        CPackageStream package;
        ASSERT_TRUE(package.OpenPackageFile("split.pkg")) << c.what;
        for (int threads : {2, 3, 16}) {
            CCheckPool pool(threads);
            CEntriesSeen seen;
            CPackageCheck split(&seen);
            split.SetWorkers(&pool);
            EXPECT_EQ(split.Check(&package, "split.pkg", package.GetStart(), package.GetSize()), oneSound)
                << c.what << ", " << threads << " threads";
            EXPECT_EQ(split.GetPart(), one.GetPart()) << c.what << ", " << threads << " threads";
            EXPECT_STREQ(split.GetItem(), one.GetItem()) << c.what << ", " << threads << " threads";
            EXPECT_STREQ(split.GetProblem(), one.GetProblem()) << c.what << ", " << threads << " threads";
            EXPECT_EQ(split.GetOffset(), one.GetOffset()) << c.what << ", " << threads << " threads";
            EXPECT_TRUE(seen.text == oneSeen.text) << c.what << ", " << threads << " threads";
        }
        package.Close();
    }
    EXPECT_TRUE(DeleteFileA("split.pkg"));
}

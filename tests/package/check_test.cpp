// The package check against lengths and counts that lie: each is refused,
// naming the part it lies in, without reading, allocating or inflating
// beyond what the file holds.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>

#include "package/check.h"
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
    EXPECT_TRUE(CheckBytes(OneFileRecord(1) + EntryOf(stream, (unsigned long)stream.size()) + Le32(2) + "MZ").sound);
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

/*
 * Tests of CArchive and CFile, run over an in-memory file and over temporary files on disk. Most
 * tests store values through one CArchive in store mode, then read them back through a second
 * CArchive in load mode over the same file object. MemoryFile keeps one byte vector and a cursor
 * that starts at 0, so that load begins at the first stored byte. The byte tables fix the stored
 * layout: little-endian scalars, strings behind a one- or three-byte length, and arrays behind a
 * four-byte count. Other tests check how loading handles lengths and counts that run past the
 * data, and how the archive modes behave.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "classlib/archive.h"

// The class library takes char* where these tests pass string literals.
static char* T(const char* s) { return const_cast<char*>(s); }

// A file object in memory: what was written, and a cursor for reading.
class MemoryFile : public CFile
{
public:
    std::vector<unsigned char> bytes;
    size_t pos = 0;
    int closed = 0;

    // Copies at most count bytes from the cursor and returns how many it copied, so a read past
    // the end returns fewer bytes, down to 0.
    unsigned Read(void* buffer, unsigned count) override
    {
        unsigned n = 0;
        for (; n < count && pos < bytes.size(); ++n)
            static_cast<unsigned char*>(buffer)[n] = bytes[pos++];
        return n;
    }
    // Appends wherever the cursor is, so stored bytes follow one another in call order.
    void Write(void* buffer, unsigned count) override
    {
        const unsigned char* b = static_cast<const unsigned char*>(buffer);
        bytes.insert(bytes.end(), b, b + count);
    }
    void Close() override { ++closed; }
    // Counts the bytes after the cursor; the loading tests use this to see how far a read went.
    unsigned long GetRemaining() override { return (unsigned long)(bytes.size() - pos); }
};

// A file in memory that cannot tell how much it holds.
class UntoldFile : public MemoryFile
{
public:
    // Answers with the base class's GetRemaining; the array tests expect loads through this file
    // to end at the same sizes as through MemoryFile.
    unsigned long GetRemaining() override { return CFile::GetRemaining(); }
};

using Bytes = std::vector<unsigned char>;

TEST(CArchive, ScalarLayout)
{
    MemoryFile f;
    CArchive ar(&f, CArchive::store);
    ar << (unsigned char)0xAB << (unsigned short)0x1234 << (long)-2 << (unsigned long)0x89ABCDEFUL
       << (int)0x01020304 << 1.0f << -2.0;
    // -2 stored as FE FF FF FF shows that long takes four bytes. 1.0f is 00 00 80 3F and -2.0 ends
    // in 00 C0, both little-endian.
    Bytes expected = {0xAB, 0x34, 0x12, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89,
                      0x04, 0x03, 0x02, 0x01, 0x00, 0x00, 0x80, 0x3F,
                      0, 0, 0, 0, 0, 0, 0x00, 0xC0};
    EXPECT_EQ(f.bytes, expected);

    CArchive in(&f, CArchive::load);
    unsigned char c;
    unsigned short w;
    long l;
    unsigned long ul;
    int i;
    float fl;
    double d;
    in >> c >> w >> l >> ul >> i >> fl >> d;
    EXPECT_EQ(c, 0xAB);
    EXPECT_EQ(w, 0x1234);
    EXPECT_EQ(l, -2);
    EXPECT_EQ(ul, 0x89ABCDEFUL);
    EXPECT_EQ(i, 0x01020304);
    EXPECT_EQ(fl, 1.0f);
    EXPECT_EQ(d, -2.0);
}

TEST(CArchive, StringPrefixes)
{
    struct Case {
        size_t length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {1, {0x01}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {256, {0xFF, 0x00, 0x01}},
        {65535, {0xFF, 0xFF, 0xFF}},
    };
    // A length under 255 takes one byte. From 255 on, the prefix is 0xFF followed by the length in
    // two little-endian bytes, so 256 is FF 00 01 and 65535 is FF FF FF.
    for (const Case& c : cases) {
        std::string text(c.length, 'z');
        CString s(T(text.c_str()));
        MemoryFile f;
        CArchive ar(&f, CArchive::store);
        ar << s;
        Bytes expected = c.prefix;
        expected.insert(expected.end(), text.begin(), text.end());
        EXPECT_EQ(f.bytes, expected) << c.length;

        // The string already holds text, so the load must replace it; the cursor check below shows
        // the load used exactly the prefix and the characters.
        CString back(T("previous"));
        CArchive in(&f, CArchive::load);
        in >> back;
        EXPECT_EQ(std::string((char*)back), text) << c.length;
        EXPECT_EQ(f.pos, f.bytes.size());
    }
}

TEST(CArchive, EmptyStringKeepsTheBuffer)
{
    MemoryFile f;
    f.bytes = {0x00};
    CString s(T("some text"));
    // A stored length of 0 empties the string but keeps its buffer: the pointer is unchanged after
    // the load.
    char* block = s;
    CArchive in(&f, CArchive::load);
    in >> s;
    EXPECT_EQ(s.GetLength(), 0);
    EXPECT_EQ((char*)s, block);
}

// The buffer holds every character stored; a stored NUL ends the text.
TEST(CArchive, LoadedStringGetsAnExactBuffer)
{
    struct Case {
        Bytes bytes;
        const char* text;
        unsigned capacity;
    } cases[] = {
        {{0x03, 'a', 'b', 'c'}, "abc", 3},
        {{0x05, 'a', 'b', 0x00, 'd', 'e'}, "ab", 5},
    };
    // The capacity follows the stored length, not the text. In the second case a NUL at the third
    // byte ends the text at "ab", yet the buffer still has room for all five bytes.
    for (const Case& c : cases) {
        MemoryFile f;
        f.bytes = c.bytes;
        CString s;
        CArchive in(&f, CArchive::load);
        in >> s;
        EXPECT_STREQ((char*)s, c.text);
        EXPECT_EQ(s.GetLength(), (int)strlen(c.text)) << c.text;
        EXPECT_EQ(s.GetCapacity(), c.capacity) << c.text;
    }
}

TEST(CArchive, ShortReadKeepsWhatArrived)
{
    // The length byte says 5 but only two characters follow; the string keeps those two and
    // reports a length of 2.
    MemoryFile f;
    f.bytes = {0x05, 'a', 'b'};
    CString s;
    CArchive in(&f, CArchive::load);
    in >> s;
    EXPECT_STREQ((char*)s, "ab");
    EXPECT_EQ(s.GetLength(), 2);
}

TEST(CArchive, OverlongStringStaysReadable)
{
    std::string text(70000, 'x');
    CString s(T(text.c_str()));
    MemoryFile f;
    CArchive ar(&f, CArchive::store);
    // 70000 characters do not fit the three-byte prefix. The string loads as 65535 characters, and
    // the int stored after it must still read 7, so the bytes stored for the string match the
    // 65535 that are read.
    ar << s << (int)7;
    CArchive in(&f, CArchive::load);
    CString back;
    int after = 0;
    in >> back >> after;
    EXPECT_EQ(back.GetLength(), 65535);
    EXPECT_EQ(after, 7);                    // the value behind it is still in step
}

TEST(CArchive, StringArrays)
{
    CStringArray a;
    a.Add(T("ab"));
    a.Add(T("c"));
    MemoryFile f;
    CArchive ar(&f, CArchive::store);
    ar << a;
    // A four-byte little-endian count comes first, then each string with its own length prefix.
    EXPECT_EQ(f.bytes, (Bytes{0x02, 0x00, 0x00, 0x00, 0x02, 'a', 'b', 0x01, 'c'}));

    CStringArray b;
    b.Add(T("old1"));
    b.Add(T("old2"));
    b.Add(T("old3"));
    // Loading into an array of three elements replaces its contents rather than adding to them.
    CArchive in(&f, CArchive::load);
    in >> b;
    ASSERT_EQ(b.GetSize(), 2);
    EXPECT_STREQ((char*)b[0], "ab");
    EXPECT_STREQ((char*)b[1], "c");

    struct Case { Bytes bytes; int size; } loads[] = {
        {{0x00, 0x00, 0x00, 0x00}, 0},
        {{0xFF, 0xFF, 0xFF, 0xFF}, 0},               // a negative count leaves it empty
        {{0xFF, 0xFF, 0xFF, 0x7F, 0x01, 'q'}, 1},    // a damaged count stops where the file ends
        {{0xFF, 0xFF, 0xFF, 0x7F}, 0},
        {{0x03, 0x00, 0x00, 0x00, 0x01, 'q', 0x00}, 2},  // an empty string is read too
    };
    // Each case is a four-byte count followed by the strings that are really present; the expected
    // size is how many of those strings are read.
    for (const Case& c : loads) {
        MemoryFile g;
        g.bytes = c.bytes;
        CArchive l(&g, CArchive::load);
        l >> b;
        EXPECT_EQ(b.GetSize(), c.size);
        // A file that cannot tell its size stops at the first string the
        // file did not deliver.
        UntoldFile u;
        u.bytes = c.bytes;
        CArchive lu(&u, CArchive::load);
        lu >> b;
        EXPECT_EQ(b.GetSize(), c.size);
    }
}

// A count or a length beyond what a file on disk still holds reads what it
// holds, reading no further and allocating nothing for the rest.
TEST(CFile, LengthsBeyondTheEndOnDisk)
{
    std::string path = (std::filesystem::temp_directory_path() / "kv_archive_lengths.bin").string();
    // Count 0x7FFFFFFF, then the one-byte string "q", then FF FF FF announcing 65535 characters,
    // of which only "end" follows.
    const unsigned char bytes[] = {0xFF, 0xFF, 0xFF, 0x7F, 0x01, 'q', 0xFF, 0xFF, 0xFF, 'e', 'n', 'd'};
    FILE* raw = std::fopen(path.c_str(), "wb");
    ASSERT_NE(raw, nullptr);
    std::fwrite(bytes, 1, sizeof bytes, raw);
    std::fclose(raw);
    CFile f;
    ASSERT_EQ(f.Open(path.c_str(), CFile::modeRead), 1);
    EXPECT_EQ(f.GetRemaining(), (unsigned long)sizeof bytes);
    CArchive in(&f, CArchive::load);
    CStringArray a;
    in >> a;
    // Two strings are read, the second cut to the three bytes that are left, and the file is then
    // at its end.
    ASSERT_EQ(a.GetSize(), 2);
    EXPECT_STREQ((char*)a[0], "q");
    EXPECT_STREQ((char*)a[1], "end");
    EXPECT_EQ(f.GetRemaining(), 0ul);
    f.Close();

    // The string of 65535 characters alone: its buffer has room for the
    // three there are.
    ASSERT_EQ(f.Open(path.c_str(), CFile::modeRead), 1);
    CArchive again(&f, CArchive::load);
    unsigned char skip[6];
    // The six skipped bytes are the count and the string "q", which leaves the three-byte prefix
    // and "end".
    ASSERT_EQ(again.Read(skip, sizeof skip), 6u);
    EXPECT_EQ(f.GetRemaining(), 6ul);
    CString s;
    again >> s;
    EXPECT_STREQ((char*)s, "end");
    EXPECT_EQ(s.GetCapacity(), 3u);
    f.Close();
    std::remove(path.c_str());
}

TEST(CArchive, ModesAndPassThrough)
{
    MemoryFile f;
    // Mode 0 stores and mode 1 loads; any other value does neither.
    struct Case { unsigned mode; int loading; int storing; } cases[] = {
        {0, 0, 1}, {1, 1, 0}, {2, 0, 0}, {0xFFFFFFFFu, 0, 0}};
    for (const Case& c : cases) {
        CArchive ar(&f, c.mode, 4096, nullptr);
        EXPECT_EQ(ar.IsLoading(), c.loading) << c.mode;
        EXPECT_EQ(ar.IsStoring(), c.storing) << c.mode;
        EXPECT_EQ(ar.IsBufferEmpty(), 0);
        EXPECT_EQ(ar.GetFile(), &f);
    }
    CArchive ar(&f, CArchive::load);
    // ar was opened with CArchive::load, yet the int is still written to the file.
    ar << (int)1;                            // the mode is not consulted
    EXPECT_EQ(f.bytes.size(), 4u);
    ar.Flush();
    ar.Close();
    // Closing the archive closes the file once, as MemoryFile's closed counter shows.
    EXPECT_EQ(f.closed, 1);
}

TEST(CFile, RoundTripOnDisk)
{
    std::string path = (std::filesystem::temp_directory_path() / "kv_archive_test.bin").string();
    {
        CFile f;
        ASSERT_EQ(f.Open(path.c_str(), CFile::modeWrite), 1);
        CArchive ar(&f, CArchive::store);
        CString s(T("line\nwith break"));
        ar << s << (unsigned short)0x0A0D;
        ar.Close();
    }
    FILE* raw = std::fopen(path.c_str(), "rb");
    ASSERT_NE(raw, nullptr);
    unsigned char buf[32];
    size_t n = std::fread(buf, 1, sizeof buf, raw);
    std::fclose(raw);
    // One length byte, 15 characters and two bytes for the short make 18.
    EXPECT_EQ(n, 18u);                       // binary: no line-end translation
    CFile f;
    ASSERT_EQ(f.Open(path.c_str(), CFile::modeRead), 1);
    CArchive in(&f, CArchive::load);
    CString s;
    unsigned short w = 0;
    in >> s >> w;
    EXPECT_STREQ((char*)s, "line\nwith break");
    EXPECT_EQ(w, 0x0A0D);
    f.Close();
    std::remove(path.c_str());
    CFile missing;
    // Opening a file that does not exist returns 0.
    EXPECT_EQ(missing.Open((path + ".absent").c_str(), CFile::modeRead), 0);
}

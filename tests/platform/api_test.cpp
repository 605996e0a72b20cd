// Kernel behaviour through the Win32 API, the same in both builds: DOS
// dates and file times, folders and files by name, text-mode streams, the
// profile functions, code page 1252 and moveable memory. Files are made in
// a scratch folder below the current directory.
#include <windows.h>

#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace {

class ApiTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[64];
        snprintf(name, sizeof name, "kv_api_%lu", (unsigned long)GetTickCount());
        m_dir = name;
        ASSERT_TRUE(CreateDirectoryA(m_dir.c_str(), 0));
    }
    void TearDown() override { RemoveTree(m_dir); }

    std::string Path(const char* name) const { return m_dir + "\\" + name; }

    void WriteBinary(const std::string& path, const std::string& bytes)
    {
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }

    std::string ReadBinary(const std::string& path)
    {
        FILE* f = fopen(path.c_str(), "rb");
        if (!f)
            return "<missing>";
        std::string bytes;
        char buffer[512];
        size_t n;
        while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
            bytes.append(buffer, n);
        fclose(f);
        return bytes;
    }

    static void RemoveTree(const std::string& dir)
    {
        // The tests make at most two levels.
        static const char* const names[] = {"a.txt", "b.txt", "t.ini", "sub\\f.txt", "stamp.bin", "text.txt"};
        for (const char* name : names) {
            SetFileAttributesA((dir + "\\" + name).c_str(), FILE_ATTRIBUTE_NORMAL);
            DeleteFileA((dir + "\\" + name).c_str());
        }
        RemoveDirectoryA((dir + "\\sub").c_str());
        RemoveDirectoryA(dir.c_str());
    }

    std::string m_dir;
};

WORD Date(int y, int m, int d) { return (WORD)(((y - 1980) << 9) | (m << 5) | d); }
WORD Time(int h, int mi, int s) { return (WORD)((h << 11) | (mi << 5) | (s / 2)); }

unsigned long long Ticks(const FILETIME& t)
{
    return ((unsigned long long)t.dwHighDateTime << 32) | t.dwLowDateTime;
}

TEST(DosTimeTest, ConvertsBothWaysAtTwoSecondSteps)
{
    // FILETIME values: 100 ns steps from 1601-01-01.
    struct Case {
        WORD date, time;
        unsigned long long ticks;
    } cases[] = {
        {Date(1980, 1, 1), Time(0, 0, 0), 119600064000000000ULL},
        {Date(2000, 2, 29), Time(12, 34, 56), 125963012960000000ULL},
        {Date(2024, 7, 15), Time(10, 30, 10), 133655130100000000ULL},
        {Date(2107, 12, 31), Time(23, 59, 58), 159992927980000000ULL},
    };
    for (const Case& c : cases) {
        FILETIME t;
        ASSERT_TRUE(DosDateTimeToFileTime(c.date, c.time, &t));
        EXPECT_EQ(Ticks(t), c.ticks) << std::hex << c.date << " " << c.time;
        WORD date = 0, time = 0;
        ASSERT_TRUE(FileTimeToDosDateTime(&t, &date, &time));
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
    // An odd second is cut to the even one below it.
    FILETIME odd;
    unsigned long long value = 133655130110000000ULL; // 10:30:11
    odd.dwLowDateTime = (DWORD)value;
    odd.dwHighDateTime = (DWORD)(value >> 32);
    WORD date = 0, time = 0;
    ASSERT_TRUE(FileTimeToDosDateTime(&odd, &date, &time));
    EXPECT_EQ(time, Time(10, 30, 10));
}

TEST(DosTimeTest, DatesBefore1980CannotBeDosDates)
{
    FILETIME t;
    unsigned long long value = 119600064000000000ULL - 10000000ULL; // 1979-12-31 23:59:59
    t.dwLowDateTime = (DWORD)value;
    t.dwHighDateTime = (DWORD)(value >> 32);
    WORD date, time;
    EXPECT_FALSE(FileTimeToDosDateTime(&t, &date, &time));
}

TEST(DosTimeTest, LocalConversionsAreInverse)
{
    // Whatever the zone the test runs in, local and back gives the input.
    WORD dates[] = {Date(2024, 1, 15), Date(2024, 7, 15)};
    for (WORD d : dates) {
        FILETIME local, utc, back;
        ASSERT_TRUE(DosDateTimeToFileTime(d, Time(10, 30, 10), &local));
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &back));
        EXPECT_EQ(Ticks(back), Ticks(local));
    }
}

TEST_F(ApiTest, FileStampedFromDosTimeReadsBackTheSame)
{
    struct Case {
        WORD date, time;
    } cases[] = {
        {Date(2024, 1, 15), Time(10, 30, 10)},
        {Date(2024, 7, 15), Time(23, 59, 58)},
        {Date(1999, 12, 31), Time(0, 0, 2)},
    };
    for (const Case& c : cases) {
        std::string path = Path("stamp.bin");
        WriteBinary(path, "data");
        FILETIME local, utc;
        ASSERT_TRUE(DosDateTimeToFileTime(c.date, c.time, &local));
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
        HANDLE h = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, 0, OPEN_EXISTING, 0, 0);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(SetFileTime(h, 0, &utc, &utc));
        CloseHandle(h);

        h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        FILETIME written, readLocal;
        ASSERT_TRUE(GetFileTime(h, 0, 0, &written));
        CloseHandle(h);
        ASSERT_TRUE(FileTimeToLocalFileTime(&written, &readLocal));
        WORD date = 0, time = 0;
        ASSERT_TRUE(FileTimeToDosDateTime(&readLocal, &date, &time));
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
}

TEST_F(ApiTest, FoldersAndFilesByName)
{
    std::string sub = Path("sub");
    std::string inSub = Path("sub\\f.txt");
    ASSERT_TRUE(CreateDirectoryA(sub.c_str(), 0));
    // An existing folder cannot be created again.
    EXPECT_FALSE(CreateDirectoryA(sub.c_str(), 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    // A folder below a missing one cannot be made in one step.
    EXPECT_FALSE(CreateDirectoryA(Path("none\\deeper").c_str(), 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);

    WriteBinary(inSub, "x");
    // Only an empty folder is removed.
    EXPECT_FALSE(RemoveDirectoryA(sub.c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_DIR_NOT_EMPTY);
    // DeleteFileA does not remove folders.
    EXPECT_FALSE(DeleteFileA(sub.c_str()));
    EXPECT_TRUE(DeleteFileA(inSub.c_str()));
    EXPECT_FALSE(DeleteFileA(inSub.c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_TRUE(RemoveDirectoryA(sub.c_str()));
}

TEST_F(ApiTest, MoveFileNeverReplacesATarget)
{
    std::string a = Path("a.txt");
    std::string b = Path("b.txt");
    WriteBinary(a, "first");
    WriteBinary(b, "second");
    EXPECT_FALSE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    EXPECT_EQ(ReadBinary(a), "first");
    EXPECT_EQ(ReadBinary(b), "second");

    ASSERT_TRUE(DeleteFileA(b.c_str()));
    EXPECT_TRUE(MoveFileA(a.c_str(), b.c_str()));
    EXPECT_EQ(ReadBinary(a), "<missing>");
    EXPECT_EQ(ReadBinary(b), "first");
    // A missing source fails and leaves the target.
    EXPECT_FALSE(MoveFileA(a.c_str(), Path("c.txt").c_str()));
}

// Wine 8 replaces a read-only file with MoveFileEx where Windows refuses
// (ERROR_ACCESS_DENIED); that one case is Windows' answer, not Wine's.
bool RunningUnderWine()
{
#ifdef _WIN32
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
#else
    return false;
#endif
}

// A file written under a temporary name is put in place by a replacing
// move; Windows refuses to replace a read-only file or a folder that way
// (rename(2) alone would replace both).
TEST_F(ApiTest, MoveFileExReplacesOnlyWritableFiles)
{
    std::string a = Path("a.txt");
    std::string b = Path("b.txt");
    std::string sub = Path("sub");
    struct Case {
        const char* what;
        DWORD flags;
        int readOnly;      // the target is read-only
        int folder;        // the target is a folder
        BOOL result;
        DWORD error;
    } cases[] = {
        {"no replacing asked", 0, 0, 0, FALSE, ERROR_ALREADY_EXISTS},
        {"a read-only target", MOVEFILE_REPLACE_EXISTING, 1, 0, FALSE, ERROR_ACCESS_DENIED},
        {"a folder as target", MOVEFILE_REPLACE_EXISTING, 0, 1, FALSE, ERROR_ACCESS_DENIED},
        {"a writable target", MOVEFILE_REPLACE_EXISTING, 0, 0, TRUE, 0},
    };
    for (const Case& c : cases) {
        if (c.readOnly && RunningUnderWine()) {
            printf("note: Wine replaces a read-only file with MoveFileEx; Windows refuses\n");
            continue;
        }
        WriteBinary(a, "new");
        std::string target = c.folder ? sub : b;
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryA(sub.c_str(), 0)) << c.what;
        } else {
            WriteBinary(b, "old");
            if (c.readOnly) {
                ASSERT_TRUE(SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_READONLY)) << c.what;
            }
        }
        SetLastError(0);
        EXPECT_EQ(MoveFileExA(a.c_str(), target.c_str(), c.flags), c.result) << c.what;
        if (!c.result) {
            EXPECT_EQ(GetLastError(), c.error) << c.what;
            EXPECT_EQ(ReadBinary(a), "new") << c.what;
        } else {
            EXPECT_EQ(ReadBinary(a), "<missing>") << c.what;
        }
        if (c.folder) {
            EXPECT_EQ(GetFileAttributesA(sub.c_str()), (DWORD)FILE_ATTRIBUTE_DIRECTORY) << c.what;
            EXPECT_TRUE(RemoveDirectoryA(sub.c_str())) << c.what;
        } else {
            EXPECT_EQ(ReadBinary(b), c.result ? "new" : "old") << c.what;
            SetFileAttributesA(b.c_str(), FILE_ATTRIBUTE_NORMAL);
        }
        DeleteFileA(a.c_str());
    }
    // A missing target is no obstacle to a replacing move.
    WriteBinary(a, "moved");
    ASSERT_TRUE(DeleteFileA(b.c_str()));
    EXPECT_TRUE(MoveFileExA(a.c_str(), b.c_str(), MOVEFILE_REPLACE_EXISTING));
    EXPECT_EQ(ReadBinary(b), "moved");
}

TEST_F(ApiTest, CreateFileDispositions)
{
    std::string a = Path("a.txt");
    HANDLE h = CreateFileA(a.c_str(), GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

    h = CreateFileA(a.c_str(), GENERIC_WRITE, 0, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "hello world", 11, &written, 0));
    EXPECT_EQ(written, 11u);
    CloseHandle(h);

    h = CreateFileA(a.c_str(), GENERIC_WRITE, 0, 0, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, 0);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_EXISTS);

    h = CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, 0, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(h, 0), 11u);
    EXPECT_EQ(SetFilePointer(h, 6, 0, FILE_BEGIN), 6u);
    char buffer[16] = {0};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, 0));
    EXPECT_EQ(std::string(buffer, read), "world");
    EXPECT_EQ(SetFilePointer(h, -5, 0, FILE_END), 6u);
    EXPECT_EQ(SetFilePointer(h, -100, 0, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_NEGATIVE_SEEK);
    // Reading at the end succeeds with nothing read.
    SetFilePointer(h, 0, 0, FILE_END);
    EXPECT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, 0));
    EXPECT_EQ(read, 0u);
    EXPECT_TRUE(CloseHandle(h));

    // CREATE_ALWAYS truncates an existing file and says it existed.
    h = CreateFileA(a.c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
    CloseHandle(h);
    EXPECT_EQ(ReadBinary(a), "");
}

// Data written through a handle is in the file at once: another handle, a
// C stream, the file's size and the writer itself reading back see it while
// the writer is still open, whatever the size of the writes.
TEST_F(ApiTest, WrittenBytesAreSeenAtOnce)
{
    std::string a = Path("a.txt");
    HANDLE h = CreateFileA(a.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, 0, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string expected;
    static const DWORD sizes[] = {512, 1, 512, 70000, 300, 65536, 512};
    for (DWORD size : sizes) {
        std::string piece(size, (char)('a' + expected.size() % 26));
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(h, piece.data(), size, &written, 0));
        EXPECT_EQ(written, size);
        expected += piece;

        HANDLE other = CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, 0,
                                   OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
        ASSERT_NE(other, INVALID_HANDLE_VALUE);
        std::string seen(expected.size() + 1, 0);
        DWORD read = 0;
        EXPECT_TRUE(ReadFile(other, &seen[0], (DWORD)seen.size(), &read, 0));
        EXPECT_EQ(seen.substr(0, read), expected) << "another handle, after " << expected.size();
        CloseHandle(other);
        EXPECT_EQ(ReadBinary(a), expected) << "a stream, after " << expected.size();
        EXPECT_EQ(GetFileSize(h, 0), (DWORD)expected.size());
    }
    // The writer reads back what it wrote, and writes on where it stands.
    EXPECT_EQ(SetFilePointer(h, 0, 0, FILE_BEGIN), 0u);
    char first[4] = {0};
    DWORD read = 0;
    EXPECT_TRUE(ReadFile(h, first, 3, &read, 0));
    EXPECT_EQ(std::string(first, read), expected.substr(0, 3));
    DWORD written = 0;
    EXPECT_TRUE(WriteFile(h, "XY", 2, &written, 0));
    expected.replace(3, 2, "XY");
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_EQ(ReadBinary(a), expected);
}

// Writes of any sizes, one after the other with nothing looking at the file
// between them, reach it in the order they were made.
TEST_F(ApiTest, WritesOfMixedSizesKeepTheirOrder)
{
    std::string a = Path("b.txt");
    HANDLE h = CreateFileA(a.c_str(), GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    std::string expected;
    static const DWORD sizes[] = {512, 70000, 1, 65536, 300, 65535, 2};
    for (DWORD size : sizes) {
        std::string piece(size, (char)('a' + expected.size() % 26));
        DWORD written = 0;
        EXPECT_TRUE(WriteFile(h, piece.data(), size, &written, 0));
        expected += piece;
    }
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_TRUE(ReadBinary(a) == expected);
}

TEST_F(ApiTest, TextModeStreamsUseCrLfOnDisk)
{
    std::string path = Path("text.txt");
    FILE* f = fopen(path.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "one\ntwo\n");
    fputs("three", f);
    fclose(f);
    EXPECT_EQ(ReadBinary(path), "one\r\ntwo\r\nthree");

    // CR LF reads as one "\n"; a lone CR stays.
    WriteBinary(path, "a\r\nb\rc\r\n\r\nd");
    f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    std::string text;
    char line[64];
    while (fgets(line, sizeof line, f))
        text += line;
    fclose(f);
    EXPECT_EQ(text, "a\nb\rc\n\nd");

    // Appending in text mode adds CR LF too; binary mode writes bytes.
    f = fopen(path.c_str(), "a");
    ASSERT_NE(f, nullptr);
    fputs("\n", f);
    fclose(f);
    f = fopen(path.c_str(), "ab");
    ASSERT_NE(f, nullptr);
    fputs("e\n", f);
    fclose(f);
    EXPECT_EQ(ReadBinary(path), "a\r\nb\rc\r\n\r\nd\r\ne\n");

    // A folder does not open as a stream.
    EXPECT_EQ(fopen(m_dir.c_str(), "r"), nullptr);
}

TEST_F(ApiTest, TextStreamPositionsAreFilePositions)
{
    std::string path = Path("text.txt");
    WriteBinary(path, "ab\r\ncd\r\n");
    FILE* f = fopen(path.c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[16];
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "ab\n");
    long position = ftell(f);
    EXPECT_EQ(position, 4);
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "cd\n");
    EXPECT_EQ(fseek(f, position, SEEK_SET), 0);
    ASSERT_NE(fgets(line, sizeof line, f), nullptr);
    EXPECT_STREQ(line, "cd\n");
    fclose(f);
}

TEST_F(ApiTest, RenameAndRemoveFollowWindows)
{
    std::string a = Path("a.txt");
    std::string b = Path("b.txt");
    WriteBinary(a, "1");
    WriteBinary(b, "2");
    EXPECT_NE(rename(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(ReadBinary(b), "2");
    EXPECT_EQ(remove(b.c_str()), 0);
    EXPECT_EQ(rename(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(ReadBinary(b), "1");
    ASSERT_TRUE(CreateDirectoryA(Path("sub").c_str(), 0));
    EXPECT_NE(remove(Path("sub").c_str()), 0);
}

// The free space of the disk that holds a folder: asked of a folder that
// exists; a missing folder, or a drive that is not there, has none.
TEST_F(ApiTest, DiskFreeSpaceOfAFolder)
{
    ULARGE_INTEGER available, total, totalFree;
    ASSERT_TRUE(GetDiskFreeSpaceExA((m_dir + "\\").c_str(), &available, &total, &totalFree));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_LE(available.QuadPart, totalFree.QuadPart);
    EXPECT_LE(totalFree.QuadPart, total.QuadPart);
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &available, 0, 0));
    EXPECT_GT(available.QuadPart, 0u);
    SetLastError(0);
    EXPECT_FALSE(GetDiskFreeSpaceExA(Path("missing\\").c_str(), &available, 0, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
    SetLastError(0);
    EXPECT_FALSE(GetDiskFreeSpaceExA(Path("missing\\deeper\\").c_str(), &available, 0, 0));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_PATH_NOT_FOUND);
    EXPECT_FALSE(GetDiskFreeSpaceExA("Q:\\", &available, 0, 0));
}

TEST_F(ApiTest, ProfileFunctions)
{
    std::string ini = Path("t.ini");
    const char* file = ini.c_str();
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Name", "Zorva", file));
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Count", "42", file));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "Key", "v", file));
    ASSERT_TRUE(WritePrivateProfileStringA("main", "NAME", "Zorva 2", file)); // same key, other case
    std::string bytes = ReadBinary(ini);
    EXPECT_NE(bytes.find("[Main]\r\nName=Zorva 2\r\nCount=42\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("[Other]\r\nKey=v\r\n"), std::string::npos) << bytes;
    for (size_t i = 0; i < bytes.size(); i++) {
        if (bytes[i] == '\n') {
            EXPECT_TRUE(i > 0 && bytes[i - 1] == '\r') << "bare line feed at " << i;
        }
    }

    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    } cases[] = {
        {"Main", "Name", "Zorva 2"},
        {"MAIN", "name", "Zorva 2"},
        {"Main", "Missing", "default"},
        {"Missing", "Name", "default"},
        {"Other", "Key", "v"},
    };
    for (const Case& c : cases) {
        char buffer[256];
        DWORD n = GetPrivateProfileStringA(c.section, c.key, "default", buffer, sizeof buffer, file);
        EXPECT_STREQ(buffer, c.expected) << c.section << "/" << c.key;
        EXPECT_EQ(n, strlen(c.expected));
    }
    // A value that does not fit is cut to the buffer.
    char small[4];
    EXPECT_EQ(GetPrivateProfileStringA("Main", "Name", "", small, sizeof small, file), 3u);
    EXPECT_STREQ(small, "Zor");

    EXPECT_EQ((int)GetPrivateProfileIntA("Main", "Count", 7, file), 42);
    EXPECT_EQ((int)GetPrivateProfileIntA("Main", "Missing", 7, file), 7);
    EXPECT_EQ((int)GetPrivateProfileIntA("Main", "Name", 7, file), 0);

    // Null value deletes a key, null key a whole section.
    ASSERT_TRUE(WritePrivateProfileStringA("Main", "Count", 0, file));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", 0, 0, file));
    EXPECT_EQ((int)GetPrivateProfileIntA("Main", "Count", 7, file), 7);
    char value[16];
    GetPrivateProfileStringA("Other", "Key", "gone", value, sizeof value, file);
    EXPECT_STREQ(value, "gone");

    // The list of sections, each ended by a NUL, the list by another.
    char list[64];
    DWORD n = GetPrivateProfileStringA(0, 0, "", list, sizeof list, file);
    EXPECT_EQ(std::string(list, n + 1), std::string("Main\0\0", 6));
}

TEST(CodePageTest, AnsiToUtf16)
{
    const char text[] = "A\x80\xe9\x9f";
    WCHAR wide[8];
    ASSERT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 8), 5);
    EXPECT_EQ(wide[0], 'A');
    EXPECT_EQ(wide[1], 0x20AC); // euro sign
    EXPECT_EQ(wide[2], 0x00E9);
    EXPECT_EQ(wide[3], 0x0178);
    EXPECT_EQ(wide[4], 0);
    // Size query, and a buffer too small.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, 0, 0), 5);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, text, -1, wide, 2), 0);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
}

TEST(GlobalMemoryTest, MoveableBlockLocksToItsData)
{
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
    ASSERT_NE(block, nullptr);
    char* data = (char*)GlobalLock(block);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data[15], 0);
    strcpy(data, "clip");
    EXPECT_FALSE(GlobalUnlock(block)); // no lock left
    EXPECT_STREQ((char*)GlobalLock(block), "clip");
    GlobalUnlock(block);
    EXPECT_GE(GlobalSize(block), 16u);
    EXPECT_EQ(GlobalFree(block), nullptr);
}

} // namespace

// Positioned reads (ReadFile with an OVERLAPPED offset on a handle opened
// without FILE_FLAG_OVERLAPPED): each reads at its own offset whatever the
// file pointer, leaves the pointer behind the bytes read, and fails with
// ERROR_HANDLE_EOF at or past the end of the file.
TEST_F(ApiTest, PositionedReads)
{
    std::string a = Path("a.txt");
    std::string bytes;
    for (int i = 0; i < 1000; ++i)
        bytes += (char)('A' + i % 26);
    WriteBinary(a, bytes);
    HANDLE h = CreateFileA(a.c_str(), GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    struct Case {
        DWORD offset;
        DWORD count;
        BOOL ok;
        DWORD read;
    } cases[] = {
        {0, 10, TRUE, 10},
        {500, 100, TRUE, 100},
        {990, 100, TRUE, 10},   // the rest of the file
        {1000, 10, FALSE, 0},   // at the end
        {5000, 10, FALSE, 0},   // past it
        {7, 0, TRUE, 0},        // nothing asked
    };
    for (const Case& c : cases) {
        // The file pointer stands elsewhere: the read does not use it.
        EXPECT_EQ(SetFilePointer(h, 3, 0, FILE_BEGIN), 3u);
        OVERLAPPED at;
        memset(&at, 0, sizeof(at));
        at.Offset = c.offset;
        char buffer[128] = {0};
        DWORD read = 12345;
        SetLastError(0);
        BOOL ok = ReadFile(h, buffer, c.count, &read, &at);
        EXPECT_EQ(ok, c.ok) << "offset " << c.offset;
        EXPECT_EQ(read, c.read) << "offset " << c.offset;
        if (!c.ok) {
            EXPECT_EQ(GetLastError(), (DWORD)ERROR_HANDLE_EOF) << "offset " << c.offset;
        }
        if (c.read) {
            EXPECT_EQ(std::string(buffer, read), bytes.substr(c.offset, c.read));
            EXPECT_EQ(SetFilePointer(h, 0, 0, FILE_CURRENT), c.offset + c.read) << "offset " << c.offset;
        }
    }
    EXPECT_TRUE(CloseHandle(h));
}

namespace {

// A thread's work for ThreadsAndEvents: it waits for go, adds to the
// count, and sets done.
struct ThreadWork {
    HANDLE go;
    HANDLE done;
    volatile LONG count;
};

DWORD WINAPI Work(LPVOID parameter)
{
    ThreadWork* work = (ThreadWork*)parameter;
    if (WaitForSingleObject(work->go, INFINITE) != WAIT_OBJECT_0)
        return 1;
    InterlockedExchangeAdd(&work->count, 1);
    SetEvent(work->done);
    return 0;
}

}  // namespace

// Threads and events: a thread's handle is signalled once its function has
// returned; a manual-reset event stays set for every waiter, an
// auto-reset event lets one wait through and is reset by it.
TEST(ThreadsTest, ThreadsAndEvents)
{
    ThreadWork work;
    work.go = CreateEventA(0, TRUE, FALSE, 0);
    work.done = CreateEventA(0, FALSE, FALSE, 0);
    work.count = 0;
    ASSERT_NE(work.go, (HANDLE)0);
    ASSERT_NE(work.done, (HANDLE)0);
    HANDLE threads[3];
    for (HANDLE& t : threads) {
        t = CreateThread(0, 0, Work, &work, 0, 0);
        ASSERT_NE(t, (HANDLE)0);
    }
    // Held by the event: none has ended, nothing is done.
    for (HANDLE t : threads)
        EXPECT_EQ(WaitForSingleObject(t, 0), (DWORD)WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(work.done, 0), (DWORD)WAIT_TIMEOUT);
    EXPECT_EQ(InterlockedCompareExchange(&work.count, 0, 0), 0);
    // One manual-reset event lets all three go.
    EXPECT_TRUE(SetEvent(work.go));
    for (HANDLE t : threads) {
        EXPECT_EQ(WaitForSingleObject(t, INFINITE), (DWORD)WAIT_OBJECT_0);
        // An ended thread stays signalled.
        EXPECT_EQ(WaitForSingleObject(t, 0), (DWORD)WAIT_OBJECT_0);
        EXPECT_TRUE(CloseHandle(t));
    }
    EXPECT_EQ(InterlockedCompareExchange(&work.count, 0, 0), 3);
    EXPECT_EQ(WaitForSingleObject(work.go, 0), (DWORD)WAIT_OBJECT_0);
    // The auto-reset event, set three times before anyone waited, lets one
    // wait through, then none.
    EXPECT_EQ(WaitForSingleObject(work.done, 0), (DWORD)WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(work.done, 0), (DWORD)WAIT_TIMEOUT);
    EXPECT_TRUE(ResetEvent(work.go));
    EXPECT_EQ(WaitForSingleObject(work.go, 0), (DWORD)WAIT_TIMEOUT);
    EXPECT_EQ(InterlockedExchange(&work.count, 7), 3);
    EXPECT_EQ(InterlockedCompareExchange(&work.count, 9, 7), 7);
    EXPECT_EQ(work.count, 9);
    EXPECT_TRUE(CloseHandle(work.go));
    EXPECT_TRUE(CloseHandle(work.done));
    SYSTEM_INFO info;
    GetSystemInfo(&info);
    EXPECT_GE(info.dwNumberOfProcessors, 1u);
}

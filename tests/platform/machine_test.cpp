// The Windows machine of the POSIX build: the path table of its drives,
// local time in the host's time zones, the registry files shared between
// processes, shortcut files and the kvwin tool. Runs in a prefix of its own.
#include <windows.h>
#include <io.h>
#include <objbase.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "kernel/machine.h"
#include "registry/hive.h"

namespace {

// A fresh prefix for this program, set before anything asks for it.
std::string MakePrefix()
{
    // mkdtemp replaces the six X's in place with a unique suffix and creates the folder. It
    // returns null on failure, and every later test depends on this folder, so the program aborts
    // rather than run without it.
    char dir[] = "/tmp/kv_machine_XXXXXX";
    if (!mkdtemp(dir))
        abort();
    // KV_PREFIX must be set before the first call that needs the machine's folders, because the
    // machine reads it then. Setting it here, while the globals are built, puts it before every
    // test.
    setenv("KV_PREFIX", dir, 1);
    return dir;
}
// g_prefix is a global, so MakePrefix runs before main, and the prefix already exists when the
// first test asks the machine for a path.
const std::string g_prefix = MakePrefix();

// Removes the prefix when the test program ends (not in its children).
struct CPrefixCleanup
{
    // The owner is taken while the globals are built, in the test program itself. A forked child
    // that calls exit (not _exit) also runs this destructor and would otherwise delete the prefix
    // while the parent still uses it.
    pid_t owner = getpid();
    ~CPrefixCleanup()
    {
        // The prefix is quoted for the shell. mkdtemp's template holds no single quote, so the
        // quoting cannot break.
        if (getpid() == owner)
            system(("rm -rf '" + g_prefix + "'").c_str());
    }
} g_cleanup;

// HostOf returns the host path that KvMapPath gives for a Windows path, or the text "<error>" when
// mapping fails. The tests compare that text directly, so a refused path shows up as a plain
// string mismatch.
std::string HostOf(const char* windowsPath)
{
    // KV_HOST_PATH_MAX bounds the mapped path, so an answer that does not fit is reported by
    // KvMapPath as a failure rather than cut short.
    char host[KV_HOST_PATH_MAX];
    if (!KvMapPath(windowsPath, host, sizeof host))
        return "<error>";
    return host;
}

// Reads a host file by its exact name (the C streams would find it in any
// case).
std::string ReadHost(const std::string& path)
{
    // open takes the host name literally, with no case folding. A file found here proves the exact
    // spelling on disk, which the case tests rely on; "<missing>" is the answer for any other
    // spelling.
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0)
        return "<missing>";
    std::string bytes;
    char buffer[4096];
    ssize_t n;
    // The loop reads until read returns 0 at end of file or -1 on error. An error therefore ends
    // the read with whatever bytes came before it.
    while ((n = read(fd, buffer, sizeof buffer)) > 0)
        bytes.append(buffer, (size_t)n);
    close(fd);
    return bytes;
}

// MakeFile passes a Windows path to fopen, so the file is created through the machine's own path
// mapping, not at a host path.
void MakeFile(const char* windowsPath, const char* bytes)
{
    FILE* f = fopen(windowsPath, "wb");
    // ASSERT_NE inside a void helper returns only from the helper. The calling test goes on, but
    // the failure is still recorded.
    ASSERT_NE(f, nullptr) << windowsPath;
    fputs(bytes, f);
    fclose(f);
}

TEST(PathTableTest, MapsDrivesCaseSeparatorsAndDots)
{
    // The folders are created in mixed case so that the rows below, written in other cases, have
    // real names to fold onto. Missing parts keep the case they were asked with, as in the
    // "missing\inner" row.
    ASSERT_TRUE(CreateDirectoryA("C:\\MixedCase", 0));
    ASSERT_TRUE(CreateDirectoryA("C:\\MixedCase\\Inner", 0));
    char cwd[KV_HOST_PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    const std::string c = g_prefix + "/drive_c";
    struct Case {
        const char* windows;
        std::string host;
    } cases[] = {
        {"C:\\", c},
        {"c:", c},
        {"c:\\windows", c + "/WINDOWS"},
        {"C:/WINDOWS/system32", c + "/WINDOWS/SYSTEM32"},
        {"C:\\WINDOWS\\..\\Program Files\\.\\x", c + "/Program Files/x"},
        {"C:\\..\\..\\WINDOWS", c + "/WINDOWS"},
        {"C:\\mixedcase\\INNER\\new File.TXT", c + "/MixedCase/Inner/new File.TXT"},
        {"C:\\MIXEDCASE\\missing\\inner", c + "/MixedCase/missing/inner"},
        {"C:\\\\WINDOWS//\\SYSTEM32\\", c + "/WINDOWS/SYSTEM32"},
        {"C:\\name. ", c + "/name"},
        {"C:\\Caf\xe9", c + "/Caf\xc3\xa9"},
        {"Z:\\", "/"},
        {"z:\\tmp\\x", "/tmp/x"},
        {"/tmp/a/../b", "/tmp/b"},
        {"\\tmp", "/tmp"},
        {"rel\\x", std::string(cwd) + "/rel/x"},
        {"..\\up", std::string(cwd).substr(0, std::string(cwd).rfind('/')) + "/up"},
        {"\\\\?\\C:\\WINDOWS", c + "/WINDOWS"},
    };
    for (const Case& row : cases)
        EXPECT_EQ(HostOf(row.windows), row.host) << row.windows;

    // Paths that name nothing on this machine.
    const char* bad[] = {"C:\\a<b", "C:\\a|b", "C:\\what?", "\\\\server\\share\\x", "Q:\\x", ""};
    // Refused inputs: reserved characters (<, |, ?), a server share, a drive letter with no
    // mapping (Q:), and the empty string.
    for (const char* path : bad)
        EXPECT_EQ(HostOf(path), "<error>") << path;
}

TEST(PathTableTest, HostPathsMapBackToWindowsPaths)
{
    char windows[MAX_PATH];
    std::string c = g_prefix + "/drive_c";
    // KvUnmapPath turns a host path back into its Windows form. The drive_c folder itself becomes
    // "C:\" with its backslash, and the host root becomes "Z:\".
    ASSERT_TRUE(KvUnmapPath((c + "/WINDOWS").c_str(), windows, sizeof windows));
    EXPECT_STREQ(windows, "C:\\WINDOWS");
    ASSERT_TRUE(KvUnmapPath(c.c_str(), windows, sizeof windows));
    EXPECT_STREQ(windows, "C:\\");
    ASSERT_TRUE(KvUnmapPath("/", windows, sizeof windows));
    EXPECT_STREQ(windows, "Z:\\");

    char module[MAX_PATH];
    // The returned count must equal the string length, so the terminating NUL is not counted.
    DWORD n = GetModuleFileNameA(0, module, sizeof module);
    ASSERT_GT(n, 0u);
    EXPECT_EQ(n, strlen(module));
    char self[KV_HOST_PATH_MAX];
    ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(length, 0);
    self[length] = 0;
    // The Windows name of the running program must map back to the host executable that
    // /proc/self/exe points to.
    EXPECT_EQ(HostOf(module), self);
    // A short buffer is cut and terminated.
    char shortBuffer[5];
    // With a buffer of 5 the call returns 5, the buffer size, and the result holds 4 characters
    // plus its NUL.
    EXPECT_EQ(GetModuleFileNameA(0, shortBuffer, sizeof shortBuffer), 5u);
    EXPECT_EQ(strlen(shortBuffer), 4u);

    char dir[MAX_PATH];
    // "C:\WINDOWS" is 10 characters and "C:\WINDOWS\SYSTEM32" is 19. A buffer of 5 is too small
    // for the second, so that call returns 20, the length plus its NUL, instead of copying.
    EXPECT_EQ(GetWindowsDirectoryA(dir, 255), 10u);
    EXPECT_STREQ(dir, "C:\\WINDOWS");
    EXPECT_EQ(GetSystemDirectoryA(dir, 255), 19u);
    EXPECT_STREQ(dir, "C:\\WINDOWS\\SYSTEM32");
    EXPECT_EQ(GetSystemDirectoryA(dir, 5), 20u); // too small: size needed
    struct stat st;
    // The system and program folders must exist as real host folders, spelled in the case the
    // machine reports.
    EXPECT_EQ(stat((c + "/WINDOWS/SYSTEM32").c_str(), &st), 0);
    EXPECT_EQ(stat((c + "/Program Files").c_str(), &st), 0);
}

TEST(PathTableTest, OneFileWhateverTheCaseOfItsName)
{
    // Written as "C:\WINDOWS\UNKV2.EXE", the file is checked under its exact host spelling, then
    // opened again through an all-lowercase Windows name.
    MakeFile("C:\\WINDOWS\\UNKV2.EXE", "image");
    EXPECT_EQ(ReadHost(g_prefix + "/drive_c/WINDOWS/UNKV2.EXE"), "image");
    FILE* f = fopen("c:\\windows\\unkv2.exe", "rb");
    ASSERT_NE(f, nullptr);
    fclose(f);
    // Writing through another case rewrites the same file.
    MakeFile("C:\\Windows\\Unkv2.Exe", "again");
    EXPECT_EQ(ReadHost(g_prefix + "/drive_c/WINDOWS/UNKV2.EXE"), "again");
    // If a second host file named "Unkv2.Exe" had been made by the other-case write, it would show
    // up here; it must not exist.
    EXPECT_EQ(ReadHost(g_prefix + "/drive_c/WINDOWS/Unkv2.Exe"), "<missing>");
    // Renaming to another case only changes the case.
    ASSERT_TRUE(MoveFileA("C:\\WINDOWS\\unkv2.exe", "C:\\WINDOWS\\unkv2.exe"));
    EXPECT_EQ(ReadHost(g_prefix + "/drive_c/WINDOWS/unkv2.exe"), "again");
    EXPECT_EQ(ReadHost(g_prefix + "/drive_c/WINDOWS/UNKV2.EXE"), "<missing>");
    // DeleteFileA given the old uppercase spelling still finds the now-lowercase file.
    EXPECT_TRUE(DeleteFileA("C:\\WINDOWS\\UNKV2.EXE"));
}

// A folder is listed once for the names missing in the case given, and the
// listing follows every change, also those made past the machine by the
// host (another process): names that come, go or move, many names at once,
// and another folder put in its place.
TEST(PathTableTest, ListedFoldersFollowEveryChange)
{
    ASSERT_TRUE(CreateDirectoryA("C:\\Listed", 0));
    const std::string dir = g_prefix + "/drive_c/Listed";
    // hostFile creates or empties a file straight through the host, out of the machine's sight,
    // just as another process would.
    auto hostFile = [](const std::string& path) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << path;
        close(fd);
    };
    // attributes records GetLastError right after the call. SetLastError(0) first makes sure the
    // code seen belongs to this call.
    auto attributes = [](const char* path, DWORD* error) {
        SetLastError(0);
        DWORD a = GetFileAttributesA(path);
        *error = GetLastError();
        return a;
    };
    DWORD error = 0;
    // The first missing name lists the folder.
    EXPECT_EQ(attributes("C:\\Listed\\other.txt", &error), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(error, (DWORD)ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(attributes("C:\\Listed\\none\\other.txt", &error), INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(error, (DWORD)ERROR_PATH_NOT_FOUND);
    struct Step {
        const char* what;
        std::function<void()> change;
        const char* asked;
        std::string found;  // empty: missing
    } steps[] = {
        {"made by the host", [&] { hostFile(dir + "/Other.TXT"); }, "C:\\LISTED\\other.txt", dir + "/Other.TXT"},
        {"moved by the host", [&] { ASSERT_EQ(rename((dir + "/Other.TXT").c_str(), (dir + "/Third.txt").c_str()), 0); },
         "C:\\Listed\\THIRD.TXT", dir + "/Third.txt"},
        {"moved away", [] {}, "C:\\Listed\\other.txt", ""},
        {"made here", [] { MakeFile("C:\\Listed\\Mine.DAT", "mine"); }, "C:\\listed\\mine.dat", dir + "/Mine.DAT"},
        {"deleted by the host", [&] { ASSERT_EQ(unlink((dir + "/Third.txt").c_str()), 0); }, "C:\\Listed\\third.txt", ""},
        {"deleted here", [] { ASSERT_TRUE(DeleteFileA("C:\\LISTED\\MINE.DAT")); }, "C:\\Listed\\mine.dat", ""},
        {"another folder in its place",
         [&] {
             ASSERT_EQ(rename(dir.c_str(), (dir + ".old").c_str()), 0);
             ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
             hostFile(dir + "/Fresh.Txt");
         },
         "C:\\Listed\\FRESH.TXT", dir + "/Fresh.Txt"},
        {"a folder in its place whose parent moved",
         [&] {
             ASSERT_TRUE(CreateDirectoryA("C:\\Listed\\Inner", 0));
             // This lookup makes the machine list the new Inner folder before the host replaces
             // Listed and Inner behind its back. The step then checks that this stale listing is
             // not used.
             ASSERT_EQ(GetFileAttributesA("C:\\Listed\\Inner\\late.txt"), INVALID_FILE_ATTRIBUTES);
             ASSERT_EQ(rename(dir.c_str(), (dir + ".older").c_str()), 0);
             ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
             ASSERT_EQ(mkdir((dir + "/Inner").c_str(), 0755), 0);
             hostFile(dir + "/Inner/Late.Txt");
         },
         "C:\\Listed\\Inner\\late.txt", dir + "/Inner/Late.Txt"},
    };
    // The steps run in order and each builds on the last: "moved away" checks that the name moved
    // by the step before is gone.
    for (const Step& step : steps) {
        step.change();
        // A name that is not found keeps the spelling it was asked with. For example,
        // "C:\Listed\other.txt" maps to dir + "/other.txt".
        EXPECT_EQ(HostOf(step.asked), step.found.empty() ? dir + "/" + (strrchr(step.asked, '\\') + 1) : step.found)
            << step.what;
        if (step.found.empty()) {
            EXPECT_EQ(attributes(step.asked, &error), INVALID_FILE_ATTRIBUTES) << step.what;
            EXPECT_EQ(error, (DWORD)ERROR_FILE_NOT_FOUND) << step.what;
        } else {
            EXPECT_NE(attributes(step.asked, &error), INVALID_FILE_ATTRIBUTES) << step.what;
        }
    }
    // Many names at once, each found in the other case.
    for (int i = 0; i < 300; i++)
        hostFile(dir + "/Many" + std::to_string(i) + ".Bin");
    int found = 0;
    for (int i = 0; i < 300; i++) {
        std::string asked = "C:\\Listed\\MANY" + std::to_string(i) + ".bin";
        found += HostOf(asked.c_str()) == dir + "/Many" + std::to_string(i) + ".Bin";
    }
    EXPECT_EQ(found, 300);
    // Many300 was never made, so the asked name comes back unchanged in lowercase.
    EXPECT_EQ(HostOf("C:\\Listed\\many300.bin"), dir + "/many300.bin");
    // The host removes Listed and the two folders that replaced it, so later tests see none of
    // them.
    system(("rm -rf '" + dir + "' '" + dir + ".old' '" + dir + ".older'").c_str());
}

// Every letter folds, the first and last of the alphabet too: a name
// written in capitals is found in small letters and the other way round.
TEST(PathTableTest, EveryLetterFoldsCase)
{
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string lower = alphabet;
    // Adding 32 turns an ASCII capital into its small letter, e.g. 'A' (65) becomes 'a' (97).
    for (char& c : lower)
        c = (char)(c + 32);
    struct Case {
        std::string written, found;
    } cases[] = {
        {"ZORVA.INI", "zorva.ini"},
        {"zorva.bak", "ZORVA.BAK"},
        {alphabet, lower},
        {lower + ".txt", alphabet + ".TXT"},
    };
    // Each name is written in one case and read back in the other through three calls: the mapped
    // host path, the attributes and the delete. The rows include the whole alphabet, so the first
    // and last letters are covered.
    for (const Case& c : cases) {
        MakeFile(("C:\\" + c.written).c_str(), "found");
        EXPECT_EQ(ReadHost(HostOf(("C:\\" + c.found).c_str())), "found") << c.found;
        EXPECT_NE(GetFileAttributesA(("C:\\" + c.found).c_str()), INVALID_FILE_ATTRIBUTES) << c.found;
        EXPECT_TRUE(DeleteFileA(("C:\\" + c.found).c_str())) << c.found;
    }
}

TEST(PathTableTest, FoldersOpenOnlyWithBackupSemantics)
{
    // A folder opened like a file is refused with ERROR_ACCESS_DENIED. FILE_FLAG_BACKUP_SEMANTICS
    // is needed to open it, for example to read its times.
    HANDLE h = CreateFileA("C:\\WINDOWS", GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0);
    EXPECT_EQ(h, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_ACCESS_DENIED);
    h = CreateFileA("C:\\WINDOWS", GENERIC_READ, 0, 0, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, 0);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    FILETIME t;
    EXPECT_TRUE(GetFileTime(h, 0, 0, &t));
    EXPECT_TRUE(CloseHandle(h));
    // A handle closed once is no longer valid, so a second close fails with ERROR_INVALID_HANDLE.
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
}

// Sets TZ for one scope and puts the old value back.
class CZone
{
public:
    // CZone remembers whether TZ was set, and its value, before it replaces TZ for the rest of the
    // scope.
    explicit CZone(const char* zone)
    {
        const char* old = getenv("TZ");
        m_had = old != nullptr;
        if (old)
            m_old = old;
        setenv("TZ", zone, 1);
        // tzset makes the C library read TZ again. Without it, local-time calls would keep using
        // the old zone.
        tzset();
    }
    // The destructor puts back the old value, or removes TZ if it was not set, and calls tzset
    // again so later tests see the old zone.
    ~CZone()
    {
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    // m_had tells an unset TZ apart from one that was set, since m_old alone cannot show the
    // difference.
    bool m_had;
    std::string m_old;
};

// The DOS date packs year minus 1980 from bit 9, the month from bit 5 and the day in the low bits.
// For example, Date(2024, 1, 15) = (44 << 9) | (1 << 5) | 15 = 22575.
WORD Date(int y, int m, int d) { return (WORD)(((y - 1980) << 9) | (m << 5) | d); }
// The DOS time keeps seconds in 2-second steps, so an odd second is lost. Time(10, 30, 10) = (10
// << 11) | (30 << 5) | 5 = 21445. The cases use even seconds only, so they round-trip.
WORD Time(int h, int mi, int s) { return (WORD)((h << 11) | (mi << 5) | (s / 2)); }

TEST(LocalTimeTest, FileTimesRoundTripInWinterAndSummer)
{
    struct Case {
        const char* zone;
        int year, month, day, hour, minute, second;
        long offset; // local minus UTC, seconds
    } cases[] = {
        {"UTC", 2024, 1, 15, 10, 30, 10, 0},
        {"UTC", 2024, 7, 15, 10, 30, 10, 0},
        {"Europe/Berlin", 2024, 1, 15, 10, 30, 10, 3600},
        {"Europe/Berlin", 2024, 7, 15, 10, 30, 10, 7200},
        {"Europe/Berlin", 1980, 1, 1, 0, 0, 0, 3600},
        {"Europe/Berlin", 2024, 10, 27, 1, 59, 58, 7200},  // last summer minute
        {"Europe/Berlin", 2024, 10, 27, 3, 0, 0, 3600},    // first winter hour
        {"Europe/Berlin", 2024, 10, 27, 2, 30, 0, 7200},   // the repeated hour: its first, summer pass
        {"America/New_York", 2024, 11, 3, 1, 15, 0, -4 * 3600},
    };
    // The hour repeated when summer time ends is ambiguous. At 02:30 on the day summer time ends
    // (offset 7200) and at 01:15 in the second row (offset -4 hours), the rows expect the first,
    // summer pass.
    for (const Case& c : cases) {
        // The zone is set inside the loop body, so each case runs in its own zone and the old TZ
        // is restored at the end of each pass.
        CZone zone(c.zone);
        WORD date = Date(c.year, c.month, c.day);
        WORD time = Time(c.hour, c.minute, c.second);
        FILETIME local, utc;
        ASSERT_TRUE(DosDateTimeToFileTime(date, time, &local));
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
        MakeFile("C:\\stamped.txt", "x");
        HANDLE h = CreateFileA("C:\\stamped.txt", GENERIC_WRITE, 0, 0, OPEN_EXISTING, 0, 0);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        // Last-access and last-write are both set to the same UTC moment, which is why st_atime
        // must equal st_mtime below.
        ASSERT_TRUE(SetFileTime(h, 0, &utc, &utc));
        CloseHandle(h);

        // The host sees the moment that local time stands for.
        struct tm civil = {};
        civil.tm_year = c.year - 1900;
        civil.tm_mon = c.month - 1;
        civil.tm_mday = c.day;
        civil.tm_hour = c.hour;
        civil.tm_min = c.minute;
        civil.tm_sec = c.second;
        struct stat st;
        ASSERT_EQ(stat((g_prefix + "/drive_c/stamped.txt").c_str(), &st), 0);
        // timegm reads the civil time as if it were UTC, and the offset then shifts it to the real
        // moment. For example, 10:30:10 with offset 7200 must be 08:30:10 UTC on the host.
        EXPECT_EQ((long long)st.st_mtime, (long long)timegm(&civil) - c.offset) << c.zone << " " << c.month;
        EXPECT_EQ(st.st_atime, st.st_mtime);

        h = CreateFileA("C:\\stamped.txt", GENERIC_READ, 0, 0, OPEN_EXISTING, 0, 0);
        FILETIME written, back;
        ASSERT_TRUE(GetFileTime(h, 0, 0, &written));
        CloseHandle(h);
        // The time is read back through the file and turned into local DOS date and time again. It
        // must give exactly the packed values the case began with.
        ASSERT_TRUE(FileTimeToLocalFileTime(&written, &back));
        WORD backDate = 0, backTime = 0;
        ASSERT_TRUE(FileTimeToDosDateTime(&back, &backDate, &backTime));
        EXPECT_EQ(backDate, date) << c.zone;
        EXPECT_EQ(backTime, time) << c.zone;
    }
}

TEST(LocalTimeTest, TimesSetOnAStreamSurviveItsLastWrites)
{
    CZone zone("Europe/Berlin");
    FILETIME local, utc;
    ASSERT_TRUE(DosDateTimeToFileTime(Date(2020, 6, 1), Time(8, 0, 0), &local));
    ASSERT_TRUE(LocalFileTimeToFileTime(&local, &utc));
    FILE* f = fopen("C:\\stream.bin", "wb");
    ASSERT_NE(f, nullptr);
    fputs("first", f);
    // _get_osfhandle gives the machine handle behind the stream's descriptor, so SetFileTime can
    // change the times while "first" may still sit in the stream buffer.
    HANDLE h = (HANDLE)_get_osfhandle(_fileno(f));
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    ASSERT_TRUE(SetFileTime(h, 0, &utc, &utc));
    fputs(" and buffered", f); // written only by fclose
    fclose(f);
    EXPECT_EQ(ReadHost(g_prefix + "/drive_c/stream.bin"), "first and buffered");
    struct stat st;
    ASSERT_EQ(stat((g_prefix + "/drive_c/stream.bin").c_str(), &st), 0);
    struct tm civil = {};
    // tm_year 120 is 2020 and tm_mon 5 is June. 08:00 local at offset 7200 is 06:00 UTC.
    civil.tm_year = 120;
    civil.tm_mon = 5;
    civil.tm_mday = 1;
    civil.tm_hour = 8;
    EXPECT_EQ((long long)st.st_mtime, (long long)timegm(&civil) - 7200);
}

// Runs fn in a child process and returns its exit status.
template <class F>
int InChild(F fn)
{
    // Output still in the stdout buffer would be copied into the child and printed twice, so it is
    // flushed before the fork.
    fflush(stdout);
    pid_t pid = fork();
    // The child leaves with _exit and fn's result, so it runs neither the test framework's exit
    // handlers nor the prefix cleanup.
    if (pid == 0)
        _exit(fn());
    int status = 0;
    waitpid(pid, &status, 0);
    // A child killed by a signal gives 100 plus the signal number, e.g. 109 for SIGKILL (9). A
    // failing child can therefore be told apart from a normal exit code.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 100 + WTERMSIG(status);
}

std::string QueryString(HKEY root, const char* key, const char* name, LONG* error = nullptr)
{
    HKEY k;
    // QueryString opens the key for querying only and reads at most 512 bytes. Any failure, of the
    // open or of the query, returns "<absent>" and, if asked, the error code.
    LONG e = RegOpenKeyExA(root, key, 0, KEY_QUERY_VALUE, &k);
    if (e == ERROR_SUCCESS) {
        char buffer[512];
        DWORD size = sizeof buffer;
        DWORD type = 0;
        e = RegQueryValueExA(k, name, 0, &type, (BYTE*)buffer, &size);
        RegCloseKey(k);
        if (error)
            *error = e;
        if (e == ERROR_SUCCESS)
            return std::string(buffer, size && !buffer[size - 1] ? size - 1 : size);
    }
    if (error)
        *error = e;
    return "<absent>";
}

const char kUninstall[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// A write that the full device refuses is reported: at once for a large
// write, by CloseHandle for small ones that were held back.
TEST(FileWriteTest, FullDiskIsReported)
{
    static const struct {
        DWORD size;
        BOOL writeResult;
    } cases[] = {{512, TRUE}, {100000, FALSE}};
    // The 512-byte write is held back, so WriteFile succeeds and only CloseHandle fails. The
    // 100000-byte write goes straight to the device and fails at once. Both cases leave
    // ERROR_DISK_FULL.
    for (const auto& c : cases) {
        // Z:\dev\full maps to the host's /dev/full, because Z: maps to the host root.
        HANDLE h = CreateFileA("Z:\\dev\\full", GENERIC_WRITE, 0, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        std::string bytes(c.size, 'x');
        DWORD written = 0;
        SetLastError(0);
        EXPECT_EQ(WriteFile(h, bytes.data(), c.size, &written, 0), c.writeResult) << c.size;
        if (c.writeResult) {
            EXPECT_FALSE(CloseHandle(h)) << c.size;
        } else {
            EXPECT_TRUE(CloseHandle(h)) << c.size;
        }
        EXPECT_EQ(GetLastError(), (DWORD)ERROR_DISK_FULL) << c.size;
    }
}

// The free space of a drive is that of the host file system it lies on:
// what an unprivileged user may still take (not the blocks kept for root),
// its size and all its free blocks. Other programs write meanwhile, so the
// figures agree within a margin far below the blocks a file system keeps.
TEST(DiskSpaceTest, FreeSpaceIsTheHostFileSystems)
{
    ULARGE_INTEGER available, total, totalFree;
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\WINDOWS", &available, &total, &totalFree));
    struct statvfs host;
    ASSERT_EQ(statvfs((g_prefix + "/drive_c/WINDOWS").c_str(), &host), 0);
    // The margin is 64 MiB (64 << 20). Free blocks are compared within it, but the total size must
    // match exactly.
    const long long margin = 64LL << 20;
    const long long unit = (long long)host.f_frsize;
    EXPECT_NEAR((long long)available.QuadPart, (long long)host.f_bavail * unit, margin);
    EXPECT_NEAR((long long)totalFree.QuadPart, (long long)host.f_bfree * unit, margin);
    EXPECT_EQ((long long)total.QuadPart, (long long)host.f_blocks * unit);
}

// A write that cannot reach the disk is seen by the stream's close: the
// bytes held in a binary stream's buffer go to the host's full device, so
// only the close can fail (the host's C library drops the buffer when its
// flush fails, and would then close with success).
TEST(FileWriteTest, StreamCloseReportsAFailedFlush)
{
    // In binary mode "held in the buffer" stays in the stream's buffer, so fputs succeeds and only
    // fclose must return EOF.
    FILE* f = fopen("Z:\\dev\\full", "wb");
    ASSERT_NE(f, nullptr);
    EXPECT_GE(fputs("held in the buffer\n", f), 0);
    EXPECT_EQ(fclose(f), EOF);
    // A text stream may write through at once: then the write fails.
    f = fopen("Z:\\dev\\full", "w");
    ASSERT_NE(f, nullptr);
    int put = fputs("held in the buffer\n", f);
    int closed = fclose(f);
    EXPECT_TRUE(put < 0 || closed == EOF) << put << " " << closed;
    // A normal file closes with 0, so EOF above comes from the full device and not from fclose in
    // general.
    f = fopen("C:\\kv_close.txt", "wb");
    ASSERT_NE(f, nullptr);
    fputs("written", f);
    EXPECT_EQ(fclose(f), 0);
    DeleteFileA("C:\\kv_close.txt");
}

TEST(RegistryTest, NewMachineHoldsTheShellFolders)
{
    // A new machine's registry names the program folder and the Programs shell folder, and the
    // Programs path must exist on the host as a folder.
    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion", "ProgramFilesDir"),
              "C:\\Program Files");
    std::string programs = QueryString(HKEY_CURRENT_USER,
                                       "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                                       "Programs");
    EXPECT_EQ(programs, KvProgramsFolder());
    struct stat st;
    EXPECT_EQ(stat(HostOf(programs.c_str()).c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(RegistryTest, KeysAndValuesIgnoreCase)
{
    HKEY key;
    // The key and its values are created in one case and then read in others, so key paths and
    // value names must match without regard to case.
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Case\\Product One", &key), ERROR_SUCCESS);
    const char text[] = "Product One 1.0";
    ASSERT_EQ(RegSetValueExA(key, "DisplayName", 0, REG_SZ, (const BYTE*)text, sizeof text), ERROR_SUCCESS);
    DWORD number = 0x12345678;
    ASSERT_EQ(RegSetValueExA(key, "Flags", 0, REG_DWORD, (const BYTE*)&number, 4), ERROR_SUCCESS);
    RegCloseKey(key);

    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "software\\KV CASE\\product one", "displayname"), text);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\KV CASE\\PRODUCT ONE", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    DWORD value = 0, size = sizeof value, type = 0;
    EXPECT_EQ(RegQueryValueExA(key, "FLAGS", 0, &type, (BYTE*)&value, &size), ERROR_SUCCESS);
    EXPECT_EQ(type, (DWORD)REG_DWORD);
    EXPECT_EQ(value, 0x12345678u);
    // A size query, and a buffer too small.
    size = 0;
    // With no data buffer, the call only returns the size: 16, the 15 characters of "Product One
    // 1.0" plus their NUL.
    EXPECT_EQ(RegQueryValueExA(key, "DisplayName", 0, 0, 0, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, sizeof text);
    char small[4];
    size = sizeof small;
    // A 4-byte buffer is too small, so the call gives ERROR_MORE_DATA and sets size to the 16
    // bytes needed.
    EXPECT_EQ(RegQueryValueExA(key, "DisplayName", 0, 0, (BYTE*)small, &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, sizeof text);
    EXPECT_EQ(RegQueryValueExA(key, "Missing", 0, 0, (BYTE*)small, &size), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    // A string stored without its NUL: a buffer of exactly its size gets
    // its bytes and nothing after them; one byte more gets the NUL too.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Case\\Product One", 0, KEY_SET_VALUE, &key),
              ERROR_SUCCESS);
    // The value is stored as 3 bytes, with no NUL.
    ASSERT_EQ(RegSetValueExA(key, "Bare", 0, REG_SZ, (const BYTE*)"abc", 3), ERROR_SUCCESS);
    RegCloseKey(key);
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Case\\Product One", 0, KEY_QUERY_VALUE, &key),
              ERROR_SUCCESS);
    for (DWORD room : {3u, 4u}) {
        char bare[5] = {'x', 'x', 'x', 'x', 'x'};
        size = room;
        EXPECT_EQ(RegQueryValueExA(key, "Bare", 0, 0, (BYTE*)bare, &size), ERROR_SUCCESS) << room;
        EXPECT_EQ(size, 3u) << room;
        // With room 3 the two bytes after "abc" keep their 'x'. With room 4 a NUL follows "abc"
        // and only the last byte is left as 'x'.
        EXPECT_EQ(std::string(bare, 5), room == 3 ? std::string("abcxx") : std::string("abc\0x", 5)) << room;
    }
    RegCloseKey(key);

    // A key with subkeys cannot be deleted; once they are gone it can.
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Case"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\kv case\\PRODUCT ONE"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Case"), ERROR_SUCCESS);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Case", 0, KEY_QUERY_VALUE, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Case"), ERROR_FILE_NOT_FOUND);
}

TEST(RegistryTest, ChangesPersistAcrossProcesses)
{
    // The child writes the value and exits, and the parent then reads it. Since no memory is
    // shared after fork, the value can reach the parent only through the registry file.
    int status = InChild([] {
        HKEY key;
        if (RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Persist", &key) != ERROR_SUCCESS)
            return 1;
        const char text[] = "from the child";
        LONG e = RegSetValueExA(key, "Writer", 0, REG_SZ, (const BYTE*)text, sizeof text);
        RegCloseKey(key);
        return e == ERROR_SUCCESS ? 0 : 2;
    });
    ASSERT_EQ(status, 0);
    EXPECT_EQ(QueryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Persist", "Writer"), "from the child");

    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Persist", &key), ERROR_SUCCESS);
    const char text[] = "from the parent";
    ASSERT_EQ(RegSetValueExA(key, "Second", 0, REG_SZ, (const BYTE*)text, sizeof text), ERROR_SUCCESS);
    RegCloseKey(key);
    // The second child must see the parent's new value and the first child's value both.
    status = InChild([] {
        return QueryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Persist", "Second") == "from the parent" &&
                       QueryString(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Persist", "Writer") == "from the child"
                   ? 0
                   : 1;
    });
    EXPECT_EQ(status, 0);
    EXPECT_EQ(RegDeleteKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Kv Persist"), ERROR_SUCCESS);
}

TEST(RegistryTest, WriterKilledMidWriteLeavesAWholeRegistry)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Kv Kill", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    for (int round = 0; round < 20; round++) {
        fflush(stdout);
        pid_t pid = fork();
        // The child writes 200000-byte values without end, each filled with the next letter, until
        // the parent kills it at a point that differs from round to round.
        if (pid == 0) {
            // Large values make every write of the file take a while.
            static char block[200000];
            HKEY k;
            RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kv Kill", 0, KEY_SET_VALUE, &k);
            for (int i = 0;; i++) {
                memset(block, 'a' + i % 26, sizeof block - 1);
                block[sizeof block - 1] = 0;
                RegSetValueExA(k, "Big", 0, REG_SZ, (const BYTE*)block, sizeof block);
            }
        }
        // The wait runs from 2000 to 8300 microseconds (2000 + 9 * 700), so the kill lands at
        // different moments of the file write.
        usleep(2000 + (round % 10) * 700);
        kill(pid, SIGKILL);
        waitpid(pid, 0, 0);

        ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kv Kill", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS)
            << "round " << round;
        static char data[200000];
        DWORD size = sizeof data;
        LONG e = RegQueryValueExA(key, "Big", 0, 0, (BYTE*)data, &size);
        RegCloseKey(key);
        if (e == ERROR_FILE_NOT_FOUND)
            continue; // killed before its first write ended
        ASSERT_EQ(e, ERROR_SUCCESS) << "round " << round;
        // The size must be all 200000 bytes, the 199999 letters plus the NUL stored with them.
        ASSERT_EQ(size, sizeof data);
        // One whole write: every character the same.
        EXPECT_EQ(strspn(data, std::string(1, data[0]).c_str()), sizeof data - 1) << "round " << round;
    }
    // The next write clears what killed writers left behind.
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Kv Kill\\Last", &key), ERROR_SUCCESS);
    RegCloseKey(key);
    // Files named "user.reg." followed by something are left in the prefix while a write is under
    // way. After the write above, none may remain.
    std::string leftovers;
    DIR* dir = opendir(g_prefix.c_str());
    ASSERT_NE(dir, nullptr);
    while (struct dirent* entry = readdir(dir)) {
        if (!strncmp(entry->d_name, "user.reg.", 9))
            leftovers += entry->d_name;
    }
    closedir(dir);
    EXPECT_EQ(leftovers, "");
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Kv Kill\\Last"), ERROR_SUCCESS);
    // The Programs value beside it was never lost.
    EXPECT_EQ(QueryString(HKEY_CURRENT_USER, "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders",
                          "Programs"),
              KvProgramsFolder());
    // Deleting Kv Kill works only because its subkey Last was deleted first.
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Kv Kill"), ERROR_SUCCESS);
}

TEST(RegistryTest, WriterDyingInsideItsFileWriteChangesNothing)
{
    // A file-size limit below the new registry's size makes the writer die
    // (SIGXFSZ) in the very middle of writing the file.
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\Kv Crash", &key), ERROR_SUCCESS);
    const char before[] = "kept";
    ASSERT_EQ(RegSetValueExA(key, "Before", 0, REG_SZ, (const BYTE*)before, sizeof before), ERROR_SUCCESS);
    RegCloseKey(key);
    struct stat st;
    ASSERT_EQ(stat((g_prefix + "/user.reg").c_str(), &st), 0);
    // The file-size limit allows 4096 bytes more than the present file. The new 100000-byte value
    // cannot fit, so the write passes the limit part-way through.
    rlim_t limit = (rlim_t)st.st_size + 4096;
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        struct rlimit size = {limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        static char block[100000];
        memset(block, 'z', sizeof block - 1);
        HKEY k;
        RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kv Crash", 0, KEY_SET_VALUE, &k);
        RegSetValueExA(k, "Big", 0, REG_SZ, (const BYTE*)block, sizeof block);
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // SIGXFSZ must be what ended the child. A normal exit would mean the write never reached the
    // limit, and the test would prove nothing.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << "status " << status;

    LONG error;
    // After the failed write the old value is still there and Big is not, so the half-written file
    // did not replace the registry.
    EXPECT_EQ(QueryString(HKEY_CURRENT_USER, "Software\\Kv Crash", "Before", &error), "kept");
    EXPECT_EQ(error, ERROR_SUCCESS);
    QueryString(HKEY_CURRENT_USER, "Software\\Kv Crash", "Big", &error);
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software\\Kv Crash", 0, KEY_QUERY_VALUE, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegDeleteKeyA(HKEY_CURRENT_USER, "Software\\Kv Crash"), ERROR_SUCCESS);
}

TEST(RegistryTest, DamagedFileIsReportedNotReplaced)
{
    std::string path = g_prefix + "/user.reg";
    std::string whole = ReadHost(path);
    ASSERT_NE(whole, "<missing>");
    std::string cut = whole.substr(0, whole.size() / 2);
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(cut.data(), 1, cut.size(), f);
    fclose(f);
    HKEY key;
    // A file cut to half its length makes reading and creating keys under HKEY_CURRENT_USER fail
    // with ERROR_BADDB, and the cut file is left as it was.
    EXPECT_EQ(RegOpenKeyExA(HKEY_CURRENT_USER, "Software", 0, KEY_QUERY_VALUE, &key), ERROR_BADDB);
    EXPECT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, "Software\\New", &key), ERROR_BADDB);
    EXPECT_EQ(ReadHost(path), cut);
    // The whole file is written back, so the tests after this one find a working
    // HKEY_CURRENT_USER.
    f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    fwrite(whole.data(), 1, whole.size(), f);
    fclose(f);
}

TEST(RegistryTest, HiveTextIsReadWholeOrNotAtAll)
{
    // A key path one character shorter than KV_REG_PATH_MAX is accepted; one more character makes
    // the whole file refused.
    std::string longest(KV_REG_PATH_MAX - 1, 'k');
    struct {
        std::string body;  // between the first line and "END"
        int keys;          // -1: not a hive file
    } rows[] = {
        {"", 0},
        {"[A]\nx=1:a\n[A\\B]\ny=4:%00%01\n", 2},
        {"[A]\nx=1:a\nX=1:b\n", -1},              // a value named twice
        {"[A]\n[a]\n", -1},                          // a key named twice
        {"[" + longest + "]\n", 1},
        {"[" + longest + "k]\n", -1},                // a path no call could name
        {"x=1:a\n", -1},                              // a value outside a key
        {"[A]\nx=1a\n", -1},                         // no colon after the type
        {"[A]\nx=1:%4\n", -1},                       // a cut escape
    };
    for (size_t i = 0; i < sizeof(rows) / sizeof(rows[0]); i++) {
        // Each row is wrapped in the header line and END, so only the body differs from row to
        // row.
        std::string text = "KELVANE REGISTRY 1\n" + rows[i].body + "END\n";
        KvHive* hive = KvParseHive(text.data(), text.size());
        // A refused text gives a null hive, counted as -1. Otherwise m_count must equal the number
        // of keys, e.g. 2 for [A] and [A\B].
        EXPECT_EQ(hive ? hive->m_count : -1, rows[i].keys) << "row " << i;
        delete hive;
    }
    // Without a newline after END the text is refused.
    std::string unended = "KELVANE REGISTRY 1\nEND";
    EXPECT_EQ(KvParseHive(unended.data(), unended.size()), nullptr);
}

// Runs kvwin with arguments (each quoted for the shell); stdout in *out.
int Kvwin(const std::string& arguments, std::string* out)
{
    // stderr goes to /dev/null, so only the tool's stdout is compared. The arguments are passed to
    // the shell as they are, so the callers quote them.
    std::string command = std::string(KVWIN_PATH) + " " + arguments + " 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    out->clear();
    char buffer[1024];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out->append(buffer, n);
    int status = pclose(pipe);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Quote wraps text in single quotes and writes each single quote inside as '\''. For example, it's
// becomes 'it'\''s'.
std::string Quote(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'')
            quoted += "'\\''";
        else
            quoted += c;
    }
    return quoted + "'";
}

TEST(ShellLinkTest, SavedLinkReadsBackWithAllFields)
{
    std::string programs = KvProgramsFolder();
    std::string folder = programs + "\\Zorva";
    CreateDirectoryA(folder.c_str(), 0);
    std::string file = folder + "\\Read me.lnk";
    WCHAR wide[MAX_PATH];
    // IPersistFile takes a wide file name, so the ANSI path is converted first.
    ASSERT_GT(MultiByteToWideChar(CP_ACP, 0, file.c_str(), -1, wide, MAX_PATH), 0);

    IShellLinkA* link = nullptr;
    // Before CoInitialize the link object cannot be created, and the call returns
    // CO_E_NOTINITIALIZED.
    EXPECT_EQ(CoCreateInstance(CLSID_ShellLink, 0, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link),
              CO_E_NOTINITIALIZED);
    ASSERT_EQ(CoInitialize(0), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, 0, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link), S_OK);
    IPersistFile* persist = nullptr;
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, (void**)&persist), S_OK);
    EXPECT_EQ(link->SetPath("C:\\Program Files\\Zorva\\zorva.exe"), S_OK);
    EXPECT_EQ(link->SetArguments("-config \"a b\""), S_OK);
    EXPECT_EQ(link->SetDescription("Read me"), S_OK);
    EXPECT_EQ(link->SetWorkingDirectory("C:\\Program Files\\Zorva"), S_OK);
    EXPECT_EQ(link->SetIconLocation("C:\\Program Files\\Zorva\\zorva.exe", 0), S_OK);
    char text[MAX_PATH];
    int index = -1;
    EXPECT_EQ(link->GetIconLocation(text, sizeof text, &index), S_OK);
    EXPECT_STREQ(text, "C:\\Program Files\\Zorva\\zorva.exe");
    EXPECT_EQ(index, 0);
    EXPECT_EQ(link->GetArguments(text, sizeof text), S_OK);
    EXPECT_STREQ(text, "-config \"a b\"");
    // TRUE makes the saved file the one the object now refers to. After this the object is
    // released and COM is closed.
    EXPECT_EQ(persist->Save(wide, TRUE), S_OK);
    persist->Release();
    link->Release();
    CoUninitialize();

    std::string bytes = ReadHost(HostOf(file.c_str()));
    // The saved file must be at least 76 bytes, and its first 4 and next 16 bytes must equal the
    // fixed values below.
    ASSERT_GE(bytes.size(), 76u);
    EXPECT_EQ(bytes.substr(0, 4), std::string("\x4c\0\0\0", 4));
    EXPECT_EQ(bytes.substr(4, 16), std::string("\x01\x14\x02\0\0\0\0\0\xc0\0\0\0\0\0\0\x46", 16));

    std::string out;
    // kvwin reads the saved file on its own, and must print every field as set through the object.
    ASSERT_EQ(Kvwin("lnk " + Quote(file), &out), 0);
    EXPECT_EQ(out,
              "target=C:\\Program Files\\Zorva\\zorva.exe\n"
              "arguments=-config \"a b\"\n"
              "workdir=C:\\Program Files\\Zorva\n"
              "description=Read me\n"
              "icon=C:\\Program Files\\Zorva\\zorva.exe,0\n");

    // Loaded again through the link object.
    ASSERT_EQ(CoInitialize(0), S_OK);
    ASSERT_EQ(CoCreateInstance(CLSID_ShellLink, 0, CLSCTX_INPROC_SERVER, IID_IShellLinkA, (void**)&link), S_OK);
    ASSERT_EQ(link->QueryInterface(IID_IPersistFile, (void**)&persist), S_OK);
    // COM is started again and the file loaded into a new object, so the fields come from the file
    // and not from the object that wrote it.
    ASSERT_EQ(persist->Load(wide, STGM_READ), S_OK);
    EXPECT_EQ(link->GetDescription(text, sizeof text), S_OK);
    EXPECT_STREQ(text, "Read me");
    EXPECT_EQ(link->GetWorkingDirectory(text, sizeof text), S_OK);
    EXPECT_STREQ(text, "C:\\Program Files\\Zorva");
    // A target given with a doubled backslash and dotted parts is kept in
    // its plain form; the other fields stay as given.
    EXPECT_EQ(link->SetPath("C:\\Program Files\\Zorva\\\\bin\\..\\.\\zorva.exe"), S_OK);
    EXPECT_EQ(link->GetPath(text, sizeof text, 0, 0), S_OK);
    EXPECT_STREQ(text, "C:\\Program Files\\Zorva\\zorva.exe");
    EXPECT_EQ(link->SetWorkingDirectory("C:\\Program Files\\Zorva\\\\bin"), S_OK);
    EXPECT_EQ(link->GetWorkingDirectory(text, sizeof text), S_OK);
    EXPECT_STREQ(text, "C:\\Program Files\\Zorva\\\\bin");
    persist->Release();
    link->Release();
    CoUninitialize();

    // Strings whose counts take in a terminating NUL, as other systems'
    // shells write them: the strings end there.
    std::string counted = bytes.substr(0, 76);
    // Only the 76-byte header of the saved link is kept and its flags are rewritten. Counted
    // strings are then added, among them "Zorva" whose count takes in its NUL.
    counted[20] = (char)0xA4; // name, arguments, Unicode
    counted[21] = counted[22] = counted[23] = 0;
    counted += std::string("\x06\0Z\0o\0r\0v\0a\0\0\0", 14);
    counted += std::string("\x01\0\0\0", 4);
    counted += std::string(4, '\0');
    FILE* f = fopen("C:\\counted.lnk", "wb");
    ASSERT_NE(f, nullptr);
    fwrite(counted.data(), 1, counted.size(), f);
    fclose(f);
    ASSERT_EQ(Kvwin("lnk " + Quote("C:\\counted.lnk"), &out), 0);
    // The description ends at its NUL and comes out as Zorva, and the empty fields print with
    // nothing after '='.
    EXPECT_EQ(out, "target=\narguments=\nworkdir=\ndescription=Zorva\nicon=\n");

    // Not a link, and a cut link.
    MakeFile("C:\\not a link.lnk", "plain text");
    // kvwin exits with 1 for a file that is not a link, and for a saved link cut short by 10
    // bytes.
    EXPECT_EQ(Kvwin("lnk " + Quote("C:\\not a link.lnk"), &out), 1);
    f = fopen("C:\\cut.lnk", "wb");
    ASSERT_NE(f, nullptr);
    fwrite(bytes.data(), 1, bytes.size() - 10, f);
    fclose(f);
    EXPECT_EQ(Kvwin("lnk " + Quote("C:\\cut.lnk"), &out), 1);
}

TEST(KvwinTest, CommandsAndTheirResults)
{
    HKEY key;
    ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zorva",
                            &key),
              ERROR_SUCCESS);
    const char name[] = "Zorva 1.0";
    // The uninstall command has an unquoted blank in its argument path, and "run" must still pass
    // it as one argument, as the expected "1:" shows.
    const char command[] = "C:\\WINDOWS\\unkv2.exe C:\\Program Files\\Zorva\\install.log";
    RegSetValueExA(key, "DisplayName", 0, REG_SZ, (const BYTE*)name, sizeof name);
    RegSetValueExA(key, "UninstallString", 0, REG_SZ, (const BYTE*)command, sizeof command);
    RegCloseKey(key);

    // A host program under the Windows name, without execute permission as
    // the setup program writes it: it reports its arguments and exits 7.
    MakeFile("C:\\WINDOWS\\UNKV2.EXE", "#!/bin/sh\necho \"$#:$1\"\nexit 7\n");
    // The second script lies in a folder with blanks in its name, for the run cases that name it
    // with and without quotes.
    MakeFile("C:\\Program Files\\tool with blanks.exe", "#!/bin/sh\necho \"tool:$1\"\n");

    struct Case {
        std::string arguments;
        int status;
        std::string out;
    } cases[] = {
        {"path 'C:\\WINDOWS\\..\\x'", 0, g_prefix + "/drive_c/x\n"},
        {"reg query 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\zorva' DisplayName", 0,
         "Zorva 1.0\n"},
        {"reg query 'HKLM\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Zorva'", 0,
         "DisplayName=Zorva 1.0\nUninstallString=" + std::string(command) + "\n"},
        {"reg query 'HKLM\\SOFTWARE\\Nothing'", 1, ""},
        {"reg query 'HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders' Nothing", 1, ""},
        {"uninstallers", 0, "Zorva|Zorva 1.0|" + std::string(command) + "\n"},
        {"run " + Quote(command), 7, "1:C:\\Program Files\\Zorva\\install.log\n"},
        {"run 'C:\\WINDOWS\\UNKV2'", 7, "0:\n"},
        {"run 'C:\\Program Files\\tool with blanks.exe  two words'", 0, "tool:two words\n"},
        {"run '\"C:\\Program Files\\tool with blanks\" x'", 0, "tool:x\n"},
        {"run 'C:\\WINDOWS\\missing.exe'", 2, ""},
        {"bogus", 2, ""},
        {"", 2, ""},
    };
    // Status codes: 0 for success, 1 for a reg query that finds nothing, and 2 for a missing
    // program, an unknown command or no command. "run" passes on the script's own exit code 7. A
    // name without ".exe" still finds UNKV2.EXE, which gets no arguments ("0:").
    for (const Case& c : cases) {
        std::string out;
        EXPECT_EQ(Kvwin(c.arguments, &out), c.status) << c.arguments;
        EXPECT_EQ(out, c.out) << c.arguments;
    }
    std::string help;
    // --help must exit with 0 and mention the uninstallers command.
    EXPECT_EQ(Kvwin("--help", &help), 0);
    EXPECT_NE(help.find("uninstallers"), std::string::npos);
}

TEST(ProcessTest, FastSleepAddsUpAndReportsAtExit)
{
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
        // The child's stderr goes into the pipe, where the report printed at exit is caught.
        dup2(fds[1], 2);
        // KV_FAST_SLEEP is set only in the child. Its Sleeps add up to 50 + 50 + 1000 = 1100 ms,
        // which is reported instead of waited.
        setenv("KV_FAST_SLEEP", "1", 1);
        Sleep(50);
        Sleep(50);
        Sleep(1000);
        // exit (not _exit) runs the exit-time handlers, where the total is printed.
        exit(0);
    }
    // The parent closes its own write end, so read returns 0 once the child has exited, and the
    // loop ends.
    close(fds[1]);
    std::string err;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0)
        err.append(buffer, (size_t)n);
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_EQ(err, "KV_FAST_SLEEP total 1100 ms\n");

    // Without it Sleep really waits.
    unsetenv("KV_FAST_SLEEP");
    DWORD before = GetTickCount();
    Sleep(30);
    // 29 rather than 30 leaves room for one millisecond of rounding in the tick count.
    EXPECT_GE(GetTickCount() - before, 29u);
}

TEST(ProcessTest, HandleCountRaisesTheOpenFileLimit)
{
    struct rlimit limit;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &limit), 0);
    // Without a hard limit of at least 150, the soft limit cannot be raised to 150, so the test is
    // skipped.
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 150)
        GTEST_SKIP() << "hard limit below 150";
    struct rlimit low = limit;
    low.rlim_cur = 64;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    // The soft limit is lowered to 64 first, so SetHandleCount(150) must raise it to at least 150
    // and return 150.
    EXPECT_EQ(SetHandleCount(150), 150u);
    struct rlimit now;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &now), 0);
    EXPECT_GE(now.rlim_cur, 150u);
    // The original limits are put back so later tests run with them.
    setrlimit(RLIMIT_NOFILE, &limit);
}

} // namespace

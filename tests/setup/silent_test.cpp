// The setup's command line and its installation without a window: the
// switches as deployment tools write them, the questions answered from the
// command line or the run stopped with nothing written, and what a silent
// run leaves and reports.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "package/crc.h"
#include "progress/exitcodes.h"
#include "setup/settings.h"
#include "setup/silent.h"
#include "tests/package/package_builder.h"

namespace {

const WORD kDate = DosDate(2021, 3, 4);
const WORD kTime = DosTime(10, 20, 30);
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Gives the absolute form of a path relative to the current directory. GetFullPathNameA returns 0
// on failure, or the size it would need when MAX_PATH is too small; both give "<no full path>", so
// a later comparison fails where it can be seen.
std::string FullPath(const std::string& relative)
{
    char full[MAX_PATH];
    DWORD n = GetFullPathNameA(relative.c_str(), sizeof(full), full, 0);
    return n > 0 && n < sizeof(full) ? std::string(full) : "<no full path>";
}

// Opens the key below HKEY_LOCAL_MACHINE for query only and closes it again at once; 1 when it
// opens, 0 for any error.
int KeyExists(const std::string& key)
{
    HKEY h = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return 0;
    RegCloseKey(h);
    return 1;
}

// The silent run on a package file, with this machine's folders below root.
struct SilentEngine : CSilentSetup {
    // Creates root first, then points the Windows, system and program folders below it, so a run
    // writes nothing into the machine's own folders. The package is written to root\silent.pkg and
    // then opened and loaded. A failure there is recorded with EXPECT and the constructor carries
    // on.
    SilentEngine(const std::string& root, const std::string& bytes)
    {
        CreateDirectoryA(root.c_str(), 0);
        m_strWindowsDir = (char*)(root + "\\WINDOWS").c_str();
        m_strSystemDir = (char*)(root + "\\WINDOWS\\SYSTEM").c_str();
        m_strProgramDir = (char*)(root + "\\Program Files").c_str();
        std::string name = root + "\\silent.pkg";
        WriteBytes(name, bytes);
        EXPECT_TRUE(m_package.OpenPackageFile(name.c_str()));
        EXPECT_TRUE(LoadProject());
    }
};

// A project of two files; with a readme, a licence and a password when
// asked, whose text blocks stand between the record and the files.
std::string Project(const std::string& product, const std::string& mainDir, int texts, const char* password)
{
    // Each Raw value below matches the length of the Bytes that follow it: 11 for "readme text",
    // 12 for "licence text", 4 for "MZun".
    PackageBuilder b;
    b.Int(100).Str(product).Str("4.2").Str("Kv Silent Co").Str("");
    // With texts set, names are given for the readme and the licence, and their blocks are written
    // after the checksum; with texts 0 both names are empty and no blocks are written.
    b.Int(texts).Str(texts ? "README.TXT" : "").Int(texts).Str(texts ? "LICENSE.TXT" : "");
    b.Str(mainDir);
    // Two file records follow, both below %MAINDIR%; the second one puts its file in a subfolder.
    b.Int(2);
    b.Int(1).Str("%MAINDIR%\\a.txt").Int(0);
    b.Int(1).Str("%MAINDIR%\\sub\\b.txt").Int(0);
    b.Int(0);
    // The project stores only the CRC of the password, seeded with KV_PASSWORD_CRC_START, never
    // its text. With no password both fields are 0.
    b.Int(1).Int(password ? 1 : 0).Int(password ? (long)StringCrc32((char*)password, KV_PASSWORD_CRC_START) : 0);
    b.Str("").Str("").Str("").Str("").Int(0).Str("").Str("").Str("").Str("").Int(0);
    // The readme and licence blocks come after the checksum, between the record and the file
    // entries, so a run must step over them to reach the files.
    b.Checksum();
    if (texts) {
        b.Raw(11).Bytes("readme text");
        b.Raw(12).Bytes("licence text");
    }
    // The file entries, in the order of the two file records: a.txt holds "alpha", sub\b.txt 2000
    // bytes of 'b'.
    b.Entry("alpha", kDate, kTime).Entry(std::string(2000, 'b'), kDate, kTime);
    // The last block is what the run writes to WINDOWS\UNKV2.EXE, as InstallsWithTheDefaults
    // checks.
    b.Raw(4).Bytes("MZun");
    return b.bytes;
}

// Splits a report on CR LF. A tail with no CR LF keeps its text but gains the prefix "<no CR LF>",
// so a report that does not end its last line fails the comparison. For example "a\r\nb" gives
// {"a", "<no CR LF>b"}. Empty text gives no lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find("\r\n", at);
        if (end == std::string::npos) {
            lines.push_back("<no CR LF>" + text.substr(at));
            break;
        }
        lines.push_back(text.substr(at, end - at));
        at = end + 2;
    }
    return lines;
}

}  // namespace

// The switches as people and deployment tools write them.
TEST(SetupCommandLine, Switches)
{
    // 603 characters, too long for the destination the parser holds.
    const std::string longPath = "C:\\" + std::string(600, 'd');
    struct Case {
        const char* what;
        std::string line;
        int understood, silent;
        int hasDestination;
        std::string destination;
        int hasPassword;
        std::string password;
        int hasLog;
        std::string log;
    } cases[] = {
        {"nothing", "", 1, 0, 0, "", 0, "", 0, ""},
        {"blanks only", " \t ", 1, 0, 0, "", 0, "", 0, ""},
        {"/S", "/S", 1, 1, 0, "", 0, "", 0, ""},
        {"/s in lower case", "/s", 1, 1, 0, "", 0, "", 0, ""},
        {"/D= takes the rest of the line, blanks and all", "/S /D=C:\\Zorva Test", 1, 1, 1, "C:\\Zorva Test", 0,
         "", 0, ""},
        {"blanks at the end are not part of it", "/S /D=C:\\Zorva Test  \t", 1, 1, 1, "C:\\Zorva Test", 0, "",
         0, ""},
        {"what looks like a switch after /D= is part of the path", "/S /D=C:\\a /LOG=x", 1, 1, 1,
         "C:\\a /LOG=x", 0, "", 0, ""},
        {"quotes around the whole switch", "/S \"/D=C:\\Zorva Test\"", 1, 1, 1, "C:\\Zorva Test", 0, "", 0, ""},
        {"quotes around the path", "/S /D=\"C:\\Zorva Test\"", 1, 1, 1, "C:\\Zorva Test", 0, "", 0, ""},
        {"only one pair of quotes is dropped", "/S /D=\"\"C:\\Z\"\"", 1, 1, 1, "\"C:\\Z\"", 0, "", 0, ""},
        {"an empty /D=", "/S /D=", 1, 1, 1, "", 0, "", 0, ""},
        {"/D= in lower case", "/S /d=C:\\z", 1, 1, 1, "C:\\z", 0, "", 0, ""},
        {"password and log", "/PASSWORD=Secret /S /LOG=C:\\setup.log", 1, 1, 0, "", 1, "Secret", 1,
         "C:\\setup.log"},
        {"values with blanks in quotes", "/S \"/LOG=C:\\my logs\\s.log\" /PASSWORD=\"a b\"", 1, 1, 0, "", 1,
         "a b", 1, "C:\\my logs\\s.log"},
        {"an empty password", "/S /PASSWORD=", 1, 1, 0, "", 1, "", 0, ""},
        {"all four", "/S /LOG=l.txt /PASSWORD=p /D=C:\\P F\\Z", 1, 1, 1, "C:\\P F\\Z", 1, "p", 1, "l.txt"},
        {"an unknown switch", "/S /DIR=C:\\x", 0, 1, 0, "", 0, "", 0, ""},
        {"an unknown switch before /S and /LOG=", "/DIR=C:\\x /S /LOG=l", 0, 1, 0, "", 0, "", 1, "l"},
        {"an argument too long, then /S", "/PASSWORD=" + std::string(600, 'p') + " /S", 0, 1, 0, "", 0, "", 0, ""},
        {"a switch that only starts like /S", "/SILENT", 0, 0, 0, "", 0, "", 0, ""},
        {"a word", "/S install", 0, 1, 0, "", 0, "", 0, ""},
        {"a quote not closed", "/S /PASSWORD=\"a b", 0, 1, 0, "", 0, "", 0, ""},
        {"a quote before /D= not closed", "/S \"/D=C:\\x", 0, 1, 0, "", 0, "", 0, ""},
        {"a destination too long to hold", "/S /D=" + longPath, 0, 1, 0, "", 0, "", 0, ""},
    };
    // Each case gets a parser of its own. The rows show that Parse carries on past an unknown word
    // or an argument that is too long, so a later /S or /LOG= is still set, while a value it
    // cannot read leaves its own switch unset.
    for (const Case& c : cases) {
        CSetupCommandLine line;
        EXPECT_EQ(line.Parse(c.line.c_str()), c.understood) << c.what;
        EXPECT_EQ(line.m_bSilent, c.silent) << c.what;
        EXPECT_EQ(line.m_bDestination, c.hasDestination) << c.what;
        EXPECT_EQ(std::string(line.m_szDestination), c.destination) << c.what;
        EXPECT_EQ(line.m_bPassword, c.hasPassword) << c.what;
        EXPECT_EQ(std::string(line.m_szPassword), c.password) << c.what;
        EXPECT_EQ(line.m_bLog, c.hasLog) << c.what;
        EXPECT_EQ(std::string(line.m_szLog), c.log) << c.what;
        // The error text is set exactly when Parse returns 0.
        EXPECT_EQ(line.m_szError[0] != 0, !c.understood) << c.what << ": " << line.m_szError;
    }
    CSetupCommandLine none;
    // A null command line is taken as an empty one: understood, with no switch set.
    EXPECT_EQ(none.Parse(0), 1);
    // The first problem is the one told.
    CSetupCommandLine two;
    // /X is unknown, and the quote before /Y is never closed. Only the first problem, /X, is told.
    EXPECT_EQ(two.Parse("/X \"/Y /S"), 0);
    EXPECT_STREQ(two.m_szError, "the setup does not know the argument: /X");
}

// A whole silent run: the files, the log, the Uninstall entry and the
// settings file with the pages' defaults (an earlier one kept as the
// backup), the readme and licence passed over, and the report.
TEST(SilentSetup, InstallsWithTheDefaults)
{
    // root is relative. The destination below is made absolute, because a relative destination
    // stops the run (see StopsBeforeWriting).
    const std::string root = "kvsilent";
    const std::string main = FullPath(root) + "\\Silent Main";
    SilentEngine e(root, Project("KvSilent", main, 1, 0));
    // An earlier settings file is put in the destination, and any old backup is removed, so the
    // test can show that the earlier file is moved to zorva.bak.
    CreateDirectoryA(main.c_str(), 0);
    WriteBytes(main + "\\zorva.ini", "earlier settings");
    DeleteFileA((main + "\\zorva.bak").c_str());

    CSetupCommandLine options;
    // Only /S is given: the destination is the project's main folder and every page keeps its
    // default.
    ASSERT_TRUE(options.Parse("/S"));
    std::string logFile = root + "\\report.txt";
    {
        CSilentReport report;
        ASSERT_TRUE(report.Open(logFile.c_str()));
        EXPECT_EQ(e.Run(options, report), KV_EXIT_DONE);
    }
    EXPECT_EQ(e.m_failures.GetSize(), 0);

    // The readme and licence blocks were passed over: the files are whole.
    EXPECT_EQ(ReadBytes(main + "\\a.txt"), "alpha");
    EXPECT_EQ(ReadBytes(main + "\\sub\\b.txt"), std::string(2000, 'b'));
    // The block after the file entries becomes the uninstaller in the Windows folder.
    EXPECT_EQ(ReadBytes(root + "\\WINDOWS\\UNKV2.EXE"), "MZun");
    std::string key = std::string(kUninstallKey) + "KvSilent";
    // The Uninstall entry is named after the product. It is removed at once so that a later run of
    // the test starts without it.
    EXPECT_TRUE(KeyExists(key));
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());

    // The expected settings are the page defaults encoded by the same class, so the file must
    // match them byte for byte. The size is pinned at 2277 as well.
    CProductSettings defaults;
    defaults.SetPageDefaults();
    unsigned char bytes[KV_SETTINGS_SIZE(KV_SERVICES_MAX)];
    int size = defaults.Encode(bytes);
    EXPECT_EQ(ReadBytes(main + "\\zorva.ini"), std::string((const char*)bytes, size));
    EXPECT_EQ(size, 2277);
    EXPECT_EQ(ReadBytes(main + "\\zorva.bak"), "earlier settings");

    std::string install = ReadBytes(main + "\\install.log");
    // "Application " (12 characters) plus "KvSilent " (9 characters) makes the 21 characters
    // compared.
    EXPECT_EQ(install.compare(0, 21, "Application KvSilent "), 0) << install;

    std::vector<std::string> lines = Lines(ReadBytes(logFile));
    std::vector<std::string> expect = {
        "Setup of KvSilent 4.2, silent",
        "Licence agreement: accepted by /S",
        "Destination: " + main,
        "Copying file:",
        "Copying file: " + main + "\\a.txt",
        "Copying file: " + main + "\\sub\\b.txt",
        "Creating program objects...",
        "Settings: " + main + "\\zorva.ini",
        "Done: CreateFolder " + main,
        "Done: CopyFile " + main + "\\a.txt",
        "Done: CopyFile " + main + "\\sub\\b.txt",
        "Done: CreateKey " + key,
        "Done: Application KvSilent 4.2",
        "Installed: exit code 0",
    };
    // The order of the lines is checked too: the header, the licence taken as accepted, the
    // destination, the copies, the settings file, one "Done:" line for each step, and the exit
    // code.
    EXPECT_EQ(lines, expect);
}

// The questions a silent run cannot ask: a password missing or wrong, a
// destination that is not a full path or longer than the page takes. The
// run stops before anything is written.
TEST(SilentSetup, StopsBeforeWriting)
{
    const std::string root = "kvsstop";
    const std::string base = FullPath(root);
    // base + "\" + (128 - base.size()) letters comes to base.size() + 1 + 128 - base.size() = 129
    // characters, one more than the page takes.
    const std::string long129 = base + "\\" + std::string(128 - base.size(), 'l');  // 129 characters
    struct Case {
        const char* what;
        const char* password;  // the project's, or none
        std::string line;
        std::string defaultDir;
        int code;
        std::string problem;  // the report's last line
    } cases[] = {
        {"no /PASSWORD=", "Secret", "/S /D=" + base + "\\p1", base + "\\d", KV_EXIT_STOPPED,
         "Stopped: the setup is protected by a password; give it with /PASSWORD="},
        {"a wrong password", "Secret", "/S /PASSWORD=secret /D=" + base + "\\p2", base + "\\d", KV_EXIT_STOPPED,
         "Stopped: the password given with /PASSWORD= is not the setup's password"},
        {"a relative destination", 0, "/S /D=Zorva Rel", base + "\\d", KV_EXIT_STOPPED,
         "Stopped: the destination \"Zorva Rel\" is not a full path (a drive and a backslash, or "
         "\\\\server\\share)"},
        {"a drive without a backslash", 0, "/S /D=C:Zorva", base + "\\d", KV_EXIT_STOPPED,
         "Stopped: the destination \"C:Zorva\" is not a full path (a drive and a backslash, or "
         "\\\\server\\share)"},
        {"an empty /D= does not fall back to the default", 0, "/S /D=", base + "\\d", KV_EXIT_STOPPED,
         "Stopped: the destination \"\" is not a full path (a drive and a backslash, or \\\\server\\share)"},
        {"a default that is not a full path", 0, "/S", "Zorva", KV_EXIT_STOPPED,
         "Stopped: the destination \"Zorva\" is not a full path (a drive and a backslash, or "
         "\\\\server\\share)"},
        {"longer than the page takes", 0, "/S /D=" + long129, base + "\\d", KV_EXIT_STOPPED,
         "Stopped: the destination " + long129 + " is longer than 128 characters"},
    };
    // Each case loads its project afresh on the same root. The assertions after the run find no
    // folder, key or uninstaller, because the run stopped before writing.
    for (const Case& c : cases) {
        SilentEngine e(root, Project("KvStop", c.defaultDir, 0, c.password));
        CSetupCommandLine options;
        ASSERT_TRUE(options.Parse(c.line.c_str())) << c.what;
        std::string logFile = root + "\\stop.txt";
        {
            CSilentReport report;
            ASSERT_TRUE(report.Open(logFile.c_str()));
            EXPECT_EQ(e.Run(options, report), c.code) << c.what;
        }
        std::vector<std::string> lines = Lines(ReadBytes(logFile));
        // The reason for the stop is the report's last line. An empty report compares as "", which
        // then fails.
        EXPECT_EQ(lines.empty() ? "" : lines.back(), c.problem) << c.what;
        // An empty log list means the run recorded nothing to undo, so it had begun no step.
        EXPECT_EQ(e.m_logList.GetSize(), 0) << c.what;
        EXPECT_FALSE(FileExists(root + "\\WINDOWS\\UNKV2.EXE")) << c.what;
        EXPECT_FALSE(KeyExists(std::string(kUninstallKey) + "KvStop")) << c.what;
        for (const char* dir : {"\\p1", "\\p2", "\\d", "\\Zorva Rel"})
            EXPECT_FALSE(FileExists(base + dir)) << c.what << " " << dir;
    }
}

// The password, as on the password page: case counts, and only its first
// 127 characters.
TEST(SilentSetup, Password)
{
    const std::string root = "kvpass";
    const std::string main = FullPath(root) + "\\Main";
    // The password page compares only the first 127 characters. A 128th character given is
    // dropped, and 126 characters do not match.
    const std::string long127(127, 'p');
    struct Case {
        const char* what;
        std::string password, given;
        int code;
    } cases[] = {
        {"the right one", "Secret", "Secret", KV_EXIT_DONE},
        {"another case", "Secret", "SECRET", KV_EXIT_STOPPED},
        {"128 characters given for a password of 127", long127, long127 + "x", KV_EXIT_DONE},
        {"126 of 127", long127, long127.substr(1), KV_EXIT_STOPPED},
    };
    for (const Case& c : cases) {
        SilentEngine e(root, Project("KvPass", main, 0, c.password.c_str()));
        CSetupCommandLine options;
        ASSERT_TRUE(options.Parse(("/S /PASSWORD=" + c.given).c_str())) << c.what;
        // The report is never opened: Run is used here only for its exit code and for the file it
        // leaves.
        CSilentReport report;
        EXPECT_EQ(e.Run(options, report), c.code) << c.what;
        // a.txt exists exactly when the run finished.
        EXPECT_EQ(FileExists(main + "\\a.txt"), c.code == KV_EXIT_DONE) << c.what;
        // Every case installs into the same folder and under the same Uninstall name, so each one
        // removes what the one before it left.
        DeleteFileA((main + "\\a.txt").c_str());
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "KvPass").c_str());
    }
}

// Failures do not stop a silent run; they end it with exit code 5 and
// are reported in the log, as the warning would list them.
TEST(SilentSetup, FailuresEndWithTheirCode)
{
    const std::string root = "kvsfail";
    const std::string base = FullPath(root);
    // root is created here, before SilentEngine does it, because the destination and the folder
    // that blocks a.txt must exist below it before the project is loaded.
    CreateDirectoryA(root.c_str(), 0);
    // The destination's first file is to go where a folder is.
    const std::string main = base + "\\Fail Main";
    CreateDirectoryA(main.c_str(), 0);
    // A folder named a.txt stands where the first file is to be copied, so copying that one file
    // fails.
    CreateDirectoryA((main + "\\a.txt").c_str(), 0);
    SilentEngine e(root, Project("KvSFail", main, 0, 0));
    CSetupCommandLine options;
    ASSERT_TRUE(options.Parse("/S"));
    std::string logFile = root + "\\fail.txt";
    {
        CSilentReport report;
        ASSERT_TRUE(report.Open(logFile.c_str()));
        // A failure does not stop the run: it finishes and returns KV_EXIT_FAILURES.
        EXPECT_EQ(e.Run(options, report), KV_EXIT_FAILURES);
    }
    std::vector<std::string> lines = Lines(ReadBytes(logFile));
    ASSERT_GE(lines.size(), 2u);
    // The failure is the next-to-last line of the report, just before the summary that counts it.
    EXPECT_EQ(lines[lines.size() - 2], "Failed: " + main + "\\a.txt is a folder, so the file of that name was not installed");
    EXPECT_EQ(lines.back(), "Installed with 1 failure: exit code 5");
    // The second file is still copied after the first one failed.
    EXPECT_EQ(ReadBytes(main + "\\sub\\b.txt"), std::string(2000, 'b'));
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "KvSFail").c_str());
}

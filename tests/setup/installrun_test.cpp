// The installation run without a window: the order of its log lines, what
// it shows as it goes, the uninstaller and its Uninstall entry, and entries
// whose target does not fit.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "setup/engine.h"
#include "tests/package/package_builder.h"

namespace {

const WORD kDate = DosDate(2021, 3, 4);
const WORD kTime = DosTime(10, 20, 30);
const char kUninstallKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

// Records what the run shows, one line per call.
struct Recorder : CInstallMonitor {
    std::vector<std::string> seen;
    void SetPosition(int current, int total) override
    {
        seen.push_back(std::to_string(current) + "/" + std::to_string(total));
    }
    void SetAction(char* text) override { seen.push_back(std::string("action ") + text); }
    void SetItem(char* text) override { seen.push_back(std::string("item ") + text); }
};

struct RunEngine : CInstallEngine {
    explicit RunEngine(const std::string& root)
    {
        CreateDirectoryA(root.c_str(), 0);
        m_strWindowsDir = (char*)(root + "\\WINDOWS").c_str();
        m_strSystemDir = (char*)(root + "\\WINDOWS\\SYSTEM").c_str();
        m_strProgramDir = (char*)(root + "\\Program Files").c_str();
    }
    void Load(const std::string& bytes, const std::string& name)
    {
        WriteBytes(name, bytes);
        ASSERT_TRUE(m_package.OpenPackageFile(name.c_str()));
        ASSERT_TRUE(LoadProject());
    }
};

std::string Value(const std::string& key, const char* name)
{
    HKEY h = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return "<no key>";
    char data[600] = {0};
    DWORD size = sizeof(data) - 1;
    DWORD type = 0;
    LONG r = RegQueryValueExA(h, name, 0, &type, (BYTE*)data, &size);
    RegCloseKey(h);
    if (r != ERROR_SUCCESS || type != REG_SZ)
        return "<no value>";
    return std::string(data, size);  // the stored size includes the NUL
}

}  // namespace

// A project with run commands, files (one over an existing file in backup
// mode), a folder entry, the uninstaller and a Start-menu folder with two
// programs: every kind of line, in the order the uninstaller undoes them.
TEST(InstallRun, LogOrderProgressAndUninstallEntry)
{
    const std::string root = "kvrun";
    RunEngine e(root);
    std::string main = root + "\\Zorva Run";
    PackageBuilder b;
    RecordHead(b, "KvRun Zorva", "%PROGRAM%\\Zorva").Int(4);
    b.Int(1).Str("%MAINDIR%\\a.txt").Int(0);
    b.Int(0).Str("%MAINDIR%\\DATA");
    b.Int(1).Str("%MAINDIR%\\DATA\\b.cfg").Int(3);
    b.Int(7).Str("%MAINDIR%\\ignored");
    b.Int(3);
    b.Int(4).Str("").Str("Zorva Run").Str("ZR");
    b.Int(5).Str("ZR").Str("Zorva").Str("").Str("%MAINDIR%\\a.txt").Str("-x").Str("%MAINDIR%").Str("").Str("");
    b.Int(5).Str("ZR").Str("Help").Str("").Str("%MAINDIR%\\DATA\\b.cfg").Str("").Str("").Str("").Str("");
    b.Int(1).Int(0).Int(0).Str("").Str("").Str("").Str("").Int(0).Str("").Str("");
    b.Str("end.exe").Str("start.exe").Int(0).Checksum();
    b.Entry("alpha", kDate, kTime).Entry("bravo", kDate, kTime);
    b.Raw(7).Bytes("MZimage");

    CreateDirectoryA(main.c_str(), 0);
    CreateDirectoryA((main + "\\DATA").c_str(), 0);
    WriteBytes(main + "\\DATA\\b.cfg", "old config");
    DeleteFileA((main + "\\DATA\\b.bak").c_str());  // left by an earlier run of the test
    e.Load(b.bytes, root + "\\run.pkg");
    EXPECT_EQ(std::string(e.m_strMainDir.GetBuffer(0)), root + "\\Program Files\\Zorva");

    Recorder shown;
    e.Install((char*)main.c_str(), &shown);

    std::vector<std::string> expectShown = {
        "0/5", "action Copying file:", "1/5", "item " + main + "\\a.txt", "2/5", "3/5",
        "item " + main + "\\DATA\\b.cfg", "4/5", "5/5", "action Creating program objects...", "item "};
    EXPECT_EQ(shown.seen, expectShown);

    std::string expectLog = "Application KvRun Zorva 1\r\n"
                            "Run end.exe\r\n"
                            "CreateObject Zorva Run\\Help.lnk\r\n"
                            "CreateObject Zorva Run\\Zorva.lnk\r\n"
                            "CreateFolder Zorva Run\r\n"
                            "CreateKey " + std::string(kUninstallKey) + "KvRun Zorva\r\n"
                            "CopyFile " + main + "\\DATA\\b.cfg\r\n"
                            "Rename \"" + main + "\\DATA\\b.cfg\" \"" + main + "\\DATA\\b.bak\"\r\n"
                            "CreateFolder " + main + "\\DATA\r\n"
                            "CopyFile " + main + "\\a.txt\r\n"
                            "CreateFolder " + main + "\r\n"
                            "Run start.exe\r\n";
    EXPECT_EQ(ReadBytes(main + "\\install.log"), expectLog);
    EXPECT_EQ(ReadBytes(main + "\\DATA\\b.bak"), "old config");
    EXPECT_EQ(ReadBytes(root + "\\WINDOWS\\UNKV2.EXE"), "MZimage");

    std::string key = std::string(kUninstallKey) + "KvRun Zorva";
    EXPECT_EQ(Value(key, "DisplayName"), std::string("KvRun Zorva 1") + '\0');
    EXPECT_EQ(Value(key, "UninstallString"),
              root + "\\WINDOWS\\unkv2.exe " + main + "\\install.log" + '\0');
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

// Edges of the run: no files, no uninstaller, a destination ending in a
// backslash, and an entry too long to expand, whose compressed entry is
// passed over so the next one is still found.
TEST(InstallRun, Edges)
{
    const std::string root = "kvedge";
    struct Case {
        std::string what;
        std::vector<std::string> targets;  // file entries, in order
        std::string destination;
        std::vector<std::string> positions;
        std::string log;  // the log's lines, top to bottom, without line ends
    } cases[] = {
        {"no files", {}, root + "\\empty", {"0/1", "1/1"},
         "Application KvEdge 1|CreateFolder " + root + "\\empty"},
        {"a destination ending in a backslash", {"%MAINDIR%a.txt"}, root + "\\slash\\", {"0/2", "1/2", "2/2"},
         "Application KvEdge 1|CopyFile " + root + "\\slash\\a.txt|CreateFolder " + root + "\\slash\\"},
        {"an entry that does not fit", {"%MAINDIR%\\" + std::string(240, 'x'), "%MAINDIR%\\b.txt"},
         root + "\\long-folder-with-a-longer-name", {"0/3", "1/3", "2/3", "3/3"},
         "Application KvEdge 1|CopyFile " + root + "\\long-folder-with-a-longer-name\\b.txt|CreateFolder " +
             root + "\\long-folder-with-a-longer-name"},
    };
    CreateDirectoryA(root.c_str(), 0);
    for (Case& c : cases) {
        RunEngine e(root);
        PackageBuilder b;
        RecordHead(b, "KvEdge").Int((long)c.targets.size());
        for (const std::string& t : c.targets)
            b.Int(1).Str(t).Int(0);
        b.Int(0);
        RecordTail(b, 0);  // no uninstaller: its image is never read
        for (size_t i = 0; i < c.targets.size(); ++i)
            b.Entry("file " + std::to_string(i), kDate, kTime);
        e.Load(b.bytes, root + "\\edge.pkg");
        std::string dir = c.destination;
        if (dir.back() == '\\')
            dir.pop_back();
        CreateDirectoryA(dir.c_str(), 0);

        Recorder shown;
        e.Install((char*)c.destination.c_str(), &shown);
        std::vector<std::string> positions;
        for (const std::string& s : shown.seen)
            if (isdigit((unsigned char)s[0]))
                positions.push_back(s);
        EXPECT_EQ(positions, c.positions) << c.what;
        std::string log = ReadBytes(dir + "\\install.log");
        std::string lines;
        for (size_t at = 0; at < log.size();) {
            size_t end = log.find("\r\n", at);
            if (end == std::string::npos)
                break;
            lines += (lines.empty() ? "" : "|") + log.substr(at, end - at);
            at = end + 2;
        }
        EXPECT_EQ(lines, c.log) << c.what;
        if (c.targets.size() == 2) {
            EXPECT_EQ(ReadBytes(dir + "\\b.txt"), "file 1") << c.what;
        }
        EXPECT_FALSE(FileExists(root + "\\WINDOWS\\UNKV2.EXE")) << c.what;
        EXPECT_EQ(Value(std::string(kUninstallKey) + "KvEdge", "DisplayName"), "<no key>") << c.what;
    }
}

// What the run cannot do is noted for the user, and the run goes on: a
// file whose folder is taken by a file, a path too long to expand, a log
// that cannot be written because the destination is a file.
TEST(InstallRun, FailuresAreNoted)
{
    const std::string root = "kvfail";
    CreateDirectoryA(root.c_str(), 0);
    WriteBytes(root + "\\taken", "a file where a folder should be");
    RunEngine e(root);
    PackageBuilder b;
    RecordHead(b, "KvFail").Int(3);
    b.Int(1).Str(root + "\\taken\\a.txt").Int(0);
    b.Int(1).Str("%MAINDIR%\\" + std::string(243, 'x')).Int(0);
    b.Int(1).Str(root + "\\fine.txt").Int(0);
    b.Int(0);
    RecordTail(b, 0);
    b.Entry("a", kDate, kTime).Entry("x", kDate, kTime).Entry("fine", kDate, kTime);
    e.Load(b.bytes, root + "\\fail.pkg");
    std::string destination = root + "\\taken";
    e.Install((char*)destination.c_str(), 0);

    std::vector<std::string> failures;
    for (int i = 0; i < e.m_failures.GetSize(); ++i)
        failures.push_back(e.m_failures[i].GetBuffer(0));
    std::vector<std::string> expect = {
        root + "\\taken\\a.txt could not be created",
        "%MAINDIR%\\" + std::string(243, 'x') + " was not installed: its path is too long",
        "the installation log " + destination + "\\install.log could not be written, so the product "
            "cannot be uninstalled",
    };
    EXPECT_EQ(failures, expect);
    EXPECT_EQ(ReadBytes(root + "\\fine.txt"), "fine");
}

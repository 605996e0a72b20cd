// The installation run without a window: the order of its log lines, what
// it shows as it goes, the uninstaller and its Uninstall entry, and entries
// whose target does not fit.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include <string>
#include <vector>

#include "package/pathnames.h"
#include "programs_folder.h"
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

// A folder of the test below the current directory, as a full path: the
// run takes no other destination.
std::string Full(const std::string& name)
{
    char current[MAX_PATH] = {0};
    GetCurrentDirectoryA(sizeof(current), current);
    std::string path = current;
    if (!path.empty() && path.back() != '\\')
        path += '\\';
    return path + name;
}

std::vector<std::string> Failures(CInstallEngine& e)
{
    std::vector<std::string> out;
    for (int i = 0; i < e.m_failures.GetSize(); ++i)
        out.push_back(e.m_failures[i].GetBuffer(0));
    return out;
}

// The log's lines, top to bottom, without their CR LF, joined by "|".
std::string LogLines(const std::string& path)
{
    std::string log = ReadBytes(path);
    std::string lines;
    for (size_t at = 0; at < log.size();) {
        size_t end = log.find("\r\n", at);
        if (end == std::string::npos)
            break;
        lines += (lines.empty() ? "" : "|") + log.substr(at, end - at);
        at = end + 2;
    }
    return lines;
}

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

// A REG_DWORD value as a number, or -1 when it is missing or of another
// type or size.
long long Number(const std::string& key, const char* name)
{
    HKEY h = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, key.c_str(), 0, KEY_QUERY_VALUE, &h) != ERROR_SUCCESS)
        return -1;
    unsigned char data[8] = {0};
    DWORD size = sizeof(data);
    DWORD type = 0;
    LONG r = RegQueryValueExA(h, name, 0, &type, data, &size);
    RegCloseKey(h);
    if (r != ERROR_SUCCESS || type != REG_DWORD || size != 4)
        return -1;
    return data[0] | data[1] << 8 | data[2] << 16 | (long long)data[3] << 24;
}

}  // namespace

// A project with run commands, files (one over an existing file in backup
// mode), a folder entry, the uninstaller and a Start-menu folder with two
// programs: every kind of line, in the order the uninstaller undoes them.
TEST(InstallRun, LogOrderProgressAndUninstallEntry)
{
    const std::string root = Full("kvrun");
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
    // What an earlier run of the test left would be carried into the log.
    DeleteFileA((main + "\\install.log").c_str());
    DeleteFileA((main + "\\DATA\\b.bak").c_str());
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
    EXPECT_EQ(Value(key, "QuietUninstallString"),
              root + "\\WINDOWS\\unkv2.exe /S " + main + "\\install.log" + '\0');
    EXPECT_EQ(Value(key, "DisplayVersion"), std::string("1") + '\0');
    EXPECT_EQ(Value(key, "Publisher"), std::string("") + '\0');
    EXPECT_EQ(Value(key, "InstallLocation"), main + '\0');
    // Neither program object's target is a program: the uninstaller's icon.
    EXPECT_EQ(Value(key, "DisplayIcon"), root + "\\WINDOWS\\unkv2.exe,0" + '\0');
    // "alpha" and "bravo": 10 bytes, the uninstaller's 7 not counted.
    EXPECT_EQ(Number(key, "EstimatedSize"), 1);
    EXPECT_EQ(Number(key, "NoModify"), 1);
    EXPECT_EQ(Number(key, "NoRepair"), 1);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    EXPECT_EQ(Value(key, "DisplayName"), "<no key>");
}

// The Uninstall entry's icon and size: the icon of the first program object
// whose shortcut gets one (its target names a program), else the
// uninstaller's; the size of the product files the run wrote, in KB
// rounded up, without files left in place, failed ones or the uninstaller.
TEST(InstallRun, UninstallEntryIconAndSize)
{
    const std::string root = Full("kvicon");
    const std::string main = root + "\\Main Dir";
    struct Object {
        int kind;  // 4 folder, 5 program
        std::string target;
    };
    struct File {
        std::string target;
        int mode;
        size_t size;
        bool newerInPlace;  // a newer file is there, kept by mode 1 (newer)
        bool damaged = false;  // its stream inflates whole, then fails its check
    };
    struct Case {
        std::string what;
        std::vector<Object> objects;
        std::vector<File> files;
        std::string icon;
        long long kb;
    } cases[] = {
        {"no objects, no files", {}, {}, root + "\\WINDOWS\\unkv2.exe,0", 0},
        {"the first program with a program target, after a folder and a text",
         {{4, ""}, {5, "%MAINDIR%\\readme.txt"}, {5, "%MAINDIR%\\BIN\\Zorva.EXE"}, {5, "%MAINDIR%\\other.exe"}},
         {{"%MAINDIR%\\a", 0, 1024, false}},
         main + "\\BIN\\Zorva.EXE,0", 1},
        {"\".exe\" in the middle of the target, as the shortcut has it",
         {{5, "C:\\x.exe.d\\y.cmd"}},
         {{"%MAINDIR%\\a", 0, 1000, false}, {"%MAINDIR%\\b", 0, 25, false}},
         "C:\\x.exe.d\\y.cmd,0", 2},
        {"a target too long to expand has no shortcut",
         {{5, "%MAINDIR%\\" + std::string(250, 'x') + ".exe"}, {5, "%MAINDIR%\\z.exe"}},
         {{"%MAINDIR%\\a", 0, 1025, false}},
         main + "\\z.exe,0", 2},
        {"a file kept in place, one that cannot be written and a damaged one are not counted",
         {},
         {{"%MAINDIR%\\kept", 1, 5000, true}, {root + "\\taken\\x", 0, 3000, false},
          {"%MAINDIR%\\damaged", 0, 4000, false, true}, {"%MAINDIR%\\c", 0, 1, false}},
         root + "\\WINDOWS\\unkv2.exe,0", 1},
        {"empty files", {}, {{"%MAINDIR%\\e", 0, 0, false}}, root + "\\WINDOWS\\unkv2.exe,0", 0},
    };
    CreateDirectoryA(root.c_str(), 0);
    WriteBytes(root + "\\taken", "a file where a folder should be");
    const std::string key = std::string(kUninstallKey) + "KvIcon";
    for (Case& c : cases) {
        RunEngine e(root);
        PackageBuilder b;
        b.Int(100).Str("KvIcon").Str("2.5").Str("Kv Company").Str("").Int(0).Str("").Int(0).Str("").Str("");
        b.Int((long)c.files.size());
        for (const File& f : c.files)
            b.Int(1).Str(f.target).Int(f.mode);
        b.Int((long)c.objects.size());
        for (size_t i = 0; i < c.objects.size(); ++i) {
            const Object& o = c.objects[i];
            if (o.kind == 4)
                b.Int(4).Str("").Str("Folder").Str("F" + std::to_string(i));
            else
                b.Int(5).Str("F0").Str("Object " + std::to_string(i)).Str("").Str(o.target).Str("")
                    .Str("").Str("").Str("");
        }
        RecordTail(b, 1);
        for (const File& f : c.files) {
            std::string stream = PackageBuilder::Compress(std::string(f.size, 'k'));
            if (f.damaged)
                stream.back() ^= 0x55;  // the Adler-32 check at its end
            b.RawEntry(stream, kDate, kTime);
        }
        b.Raw(4).Bytes("MZun");
        CreateDirectoryA(main.c_str(), 0);
        for (const File& f : c.files) {
            std::string path = f.target;
            if (path.compare(0, 9, "%MAINDIR%") == 0)
                path = main + path.substr(9);
            DeleteFileA(path.c_str());
            if (f.newerInPlace) {
                WriteBytes(path, "newer");  // written now: newer than the entry
            }
        }
        e.Load(b.bytes, root + "\\icon.pkg");
        e.Install((char*)main.c_str(), 0);
        EXPECT_EQ(Value(key, "DisplayIcon"), c.icon + '\0') << c.what;
        EXPECT_EQ(Number(key, "EstimatedSize"), c.kb) << c.what;
        EXPECT_EQ(Value(key, "Publisher"), std::string("Kv Company") + '\0') << c.what;
        EXPECT_EQ(Value(key, "DisplayVersion"), std::string("2.5") + '\0') << c.what;
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
    }
}

// Edges of the run: no files, no uninstaller, a destination ending in a
// backslash, and an entry too long to expand, whose compressed entry is
// passed over so the next one is still found.
TEST(InstallRun, Edges)
{
    const std::string root = Full("kvedge");
    struct Case {
        std::string what;
        std::vector<std::string> targets;  // file entries, in order
        std::string destination;
        std::vector<std::string> positions;
        std::string log;  // the log's lines, top to bottom, without line ends
        int uninstaller = 0;  // the record's flag: only 1 asks for the uninstaller
    } cases[] = {
        {"no files", {}, root + "\\empty", {"0/1", "1/1"},
         "Application KvEdge 1|CreateFolder " + root + "\\empty"},
        {"a destination ending in a backslash", {"%MAINDIR%a.txt"}, root + "\\slash\\", {"0/2", "1/2", "2/2"},
         "Application KvEdge 1|CopyFile " + root + "\\slash\\a.txt|CreateFolder " + root + "\\slash\\"},
        {"an entry that does not fit", {"%MAINDIR%\\" + std::string(240, 'x'), "%MAINDIR%\\b.txt"},
         root + "\\long-folder-with-a-longer-name", {"0/3", "1/3", "2/3", "3/3"},
         "Application KvEdge 1|CopyFile " + root + "\\long-folder-with-a-longer-name\\b.txt|CreateFolder " +
             root + "\\long-folder-with-a-longer-name"},
        // Kind, mode and target make 256 characters: one more than a run
        // buffer holds with its NUL.
        {"a raw entry of 256 characters", {root + "\\" + std::string(254 - root.size() - 1, 'r'), "%MAINDIR%\\b.txt"},
         root + "\\raw", {"0/3", "1/3", "2/3", "3/3"},
         "Application KvEdge 1|CopyFile " + root + "\\raw\\b.txt|CreateFolder " + root + "\\raw"},
        {"uninstaller flag 2", {}, root + "\\flag2", {"0/1", "1/1"},
         "Application KvEdge 1|CreateFolder " + root + "\\flag2", 2},
    };
    CreateDirectoryA(root.c_str(), 0);
    for (Case& c : cases) {
        RunEngine e(root);
        DeleteFileA((root + "\\WINDOWS\\UNKV2.EXE").c_str());  // left by an earlier run
        PackageBuilder b;
        RecordHead(b, "KvEdge").Int((long)c.targets.size());
        for (const std::string& t : c.targets)
            b.Int(1).Str(t).Int(0);
        b.Int(0);
        RecordTail(b, c.uninstaller);  // no uninstaller asked for: its image is never read
        for (size_t i = 0; i < c.targets.size(); ++i)
            b.Entry("file " + std::to_string(i), kDate, kTime);
        e.Load(b.bytes, root + "\\edge.pkg");
        std::string dir = c.destination;
        if (dir.back() == '\\')
            dir.pop_back();
        CreateDirectoryA(dir.c_str(), 0);
        DeleteFileA((dir + "\\install.log").c_str());

        Recorder shown;
        e.Install((char*)c.destination.c_str(), &shown);
        std::vector<std::string> positions;
        for (const std::string& s : shown.seen)
            if (isdigit((unsigned char)s[0]))
                positions.push_back(s);
        EXPECT_EQ(positions, c.positions) << c.what;
        EXPECT_EQ(LogLines(dir + "\\install.log"), c.log) << c.what;
        if (c.targets.size() == 2) {
            EXPECT_EQ(ReadBytes(dir + "\\b.txt"), "file 1") << c.what;
        }
        EXPECT_FALSE(FileExists(root + "\\WINDOWS\\UNKV2.EXE")) << c.what;
        EXPECT_EQ(Value(std::string(kUninstallKey) + "KvEdge", "DisplayName"), "<no key>") << c.what;
    }
}

// What the run cannot do is noted for the user, and the run goes on: a
// file whose folder is taken by a file, a path too long to expand, an
// earlier log that cannot be read (a folder of that name), which is left
// as it is and not replaced.
TEST(InstallRun, FailuresAreNoted)
{
    const std::string root = Full("kvfail");
    CreateDirectoryA(root.c_str(), 0);
    WriteBytes(root + "\\taken", "a file where a folder should be");
    std::string destination = root + "\\dest";
    CreateDirectoryA(destination.c_str(), 0);
    CreateDirectoryA((destination + "\\install.log").c_str(), 0);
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
    EXPECT_EQ(e.Install((char*)destination.c_str(), 0), 1);

    std::vector<std::string> expect = {
        root + "\\taken\\a.txt could not be created",
        "%MAINDIR%\\" + std::string(243, 'x') + " was not installed: its path is too long",
        "the installation log " + destination + "\\install.log of an earlier installation could not be "
            "read, so it was left as it is; this installation was not logged and cannot be uninstalled",
    };
    EXPECT_EQ(Failures(e), expect);
    EXPECT_EQ(ReadBytes(root + "\\fine.txt"), "fine");
    EXPECT_EQ(GetFileAttributesA((destination + "\\install.log").c_str()) & FILE_ATTRIBUTE_DIRECTORY,
              (DWORD)FILE_ATTRIBUTE_DIRECTORY);
}

// A destination the run cannot use, or too little free space for what the
// package inflates to, stops the run before its first write: no file, no
// uninstaller, no Uninstall entry, no log, and the reason in words.
TEST(InstallRun, StopsBeforeTheFirstWrite)
{
    const std::string root = Full("kvstop");
    CreateDirectoryA(root.c_str(), 0);
    WriteBytes(root + "\\taken", "a file where a folder should be");
    DeleteFileA((root + "\\WINDOWS\\UNKV2.EXE").c_str());
    // A Windows folder on another drive than the destinations below.
    const std::string otherWindows = "C:\\kvstop-windows";
    CreateDirectoryA(otherWindows.c_str(), 0);
    ULARGE_INTEGER free;
    ASSERT_TRUE(GetDiskFreeSpaceExA((root + "\\").c_str(), &free, 0, 0));
    // Each alone fits; together they do not.
    const unsigned long long most = free.QuadPart / 4 * 3;
    const std::string notFull = "\" is not a full path. Nothing has been installed.";
    const std::string noRoom = "There is not enough free space on the disk of ";
    struct Case {
        std::string what, destination, windows;
        unsigned long long files, uninstaller;
        std::string stopped;  // the reason, up to the free kilobytes when it names them
    } cases[] = {
        {"empty", "", "", 0, 0, "The destination directory \"" + notFull},
        {"relative", "kvstop rel", "", 0, 0, "The destination directory \"kvstop rel" + notFull},
        {"no drive", "\\kvstop", "", 0, 0, "The destination directory \"\\kvstop" + notFull},
        {"drive-relative", "C:kvstop", "", 0, 0, "The destination directory \"C:kvstop" + notFull},
        {"no such drive", "Q:\\", "", 0, 0,
         "The destination directory Q:\\ cannot be created. Nothing has been installed."},
        {"a file in the way", root + "\\taken\\sub", "", 0, 0,
         "The destination directory " + root + "\\taken\\sub cannot be created. Nothing has been installed."},
        {"a device", root + "\\NUL", "", 0, 0,
         "The destination directory " + root + "\\NUL cannot be created. Nothing has been installed."},
        {"files beyond any disk", root + "\\big", "", 1ULL << 60, 0,
         noRoom + root + "\\big: the installation needs 1125899906842624 KB, and "},
        {"files and uninstaller on one disk", root + "\\both", "", most, most,
         noRoom + root + "\\both: the installation needs " + std::to_string((2 * most + 1023) / 1024) +
             " KB, and "},
        {"uninstaller beyond its own disk", root + "\\unkv2", otherWindows, 1024, 1ULL << 60,
         noRoom + otherWindows + ": the uninstaller UNKV2.EXE needs 1125899906842624 KB, and "},
    };
    for (const Case& c : cases) {
        // What a run of a broken build may have left there.
        if (KvIsFullPath(c.destination.c_str())) {
            DeleteFileA((c.destination + "\\a.txt").c_str());
            DeleteFileA((c.destination + "\\install.log").c_str());
            RemoveDirectoryA(c.destination.c_str());
        }
        RunEngine e(root);
        if (!c.windows.empty())
            e.m_strWindowsDir = (char*)c.windows.c_str();
        PackageBuilder b;
        RecordHead(b, "KvStop").Int(1).Int(1).Str("%MAINDIR%\\a.txt").Int(0).Int(0);
        RecordTail(b, 1);
        b.Entry("alpha", kDate, kTime).Raw(7).Bytes("MZimage");
        e.Load(b.bytes, root + "\\stop.pkg");
        e.SetSpaceNeeded(c.files, c.uninstaller);
        EXPECT_EQ(e.Install((char*)c.destination.c_str(), 0), 0) << c.what;
        std::string stopped = e.m_strStopped.GetBuffer(0) ? e.m_strStopped.GetBuffer(0) : "";
        EXPECT_EQ(stopped.substr(0, c.stopped.size()), c.stopped) << c.what;
        if (c.stopped.compare(0, noRoom.size(), noRoom) == 0) {
            const std::string end = " KB are free. Nothing has been installed.";
            EXPECT_GE(stopped.size(), c.stopped.size() + end.size()) << c.what;
            EXPECT_EQ(stopped.substr(stopped.size() - end.size()), end) << c.what;
            EXPECT_TRUE(isdigit((unsigned char)stopped[c.stopped.size()])) << stopped;
        }
        EXPECT_TRUE(Failures(e).empty()) << c.what;
        if (KvIsFullPath(c.destination.c_str())) {
            EXPECT_FALSE(FileExists(c.destination + "\\a.txt")) << c.what;
            EXPECT_FALSE(FileExists(c.destination + "\\install.log")) << c.what;
        }
        EXPECT_FALSE(FileExists("kvstop rel")) << c.what;
        EXPECT_FALSE(FileExists(root + "\\big")) << c.what;
        EXPECT_FALSE(FileExists(root + "\\WINDOWS\\UNKV2.EXE")) << c.what;
        EXPECT_FALSE(FileExists(otherWindows + "\\UNKV2.EXE")) << c.what;
        EXPECT_EQ(Value(std::string(kUninstallKey) + "KvStop", "DisplayName"), "<no key>") << c.what;
    }
    // Room enough: the same package installs.
    RunEngine e(root);
    PackageBuilder b;
    RecordHead(b, "KvStop").Int(1).Int(1).Str("%MAINDIR%\\a.txt").Int(0).Int(0);
    RecordTail(b, 1);
    b.Entry("alpha", kDate, kTime).Raw(7).Bytes("MZimage");
    e.Load(b.bytes, root + "\\stop.pkg");
    e.SetSpaceNeeded(5, 7);
    EXPECT_EQ(e.Install((char*)(root + "\\fits\\deeper").c_str(), 0), 1);
    EXPECT_EQ(ReadBytes(root + "\\fits\\deeper\\a.txt"), "alpha");
    EXPECT_EQ(ReadBytes(root + "\\WINDOWS\\UNKV2.EXE"), "MZimage");
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, (std::string(kUninstallKey) + "KvStop").c_str());
}

// Targets that are not files of the product are passed over and listed,
// and the stream stays in step: a relative target, one without a drive,
// device names in any part; Start-menu objects whose names climb out of
// the Programs folder or name a device.
TEST(InstallRun, TargetsThatAreNotFiles)
{
    const std::string root = Full("kvnotfile");
    CreateDirectoryA(root.c_str(), 0);
    RunEngine e(root);
    std::string main = root + "\\main";
    PackageBuilder b;
    RecordHead(b, "KvNotFile").Int(8);
    b.Int(1).Str("kvnotfile-rel\\a.txt").Int(0);
    b.Int(1).Str("\\kvnotfile-nodrive\\b.txt").Int(0);
    b.Int(1).Str("%MAINDIR%\\CON").Int(0);
    b.Int(1).Str("%MAINDIR%\\aux.txt").Int(0);
    b.Int(1).Str("%MAINDIR%\\lpt1\\c.txt").Int(0);
    b.Int(0).Str("kvnotfile-folder");
    b.Int(0).Str("%MAINDIR%\\COM3.log");
    b.Int(1).Str("%MAINDIR%\\good.txt").Int(0);
    b.Int(6);
    b.Int(4).Str("").Str("..\\KvNotFile Out").Str("O1");
    b.Int(5).Str("O1").Str("Escape").Str("").Str("%MAINDIR%\\good.txt").Str("").Str("").Str("").Str("");
    b.Int(4).Str("").Str("KvNotFile").Str("OK");
    b.Int(5).Str("OK").Str("..\\..\\Deeper").Str("").Str("%MAINDIR%\\good.txt").Str("").Str("").Str("").Str("");
    b.Int(5).Str("OK").Str("COM1").Str("").Str("%MAINDIR%\\good.txt").Str("").Str("").Str("").Str("");
    b.Int(5).Str("OK").Str("Good").Str("").Str("%MAINDIR%\\good.txt").Str("").Str("").Str("").Str("");
    RecordTail(b, 0);
    for (int i = 0; i < 6; ++i)
        b.Entry("entry " + std::to_string(i), kDate, kTime);
    e.Load(b.bytes, root + "\\notfile.pkg");
    DeleteFileA((main + "\\install.log").c_str());
    EXPECT_EQ(e.Install((char*)main.c_str(), 0), 1);

    std::vector<std::string> expect = {
        "kvnotfile-rel\\a.txt was not installed: it is not a full path",
        "\\kvnotfile-nodrive\\b.txt was not installed: it is not a full path",
        main + "\\CON was not installed: it names a device",
        main + "\\aux.txt was not installed: it names a device",
        main + "\\lpt1\\c.txt was not installed: it names a device",
        "kvnotfile-folder was not installed: it is not a full path",
        main + "\\COM3.log was not installed: it names a device",
        "the Start-menu entry ..\\KvNotFile Out was not made: its name leaves the Programs folder",
        "the Start-menu entry Escape was not made: its name leaves the Programs folder",
        "the Start-menu entry ..\\..\\Deeper was not made: its name leaves the Programs folder",
        "the Start-menu entry COM1 was not made: its name names a device",
    };
    EXPECT_EQ(Failures(e), expect);
    EXPECT_EQ(ReadBytes(main + "\\good.txt"), "entry 5");
    EXPECT_EQ(LogLines(main + "\\install.log"),
              "Application KvNotFile 1|CreateObject KvNotFile\\Good.lnk|CreateFolder KvNotFile|CopyFile " + main +
              "\\good.txt|"
              "CreateFolder " + main);
    EXPECT_FALSE(FileExists("kvnotfile-rel"));
    EXPECT_FALSE(FileExists("kvnotfile-folder"));
    std::string programs = ProgramsFolder();
    ASSERT_FALSE(programs.empty());
    EXPECT_FALSE(FileExists(programs + "\\..\\KvNotFile Out"));
    EXPECT_FALSE(FileExists(programs + "\\..\\Escape.lnk"));
    EXPECT_TRUE(FileExists(programs + "\\KvNotFile\\Good.lnk"));
    DeleteFileA((programs + "\\KvNotFile\\Good.lnk").c_str());
    RemoveDirectoryA((programs + "\\KvNotFile").c_str());
}

// A line longer than the log takes is left out whole and listed: a product
// name of 500 characters loses the Application line, a run command of 508
// its Run line. The rest of the log is written.
TEST(InstallRun, LinesTooLongToLog)
{
    const std::string root = Full("kvlong");
    CreateDirectoryA(root.c_str(), 0);
    RunEngine e(root);
    std::string name(500, 'N');
    std::string command(508, 'r');
    PackageBuilder b;
    b.Int(100).Str(name).Str("1").Str("").Str("").Int(0).Str("").Int(0).Str("").Str("");
    b.Int(0).Int(0);
    b.Int(0).Int(0).Int(0).Str("").Str("").Str("").Str("").Int(0).Str("").Str("");
    b.Str(command).Str("ok.exe").Int(0).Checksum();
    e.Load(b.bytes, root + "\\long.pkg");
    std::string main = root + "\\main";
    DeleteFileA((main + "\\install.log").c_str());
    EXPECT_EQ(e.Install((char*)main.c_str(), 0), 1);
    std::vector<std::string> failures = Failures(e);
    ASSERT_EQ(failures.size(), 2u);
    std::string lead = "a line of the installation log is longer than 511 characters and was left out, so "
                       "the uninstall will not undo it: ";
    EXPECT_EQ(failures[0], lead + "Run " + command.substr(0, 96) + "...");
    EXPECT_EQ(failures[1], lead + "Application " + name.substr(0, 88) + "...");
    EXPECT_EQ(LogLines(main + "\\install.log"), "CreateFolder " + main + "|Run ok.exe");
}

// An installation over an earlier one carries the earlier log's lines that
// name what this run did not, below this run's lines, in their order; a
// line this run also wrote is not repeated (paths compared without regard
// to case or a closing backslash), except a file this run first moved to a
// backup, and a folder both name, which moves below with the earlier lines
// so that it is removed after the contents of both; Run lines, the earlier
// title and lines no uninstaller reads are dropped.
TEST(InstallRun, UpgradeCarriesTheEarlierLog)
{
    const std::string root = Full("kvup");
    CreateDirectoryA(root.c_str(), 0);
    std::string main = root + "\\main";
    std::string MAIN = main;
    for (char& c : MAIN)
        c = (char)toupper((unsigned char)c);
    CreateDirectoryA(main.c_str(), 0);
    WriteBytes(main + "\\r.txt", "the earlier version's r");
    DeleteFileA((main + "\\r.bak").c_str());
    const std::string key = std::string(kUninstallKey) + "KvUp";
    struct Line {
        std::string text;
        bool carried;
    } earlier[] = {
        {"Application KvUp 1", false},
        {"Run notepad.exe earlier", false},
        {"CreateObject KvUp\\Old.lnk", true},
        {"CreateObject KVUP\\new.LNK", false},
        {"CreateFolder kvup", true},
        {"CreateKey " + key, false},
        {"CreateKey " + key + " Old", true},
        {"CopyFile " + main + "\\b.txt", true},
        {"CopyFile " + MAIN + "\\A.TXT", false},
        // This run backs the file up: the uninstall puts it back, and it
        // stays, for it may hold the user's changes.
        {"CopyFile " + main + "\\r.txt", false},
        {"Rename \"" + main + "\\u.cfg\" \"" + main + "\\u.bak\"", true},
        {"copyfile " + main + "\\lower.txt", true},
        {"CreateFolder " + main + "\\data\\", true},
        {"CreateFolder " + main + "\\olddata", true},
        {"something else", false},
        {"", false},
        {"CopyFile " + main + "\\" + std::string(600, 'x'), false},
        // The longest line the setup writes is read whole; one more
        // character, and the uninstaller would ignore it.
        {"CopyFile " + main + "\\" + std::string(511 - 10 - main.size(), 'y'), true},
        {"CopyFile " + main + "\\" + std::string(512 - 10 - main.size(), 'z'), false},
        {"CreateFolder " + main, true},
        {"Run start earlier", false},
    };
    std::string old;
    for (const Line& l : earlier)
        old += l.text + "\r\n";
    WriteBytes(main + "\\install.log", old);

    RunEngine e(root);
    PackageBuilder b;
    RecordHead(b, "KvUp").Int(3);
    b.Int(1).Str("%MAINDIR%\\a.txt").Int(0);
    b.Int(0).Str("%MAINDIR%\\data");
    b.Int(1).Str("%MAINDIR%\\r.txt").Int(3);
    b.Int(2);
    b.Int(4).Str("").Str("KvUp").Str("UP");
    b.Int(5).Str("UP").Str("New").Str("").Str("%MAINDIR%\\a.txt").Str("").Str("").Str("").Str("");
    RecordTail(b, 1);
    b.Entry("alpha", kDate, kTime).Entry("r two", kDate, kTime).Raw(7).Bytes("MZimage");
    e.Load(b.bytes, root + "\\up.pkg");
    EXPECT_EQ(e.Install((char*)main.c_str(), 0), 1);
    EXPECT_TRUE(Failures(e).empty());

    // The folders both runs name go below, with the earlier lines.
    std::string expect = "Application KvUp 1|CreateObject KvUp\\New.lnk|CreateKey " + key + "|CopyFile " + main +
                         "\\r.txt|Rename \"" + main + "\\r.txt\" \"" + main + "\\r.bak\"|CopyFile " + main +
                         "\\a.txt";
    for (const Line& l : earlier)
        if (l.carried)
            expect += "|" + l.text;
    EXPECT_EQ(LogLines(main + "\\install.log"), expect);
    EXPECT_EQ(ReadBytes(main + "\\r.bak"), "the earlier version's r");

    std::string programs = ProgramsFolder();
    DeleteFileA((programs + "\\KvUp\\New.lnk").c_str());
    RemoveDirectoryA((programs + "\\KvUp").c_str());
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key.c_str());
}

// An earlier log larger than any the setup writes is not read: it is left
// as it is, and the run says so.
TEST(InstallRun, EarlierLogTooLargeIsLeftAlone)
{
    const std::string root = Full("kvbiglog");
    std::string main = root + "\\main";
    CreateDirectoryA(root.c_str(), 0);
    CreateDirectoryA(main.c_str(), 0);
    std::string line = "CopyFile " + main + "\\x.txt\r\n";
    std::string big;
    while (big.size() <= 16u * 1024 * 1024)
        big += line;
    WriteBytes(main + "\\install.log", big);
    RunEngine e(root);
    PackageBuilder b;
    RecordHead(b, "KvBigLog").Int(0).Int(0);
    RecordTail(b, 0);
    e.Load(b.bytes, root + "\\big.pkg");
    EXPECT_EQ(e.Install((char*)main.c_str(), 0), 1);
    EXPECT_EQ(Failures(e), std::vector<std::string>{
        "the installation log " + main + "\\install.log of an earlier installation could not be read, so it "
        "was left as it is; this installation was not logged and cannot be uninstalled"});
    EXPECT_TRUE(ReadBytes(main + "\\install.log") == big);
}

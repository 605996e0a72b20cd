// The installation engine without any window: extraction with the replace
// modes, time stamps and log lines, the uninstaller image, the log file and
// the search-path merge.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "alloc_failure.h"
#include "setup/engine.h"
#include "tests/package/package_builder.h"

namespace {

const WORD kDate = DosDate(2020, 6, 15);
const WORD kTime = DosTime(12, 0, 0);

struct TestEngine : CInstallEngine {
    TestEngine()
    {
        m_strWindowsDir = (char*)"C:\\WINDOWS";
        m_strSystemDir = (char*)"C:\\WINDOWS\\SYSTEM";
        m_strProgramDir = (char*)"C:\\Program Files";
    }
    // Opens the bytes as the package stream.
    void Open(const std::string& bytes, const char* name = "engine.pkg")
    {
        WriteBytes(name, bytes);
        ASSERT_TRUE(m_package.OpenPackageFile(name));
    }
    int Copy(const std::string& entry)
    {
        char buffer[256];
        strcpy(buffer, entry.c_str());
        return CopyCompressedFile(buffer);
    }
    std::vector<std::string> Log()
    {
        std::vector<std::string> out;
        for (int i = 0; i < m_logList.GetSize(); ++i)
            out.push_back(m_logList[i].GetBuffer(0));
        return out;
    }
    unsigned long Marker()
    {
        int value = 0;
        ReadInt(&m_package, &value, 0);
        return (unsigned long)(unsigned)value;
    }
};

using Lines = std::vector<std::string>;

std::string Noise(size_t n, unsigned seed)
{
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = (char)(seed >> 16);
    }
    return s;
}

// Creates the folders of a relative test path one by one.
void MakeFolders(const std::string& path)
{
    for (size_t i = 0; i < path.size(); ++i)
        if (path[i] == '\\' || path[i] == '/')
            CreateDirectoryA(path.substr(0, i).c_str(), 0);
}

}  // namespace

TEST(Extraction, ReplaceModes)
{
    // kSame: an older file that already holds the entry's bytes.
    enum Existing { kNone, kEqual, kNewer, kOlder, kNewerDate, kSame };
    struct Case {
        char mode;
        Existing existing;
        bool replaced;  // the target holds the new bytes afterwards
        bool copyLine;
        bool backup;
    } cases[] = {
        {'0', kNone, true, true, false},   {'0', kNewer, true, true, false},
        {'1', kNone, true, true, false},   {'1', kEqual, false, false, false},
        {'1', kNewer, false, false, false}, {'1', kOlder, true, false, false},
        {'1', kNewerDate, false, false, false},
        {'2', kNone, true, true, false},   {'2', kEqual, true, false, false},
        {'2', kNewer, false, false, false}, {'2', kOlder, true, false, false},
        {'3', kNone, true, true, false},   {'3', kEqual, true, true, true},
        // Backing up a file that holds the new bytes would only copy the new
        // file: it is left in place, and nothing is logged.
        {'3', kSame, true, false, false},
        {'7', kNewer, true, true, false},
    };
    CreateDirectoryA("kvt", 0);
    CreateDirectoryA("kvt\\modes", 0);
    int n = 0;
    for (const Case& c : cases) {
        std::string dir = "kvt\\modes\\case" + std::to_string(n++);
        std::string target = dir + "\\file.txt";
        std::string backup = dir + "\\file.bak";
        DeleteFileA(target.c_str());
        DeleteFileA(backup.c_str());
        std::string what = std::string("mode ") + c.mode + " existing " + std::to_string(c.existing);
        if (c.existing != kNone) {
            MakeFolders(target);
            WriteBytes(target, c.existing == kSame ? "new contents" : "old contents");
            WORD date = kDate, time = kTime;
            if (c.existing == kSame)
                time = DosTime(11, 0, 0);
            if (c.existing == kNewer)
                time = DosTime(12, 0, 2);
            if (c.existing == kOlder)
                time = DosTime(11, 59, 58);
            if (c.existing == kNewerDate) {
                date = DosDate(2020, 6, 16);
                time = DosTime(0, 0, 0);
            }
            ASSERT_TRUE(StampFile(target, date, time)) << what;
        }
        PackageBuilder b;
        b.Entry("new contents", kDate, kTime).Raw(0xC0FFEE);
        TestEngine e;
        e.Open(b.bytes);
        EXPECT_TRUE(e.Copy(std::string("0") + c.mode + target)) << what;
        EXPECT_EQ(e.Marker(), 0xC0FFEEul) << what;  // the stream stands behind the entry
        // The times first: reading the contents may move the last-access time.
        WORD date, time, accessDate, accessTime;
        FileStamp(target, &date, &time);
        FileStamp(target, &accessDate, &accessTime, true);
        EXPECT_EQ(ReadBytes(target), c.replaced ? "new contents" : "old contents") << what;
        if (c.existing == kSame) {
            EXPECT_EQ(time, DosTime(11, 0, 0)) << what;  // left untouched
        } else if (c.replaced) {
            EXPECT_EQ(date, kDate) << what;
            EXPECT_EQ(time, kTime) << what;
            EXPECT_EQ(accessDate, kDate) << what;
            EXPECT_EQ(accessTime, kTime) << what;
        }
        Lines expected;
        if (c.backup)
            expected.push_back("Rename \"" + target + "\" \"" + backup + "\"");
        if (c.copyLine)
            expected.push_back("CopyFile " + target);
        EXPECT_EQ(e.Log(), expected) << what;
        EXPECT_EQ(ReadBytes(backup), c.backup ? "old contents" : "<missing>") << what;
    }
}

TEST(Extraction, BackupNames)
{
    struct Case {
        const char* target;
        const char* backup;  // null: the file cannot be backed up and stays as it is
        std::vector<std::string> taken;  // files made beforehand (a name ending in \ a folder)
    } cases[] = {
        // The first dot of the file name: the folders keep theirs, and two
        // files of one dotted folder keep distinct backups.
        {"kvt\\backup\\My.Dir\\app.exe", "kvt\\backup\\My.Dir\\app.bak", {}},
        {"kvt\\backup\\My.Dir\\lib.v2.dll", "kvt\\backup\\My.Dir\\lib.bak", {}},
        {"kvt\\backup\\nodot\\README", "kvt\\backup\\nodot\\README.bak", {}},
        {"kvt\\backup\\slash/Zorva 2.0/zorva.cfg", "kvt\\backup\\slash/Zorva 2.0/zorva.bak", {}},
        // A name that is taken is never used: an older backup, a folder, or
        // the file itself; the next free one is.
        {"kvt\\backup\\older\\data.txt", "kvt\\backup\\older\\data.b02",
         {"kvt\\backup\\older\\data.bak", "kvt\\backup\\older\\DATA.B01"}},
        {"kvt\\backup\\held\\data.txt", "kvt\\backup\\held\\data.b01", {"kvt\\backup\\held\\data.bak\\"}},
        {"kvt\\backup\\same\\settings.bak", "kvt\\backup\\same\\settings.b01", {}},
        {"kvt\\backup\\same\\Notes.BAK", "kvt\\backup\\same\\Notes.b01", {}},
        // Every name taken: the file stays as it is; all but the last
        // one: the last is used.
        {"kvt\\backup\\full\\x.txt", 0, {}},
        {"kvt\\backup\\last\\x.txt", "kvt\\backup\\last\\x.b99", {}},
    };
    for (int i = 0; i < 100; ++i) {
        char name[64];
        snprintf(name, sizeof(name), i ? "kvt\\backup\\full\\x.b%02d" : "kvt\\backup\\full\\x.bak", i);
        cases[8].taken.push_back(name);
        snprintf(name, sizeof(name), i ? "kvt\\backup\\last\\x.b%02d" : "kvt\\backup\\last\\x.bak", i);
        if (i < 99)
            cases[9].taken.push_back(name);
    }
    PackageBuilder b;
    for (const Case& c : cases) {
        MakeFolders(c.target);
        WriteBytes(c.target, std::string("old ") + c.target);
        if (c.backup)
            DeleteFileA(c.backup);  // left by an earlier run of the test
        for (const std::string& t : c.taken) {
            if (t.back() == '\\')
                CreateDirectoryA(t.substr(0, t.size() - 1).c_str(), 0);
            else
                WriteBytes(t, "taken " + t);
        }
        b.Entry(std::string("new ") + c.target, kDate, kTime);
    }
    b.Raw(0xC0FFEE);
    // A file on the way to the targets, of the name the whole path's first
    // dot would give.
    WriteBytes("kvt\\backup\\My.bak", "not ours");

    TestEngine e;
    e.Open(b.bytes);
    Lines expected;
    for (const Case& c : cases) {
        EXPECT_EQ(e.Copy(std::string("03") + c.target), c.backup ? 1 : 0) << c.target;
        if (c.backup) {
            expected.push_back(std::string("Rename \"") + c.target + "\" \"" + c.backup + "\"");
            expected.push_back(std::string("CopyFile ") + c.target);
        }
    }
    EXPECT_EQ(e.Marker(), 0xC0FFEEul);  // skipped entries keep the stream in step
    EXPECT_EQ(e.Log(), expected);
    for (const Case& c : cases) {
        EXPECT_EQ(ReadBytes(c.target), std::string(c.backup ? "new " : "old ") + c.target);
        if (c.backup) {
            EXPECT_EQ(ReadBytes(c.backup), std::string("old ") + c.target);
        }
        for (const std::string& t : c.taken) {
            if (t.back() == '\\') {
                EXPECT_TRUE(FolderExists(t.substr(0, t.size() - 1))) << t;
            } else {
                EXPECT_EQ(ReadBytes(t), "taken " + t);
            }
        }
    }
    EXPECT_EQ(ReadBytes("kvt\\backup\\My.bak"), "not ours");
}

TEST(Extraction, SizesAndStreams)
{
    struct Case {
        const char* name;
        std::string data;
    } cases[] = {
        {"empty", ""},
        {"exactly512", Noise(512, 1)},
        {"exactly1024", Noise(1024, 2)},
        {"text512", std::string(512, 'a')},
        {"big", Noise(100000, 3) + std::string(70000, 'z')},
    };
    PackageBuilder b;
    for (const Case& c : cases)
        b.Entry(c.data, kDate, kTime);
    b.RawEntry("", kDate, kTime);  // an entry without any data
    b.Raw(0xC0FFEE);
    TestEngine e;
    e.Open(b.bytes);
    Lines expected;
    for (const Case& c : cases) {
        std::string target = std::string("kvt\\sizes\\deep\\") + c.name + ".bin";
        EXPECT_TRUE(e.Copy("00" + target)) << c.name;
        EXPECT_EQ(ReadBytes(target), c.data) << c.name;
        expected.push_back("CopyFile " + target);
    }
    EXPECT_TRUE(e.Copy("00kvt\\sizes\\zero.bin"));
    EXPECT_EQ(ReadBytes("kvt\\sizes\\zero.bin"), "");
    WORD date, time;
    FileStamp("kvt\\sizes\\zero.bin", &date, &time);
    EXPECT_EQ(date, kDate);
    EXPECT_EQ(time, kTime);
    expected.push_back("CopyFile kvt\\sizes\\zero.bin");
    EXPECT_EQ(e.Marker(), 0xC0FFEEul);
    EXPECT_EQ(e.Log(), expected);
}

// Files one after another in a folder, in another, and in one removed
// since the file before: each one is created, its folders made again where
// they went.
TEST(Extraction, FoldersOfConsecutiveFiles)
{
    struct Step {
        const char* target;
        bool removeFoldersFirst;  // kvt\again and all in it go before this file
    } steps[] = {
        {"kvt\\again\\sub\\a.txt", false}, {"kvt\\again\\sub\\b.txt", false},
        {"kvt\\again\\sub\\c.txt", true},  {"kvt\\again\\other\\d.txt", false},
        {"kvt\\again\\sub\\e.txt", false}, {"kvt\\again\\other\\f.txt", true},
        {"kvt\\again\\other\\g.txt", true},
    };
    PackageBuilder b;
    for (const Step& step : steps)
        b.Entry(step.target, kDate, kTime);
    b.Raw(0xC0FFEE);
    TestEngine e;
    e.Open(b.bytes);
    Lines expected;
    for (const Step& step : steps) {
        if (step.removeFoldersFirst) {
            for (const char* name : {"a", "b", "c", "d", "e", "f", "g"}) {
                DeleteFileA((std::string("kvt\\again\\sub\\") + name + ".txt").c_str());
                DeleteFileA((std::string("kvt\\again\\other\\") + name + ".txt").c_str());
            }
            RemoveDirectoryA("kvt\\again\\sub");
            RemoveDirectoryA("kvt\\again\\other");
            ASSERT_TRUE(RemoveDirectoryA("kvt\\again"));
        }
        EXPECT_TRUE(e.Copy(std::string("00") + step.target)) << step.target;
        EXPECT_EQ(ReadBytes(step.target), step.target);
        expected.push_back(std::string("CopyFile ") + step.target);
    }
    EXPECT_EQ(e.Marker(), 0xC0FFEEul);
    EXPECT_EQ(e.Log(), expected);
}

// Entries larger than every buffer of the extraction: a run of one letter
// packs so small that one read holds all of it while its output takes many
// pieces, and noise takes several reads. In backup mode the existing file is compared piece by piece: only
// one that holds the very bytes is left alone; one that differs anywhere,
// even only at its end or in its length, is backed up.
TEST(Extraction, LargeEntriesInPieces)
{
    const std::string letters(1500000, 'k');
    const std::string noise = Noise(300000, 6);
    std::string lastByte = letters;
    lastByte[lastByte.size() - 1] = 'x';
    struct Case {
        const char* name;
        const std::string* data;
        char mode;
        std::string existing;  // empty: no file there before
        bool backup;
    } cases[] = {
        {"letters", &letters, '0', "", false},
        {"noise", &noise, '0', "", false},
        {"same", &letters, '3', letters, false},
        {"samenoise", &noise, '3', noise, false},
        {"lastbyte", &letters, '3', lastByte, true},
        {"shorter", &letters, '3', letters.substr(0, 200000), true},
        {"longer", &noise, '3', noise + "!", true},
    };
    CreateDirectoryA("kvt", 0);
    CreateDirectoryA("kvt\\large", 0);
    PackageBuilder b;
    for (const Case& c : cases)
        b.Entry(*c.data, kDate, kTime);
    b.Raw(0xC0FFEE);
    for (const Case& c : cases) {
        std::string target = std::string("kvt\\large\\") + c.name + ".bin";
        std::string backup = std::string("kvt\\large\\") + c.name + ".bak";
        DeleteFileA(target.c_str());
        DeleteFileA(backup.c_str());
        if (!c.existing.empty())
            WriteBytes(target, c.existing);
    }
    TestEngine e;
    e.Open(b.bytes);
    Lines expected;
    for (const Case& c : cases) {
        std::string target = std::string("kvt\\large\\") + c.name + ".bin";
        std::string backup = std::string("kvt\\large\\") + c.name + ".bak";
        EXPECT_TRUE(e.Copy(std::string("0") + c.mode + target)) << c.name;
        EXPECT_TRUE(ReadBytes(target) == *c.data) << c.name;
        if (c.backup) {
            EXPECT_TRUE(ReadBytes(backup) == c.existing) << c.name;
            expected.push_back("Rename \"" + target + "\" \"" + backup + "\"");
        } else {
            EXPECT_FALSE(FileExists(backup)) << c.name;
        }
        if (c.existing.empty() || c.backup)
            expected.push_back("CopyFile " + target);
    }
    EXPECT_EQ(e.Marker(), 0xC0FFEEul);
    EXPECT_EQ(e.Log(), expected);
    EXPECT_EQ(e.m_failures.GetSize(), 0);
}

// A file is put in place only when its new contents are whole: a target
// that cannot be made, a damaged entry, or a read-only file in the way
// leaves every file as it was (in backup mode too: the old file is not
// moved), logs nothing, and leaves no temporary file behind.
TEST(Extraction, FailedEntriesChangeNothingAndKeepTheStreamInStep)
{
    CreateDirectoryA("kvt", 0);
    CreateDirectoryA("kvt\\bad", 0);
    WriteBytes("kvt\\blocker", "a file where a folder would have to be");
    std::string damaged = PackageBuilder::Compress(Noise(3000, 4));
    damaged[damaged.size() / 2] ^= 0x55;
    std::string trailing = PackageBuilder::Compress("sound, then junk") + "junk";
    std::string cut = PackageBuilder::Compress(Noise(2000, 5));
    cut.resize(cut.size() - 600);
    struct Case {
        const char* entry;
        std::string stored;  // the entry's raw (compressed) bytes
        const char* old;     // the target's contents beforehand, or null
        bool readOnly;
        const char* result;  // the target's contents afterwards (null: none)
    } cases[] = {
        {"00kvt\\blocker\\first.txt", PackageBuilder::Compress("first"), 0, false, 0},
        {"00kvt\\bad\\second.txt", PackageBuilder::Compress("second"), 0, false, "second"},
        {"00kvt\\bad\\damaged.bin", damaged, 0, false, 0},
        {"03kvt\\bad\\damaged.cfg", damaged, "user's own", false, "user's own"},
        {"00kvt\\bad\\damaged.ini", damaged, "user's own", false, "user's own"},
        {"00kvt\\bad\\third.txt", PackageBuilder::Compress("third"), 0, false, "third"},
        {"03kvt\\bad\\trailing.txt", trailing, "user's own", false, "user's own"},
        {"00kvt\\bad\\cut.bin", cut, 0, false, 0},
        {"00kvt\\bad\\readonly.txt", PackageBuilder::Compress("new"), "read-only", true, "read-only"},
        {"00kvt\\bad\\fourth.txt", PackageBuilder::Compress("fourth"), 0, false, "fourth"},
    };
    // What an earlier run of the test may have left.
    DeleteFileA("kvt\\bad\\damaged.bak");
    DeleteFileA("kvt\\bad\\trailing.bak");
    PackageBuilder b;
    for (const Case& c : cases) {
        std::string target = c.entry + 2;
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileA(target.c_str());
        if (c.old) {
            WriteBytes(target, c.old);
            if (c.readOnly) {
                ASSERT_TRUE(SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_READONLY));
            }
        }
        b.RawEntry(c.stored, kDate, kTime);
        if (std::string(c.entry).find("third") != std::string::npos)
            b.Entry("skipped", kDate, kTime);
    }
    b.Raw(0xC0FFEE);
    TestEngine e;
    e.Open(b.bytes);
    Lines expected;
    for (const Case& c : cases) {
        std::string target = c.entry + 2;
        bool written = c.result && !c.old;
        EXPECT_EQ(e.Copy(c.entry), written ? 1 : 0) << target;
        if (target.find("third") != std::string::npos)
            e.SkipCompressedFile();
        if (written)
            expected.push_back("CopyFile " + target);
    }
    EXPECT_EQ(e.Marker(), 0xC0FFEEul);
    // Only what the run wrote is logged: the uninstaller removes what the
    // log names.
    EXPECT_EQ(e.Log(), expected);
    for (const Case& c : cases) {
        std::string target = c.entry + 2;
        EXPECT_EQ(ReadBytes(target), c.result ? c.result : "<missing>") << target;
        SetFileAttributesA(target.c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    EXPECT_FALSE(FileExists("kvt\\bad\\damaged.bak"));
    EXPECT_FALSE(FileExists("kvt\\bad\\trailing.bak"));
    EXPECT_FALSE(FileExists("kvt\\bad\\" KV_TEMP_NAME));
    EXPECT_EQ(e.m_failures.GetSize(), 7);
}

TEST(Extraction, UninstallerImage)
{
    std::string image = "MZ" + Noise(5000, 6);
    PackageBuilder b;
    b.Raw((unsigned long)image.size()).Bytes(image);
    TestEngine e;
    e.Open(b.bytes);
    char path[] = "kvt\\windows\\UNKV2.EXE";
    MakeFolders(path);
    WriteBytes(path, "an earlier uninstaller");
    EXPECT_TRUE(e.CopyFileA(path));
    EXPECT_EQ(ReadBytes(path), image);
    EXPECT_FALSE(FileExists("kvt\\windows\\" KV_TEMP_NAME));
    EXPECT_TRUE(e.m_logList.GetSize() == 0);
    EXPECT_EQ(e.m_package.GetPosition(), b.bytes.size());

    // A target that cannot be created: the image itself stays unread. (A
    // package open in another engine cannot be written over: each has its
    // own file.)
    TestEngine f;
    f.Open(b.bytes, "engine-f.pkg");
    WriteBytes("kvt\\blocker", "file");
    char blocked[] = "kvt\\blocker\\UNKV2.EXE";
    EXPECT_FALSE(f.CopyFileA(blocked));
    EXPECT_EQ(f.m_package.GetPosition(), 4u);

    // A short image: the copy reports it, and the uninstaller already
    // there stays whole.
    TestEngine g;
    g.Open(b.bytes.substr(0, 3000), "engine-g.pkg");
    EXPECT_FALSE(g.CopyFileA(path));
    EXPECT_EQ(ReadBytes(path), image);
    EXPECT_FALSE(FileExists("kvt\\windows\\" KV_TEMP_NAME));
}

// A run that did not end leaves its journal; the next run in the same main
// directory undoes what it did before installing: its new files and
// temporary files go, every backed-up file is back under its own name.
TEST(Journal, AKilledRunIsUndoneByTheNext)
{
    const std::string dir = "kvt\\journal";
    MakeFolders(dir + "\\sub\\");
    // What an earlier run of the test may have left.
    for (const char* stem : {"a", "b", "sub\\c", "sub\\new", "keep"})
        for (const char* ext : {".txt", ".bak", ".b01", ".b02"})
            DeleteFileA((dir + "\\" + stem + ext).c_str());
    DeleteFileA((dir + "\\" KV_JOURNAL_NAME).c_str());
    const char* names[] = {"a.txt", "b.txt", "sub\\c.txt"};
    for (const char* name : names)
        WriteBytes(dir + "\\" + name, std::string("user's ") + name);
    WriteBytes(dir + "\\a.bak", "an older backup");
    PackageBuilder b;
    for (const char* name : names)
        b.Entry(std::string("first run's ") + name, kDate, kTime);
    b.Entry("new file", kDate, kTime);
    {
        // The first run: three backups and a new file, then it ends without
        // its journal's end, as a killed run does.
        TestEngine first;
        first.Open(b.bytes);
        first.m_strMainDir = (char*)dir.c_str();
        first.OpenJournal();
        ASSERT_TRUE(first.m_journal.IsOpen());
        for (const char* name : names)
            EXPECT_TRUE(first.Copy("03" + dir + "\\" + name));
        EXPECT_TRUE(first.Copy("00" + dir + "\\sub\\new.txt"));
        EXPECT_EQ(ReadBytes(dir + "\\a.b01"), "user's a.txt");
        EXPECT_TRUE(FileExists(dir + "\\" KV_JOURNAL_NAME));
    }
    EXPECT_EQ(ReadBytes(dir + "\\b.txt"), "first run's b.txt");
    // What a kill between the steps of one file leaves: the temporary file,
    // and a line cut short by the kill (its step was never begun).
    WriteBytes(dir + "\\sub\\" KV_TEMP_NAME, "half a fi");
    WriteBytes(dir + "\\keep.txt", "not the run's");
    {
        HANDLE journal = CreateFileA((dir + "\\" KV_JOURNAL_NAME).c_str(), GENERIC_WRITE, 0, 0, OPEN_EXISTING,
                                     FILE_ATTRIBUTE_NORMAL, 0);
        ASSERT_NE(journal, INVALID_HANDLE_VALUE);
        SetFilePointer(journal, 0, 0, FILE_END);
        std::string tail = "Temp " + dir + "\\sub\\" KV_TEMP_NAME "\r\nTemp " + dir + "\\keep.txt\r\nNew " + dir +
                           "\\keep.txt";
        DWORD written = 0;
        WriteFile(journal, tail.data(), (DWORD)tail.size(), &written, 0);
        CloseHandle(journal);
    }

    TestEngine second;
    second.m_strMainDir = (char*)dir.c_str();
    second.OpenJournal();
    EXPECT_EQ(second.m_failures.GetSize(), 0);
    for (const char* name : names) {
        EXPECT_EQ(ReadBytes(dir + "\\" + name), std::string("user's ") + name) << name;
    }
    EXPECT_EQ(ReadBytes(dir + "\\a.bak"), "an older backup");
    EXPECT_FALSE(FileExists(dir + "\\a.b01"));
    EXPECT_FALSE(FileExists(dir + "\\b.bak"));
    EXPECT_FALSE(FileExists(dir + "\\sub\\c.bak"));
    EXPECT_FALSE(FileExists(dir + "\\sub\\new.txt"));
    EXPECT_FALSE(FileExists(dir + "\\sub\\" KV_TEMP_NAME));
    // Only a file of the temporary name is taken for a leftover, and only a
    // complete line is a step.
    EXPECT_EQ(ReadBytes(dir + "\\keep.txt"), "not the run's");
    // The second run keeps its own journal, and removes it as it ends.
    EXPECT_EQ(ReadBytes(dir + "\\" KV_JOURNAL_NAME), "");
    second.m_journal.End();
    EXPECT_FALSE(FileExists(dir + "\\" KV_JOURNAL_NAME));
}

// What a kill leaves between the two moves of a backup, and a journal of a
// run that ended (its removal was all that was left): each undone as it
// must be.
TEST(Journal, UndoByState)
{
    const std::string dir = "kvt\\undo";
    MakeFolders(dir + "\\");
    struct Case {
        const char* what;
        const char* journal;
        std::vector<std::pair<std::string, std::string>> before, after;  // name, contents ("" none)
    } cases[] = {
        {"moved away, new file not yet in place", "Backup \"D\\t.txt\" \"D\\t.bak\"\r\n",
         {{"t.txt", ""}, {"t.bak", "old"}}, {{"t.txt", "old"}, {"t.bak", ""}}},
        {"backup noted, not yet made", "Backup \"D\\t.txt\" \"D\\t.bak\"\r\n",
         {{"t.txt", "old"}, {"t.bak", ""}}, {{"t.txt", "old"}, {"t.bak", ""}}},
        {"the run had ended", "Temp D\\" KV_TEMP_NAME "\r\nNew D\\n.txt\r\nBackup \"D\\t.txt\" \"D\\t.bak\"\r\nDone\r\n",
         {{"t.txt", "new"}, {"t.bak", "old"}, {"n.txt", "new"}},
         {{"t.txt", "new"}, {"t.bak", "old"}, {"n.txt", "new"}}},
    };
    for (const Case& c : cases) {
        std::string text = c.journal;
        for (size_t at; (at = text.find("D\\")) != std::string::npos;)
            text.replace(at, 1, dir);
        WriteBytes(dir + "\\" KV_JOURNAL_NAME, text);
        for (const auto& f : c.before) {
            DeleteFileA((dir + "\\" + f.first).c_str());
            if (!f.second.empty())
                WriteBytes(dir + "\\" + f.first, f.second);
        }
        CStringArray failures;
        EXPECT_TRUE(CInstallJournal::Undo((dir + "\\" KV_JOURNAL_NAME).c_str(), &failures)) << c.what;
        EXPECT_EQ(failures.GetSize(), 0) << c.what;
        for (const auto& f : c.after) {
            EXPECT_EQ(ReadBytes(dir + "\\" + f.first), f.second.empty() ? "<missing>" : f.second) << c.what << ": " << f.first;
        }
        EXPECT_FALSE(FileExists(dir + "\\" KV_JOURNAL_NAME)) << c.what;
    }
}

TEST(InstallLog, FileHoldsTheLinesLastFirstWithCrLf)
{
    CreateDirectoryA("kvt", 0);
    CreateDirectoryA("kvt\\logdir", 0);
    TestEngine e;
    e.m_strMainDir = (char*)"kvt\\logdir";
    e.m_strProduct = (char*)"Zorva Pro";
    e.m_strVersion = (char*)"2.4";
    EXPECT_TRUE(e.AppendLog("Run %s", "setup.exe /q"));
    EXPECT_TRUE(e.AppendLog("CreateFolder %s", "kvt\\logdir"));
    EXPECT_TRUE(e.AppendLog("Rename \"%s\" \"%s\"", "a.txt", "a.bak"));
    EXPECT_TRUE(e.AppendLog("CopyFile %s", "a.txt"));
    EXPECT_TRUE(e.AppendLog("CreateObject %s\\%s.lnk", "Zorva", "Zorva"));
    EXPECT_TRUE(e.AppendLog("Application %s %s", e.m_strProduct.GetBuffer(0),
                            e.m_strVersion.GetBuffer(0)));
    EXPECT_TRUE(e.WriteLog());
    EXPECT_EQ(ReadBytes("kvt\\logdir\\install.log"),
              "Application Zorva Pro 2.4\r\n"
              "CreateObject Zorva\\Zorva.lnk\r\n"
              "CopyFile a.txt\r\n"
              "Rename \"a.txt\" \"a.bak\"\r\n"
              "CreateFolder kvt\\logdir\r\n"
              "Run setup.exe /q\r\n");
    EXPECT_FALSE(FileExists("kvt\\logdir\\" KV_TEMP_NAME));

    // A log that cannot be put in place (a read-only one is there) is not
    // written, and the one there stays whole.
    WriteBytes("kvt\\logdir\\install.log", "an earlier log\r\n");
    ASSERT_TRUE(SetFileAttributesA("kvt\\logdir\\install.log", FILE_ATTRIBUTE_READONLY));
    EXPECT_FALSE(e.WriteLog());
    EXPECT_EQ(ReadBytes("kvt\\logdir\\install.log"), "an earlier log\r\n");
    EXPECT_FALSE(FileExists("kvt\\logdir\\" KV_TEMP_NAME));
    SetFileAttributesA("kvt\\logdir\\install.log", FILE_ATTRIBUTE_NORMAL);

    // A line of 511 characters is kept; a longer one would be cut, so it is refused.
    EXPECT_TRUE(e.AppendLog("CopyFile %s", std::string(502, 'p').c_str()));
    EXPECT_FALSE(e.AppendLog("CopyFile %s", std::string(503, 'p').c_str()));
    EXPECT_EQ(e.m_logList.GetSize(), 7);

    // No main directory on disk: no log, and no crash.
    TestEngine missing;
    missing.m_strMainDir = (char*)"kvt\\no-such-dir";
    missing.AppendLog("Application A 1");
    EXPECT_FALSE(missing.WriteLog());
    EXPECT_FALSE(FileExists("kvt\\no-such-dir\\install.log"));

    // A main directory lost to an allocation failure: no log, and no folder
    // named by what a formatter prints for a null text.
    CreateDirectoryA("(null)", 0);
    DeleteFileA("(null)\\install.log");
    TestEngine lost;
    {
        AllocFailure fail(0);
        lost.m_strMainDir = (char*)std::string(200, 'd').c_str();
    }
    ASSERT_EQ(lost.m_strMainDir.GetBuffer(0), nullptr);
    lost.AppendLog("Application A 1");
    EXPECT_FALSE(lost.WriteLog());
    EXPECT_FALSE(FileExists("(null)\\install.log"));
}

TEST(InstallLog, UpdatePath)
{
    struct Case {
        const char* path;
        const char* items;
        const char* merged;
        Lines lines;
    } cases[] = {
        {"X;Y", "Y;Z", "X;Y;Z", Lines{"AddPath \"Z\""}},
        {"", ";;A;;b;", "A;b", Lines{"AddPath \"A\"", "AddPath \"b\""}},
        {"C:\\BIN;", "c:\\bin;D:\\X", "C:\\BIN;D:\\X", Lines{"AddPath \"D:\\X\""}},
        {"ABCD", "BC", "ABCD", Lines{}},  // found as part of an item: left out
        {"X", "0123456789012345678901234567890", "X", Lines{}},  // would not fit
    };
    for (const Case& c : cases) {
        TestEngine e;
        char path[32];
        strcpy(path, c.path);
        char items[64];
        strcpy(items, c.items);
        e.UpdatePath((char*)"AddPath", path, sizeof(path), items);
        EXPECT_STREQ(path, c.merged) << c.items;
        EXPECT_EQ(e.Log(), c.lines) << c.items;
    }
}

// A package that kvpack built from the demo project, installed by the engine
// as the installation run does. The kvpack test builds the package and runs
// this case with its path; it is not part of the plain run.
TEST(ExamplePackage, DISABLED_InstallsEveryFile)
{
    const char* package = getenv("KV_EXAMPLE_PACKAGE");
    const char* source = getenv("KV_EXAMPLE_DIR");
    ASSERT_TRUE(package && source) << "KV_EXAMPLE_PACKAGE and KV_EXAMPLE_DIR name the package";
    TestEngine e;
    ASSERT_TRUE(e.m_package.OpenPackageFile(package));
    ASSERT_TRUE(e.LoadProject());
    EXPECT_TRUE(e.RecordChecksumMatches());
    EXPECT_EQ(std::string(e.m_strProduct.GetBuffer(0)), "Zorva");
    EXPECT_EQ(std::string(e.m_strMainDir.GetBuffer(0)), "C:\\Program Files\\Zorva");
    EXPECT_EQ(e.m_nUninstaller, 1);
    ASSERT_EQ(e.m_kindList.GetSize(), 3);
    EXPECT_EQ(std::string(e.m_folderList[1].GetBuffer(0)), "Zorva");
    ASSERT_EQ(e.m_nReadme, 1);
    ASSERT_EQ(e.m_nLicence, 1);
    for (int block = 0; block < 2; ++block) {  // the text pages' blocks
        int length = 0;
        ReadInt(&e.m_package, &length, 0);
        std::string text(length, '\0');
        e.m_package.Read(&text[0], length);
        EXPECT_NE(text.find("Zorva"), std::string::npos);
        EXPECT_EQ(text.find("\n\n"), std::string::npos);  // stored with CR LF
    }

    CreateDirectoryA("kvt", 0);
    e.m_strMainDir = (char*)"kvt\\example";
    int files = 0;
    for (int i = 0; i < e.m_fileList.GetSize(); ++i) {
        char entry[256];
        strcpy(entry, e.m_fileList[i].GetBuffer(0));
        ASSERT_TRUE(e.ReplaceMacro(entry, sizeof(entry)));
        if (entry[0] == '0') {
            EXPECT_TRUE(e.CopyCompressedFile(entry)) << entry;
            ++files;
        }
    }
    EXPECT_EQ(files, 7);
    std::string src = source;
    EXPECT_EQ(ReadBytes("kvt\\example\\ZORVA.EXE"), ReadBytes(src + "/bin/zorva.exe"));
    EXPECT_EQ(ReadBytes("kvt\\example\\data\\maps\\world.map"),
              ReadBytes(src + "/dist/data/maps/world.map"));
    EXPECT_EQ(ReadBytes("kvt\\example\\data\\empty.dat"), "");
    char image[] = "kvt\\example\\UNKV2.EXE";
    EXPECT_TRUE(e.CopyFileA(image));
    int rest = 0;
    EXPECT_EQ(e.m_package.Read(&rest, 1), 0u);  // the package ends with the image
}

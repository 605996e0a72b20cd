// The uninstaller's engine without a window: tables of logs, each undone
// on a fresh set of installed things (files, backups, directories,
// Start-menu folders and shortcuts, registry keys) in the order the
// program takes (log read, log deleted, lines undone); logs that cannot be
// used; the command line; and the whole run as a recorded person sees it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/package/package_builder.h"
#include "tests/support/programs_folder.h"
#include "uninstall/engine.h"

#ifndef _WIN32
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

namespace {

// The parent of the three test keys. RemoveAll deletes it after them, because creating a subkey
// also leaves its parent behind.
const char kKeyParent[] = "SOFTWARE\\KvUndo";

// The search goes on after the inserted text, so a replacement that contains the searched text
// does not loop. For example, replacing "%R%" in "a%R%b" by "x" gives "axb".
void Replace(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// What the engine shows, one word per call: "current/total", the action
// text, the item text in <>, "pause" after each line, and each message box
// with its icon and caption; "progress" and "hidden" when the progress
// dialog is shown and hidden. Paths of the fixture read as its
// placeholders. answer is what the person presses (0 or -1: no box can be
// shown).
struct Recorder : CUninstallView {
    // Pairs of a path and its placeholder, applied in this order to every word recorded, so
    // expectations do not depend on the current directory.
    std::vector<std::pair<std::string, std::string>> names;  // path, placeholder
    std::string seen;
    // What a yes/no box returns. OK boxes turn any positive answer into IDOK and pass 0 or -1
    // through unchanged.
    int answer = IDYES;
    // What ShowProgress returns; 0 stands for a progress dialog that cannot be shown.
    int progress = 1;
    int pauses = 0;
    void Add(const std::string& word)
    {
        std::string w = word;
        for (auto& n : names)
            Replace(w, n.first, n.second);
        seen += (seen.empty() ? "" : " ") + w;
    }
    void SetPosition(int current, int total) override
    {
        Add(std::to_string(current) + "/" + std::to_string(total));
    }
    void SetAction(char* text) override { Add(text); }
    void SetItem(char* text) override { Add(std::string("<") + text + ">"); }
    // Every undone line is followed by one pause of 50 ms, and the count of pauses is checked
    // against the count of lines.
    void Pause(int milliseconds) override
    {
        EXPECT_EQ(milliseconds, 50);
        ++pauses;
        Add("pause");
    }
    // Records the icon, the buttons, the caption and the text of each box. Any other style records
    // as "other", so an unexpected style shows up in the expectations.
    int Message(const char* text, const char* caption, unsigned style) override
    {
        const char* icon = (style & MB_ICONMASK) == MB_ICONWARNING       ? "warning"
                           : (style & MB_ICONMASK) == MB_ICONQUESTION    ? "question"
                           : (style & MB_ICONMASK) == MB_ICONINFORMATION ? "information"
                                                                         : "other";
        const char* buttons = (style & MB_TYPEMASK) == MB_YESNO ? "yes/no" : (style & MB_TYPEMASK) == MB_OK ? "ok" : "other";
        Add(std::string("[") + icon + " " + buttons + " \"" + caption + "\": " + text + "]");
        if ((style & MB_TYPEMASK) == MB_YESNO)
            return answer;
        return answer > 0 ? IDOK : answer;
    }
    int ShowProgress() override
    {
        Add(progress ? "progress" : "no-progress");
        return progress;
    }
    void HideProgress() override { Add("hidden"); }
};

// Decides how an item is made, checked and removed. Keys live in the registry, the menu kinds
// below the fixture's Programs folder.
enum Kind { kFile, kFolder, kMenuFile, kMenuFolder, kKey };

// The installed things. Paths of files and folders start with %ROOT% (an
// absolute directory of the test) or %LONG% (a file whose CopyFile line is
// 90 characters long, by a relative path); Start-menu paths are relative to
// the Programs folder, keys to HKEY_LOCAL_MACHINE. Made in this order,
// removed in the reverse order.
const struct Item {
    // The word used for the item in Changes(), and the content of a file that Make writes.
    const char* name;
    Kind kind;
    const char* path;
    // Whether Make creates the item. The r*.ini files are absent, so moving a backup back shows as
    // "+r1.ini -r1.bak".
    bool present;
} kItems[] = {
    {"f1", kFile, "%ROOT%\\f1.txt", true},
    {"f2", kFile, "%ROOT%\\f2.txt", true},
    {"f3", kFile, "%ROOT%\\f3.txt", true},
    {"long", kFile, "%LONG%", true},
    {"r1.ini", kFile, "%ROOT%\\r1.ini", false},
    {"r1.bak", kFile, "%ROOT%\\r1.bak", true},
    {"r2.ini", kFile, "%ROOT%\\r2.ini", false},
    {"r2.bak", kFile, "%ROOT%\\r2.bak", true},
    {"r3.ini", kFile, "%ROOT%\\r3.ini", false},
    {"r3.bak", kFile, "%ROOT%\\r3.bak", true},
    {"Empty", kFolder, "%ROOT%\\Empty", true},
    {"Full", kFolder, "%ROOT%\\Full", true},
    {"keep", kFile, "%ROOT%\\Full\\keep.txt", true},
    {"m1", kMenuFolder, "KvUndo m1", true},
    {"m2", kMenuFolder, "KvUndo m2", true},
    {"m3", kMenuFolder, "KvUndo m3", true},
    {"menu", kMenuFolder, "KvUndo Zorva", true},
    {"l1", kMenuFile, "KvUndo Zorva\\Read me 1.lnk", true},
    {"l2", kMenuFile, "KvUndo Zorva\\Read me 2.lnk", true},
    {"l3", kMenuFile, "KvUndo Zorva\\Read me 3.lnk", true},
    {"k1", kKey, "SOFTWARE\\KvUndo\\Key 1", true},
    {"k2", kKey, "SOFTWARE\\KvUndo\\Key 2", true},
    {"k3", kKey, "SOFTWARE\\KvUndo\\Key 3", true},
};

// The same key that ProgramsFolder() reads.
const char kShellFolders[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders";

// Sets the current user's Programs folder in the registry, where the
// uninstaller reads it.
void SetProgramsFolder(const std::string& path)
{
    HKEY key = 0;
    ASSERT_EQ(RegCreateKeyA(HKEY_CURRENT_USER, kShellFolders, &key), ERROR_SUCCESS);
    // The size includes the terminating NUL that REG_SZ data carries.
    RegSetValueExA(key, "Programs", 0, REG_SZ, (const BYTE*)path.c_str(), (DWORD)path.size() + 1);
    RegCloseKey(key);
}

// The fixture's Programs folder is a folder of its own, so that a line that
// would remove the Programs folder itself shows.
class UninstallRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char current[MAX_PATH] = {0};
        ASSERT_GT(GetCurrentDirectoryA(sizeof(current), current), 0u);
        m_root = std::string(current) + "\\kvundo";
        // "kvundo\" is 7 characters and ".txt" 4, so 70 'l's make a relative path of 81
        // characters; "CopyFile " adds 9, giving the 90-character line.
        m_long = "kvundo\\" + std::string(81 - 7 - 4, 'l') + ".txt";
        // The user's own Programs folder is kept here and put back in TearDown.
        m_savedPrograms = ProgramsFolder();
        m_programs = std::string(current) + "\\kvmenu";
        CreateDirectoryA(m_programs.c_str(), 0);
        SetProgramsFolder(m_programs);
        // Checks that the value was written where the reading helper looks, before any case relies
        // on it.
        ASSERT_EQ(ProgramsFolder(), m_programs);
        // Clears what an earlier, interrupted run of the test may have left.
        RemoveAll();
    }
    void TearDown() override
    {
        RemoveAll();
        RemoveDirectoryA(m_programs.c_str());
        SetProgramsFolder(m_savedPrograms);
    }

    std::string Expand(const std::string& text)
    {
        std::string out = text;
        Replace(out, "%LONG%", m_long);
        Replace(out, "%ROOT%", m_root);
        return out;
    }
    std::string PathOf(const Item& item)
    {
        std::string path = Expand(item.path);
        // Start-menu paths are joined to the fixture's Programs folder. Other paths are only
        // expanded; a key's path is not used from here.
        return item.kind == kMenuFile || item.kind == kMenuFolder ? m_programs + "\\" + path : path;
    }
    bool Exists(const Item& item)
    {
        if (item.kind == kKey) {
            HKEY key = 0;
            if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, item.path, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
                return false;
            RegCloseKey(key);
            return true;
        }
        return item.kind == kFolder || item.kind == kMenuFolder ? FolderExists(PathOf(item))
                                                                 : FileExists(PathOf(item));
    }
    void Make()
    {
        // The test root must not exist yet, so RemoveAll has to come before every Make.
        ASSERT_TRUE(CreateDirectoryA(m_root.c_str(), 0));
        for (const Item& item : kItems) {
            if (!item.present)
                continue;
            if (item.kind == kKey) {
                HKEY key = 0;
                ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, item.path, &key), ERROR_SUCCESS);
                RegCloseKey(key);
            } else if (item.kind == kFolder || item.kind == kMenuFolder) {
                ASSERT_TRUE(CreateDirectoryA(PathOf(item).c_str(), 0)) << PathOf(item);
            } else {
                WriteBytes(PathOf(item), item.name);
            }
            // Each item is checked as soon as it is made, so a setup that went wrong is caught
            // before the case runs.
            ASSERT_TRUE(Exists(item)) << item.name;
        }
    }
    void RemoveAll()
    {
        // Goes in reverse order, so that keep.txt goes before Full, the shortcuts before their
        // menu folder, and the keys before their parent.
        for (int i = (int)(sizeof(kItems) / sizeof(kItems[0])) - 1; i >= 0; --i) {
            const Item& item = kItems[i];
            if (item.kind == kKey)
                RegDeleteKeyA(HKEY_LOCAL_MACHINE, item.path);
            else if (item.kind == kFolder || item.kind == kMenuFolder)
                RemoveDirectoryA(PathOf(item).c_str());
            else
                DeleteFileA(PathOf(item).c_str());
        }
        RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKeyParent);
        // Files that single cases leave in the root, which must go before the root itself can be
        // removed.
        for (const char* extra : {"\\install.log", "\\run.txt", "\\outside.lnk"})
            DeleteFileA((m_root + extra).c_str());
        RemoveDirectoryA((m_root + "\\log folder").c_str());
        RemoveDirectoryA(m_root.c_str());
    }
    // Every item whose existence differs from how it was made: "-name" for
    // one gone, "+name" for one that came; "-Programs" when the Programs
    // folder itself went.
    std::string Changes()
    {
        // Lists the changes in the order of kItems, so a case's expectation is one fixed string.
        std::string out;
        for (const Item& item : kItems)
            if (Exists(item) != item.present)
                out += std::string(out.empty() ? "" : " ") + (item.present ? "-" : "+") + item.name;
        // Would show a line that had removed the fixture's Programs folder itself.
        if (!FolderExists(m_programs))
            out += std::string(out.empty() ? "" : " ") + "-Programs";
        return out;
    }

    std::string m_root;
    std::string m_long;
    std::string m_programs;
    std::string m_savedPrograms;
};

}  // namespace

TEST_F(UninstallRun, LinesOfTheLog)
{
    // A line of 600 characters that hides a command after 510 characters:
    // ignored whole. A Start-menu name too long to join to the Programs
    // folder.
    const std::string longLine = "Run " + std::string(510 - 4, 'x') + "CopyFile %LONG%\r\n";
    // 310 characters before it is even joined to the Programs folder, more than MAX_PATH.
    const std::string tooLong = "KvUndo m1\\" + std::string(300, 'z');
    const std::string tooLongLine = "CreateFolder " + tooLong + "\r\n";
    // Every Start-menu line first, so that the Programs folder is empty when
    // the lines that would name it come.
    const std::string emptyMenu =
        "CreateObject KvUndo Zorva\\Read me 1.lnk\r\nCreateObject KvUndo Zorva\\Read me 2.lnk\r\n"
        "CreateObject KvUndo Zorva\\Read me 3.lnk\r\nCreateFolder KvUndo Zorva\r\nCreateFolder KvUndo m1\r\n"
        "CreateFolder KvUndo m2\r\nCreateFolder KvUndo m3\r\n";
    // "/N" stands for the total number of lines, which numbered() fills in for each case that uses
    // it.
    const std::string emptyMenuShown =
        "1/N Deleting object: <KvUndo Zorva\\Read me 1.lnk> pause 2/N Deleting object: <KvUndo Zorva\\Read me 2.lnk> "
        "pause 3/N Deleting object: <KvUndo Zorva\\Read me 3.lnk> pause 4/N Removing directory: <KvUndo Zorva> pause "
        "5/N Removing directory: <KvUndo m1> pause 6/N Removing directory: <KvUndo m2> pause "
        "7/N Removing directory: <KvUndo m3> pause";
    const std::string emptyMenuGone = "-m1 -m2 -m3 -menu -l1 -l2 -l3";
    // Adds eleven lines whose names are empty, blank, or resolve to the Programs folder or to
    // somewhere outside it ("..\kvundo" reaches the test root). Each of them is only paused after,
    // so the case totals 7 + 11 = 18 lines.
    const std::string leaving = emptyMenu +
                                "CreateFolder \r\nCreateFolder .\r\nCreateFolder  \r\nCreateFolder KvUndo m1\\..\r\n"
                                "CreateFolder . \\ .\r\nCreateFolder \\\r\nCreateFolder C:kvmenu\r\n"
                                "CreateObject ..\\kvundo\\outside.lnk\r\nCreateObject \\kvundo\\outside.lnk\r\n"
                                "CreateObject \r\nCreateKey \r\n";
    auto numbered = [](std::string text, int n) {
        Replace(text, "/N", "/" + std::to_string(n));
        return text;
    };
    struct Case {
        const char* what;
        std::string log;  // "<none>": no log file
        const char* title;
        std::string shown;
        std::string changes;
        int pauses;
    } cases[] = {
        {"CopyFile in every letter case", "COPYFILE %ROOT%\\f1.txt\r\ncopyfile %ROOT%\\f2.txt\r\nCopyFile %ROOT%\\f3.txt\r\n",
         "Kelvane",
         "0/3 1/3 Deleting file: <%ROOT%\\f1.txt> pause 2/3 Deleting file: <%ROOT%\\f2.txt> pause "
         "3/3 Deleting file: <%ROOT%\\f3.txt> pause",
         "-f1 -f2 -f3", 3},
        {"Start-menu folders in every letter case",
         "CREATEFOLDER KvUndo m1\r\ncreatefolder KvUndo m2\r\nCreateFolder KvUndo m3\r\n", "Kelvane",
         "0/3 1/3 Removing directory: <KvUndo m1> pause 2/3 Removing directory: <KvUndo m2> pause "
         "3/3 Removing directory: <KvUndo m3> pause",
         "-m1 -m2 -m3", 3},
        {"shortcuts in every letter case, then their folder",
         "CREATEOBJECT KvUndo Zorva\\Read me 1.lnk\r\ncreateobject KvUndo Zorva\\Read me 2.lnk\r\n"
         "CreateObject KvUndo Zorva\\Read me 3.lnk\r\nCreateFolder KvUndo Zorva\r\n",
         "Kelvane",
         "0/4 1/4 Deleting object: <KvUndo Zorva\\Read me 1.lnk> pause 2/4 Deleting object: <KvUndo Zorva\\Read me 2.lnk> "
         "pause 3/4 Deleting object: <KvUndo Zorva\\Read me 3.lnk> pause 4/4 Removing directory: <KvUndo Zorva> pause",
         "-menu -l1 -l2 -l3", 4},
        {"keys in every letter case; no texts",
         "CREATEKEY SOFTWARE\\KvUndo\\Key 1\r\ncreatekey SOFTWARE\\KvUndo\\Key 2\r\nCreateKey SOFTWARE\\KvUndo\\Key 3\r\n",
         "Kelvane", "0/3 1/3 pause 2/3 pause 3/3 pause", "-k1 -k2 -k3", 3},
        {"backups moved back in every letter case; no texts",
         "RENAME \"%ROOT%\\r1.ini\" \"%ROOT%\\r1.bak\"\r\nrename \"%ROOT%\\r2.ini\" \"%ROOT%\\r2.bak\"\r\n"
         "Rename \"%ROOT%\\r3.ini\" \"%ROOT%\\r3.bak\"\r\n",
         "Kelvane", "0/3 1/3 pause 2/3 pause 3/3 pause", "+r1.ini -r1.bak +r2.ini -r2.bak +r3.ini -r3.bak", 3},
        {"Rename lines without four double quotes or without full paths are left alone",
         "Rename \"%ROOT%\\r1.ini\" \"%ROOT%\\r1.bak\r\nRename %ROOT%\\r2.ini %ROOT%\\r2.bak\r\n"
         "Rename \"%ROOT%\\r3.ini\"\r\nRename \"kvundo\\r1.ini\" \"kvundo\\r1.bak\"\r\n"
         "Rename \"%ROOT%\\r2.ini\" \"kvundo\\r2.bak\"\r\nRename \"\" \"%ROOT%\\r3.bak\"\r\n",
         "Kelvane", "0/6 1/6 pause 2/6 pause 3/6 pause 4/6 pause 5/6 pause 6/6 pause", "", 6},
        {"a 600-character line is ignored whole, with what hides in it", longLine, "Kelvane", "0/1 1/1 pause", "", 1},
        {"Application, Run and empty lines do nothing, and each is paused after",
         "Application KvUndo Zorva 2.1\r\n\r\nRun setup.exe -x\r\nApplication Other 1\r\n\r\n",
         "KvUndo Zorva 2.1", "0/5 1/5 pause 2/5 pause 3/5 pause 4/5 pause 5/5 pause", "", 5},
        {"the title's keyword is matched in its own letter case only",
         "application KvUndo Zorva 2.1\r\nCopyFile %ROOT%\\f1.txt\r\n", "Kelvane",
         "0/2 1/2 pause 2/2 Deleting file: <%ROOT%\\f1.txt> pause", "-f1", 2},
        {"the title's keyword is matched with its blank", "ApplicationX 1\r\n", "Kelvane", "0/1 1/1 pause", "", 1},
        {"the title's keyword alone", "Application\r\n", "Kelvane", "0/1 1/1 pause", "", 1},
        {"a title with blanks", "Application Kv Zorva Pro 2.1 beta\r\n", "Kv Zorva Pro 2.1 beta", "0/1 1/1 pause",
         "", 1},
        {"a log of 0 lines", "", "Kelvane", "", "", 0},
        {"a last line without its line end may be cut short: it is ignored",
         "CopyFile %ROOT%\\f1.txt\r\nCopyFile %ROOT%\\f2.txt", "Kelvane",
         "0/2 1/2 Deleting file: <%ROOT%\\f1.txt> pause 2/2 pause", "-f1", 2},
        {"lines that end in LF alone, and a line with a NUL in it",
         "CopyFile %ROOT%\\f1.txt\nCopyFile %ROOT%\\f2.txt" + std::string(1, '\0') + "x\r\n", "Kelvane",
         "0/2 1/2 Deleting file: <%ROOT%\\f1.txt> pause 2/2 pause", "-f1", 2},
        {"an absolute directory goes when it is empty, stays when it is not",
         "CreateFolder %ROOT%\\Empty\r\nCreateFolder %ROOT%\\Full\r\n", "Kelvane",
         "0/2 1/2 Removing directory: <%ROOT%\\Empty> pause 2/2 Removing directory: <%ROOT%\\Full> pause", "-Empty",
         2},
        {"an absolute directory with a closing backslash",
         "CreateFolder %ROOT%\\Empty\\\r\n", "Kelvane", "0/1 1/1 Removing directory: <%ROOT%\\Empty\\> pause",
         "-Empty", 1},
        {"a Start-menu path too long to build is not touched", tooLongLine, "Kelvane",
         "0/1 1/1 Removing directory: <" + tooLong + "> pause", "", 1},
        {"files named by empty, relative or drive-relative paths are not touched",
         "CopyFile \r\nCopyFile kvundo\\f1.txt\r\nCopyFile .\\kvundo\\f2.txt\r\nCopyFile C:kvundo\\f3.txt\r\n",
         "Kelvane", "0/4 1/4 pause 2/4 pause 3/4 pause 4/4 pause", "", 4},
        {"names that would be the Programs folder itself or leave it are not joined to it", leaving, "Kelvane",
         "0/18 " + numbered(emptyMenuShown, 18) +
             " 8/18 pause 9/18 pause 10/18 pause 11/18 pause 12/18 pause 13/18 pause 14/18 pause"
             " 15/18 pause 16/18 pause 17/18 pause 18/18 pause",
         emptyMenuGone, 18},
    };
    ASSERT_EQ(Expand(longLine).size(), 602u);
    // Each case starts from a freshly made set of items and writes its log again. The first word
    // recorded, "0/total", is set before any line is undone; a log of 0 lines records nothing.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveAll();
        Make();
        // This is the file that "..\kvundo\outside.lnk", taken from the Programs folder, would
        // reach. It must still exist after every case.
        WriteBytes(m_root + "\\outside.lnk", "not the installation's");
        std::string log = m_root + "\\install.log";
        WriteBytes(log, Expand(c.log));

        // The calls follow the program's order: the log is read, then deleted, then its lines are
        // undone from memory. That is why the log is gone at the end.
        CUninstallEngine engine;
        engine.SetCommandLine((char*)log.c_str());
        ASSERT_EQ(engine.ReadLog(), KvLogUsable);
        engine.DeleteLog();
        Recorder shown;
        shown.names = {{m_long, "%LONG%"}, {m_root, "%ROOT%"}};
        engine.Undo(&shown);

        // Without a line that starts exactly with "Application " the title stays "Kelvane", as the
        // rows show.
        EXPECT_STREQ(engine.m_strTitle.GetBuffer(0), c.title);
        EXPECT_EQ(shown.seen, c.shown);
        EXPECT_EQ(Changes(), c.changes);
        EXPECT_EQ(shown.pauses, c.pauses);
        EXPECT_TRUE(FileExists(m_root + "\\outside.lnk"));
        EXPECT_FALSE(FileExists(log));
    }
}

// A log of many lines comes in whole and in order.
TEST_F(UninstallRun, LongLogIsReadWholeInOrder)
{
    RemoveAll();
    Make();
    std::string log = m_root + "\\install.log";
    std::string text;
    // 1000 short lines, read back one by one to check that the count, the order and the removed CR
    // LF are all right.
    for (int i = 0; i < 1000; ++i)
        text += "Run step " + std::to_string(i) + "\r\n";
    WriteBytes(log, text);
    CUninstallEngine engine;
    engine.SetCommandLine((char*)log.c_str());
    ASSERT_EQ(engine.ReadLog(), KvLogUsable);
    ASSERT_EQ(engine.GetLineCount(), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(std::string(engine.GetLine(i)), "Run step " + std::to_string(i));
}

// The setup writes lines of up to 511 characters: such a line is read and
// obeyed whole; one character more, and the line is ignored whole.
TEST_F(UninstallRun, LinesUpToTheSetupsLimitAreReadWhole)
{
    RemoveAll();
    Make();
    for (size_t length : {511u, 512u}) {
        SCOPED_TRACE(length);
        // Rename "TARGET" "BACKUP": 7 + 2 + 1 + 2 characters around the
        // two paths, the backup's the longer one.
        size_t paths = length - 12;
        std::string target = m_root + "\\" + std::string(paths / 2 - m_root.size() - 1 - 4, 't') + ".ini";
        std::string backup = m_root + "\\" + std::string(paths - target.size() - m_root.size() - 1 - 4, 'b') + ".bak";
        std::string line = "Rename \"" + target + "\" \"" + backup + "\"";
        ASSERT_EQ(line.size(), length);
        // The backup must be short enough to be created as a file here.
        ASSERT_LT(backup.size(), 260u);
        // Only the backup exists. Moving it back creates the target with the user's content.
        WriteBytes(backup, "the user's");
        std::string log = m_root + "\\install.log";
        WriteBytes(log, "Application Kv 1\r\n" + line + "\r\n");
        CUninstallEngine engine;
        engine.SetCommandLine((char*)log.c_str());
        ASSERT_EQ(engine.ReadLog(), KvLogUsable);
        // A line that is too long still counts as a line; it is only ignored when the lines are
        // undone.
        ASSERT_EQ(engine.GetLineCount(), 2);
        // A null view: undoing needs no view.
        engine.Undo(0);
        // For 512 characters the line is ignored, so the target is never made and reads back as
        // "<missing>".
        EXPECT_EQ(ReadBytes(target), length == 511 ? "the user's" : "<missing>");
        EXPECT_EQ(FileExists(backup), length != 511);
        DeleteFileA(target.c_str());
        DeleteFileA(backup.c_str());
    }
}

// A log that is not a regular file of at most 16 MiB is refused before
// anything is read from it.
TEST_F(UninstallRun, LogsThatCannotBeUsed)
{
    RemoveAll();
    Make();
    std::string folder = m_root + "\\log folder";
    ASSERT_TRUE(CreateDirectoryA(folder.c_str(), 0));
    std::string big = m_root + "\\install.log";
    // Lines of the longest kind the setup writes, up to the limit exactly.
    const std::string line = "Run " + std::string(KV_LOG_LINE - 4, 'x') + "\r\n";
    std::string text;
    while (text.size() + line.size() <= KV_LOG_SIZE)
        text += line;
    // The rest is one line of 'y's that ends in CR LF, so the file is exactly KV_LOG_SIZE bytes.
    text += std::string(KV_LOG_SIZE - text.size() - 2, 'y') + "\r\n";
    ASSERT_EQ(text.size(), (size_t)KV_LOG_SIZE);
    struct Case {
        const char* what;
        std::string path;
        int problem;
    } cases[] = {
        {"no path", "", KvLogNotNamed},
        {"a missing log", m_root + "\\missing.log", KvLogMissing},
        {"a folder", folder, KvLogFolder},
        {"a device name", "COM1", KvLogDevice},
        {"a device name in a folder", m_root + "\\nul.log", KvLogDevice},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CUninstallEngine engine;
        engine.SetCommandLine((char*)c.path.c_str());
        EXPECT_EQ(engine.ReadLog(), c.problem);
        // A refused log leaves no lines behind.
        EXPECT_EQ(engine.GetLineCount(), 0);
    }
    for (int extra : {0, 1}) {
        SCOPED_TRACE(extra);
        // With extra 0 the file is at the limit and usable; one newline more makes it too large.
        WriteBytes(big, text + std::string(extra, '\n'));
        CUninstallEngine engine;
        engine.SetCommandLine((char*)big.c_str());
        EXPECT_EQ(engine.ReadLog(), extra ? KvLogTooLarge : KvLogUsable);
    }
    // The refusal leaves the folder where it is.
    EXPECT_TRUE(FolderExists(folder));
}

// The command line: /S and /LOG=FILE off the front, in any order, then the
// log's path whole, blanks included; one pair of double quotes around it is
// taken off.
TEST(UninstallCommandLine, SwitchesThenTheLogPath)
{
    struct Case {
        const char* commandLine;
        int usable;
        int silent;
        const char* runLog;
        const char* path;
    } cases[] = {
        {"C:\\Program Files\\Zorva\\install.log", 1, 0, "", "C:\\Program Files\\Zorva\\install.log"},
        {"\"C:\\Program Files\\Zorva\\install.log\"", 1, 0, "", "C:\\Program Files\\Zorva\\install.log"},
        {"\"\"C:\\x.log\"\"", 1, 0, "", "\"C:\\x.log\""},
        {"\"C:\\x.log", 1, 0, "", "\"C:\\x.log"},
        {"\"", 1, 0, "", "\""},
        {"", 1, 0, "", ""},
        {nullptr, 1, 0, "", ""},
        {"/S C:\\Program Files\\Zorva\\install.log", 1, 1, "", "C:\\Program Files\\Zorva\\install.log"},
        {"/s \"C:\\Program Files\\Zorva\\install.log\"", 1, 1, "", "C:\\Program Files\\Zorva\\install.log"},
        {"  /S   /LOG=C:\\run.txt  C:\\Zorva\\install.log", 1, 1, "C:\\run.txt", "C:\\Zorva\\install.log"},
        {"/LOG=\"C:\\my logs\\run.txt\" /S C:\\Zorva\\install.log", 1, 1, "C:\\my logs\\run.txt",
         "C:\\Zorva\\install.log"},
        {"/log=C:\\run.txt C:\\Zorva\\install.log", 1, 0, "C:\\run.txt", "C:\\Zorva\\install.log"},
        {"/S", 1, 1, "", ""},
        {"/Stuff\\install.log", 1, 0, "", "/Stuff\\install.log"},
        {"\"/S\"", 1, 0, "", "/S"},
        {"C:\\Zorva\\install.log /S", 1, 0, "", "C:\\Zorva\\install.log /S"},
        {"/LOG= C:\\Zorva\\install.log", 0, 0, "", ""},
        {"/LOG=\"C:\\run.txt C:\\Zorva\\install.log", 0, 0, "", ""},
        {"/LOG=\"C:\\run\".txt C:\\Zorva\\install.log", 0, 0, "", ""},
        {"/LOG=\"\" C:\\Zorva\\install.log", 0, 0, "", ""},
    };
    // The rows show that switches are taken only at the front: a /S after the path stays part of
    // the path, and a quoted "/S" is itself the path. Only a complete pair of quotes is taken off;
    // an unclosed one is kept.
    for (const Case& c : cases) {
        const char* shown = c.commandLine ? c.commandLine : "null";
        CUninstallEngine engine;
        EXPECT_EQ(engine.SetCommandLine((char*)c.commandLine), c.usable) << shown;
        // An unusable line has to say why, and has nothing else worth checking.
        if (!c.usable) {
            EXPECT_GT(engine.m_strError.GetLength(), 0) << shown;
            continue;
        }
        EXPECT_EQ(engine.m_bSilent, c.silent) << shown;
        // With no /LOG= given, the run log's buffer may be null; it is compared as "".
        EXPECT_STREQ(engine.m_strRunLogPath.GetBuffer(0) ? engine.m_strRunLogPath.GetBuffer(0) : "", c.runLog)
            << shown;
        EXPECT_STREQ(engine.m_strLogPath.GetBuffer(0), c.path) << shown;
    }
}

// What could not be removed and is still there is listed in the closing
// message in place of the success; what is already gone counts as removed.
TEST_F(UninstallRun, WhatStaysIsListed)
{
    struct Case {
        const char* what;
        const char* log;
        const char* message;  // %ROOT% for the test's directory
    } cases[] = {
        {"everything went", "CopyFile %ROOT%\\f1.txt\r\nCreateKey SOFTWARE\\KvUndo\\Key 1\r\n",
         "Uninstall successfull!"},
        {"files, backups and keys already gone count as removed",
         "CopyFile %ROOT%\\gone.txt\r\nRename \"%ROOT%\\gone.ini\" \"%ROOT%\\gone.bak\"\r\n"
         "CreateKey SOFTWARE\\KvUndo\\Gone\r\nCreateObject KvUndo Zorva\\Gone.lnk\r\n",
         "Uninstall successfull!"},
        {"a directory that holds something stays without a word", "CreateFolder %ROOT%\\Full\r\n",
         "Uninstall successfull!"},
        {"what cannot be removed is listed",
         "CopyFile %ROOT%\\Full\r\nRename \"%ROOT%\\Empty\" \"%ROOT%\\r1.bak\"\r\nCreateKey SOFTWARE\\KvUndo\r\n",
         "Uninstall could not remove everything:\n\n"
         "- the file %ROOT%\\Full could not be removed\n"
         "- the backup %ROOT%\\r1.bak could not be moved back to %ROOT%\\Empty\n"
         "- the registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\KvUndo could not be removed\n\n"
         "They may be in use. Close the programs that use them and remove them by hand."},
    };
    // Full is a folder, so deleting it as a file fails. The Empty folder blocks moving r1.bak
    // back. SOFTWARE\KvUndo still holds the three subkeys made, so it cannot be removed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveAll();
        Make();
        std::string log = m_root + "\\install.log";
        WriteBytes(log, Expand(c.log));
        CUninstallEngine engine;
        engine.SetCommandLine((char*)log.c_str());
        ASSERT_EQ(engine.ReadLog(), KvLogUsable);
        engine.DeleteLog();
        engine.Undo(0);
        char text[4096];
        // The message is built into a buffer of 4096 bytes, and all four texts fit in it.
        engine.FinalMessage(text, sizeof(text));
        EXPECT_EQ(std::string(text), Expand(c.message));
    }
}

// The whole run as the program makes it, seen by the person: the question
// with its icon and the log's title, the progress dialog shown while the
// lines are undone and hidden before the closing message, which carries the
// warning icon; and the exit code. A silent run shows nothing and does not
// pause.
TEST_F(UninstallRun, TheWholeRun)
{
    const char kQuestion[] =
        "[question yes/no \"Kv Zorva 1\": Are you sure you want to remove this application and all its components?]";
    const std::string log = "Application Kv Zorva 1\r\nCopyFile %ROOT%\\f1.txt\r\n";
    const std::string failing = "Application Kv Zorva 1\r\nCopyFile %ROOT%\\Full\r\n";
    struct Case {
        const char* what;
        std::string commandLine;  // after %LOG%: the log's path
        std::string log;          // "<none>": no log file
        int answer;
        int progress;
        int exitCode;
        std::string shown;
        const char* changes;
        bool logStays;
    } cases[] = {
        {"Yes", "%LOG%", log, IDYES, 1, 0,
         std::string(kQuestion) + " progress 0/2 1/2 pause 2/2 Deleting file: <%ROOT%\\f1.txt> pause hidden "
                                  "[warning ok \"Kelvane\": Uninstall successfull!]",
         "-f1", false},
        {"Yes, with a failure", "\"%LOG%\"", failing, IDYES, 1, 5,
         std::string(kQuestion) + " progress 0/2 1/2 pause 2/2 Deleting file: <%ROOT%\\Full> pause hidden "
                                  "[warning ok \"Kelvane\": Uninstall could not remove everything:\n\n"
                                  "- the file %ROOT%\\Full could not be removed\n\n"
                                  "They may be in use. Close the programs that use them and remove them by hand.]",
         "", false},
        {"No", "%LOG%", log, IDNO, 1, 2, kQuestion, "", true},
        {"no box can be shown", "%LOG%", log, 0, 1, 6, kQuestion, "", true},
        {"no box can be shown, as Wine says it", "%LOG%", log, -1, 1, 6, kQuestion, "", true},
        {"no progress dialog", "%LOG%", log, IDYES, 0, 6,
         std::string(kQuestion) + " no-progress [warning ok \"Kelvane\": Uninstall could not start: its window "
                                  "cannot be shown. Nothing has been removed.]",
         "", true},
        {"no log", "%LOG%", "<none>", IDYES, 1, 1,
         "[warning ok \"Kelvane\": Uninstall cannot start: the installation log %ROOT%\\install.log cannot be "
         "found. Nothing has been removed.]",
         "", false},
        {"no log named", "", "<none>", IDYES, 1, 1,
         "[warning ok \"Kelvane\": Uninstall cannot start: no installation log was named. Nothing has been "
         "removed.]",
         "", false},
        {"a malformed switch", "/LOG=\"x %LOG%", log, IDYES, 1, 6,
         "[warning ok \"Kelvane\": Uninstall cannot start: the /LOG= switch has no closing double quote after its "
         "file. Nothing has been removed.]",
         "", true},
        {"silent", "/S %LOG%", log, IDYES, 1, 0, "", "-f1", false},
        {"silent, with a failure", "/S %LOG%", failing, IDYES, 1, 5, "", "", false},
        {"silent, no log", "/S %LOG%", "<none>", IDYES, 1, 1, "", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveAll();
        Make();
        std::string path = m_root + "\\install.log";
        if (c.log != "<none>")
            WriteBytes(path, Expand(c.log));
        std::string commandLine = c.commandLine;
        Replace(commandLine, "%LOG%", path);
        Recorder shown;
        // Only the test root is replaced; these logs hold no %LONG% path.
        shown.names = {{m_root, "%ROOT%"}};
        shown.answer = c.answer;
        shown.progress = c.progress;
        CUninstallEngine engine;
        // The rows show the exit codes: 0 when everything went, 5 with failures, 2 after No, 6
        // when no box, no progress dialog or no usable command line allows a start, 1 without a
        // log.
        EXPECT_EQ(engine.Run((char*)commandLine.c_str(), &shown), c.exitCode);
        EXPECT_EQ(shown.seen, c.shown);
        EXPECT_EQ(Changes(), c.changes);
        // The log stays when the run stops before deleting it, and goes once Yes is answered, even
        // when failures follow.
        EXPECT_EQ(FileExists(path), c.logStays);
    }
}

// The closing message lists twelve failures whole however long their paths
// are, and says how many more there are.
TEST_F(UninstallRun, ClosingMessageIsWhole)
{
    RemoveAll();
    Make();
    // Rename lines of 511 characters whose backups cannot be moved back:
    // each target is a folder.
    std::string log;
    std::vector<std::string> made;
    for (int i = 0; i < 13; ++i) {
        std::string tag = std::to_string(100 + i);
        // Each target is 240 characters and each backup 259. With the 12 characters around them
        // every line is 511 characters, the setup's limit.
        std::string target = m_root + "\\" + std::string(240 - m_root.size() - 1 - 3, 't') + tag;
        std::string backup = m_root + "\\" + std::string(499 - 240 - m_root.size() - 1 - 3, 'b') + tag;
        // A folder stands where each backup is to go back, so all 13 moves fail.
        ASSERT_TRUE(CreateDirectoryA(target.c_str(), 0));
        WriteBytes(backup, "the user's");
        made.push_back(backup);
        made.push_back(target);
        log += "Rename \"" + target + "\" \"" + backup + "\"\r\n";
    }
    std::string path = m_root + "\\install.log";
    WriteBytes(path, log);
    Recorder shown;
    CUninstallEngine engine;
    EXPECT_EQ(engine.Run((char*)path.c_str(), &shown), 5);
    // Each entry is either a file or a folder, so both removals are tried on it.
    for (const std::string& name : made) {
        DeleteFileA(name.c_str());
        RemoveDirectoryA(name.c_str());
    }
    EXPECT_EQ(engine.m_failures.GetSize(), 13);
    // The message recorded is longer than the 4096 bytes used for it in WhatStaysIsListed, yet it
    // is whole.
    EXPECT_GT(shown.seen.size(), 4096u);
    // made[22] and made[23] are the backup and the target of the twelfth line, the last one listed
    // before "- and 1 more".
    EXPECT_NE(shown.seen.find(std::string(made[22].begin(), made[22].end()) + " could not be moved back to " + made[23] +
                              "\n- and 1 more\n\nThey may be in use. Close the programs that use them and remove "
                              "them by hand.]"),
              std::string::npos);
}

// /LOG=FILE: every step and every failure, one a line with CR LF, added
// after what the file held.
TEST_F(UninstallRun, RunLogHoldsEveryStep)
{
    RemoveAll();
    Make();
    std::string path = m_root + "\\install.log";
    std::string runLog = m_root + "\\run.txt";
    WriteBytes(path, Expand("Application Kv 1\r\nCopyFile %ROOT%\\f1.txt\r\nCopyFile %ROOT%\\Full\r\n"
                            "CopyFile kvundo\\f2.txt\r\n" + std::string(600, 'x') + "\r\n"
                            "CreateKey SOFTWARE\\KvUndo\\Key 1\r\nRename \"%ROOT%\\r1.ini\" \"%ROOT%\\r1.bak\"\r\n"
                            "CreateObject KvUndo Zorva\\Read me 1.lnk\r\nCreateFolder KvUndo Zorva\r\n"
                            "CreateFolder %ROOT%\\Empty\r\n"));
    // The earlier content must stay at the front: the run log is added to, never replaced.
    WriteBytes(runLog, "an earlier run\r\n");
    std::string commandLine = "/S /LOG=\"" + runLog + "\" " + path;
    CUninstallEngine engine;
    // Silent, with a null view.
    EXPECT_EQ(engine.Run((char*)commandLine.c_str(), 0), 5);
    EXPECT_EQ(ReadBytes(runLog),
              Expand("an earlier run\r\n"
                     "Uninstalling with the installation log %ROOT%\\install.log\r\n"
                     "Line 5 ignored: it is longer than 511 characters\r\n"
                     "Deleting the installation log: %ROOT%\\install.log\r\n"
                     "Deleting file: %ROOT%\\f1.txt\r\n"
                     "Deleting file: %ROOT%\\Full\r\n"
                     "Failed: the file %ROOT%\\Full could not be removed\r\n"
                     "Line 4 ignored: the file is not a full path: CopyFile kvundo\\f2.txt\r\n"
                     "Deleting registry key: HKEY_LOCAL_MACHINE\\SOFTWARE\\KvUndo\\Key 1\r\n"
                     "Moving the backup %ROOT%\\r1.bak back to %ROOT%\\r1.ini\r\n"
                     "Deleting object: KvUndo Zorva\\Read me 1.lnk\r\n"
                     "Removing directory: KvUndo Zorva\r\n"
                     "Removing directory: %ROOT%\\Empty\r\n"
                     "Done, with 1 failures.\r\n"));
    // The menu folder stays because l2 and l3 are still in it, and f2 stays because its line was
    // not a full path.
    EXPECT_EQ(Changes(), "-f1 +r1.ini -r1.bak -Empty -l1 -k1");
}

#ifndef _WIN32
// Device nodes natively (of the test's own, never the host's): refused
// before they are read, and not deleted. One reads as endless zeros, the
// other as an empty file.
TEST_F(UninstallRun, DeviceNodeIsRefusedAndKept)
{
    char folder[] = "/tmp/kvundo-device-XXXXXX";
    ASSERT_TRUE(mkdtemp(folder));
    for (unsigned minor : {5u, 3u}) {  // the devices of /dev/zero and /dev/null
        SCOPED_TRACE(minor);
        std::string device = std::string(folder) + "/install.log";
        // Making a device node needs a privilege the test may not have. The folder is removed
        // before the test is skipped.
        if (mknod(device.c_str(), S_IFCHR | 0600, makedev(1, minor)) != 0) {
            rmdir(folder);
            GTEST_SKIP() << "cannot make a device node here";
        }
        CUninstallEngine engine;
        engine.SetCommandLine((char*)device.c_str());
        EXPECT_EQ(engine.ReadLog(), KvLogDevice);
        CUninstallEngine run;
        std::string commandLine = "/S " + device;
        // The run refuses the node as it would a missing log, with exit code 1.
        EXPECT_EQ(run.Run((char*)commandLine.c_str(), 0), 1);
        struct stat status;
        // lstat checks the node itself, which must still be a character device.
        EXPECT_EQ(lstat(device.c_str(), &status), 0);
        EXPECT_TRUE(S_ISCHR(status.st_mode));
        unlink(device.c_str());
    }
    // A named pipe with no writer: opening it must not wait for one. The
    // alarm only ends a test that hangs; the refusal itself is at once.
    std::string pipe = std::string(folder) + "/install.log";
    ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
    alarm(60);
    CUninstallEngine run;
    std::string commandLine = "/S " + pipe;
    // The pipe is refused with the same exit code, without waiting for a writer.
    EXPECT_EQ(run.Run((char*)commandLine.c_str(), 0), 1);
    alarm(0);
    struct stat status;
    EXPECT_EQ(lstat(pipe.c_str(), &status), 0);
    // The pipe is neither read nor deleted.
    EXPECT_TRUE(S_ISFIFO(status.st_mode));
    unlink(pipe.c_str());
    rmdir(folder);
}
#endif

// The uninstaller's engine without a window: one table of logs, each undone
// on a fresh set of installed things (files, backups, directories,
// Start-menu folders and shortcuts, registry keys), in the order the
// program takes: title, lines, log deleted, lines undone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/package/package_builder.h"
#include "tests/support/programs_folder.h"
#include "uninstall/engine.h"

namespace {

const char kKeyParent[] = "SOFTWARE\\KvUndo";

void Replace(std::string& text, const std::string& from, const std::string& to)
{
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// What the engine shows, one word per call: "current/total", the action
// text, the item text in <>. Paths of the fixture read as its placeholders.
struct Recorder : CInstallMonitor {
    std::vector<std::pair<std::string, std::string>> names;  // path, placeholder
    std::string seen;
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
};

enum Kind { kFile, kFolder, kMenuFile, kMenuFolder, kKey };

// The installed things. Paths of files and folders start with %ROOT% (an
// absolute directory of the test) or %LONG% (a file whose CopyFile line is
// 90 characters long, by a relative path); Start-menu paths are relative to
// the Programs folder, keys to HKEY_LOCAL_MACHINE. Made in this order,
// removed in the reverse order.
const struct Item {
    const char* name;
    Kind kind;
    const char* path;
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

class UninstallRun : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char current[MAX_PATH] = {0};
        ASSERT_GT(GetCurrentDirectoryA(sizeof(current), current), 0u);
        m_root = std::string(current) + "\\kvundo";
        m_long = "kvundo\\" + std::string(81 - 7 - 4, 'l') + ".txt";
        m_programs = ProgramsFolder();
        ASSERT_FALSE(m_programs.empty());
        RemoveAll();
    }
    void TearDown() override { RemoveAll(); }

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
            ASSERT_TRUE(Exists(item)) << item.name;
        }
    }
    void RemoveAll()
    {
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
        DeleteFileA((m_root + "\\install.log").c_str());
        RemoveDirectoryA(m_root.c_str());
    }
    // Every item whose existence differs from how it was made: "-name" for
    // one gone, "+name" for one that came.
    std::string Changes()
    {
        std::string out;
        for (const Item& item : kItems)
            if (Exists(item) != item.present)
                out += std::string(out.empty() ? "" : " ") + (item.present ? "-" : "+") + item.name;
        return out;
    }

    std::string m_root;
    std::string m_long;
    std::string m_programs;
};

}  // namespace

TEST_F(UninstallRun, LinesOfTheLog)
{
    // A line of 600 characters: the first read takes 510 of them, the rest
    // is a line of its own. A Start-menu name too long to join to the
    // Programs folder.
    const std::string longLine = "Run " + std::string(510 - 4, 'x') + "CopyFile %LONG%";
    const std::string tooLong = "KvUndo m1\\" + std::string(300, 'z');
    const std::string tooLongLine = "CreateFolder " + tooLong + "\r\n";
    struct Case {
        const char* what;
        const char* log;  // null: no log file
        const char* title;
        std::string shown;
        const char* changes;
    } cases[] = {
        {"CopyFile in every letter case", "COPYFILE %ROOT%\\f1.txt\r\ncopyfile %ROOT%\\f2.txt\r\nCopyFile %ROOT%\\f3.txt\r\n",
         "Kelvane",
         "0/3 1/3 Deleting file: <%ROOT%\\f1.txt> 2/3 Deleting file: <%ROOT%\\f2.txt> "
         "3/3 Deleting file: <%ROOT%\\f3.txt>",
         "-f1 -f2 -f3"},
        {"Start-menu folders in every letter case",
         "CREATEFOLDER KvUndo m1\r\ncreatefolder KvUndo m2\r\nCreateFolder KvUndo m3\r\n", "Kelvane",
         "0/3 1/3 Removing directory: <KvUndo m1> 2/3 Removing directory: <KvUndo m2> "
         "3/3 Removing directory: <KvUndo m3>",
         "-m1 -m2 -m3"},
        {"shortcuts in every letter case, then their folder",
         "CREATEOBJECT KvUndo Zorva\\Read me 1.lnk\r\ncreateobject KvUndo Zorva\\Read me 2.lnk\r\n"
         "CreateObject KvUndo Zorva\\Read me 3.lnk\r\nCreateFolder KvUndo Zorva\r\n",
         "Kelvane",
         "0/4 1/4 Deleting object: <KvUndo Zorva\\Read me 1.lnk> 2/4 Deleting object: <KvUndo Zorva\\Read me 2.lnk> "
         "3/4 Deleting object: <KvUndo Zorva\\Read me 3.lnk> 4/4 Removing directory: <KvUndo Zorva>",
         "-menu -l1 -l2 -l3"},
        {"keys in every letter case; no texts",
         "CREATEKEY SOFTWARE\\KvUndo\\Key 1\r\ncreatekey SOFTWARE\\KvUndo\\Key 2\r\nCreateKey SOFTWARE\\KvUndo\\Key 3\r\n",
         "Kelvane", "0/3 1/3 2/3 3/3", "-k1 -k2 -k3"},
        {"backups moved back in every letter case; no texts",
         "RENAME \"%ROOT%\\r1.ini\" \"%ROOT%\\r1.bak\"\r\nrename \"%ROOT%\\r2.ini\" \"%ROOT%\\r2.bak\"\r\n"
         "Rename \"%ROOT%\\r3.ini\" \"%ROOT%\\r3.bak\"\r\n",
         "Kelvane", "0/3 1/3 2/3 3/3", "+r1.ini -r1.bak +r2.ini -r2.bak +r3.ini -r3.bak"},
        {"Rename lines without four double quotes are left alone",
         "Rename \"%ROOT%\\r1.ini\" \"%ROOT%\\r1.bak\r\nRename %ROOT%\\r2.ini %ROOT%\\r2.bak\r\n"
         "Rename \"%ROOT%\\r3.ini\"\r\n",
         "Kelvane", "0/3 1/3 2/3 3/3", ""},
        {"a 600-character line is read as two pieces, the second on its own", longLine.c_str(),
         "Kelvane", "0/2 1/2 2/2 Deleting file: <%LONG%>", "-long"},
        {"Application, Run and empty lines do nothing",
         "Application KvUndo Zorva 2.1\r\n\r\nRun setup.exe -x\r\nApplication Other 1\r\n\r\n",
         "KvUndo Zorva 2.1", "0/5 1/5 2/5 3/5 4/5 5/5", ""},
        {"the title's keyword is matched in its own letter case only",
         "application KvUndo Zorva 2.1\r\nCopyFile %ROOT%\\f1.txt\r\n", "Kelvane",
         "0/2 1/2 2/2 Deleting file: <%ROOT%\\f1.txt>", "-f1"},
        {"a log of 0 lines", "", "Kelvane", "", ""},
        {"no log", nullptr, "Kelvane", "", ""},
        {"an absolute directory goes when it is empty, stays when it is not",
         "CreateFolder %ROOT%\\Empty\r\nCreateFolder %ROOT%\\Full\r\n", "Kelvane",
         "0/2 1/2 Removing directory: <%ROOT%\\Empty> 2/2 Removing directory: <%ROOT%\\Full>", "-Empty"},
        {"an absolute directory with a closing backslash",
         "CreateFolder %ROOT%\\Empty\\\r\n", "Kelvane", "0/1 1/1 Removing directory: <%ROOT%\\Empty\\>",
         "-Empty"},
        {"a Start-menu path too long to build is not touched", tooLongLine.c_str(), "Kelvane",
         "0/1 1/1 Removing directory: <" + tooLong + ">", ""},
    };
    ASSERT_EQ(Expand(longLine).size(), 600u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveAll();
        Make();
        std::string log = m_root + "\\install.log";
        if (c.log)
            WriteBytes(log, Expand(c.log));

        CUninstallEngine engine;
        engine.SetLogPath((char*)log.c_str());
        engine.ReadTitle();
        engine.ReadLines();
        engine.DeleteLog();
        Recorder shown;
        shown.names = {{m_long, "%LONG%"}, {m_root, "%ROOT%"}};
        engine.Undo(&shown);

        EXPECT_STREQ(engine.m_strTitle.GetBuffer(0), c.title);
        EXPECT_EQ(shown.seen, c.shown);
        EXPECT_EQ(Changes(), c.changes);
        EXPECT_FALSE(FileExists(log));
    }
}

// A log of many lines comes in whole and in order, however its list grows.
TEST_F(UninstallRun, LongLogIsReadWholeInOrder)
{
    RemoveAll();
    Make();
    std::string log = m_root + "\\install.log";
    std::string text;
    for (int i = 0; i < 1000; ++i)
        text += "Run step " + std::to_string(i) + "\r\n";
    WriteBytes(log, text);
    CUninstallEngine engine;
    engine.SetLogPath((char*)log.c_str());
    engine.ReadLines();
    ASSERT_EQ(engine.m_lineList.GetSize(), 1000);
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(std::string(engine.m_lineList[i].GetBuffer(0)), "Run step " + std::to_string(i));
}

// The command line is the log's path whole, blanks included; one pair of
// double quotes around it is taken off.
TEST(UninstallLogPath, FromTheCommandLine)
{
    struct Case {
        const char* commandLine;
        const char* path;
    } cases[] = {
        {"C:\\Program Files\\Zorva\\install.log", "C:\\Program Files\\Zorva\\install.log"},
        {"\"C:\\Program Files\\Zorva\\install.log\"", "C:\\Program Files\\Zorva\\install.log"},
        {"\"\"C:\\x.log\"\"", "\"C:\\x.log\""},
        {"\"C:\\x.log", "\"C:\\x.log"},
        {"\"", "\""},
        {"", ""},
        {nullptr, ""},
    };
    for (const Case& c : cases) {
        CUninstallEngine engine;
        engine.SetLogPath((char*)c.commandLine);
        EXPECT_STREQ(engine.m_strLogPath.GetBuffer(0), c.path) << (c.commandLine ? c.commandLine : "null");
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RemoveAll();
        Make();
        std::string log = m_root + "\\install.log";
        WriteBytes(log, Expand(c.log));
        CUninstallEngine engine;
        engine.SetLogPath((char*)log.c_str());
        engine.ReadLines();
        engine.DeleteLog();
        engine.Undo(0);
        char text[4096];
        engine.FinalMessage(text, sizeof(text));
        EXPECT_EQ(std::string(text), Expand(c.message));
    }
}

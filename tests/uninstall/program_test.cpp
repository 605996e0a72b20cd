// The uninstaller program as Windows starts it: through its UninstallString
// (a log path with blanks, unquoted), with a scripted user answering its
// message boxes and watching its progress dialog. The installation is laid out as the setup program leaves
// it: files (one over a backed-up file), a new main directory, the
// Uninstall entry, a Start-menu folder with a shortcut, and the log.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "tests/package/package_builder.h"
#include "tests/support/programs_folder.h"

namespace {

const char kMain[] = "C:\\Program Files\\KvProg Zorva";
const char kKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\KvProg Zorva";
const char kSettings[] = "C:\\WINDOWS\\kvprog.ini";
const char kBackup[] = "C:\\WINDOWS\\kvprog.bak";
const char kQuestion[] = "Are you sure you want to remove this application and all its components?";

bool KeyExists(const char* name)
{
    HKEY key = 0;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, name, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

std::string UninstallString()
{
    HKEY key = 0;
    char value[600] = {0};
    DWORD size = sizeof(value) - 1;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKey, 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return "";
    RegQueryValueExA(key, "UninstallString", 0, 0, (BYTE*)value, &size);
    RegCloseKey(key);
    return value;
}

// Runs `kvwin run COMMAND` with the scripted user of script (none when it
// is empty) and with pauses that cost no time (the program says at its end
// how long they were); its exit code, and what it wrote to standard error
// in *errors.
int RunScripted(const std::string& command, const std::string& script, std::string* errors = nullptr)
{
    std::string scriptFile = ::testing::TempDir() + "unkv2_program.kvs";
    std::string errorFile = ::testing::TempDir() + "unkv2_program.err";
    FILE* f = fopen(scriptFile.c_str(), "wb");
    if (!f)
        return -1;
    fputs(script.c_str(), f);
    fclose(f);
    pid_t child = fork();
    if (child == 0) {
        if (script.empty())
            unsetenv("KV_SCRIPT");
        else
            setenv("KV_SCRIPT", scriptFile.c_str(), 1);
        setenv("KV_FAST_SLEEP", "1", 1);
        if (!freopen(errorFile.c_str(), "w", stderr))
            _exit(126);
        execl(KV_KVWIN_PROGRAM, "kvwin", "run", command.c_str(), (char*)0);
        _exit(127);
    }
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status))
        return -1;
    if (errors) {
        std::string text;
        FILE* e = fopen(errorFile.c_str(), "rb");
        char buffer[4096];
        size_t n;
        while (e && (n = fread(buffer, 1, sizeof(buffer), e)) > 0)
            text.append(buffer, n);
        if (e)
            fclose(e);
        *errors = text;
    }
    return WEXITSTATUS(status);
}

class UninstallProgram : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_programs = ProgramsFolder();
        ASSERT_FALSE(m_programs.empty());
        std::string main = kMain;
        ASSERT_TRUE(CopyFileA(KV_UNKV2_PROGRAM, "C:\\WINDOWS\\UNKV2.EXE", FALSE));
        ASSERT_TRUE(CreateDirectoryA(main.c_str(), 0));
        ASSERT_TRUE(CreateDirectoryA((main + "\\DATA").c_str(), 0));
        WriteBytes(main + "\\a.txt", "program");
        WriteBytes(main + "\\DATA\\b.cfg", "data");
        WriteBytes(kSettings, "new settings");
        WriteBytes(kBackup, "old settings");
        ASSERT_TRUE(CreateDirectoryA((m_programs + "\\KvProg Zorva").c_str(), 0));
        WriteBytes(m_programs + "\\KvProg Zorva\\Read me.lnk", "link");
        HKEY key = 0;
        ASSERT_EQ(RegCreateKeyA(HKEY_LOCAL_MACHINE, kKey, &key), ERROR_SUCCESS);
        std::string command = "C:\\WINDOWS\\unkv2.exe " + main + "\\install.log";
        RegSetValueExA(key, "UninstallString", 0, REG_SZ, (const BYTE*)command.c_str(),
                       (DWORD)command.size() + 1);
        RegCloseKey(key);
        WriteBytes(main + "\\install.log",
                   "Application KvProg Zorva 1.0\r\n"
                   "\r\n"
                   "CreateObject KvProg Zorva\\Read me.lnk\r\n"
                   "CreateFolder KvProg Zorva\r\n"
                   "CreateKey " + std::string(kKey) + "\r\n"
                   "CopyFile " + kSettings + "\r\n"
                   "Rename \"" + kSettings + "\" \"" + kBackup + "\"\r\n"
                   "CopyFile " + main + "\\DATA\\b.cfg\r\n"
                   "CreateFolder " + main + "\\DATA\r\n"
                   "CopyFile " + main + "\\a.txt\r\n"
                   "CreateFolder " + main + "\r\n");
    }

    // What is there of the installation, in a fixed order.
    std::string State()
    {
        std::string main = kMain;
        struct {
            const char* name;
            bool there;
        } parts[] = {
            {"log", FileExists(main + "\\install.log")},
            {"a.txt", FileExists(main + "\\a.txt")},
            {"b.cfg", FileExists(main + "\\DATA\\b.cfg")},
            {"DATA", FolderExists(main + "\\DATA")},
            {"main", FolderExists(main)},
            {"backup", FileExists(kBackup)},
            {"key", KeyExists(kKey)},
            {"link", FileExists(m_programs + "\\KvProg Zorva\\Read me.lnk")},
            {"menu", FolderExists(m_programs + "\\KvProg Zorva")},
            {"program", FileExists("C:\\WINDOWS\\UNKV2.EXE")},
        };
        std::string out;
        for (auto& p : parts)
            if (p.there)
                out += std::string(p.name) + " ";
        return out + "settings=" + ReadBytes(kSettings);
    }

    std::string m_programs;
};

}  // namespace

// The question, answered with answer (YES or NO), its caption checked.
std::string Confirm(const char* answer, const char* caption)
{
    return std::string("answer ") + answer + " \"" + kQuestion + "\" \"" + caption + "\"\n";
}

// The closing message, answered. The snapshot before it is taken only when
// the program waits after the question, so its file shows that the script
// got as far as the closing message rather than ending with the program.
std::string Closing(const std::string& snapshot)
{
    return "snapshot \"" + snapshot + "\"\nanswer OK \"Uninstall successfull!\" \"Kelvane\"\n";
}

// Watches of the progress dialog: each saves a picture when the dialog
// shows the text in its action (249) or item (250) line.
std::string Watches(const std::vector<std::string>& pictures)
{
    return "watch \"Installing\" 249 \"Deleting object:\" \"" + pictures[0] + "\"\n"
           "watch \"Installing\" 250 \"C:\\\\Program Files\\\\KvProg Zorva\\\\a.txt\" \"" +
           pictures[1] + "\"\n";
}

// No leaves everything; Yes undoes the installation and deletes the log,
// pausing after each of its 11 lines (the empty one too), and hides the
// progress dialog before the closing message; a second start finds no log
// and says so.
TEST_F(UninstallProgram, AnswersAndSecondStart)
{
    const std::string installed =
        "log a.txt b.cfg DATA main backup key link menu program settings=new settings";
    const std::string removed = "program settings=old settings";
    const std::string registered = UninstallString();
    ASSERT_EQ(registered, "C:\\WINDOWS\\unkv2.exe C:\\Program Files\\KvProg Zorva\\install.log");
    const std::string quoted = "C:\\WINDOWS\\unkv2.exe \"C:\\Program Files\\KvProg Zorva\\install.log\"";
    const std::string snapshot = std::string(KV_OUTPUT_DIR) + "/unkv2-closing.png";
    const std::vector<std::string> pictures = {std::string(KV_OUTPUT_DIR) + "/unkv2-object.png",
                                               std::string(KV_OUTPUT_DIR) + "/unkv2-file.png"};
    const std::string watch = Watches(pictures);
    const std::string noLog =
        "answer OK \"Uninstall cannot start: the installation log C:\\\\Program Files\\\\KvProg Zorva\\\\install.log "
        "cannot be found. Nothing has been removed.\" \"Kelvane\"\n";
    struct Case {
        const char* what;
        const std::string& command;
        std::string script;
        int exitCode;
        const std::string& state;
        bool progress;  // the progress dialog showed the lines being undone
        bool closing;   // the closing message was shown
        const char* errors;  // what standard error holds
    } cases[] = {
        {"No, the log's path in double quotes", quoted, watch + Confirm("NO", "KvProg Zorva 1.0"), 2, installed,
         false, false, ""},
        {"Yes, as Windows starts it", registered, watch + Confirm("YES", "KvProg Zorva 1.0") + Closing(snapshot), 0,
         removed, true, true, "KV_FAST_SLEEP total 550 ms\n"},
        {"a second start", registered, watch + noLog, 1, removed, false, false, ""},
    };
    EXPECT_EQ(State(), installed);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(snapshot.c_str());
        for (const std::string& picture : pictures)
            unlink(picture.c_str());
        std::string errors;
        EXPECT_EQ(RunScripted(c.command, c.script, &errors), c.exitCode);
        EXPECT_EQ(errors, c.errors);
        EXPECT_EQ(State(), c.state);
        for (const std::string& picture : pictures)
            EXPECT_EQ(access(picture.c_str(), F_OK) == 0, c.progress) << picture;
        EXPECT_EQ(access(snapshot.c_str(), F_OK) == 0, c.closing);
    }
}

// When the closing message shows, the progress dialog is gone: a window the
// script waits for in vain makes the scripted user list every visible
// window, and the closing message is the only one.
TEST_F(UninstallProgram, ProgressIsHiddenBeforeTheClosingMessage)
{
    std::string errors;
    EXPECT_EQ(RunScripted(UninstallString(), Confirm("YES", "KvProg Zorva 1.0") + "wait \"No such window\"\n", &errors),
              3);
    EXPECT_NE(errors.find("a window \"No such window\" / windows \"Kelvane\"\n"), std::string::npos) << errors;
    EXPECT_EQ(State(), "program settings=old settings");
}

// /S: no window, no question, no pause, no script needed; /LOG= keeps the
// steps. Without /S and without a user the program does not report
// success: it says on standard error that nobody can answer it.
TEST_F(UninstallProgram, Silent)
{
    const std::string installed =
        "log a.txt b.cfg DATA main backup key link menu program settings=new settings";
    const std::string removed = "program settings=old settings";
    const std::string runLog = "C:\\Program Files\\kvprog run.txt";
    std::string errors;
    EXPECT_NE(RunScripted(UninstallString(), "", &errors), 0);
    EXPECT_NE(errors.find("no user"), std::string::npos) << errors;
    EXPECT_EQ(State(), installed);

    const std::string command = "C:\\WINDOWS\\unkv2.exe /S /LOG=\"" + runLog + "\" " + std::string(kMain) + "\\install.log";
    EXPECT_EQ(RunScripted(command, "", &errors), 0);
    EXPECT_EQ(errors, "");
    EXPECT_EQ(State(), removed);
    std::string steps = ReadBytes(runLog);
    EXPECT_EQ(steps.find("Uninstalling with the installation log C:\\Program Files\\KvProg Zorva\\install.log\r\n"), 0u)
        << steps;
    EXPECT_NE(steps.find("\r\nDeleting file: C:\\Program Files\\KvProg Zorva\\a.txt\r\n"), std::string::npos) << steps;
    EXPECT_NE(steps.find("\r\nDone, with 0 failures.\r\n"), std::string::npos) << steps;
    DeleteFileA(runLog.c_str());

    EXPECT_EQ(RunScripted(command, "", &errors), 1);
    EXPECT_EQ(errors, "unkv2: Uninstall cannot start: the installation log C:\\Program Files\\KvProg Zorva\\install.log "
                      "cannot be found. Nothing has been removed.\n");
    DeleteFileA(runLog.c_str());
}

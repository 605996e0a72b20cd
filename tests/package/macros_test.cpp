// Case-insensitive search and replace, path macro expansion, and the
// directories BuildPath creates.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "package/macros.h"
#include "package/pathnames.h"
#include "package/project.h"

namespace {

// Directories as a machine would have them, and the directories BuildPath
// asks for, recorded instead of created.
struct PathProject : CProject {
    // Every directory is fixed, so expansion never depends on the machine running the tests; only
    // the main directory varies per case.
    PathProject(const char* mainDir = "C:\\APP")
    {
        m_strWindowsDir = (char*)"C:\\WINDOWS";
        m_strSystemDir = (char*)"C:\\WINDOWS\\SYSTEM";
        m_strProgramDir = (char*)"C:\\Program Files";
        m_strMainDir = (char*)mainDir;
    }
    std::vector<std::string> made;
    // Records each requested directory in call order, so a test can compare the exact sequence
    // BuildPath asks for.
    void MakeDirectory(const char* path) override { made.push_back(path); }
};

}  // namespace

TEST(Macros, FindNoCase)
{
    // Offsets in this text: "%MainDir%" spans 8 to 16, the backslash is at 17 and "x" at 18, so
    // "\\X" matches at 17 and "x\\" matches nowhere.
    char text[] = "C:\\Apps\\%MainDir%\\x";
    struct Case {
        const char* pattern;
        int at;  // -1: not found
    } cases[] = {
        {"%MAINDIR%", 8}, {"%maindir%", 8}, {"c:", 0}, {"\\X", 17}, {"x\\", -1},
        {"", -1}, {"%MAINDIR%\\xy", -1},
    };
    for (const Case& c : cases) {
        char* p = StrFindNoCase(text, c.pattern);
        EXPECT_EQ(p ? (int)(p - text) : -1, c.at) << c.pattern;
    }
    // Bytes above 127 must match exactly, so swapping the case of the accented letters finds
    // nothing.
    char accents[] = "\xC9t\xE9";  // only A to Z fold
    EXPECT_EQ(StrFindNoCase(accents, "\xE9T\xC9"), nullptr);
    EXPECT_EQ(StrFindNoCase(accents, "\xC9T\xE9"), accents);
}

TEST(Macros, ReplaceNoCase)
{
    char text[32] = "a%X%b%x%c";
    char* p = StrReplaceNoCase(text, "%x%", "LONGER", sizeof(text));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p - text, 1);
    EXPECT_STREQ(text, "aLONGERb%x%c");  // the first occurrence only
    EXPECT_EQ(StrReplaceNoCase(text, "%y%", "z", sizeof(text)), nullptr);
    EXPECT_STREQ(text, "aLONGERb%x%c");

    // "ab%X%cd" has 7 characters. Replacing 3 of them with 8 gives 12 characters plus the
    // terminator, which is 13 bytes and too many. Seven replacement characters give exactly 12
    // bytes.
    char small[12] = "ab%X%cd";
    // A refused replacement leaves the buffer untouched, as the next check shows.
    EXPECT_EQ(StrReplaceNoCase(small, "%X%", "12345678", sizeof(small)), nullptr);  // 13 bytes
    EXPECT_STREQ(small, "ab%X%cd");
    EXPECT_NE(StrReplaceNoCase(small, "%X%", "1234567", sizeof(small)), nullptr);  // 12 bytes
    EXPECT_STREQ(small, "ab1234567cd");
}

TEST(Macros, ReplaceMacro)
{
    struct Case {
        const char* mainDir;
        const char* text;
        const char* expanded;
    } cases[] = {
        {"C:\\APP", "%MainDir%\\a", "C:\\APP\\a"},
        {"C:\\APP", "%MAINDIR%\\a;%maindir%\\b", "C:\\APP\\a;C:\\APP\\b"},
        {"C:\\APP", "%JREW% -cp %MAINDIR%", "jrew.exe -cp C:\\APP"},
        {"C:\\APP", "%JRE%", "jre.exe"},
        {"C:\\APP", "%OS%|%Windows%|%SYSTEM%|%PROGRAM%",
         "C:\\WINDOWS|C:\\WINDOWS|C:\\WINDOWS\\SYSTEM|C:\\Program Files"},
        {"%SYSTEM%\\APP", "%MAINDIR%\\x", "C:\\WINDOWS\\SYSTEM\\APP\\x"},  // later macro: expanded
        {"%MAINDIR%\\X", "%MAINDIR%\\y", "%MAINDIR%\\X\\y"},            // its own macro: once
        {"", "%MAINDIR%\\y", "\\y"},
        {"C:\\APP", "no macros %here", "no macros %here"},
    };
    // Each case gets a fresh project, so the main directory of one case never leaks into the next.
    for (const Case& c : cases) {
        PathProject p(c.mainDir);
        char text[256];
        strcpy(text, c.text);
        EXPECT_TRUE(p.ReplaceMacro(text, sizeof(text))) << c.text;
        EXPECT_STREQ(text, c.expanded) << c.text;
    }

    // An expansion that would not fit is refused whole.
    PathProject p(std::string(240, 'd').c_str());
    char text[256] = "%MAINDIR%\\12345678901234567890";
    EXPECT_FALSE(p.ReplaceMacro(text, sizeof(text)));
    EXPECT_STREQ(text, "%MAINDIR%\\12345678901234567890");
    // 240 plus the 14 characters of "\\1234567890123" is 254, and with the terminator that is 255
    // bytes.
    char fits[256] = "%MAINDIR%\\1234567890123";  // 240 + 14 = 254 characters
    EXPECT_TRUE(p.ReplaceMacro(fits, sizeof(fits)));
    EXPECT_EQ(strlen(fits), 254u);
}

TEST(Macros, BuildPath)
{
    using List = std::vector<std::string>;
    struct Case {
        const char* path;
        List made;
    } cases[] = {
        {"C:\\A\\B\\C\\file.txt", List{"C:\\A", "C:\\A\\B", "C:\\A\\B\\C"}},
        {"C:/A/B/f", List{"C:\\A", "C:\\A\\B"}},
        {"C:\\A\\..\\B\\f", List{"C:\\A", "C:\\A\\..\\B"}},
        {"file.txt", List{}},
        {"\\file.txt", List{}},
        {"\\A\\\\B\\f", List{"\\A", "\\A\\B"}},
        {"/home/u/f", List{"\\home", "\\home\\u"}},
        {"rel\\sub\\", List{"rel", "rel\\sub"}},
        {".\\x\\f", List{".\\x"}},
        {"\\\\server\\share\\dir\\f", List{"\\\\server\\share\\dir"}},
    };
    // Expected lists show the rules. A slash becomes a backslash. The drive, a lone leading
    // backslash and the final name are never made. A doubled backslash counts as one. A UNC server
    // and share are skipped.
    for (const Case& c : cases) {
        PathProject p;
        char path[256];
        strcpy(path, c.path);
        p.BuildPath(path);
        EXPECT_EQ(p.made, c.made) << c.path;
        // BuildPath may cut the buffer at each separator while working, but it must hand it back
        // unchanged.
        EXPECT_STREQ(path, c.path);  // restored
    }
}

// What a path names: the run and the uninstaller use these to refuse
// targets that are not files of the machine's own folders.
TEST(PathNames, FullDeviceAndClimbing)
{
    struct Case {
        const char* path;
        int full;
        int device;
        int climbs;
    } cases[] = {
        {"C:\\Zorva", 1, 0, 0},
        {"c:\\", 1, 0, 0},
        {"\\\\server\\share\\Zorva", 1, 0, 0},
        {"\\\\server\\share", 1, 0, 0},
        {"\\\\server", 0, 0, 0},
        {"\\\\\\share", 0, 0, 0},
        {"\\\\server\\\\x", 0, 0, 0},
        {"", 0, 0, 0},
        {"Zorva Rel", 0, 0, 0},
        {"C:Zorva", 0, 0, 0},
        {"\\dir\\x", 0, 0, 0},
        {"1:\\x", 0, 0, 0},
        {"C:\\Zorva\\CON", 1, 1, 0},
        {"C:\\Zorva\\nul.txt", 1, 1, 0},
        {"C:\\Zorva\\Com1", 1, 1, 0},
        {"C:\\Zorva\\LPT9.log", 1, 1, 0},
        {"C:\\AUX\\file.txt", 1, 1, 0},
        {"C:\\Zorva\\prn .txt", 1, 1, 0},
        {"C:\\Zorva\\COM0", 1, 0, 0},
        {"C:\\Zorva\\COM10", 1, 0, 0},
        {"C:\\Zorva\\CONSOLE", 1, 0, 0},
        {"C:\\Zorva\\xcon", 1, 0, 0},
        {"C:\\Zorva\\..\\Windows", 1, 0, 1},
        {"..\\..\\Startup\\x", 0, 0, 1},
        {"Zorva\\..", 0, 0, 1},
        {"Zorva/../x", 0, 0, 1},
        {"Zorva\\...\\x", 0, 0, 0},
        {"Zorva\\a..b", 0, 0, 0},
    };
    // Device names such as CON, NUL, AUX, PRN, COM1 to COM9 and LPT1 to LPT9 count in any
    // component. They still count with an extension or a trailing space. COM0, COM10, CONSOLE and
    // xcon do not count. Climbing needs a component that is exactly "..", so "..." and "a..b" do
    // not climb.
    for (const Case& c : cases) {
        EXPECT_EQ(KvIsFullPath(c.path), c.full) << c.path;
        EXPECT_EQ(KvNamesDevice(c.path), c.device) << c.path;
        EXPECT_EQ(KvClimbsOut(c.path), c.climbs) << c.path;
    }
}

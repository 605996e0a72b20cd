// Where the programs take their libraries from: the program entry cuts the
// library search down to the System folder before any static constructor
// of the program runs, and loads the common controls from there itself.
#include <gtest/gtest.h>

#include <string.h>

#include "classlib/winapp.h"
#include "ui_support.h"

namespace {

int SameFolder(const char* path, const char* folder)
{
    size_t n = strlen(folder);
    if (strlen(path) <= n || path[n] != '\\')
        return 0;
    for (size_t i = 0; i < n; i++) {
        char a = path[i], b = folder[i];
        if (a >= 'a' && a <= 'z') a = (char)(a - 0x20);
        if (b >= 'a' && b <= 'z') b = (char)(b - 0x20);
        if (a != b)
            return 0;
    }
    return 1;
}

// What a static constructor of the program saw: constructors without a
// priority run after the library's.
struct CSearchAtStart
{
    CSearchAtStart() : seen(VekDllSearchRestricted()) {}
    int seen;
} s_atStart;

TEST(Libraries, TheSearchIsRestrictedBeforeTheProgramsStaticConstructors)
{
    // Both ways: SetDefaultDllDirectories (found in kernel32) and
    // SetDllDirectoryA("").
    EXPECT_EQ(3, s_atStart.seen);
    EXPECT_EQ(3, VekDllSearchRestricted());
}

TEST(Libraries, TheCommonControlsComeFromTheSystemFolder)
{
    ASSERT_EQ(1, VekLoadCommonControls());
    // Their classes are registered: a tab control can be made.
    HWND tab = ::CreateWindowExA(0, "SysTabControl32", "", WS_POPUP, 0, 0, 50, 20, 0, 0,
                                 ::GetModuleHandleA(0), 0);
    EXPECT_TRUE(tab != 0);
    if (tab)
        ::DestroyWindow(tab);
    // The library in the process is the System folder's.
    char system[MAX_PATH], loaded[MAX_PATH];
    ASSERT_GT(::GetSystemDirectoryA(system, sizeof(system)), 0u);
    HMODULE comctl = ::GetModuleHandleA("comctl32.dll");
    ASSERT_TRUE(comctl != 0);
    DWORD n = ::GetModuleFileNameA(comctl, loaded, sizeof(loaded));
    ASSERT_TRUE(n > 0 && n < sizeof(loaded));
    EXPECT_TRUE(SameFolder(loaded, system)) << loaded << " is not in " << system;
}

}  // namespace

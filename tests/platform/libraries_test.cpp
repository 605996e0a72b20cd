// Loading libraries and looking up their functions, the same in both
// builds: the system libraries by name or by their path in the System
// folder, a missing library or function refused with its error, and the
// restriction of the search accepted for valid flags only.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LibrariesTest, SystemLibrariesByNameAndByPathGiveTheirFunctions)
{
    char system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryA(system, sizeof system), 0u);
    const std::string byPath = std::string(system) + "\\comctl32.dll";
    const char* names[] = {"comctl32.dll", "COMCTL32", byPath.c_str()};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        HMODULE module = LoadLibraryA(name);
        ASSERT_TRUE(module != 0);
        EXPECT_TRUE(GetProcAddress(module, "InitCommonControls") != 0);
        SetLastError(0);
        EXPECT_TRUE(GetProcAddress(module, "NoSuchFunction") == 0);
        EXPECT_EQ((DWORD)ERROR_PROC_NOT_FOUND, GetLastError());
        EXPECT_TRUE(FreeLibrary(module));
    }
    HMODULE kernel = GetModuleHandleA("kernel32.dll");
    ASSERT_TRUE(kernel != 0);
    EXPECT_TRUE(GetProcAddress(kernel, "SetDefaultDllDirectories") != 0);
    EXPECT_TRUE(GetProcAddress(kernel, "LoadLibraryExA") != 0);
}

TEST(LibrariesTest, AMissingLibraryIsNotFound)
{
    const char* names[] = {"kv_no_such_library.dll", "C:\\kv_nowhere\\comctl32.dll"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        SetLastError(0);
        EXPECT_TRUE(LoadLibraryExA(name, 0, LOAD_LIBRARY_SEARCH_SYSTEM32) == 0);
        EXPECT_EQ((DWORD)ERROR_MOD_NOT_FOUND, GetLastError());
    }
    EXPECT_TRUE(GetModuleHandleA("kv_no_such_library.dll") == 0);
}

TEST(LibrariesTest, TheSearchIsRestrictedWithValidFlagsOnly)
{
    SetLastError(0);
    EXPECT_FALSE(SetDefaultDllDirectories(0));
    EXPECT_EQ((DWORD)ERROR_INVALID_PARAMETER, GetLastError());
    EXPECT_TRUE(SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32));
    EXPECT_TRUE(SetDllDirectoryA(""));
    // The system libraries are still found.
    HMODULE module = LoadLibraryExA("comctl32.dll", 0, LOAD_LIBRARY_SEARCH_SYSTEM32);
    EXPECT_TRUE(module != 0);
    if (module)
        FreeLibrary(module);
}

}  // namespace

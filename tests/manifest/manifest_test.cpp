// The application manifest of each win32 program, read from the built
// program's own resources as Windows reads it when it starts the program:
// resource type 24, number 1. It asks for elevation, names the systems from
// Vista to Windows 10 and 11, leaves the DPI awareness alone and does not
// bring in the version 6 common controls.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>
#include <string>

namespace {

// The manifest of a program file, or "" when it has none.
std::string ManifestOf(const std::string& program) {
  HMODULE module = LoadLibraryExA(program.c_str(), 0, LOAD_LIBRARY_AS_DATAFILE);
  if (!module) return "";
  std::string text;
  HRSRC found = FindResourceA(module, MAKEINTRESOURCEA(1), MAKEINTRESOURCEA(24));
  if (found) {
    HGLOBAL loaded = LoadResource(module, found);
    const char* data = loaded ? static_cast<const char*>(LockResource(loaded)) : 0;
    if (data) text.assign(data, SizeofResource(module, found));
  }
  FreeLibrary(module);
  return text;
}

// The start tag of the one element of that name, "" when there is none or
// more than one.
std::string Element(const std::string& xml, const std::string& name) {
  std::string open = "<" + name;
  size_t at = xml.find(open + " ");
  if (at == std::string::npos) at = xml.find(open + "/");
  if (at == std::string::npos) return "";
  if (xml.find(open + " ", at + 1) != std::string::npos) return "";
  size_t end = xml.find('>', at);
  return end == std::string::npos ? "" : xml.substr(at, end + 1 - at);
}

std::string Program(const char* name) {
  const char* dir = getenv("KV_PROGRAM_DIR");
  std::string path = dir ? dir : "";
  for (size_t i = 0; i < path.size(); i++)
    if (path[i] == '/') path[i] = '\\';
  return path + "\\" + name;
}

const char* const kPrograms[] = {"stub.exe", "unkv2.exe"};

// Windows Vista, 7, 8, 8.1, and 10 and 11.
const char* const kSupportedOs[] = {
  "{e2011457-1546-43c5-a5fe-008deee3d3f0}", "{35138b9a-5d96-4fbd-8e2d-a2440225f93a}",
  "{4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38}", "{1f676c76-80e1-4239-95bb-83d0f6d0da78}",
  "{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}",
};

TEST(Manifest, EachProgramAsksForElevationAndNamesTheSystemsItRunsOn) {
  ASSERT_TRUE(getenv("KV_PROGRAM_DIR")) << "KV_PROGRAM_DIR names the folder of the programs";
  for (const char* name : kPrograms) {
    SCOPED_TRACE(name);
    std::string xml = ManifestOf(Program(name));
    ASSERT_FALSE(xml.empty()) << "no manifest resource in " << Program(name);
    EXPECT_NE(std::string::npos, xml.find("<assembly xmlns=\"urn:schemas-microsoft-com:asm.v1\" manifestVersion=\"1.0\""));
    EXPECT_NE(std::string::npos, xml.find("<trustInfo xmlns=\"urn:schemas-microsoft-com:asm.v3\">"));
    std::string level = Element(xml, "requestedExecutionLevel");
    EXPECT_NE(std::string::npos, level.find(" level=\"requireAdministrator\"")) << level;
    EXPECT_NE(std::string::npos, level.find(" uiAccess=\"false\"")) << level;
    EXPECT_NE(std::string::npos, xml.find("<compatibility xmlns=\"urn:schemas-microsoft-com:compatibility.v1\">"));
    for (const char* id : kSupportedOs)
      EXPECT_NE(std::string::npos, xml.find(std::string("<supportedOS Id=\"") + id + "\"/>")) << id;
    size_t supported = 0;
    for (size_t at = xml.find("<supportedOS "); at != std::string::npos; at = xml.find("<supportedOS ", at + 1))
      supported++;
    EXPECT_EQ(sizeof(kSupportedOs) / sizeof(kSupportedOs[0]), supported) << "an unknown system is named";
    // Left as Windows has it for a program that says nothing.
    EXPECT_EQ(std::string::npos, xml.find("dpiAware"));
    EXPECT_EQ(std::string::npos, xml.find("Microsoft.Windows.Common-Controls"));
  }
}

}  // namespace

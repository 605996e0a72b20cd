// Writing and checking packages.
#ifndef KVPACK_PACKAGE_H
#define KVPACK_PACKAGE_H

#include <string>

#include "project.h"

namespace kvpack {

// Files of up to this many bytes are compressed at the small-file level:
// the stronger levels cost three to four times level 9's time per byte,
// which is little in all for small files, and gain most there.
const unsigned long long kSmallFile = 64u << 10;

struct BuildOptions {
    std::string output;
    std::string setupStub;     // empty: a bare package
    std::string uninstaller;   // image to store; empty: none found
    int level = 9;             // of the files larger than kSmallFile
    int smallLevel = 10;       // of the files of up to kSmallFile bytes
    bool zlib = false;         // compress with zlib, not libdeflate
    int jobs = 1;
    bool keepLineEnds = false;
    bool progress = false;     // a progress line on the terminal
};

// The project record alone, as the setup program reads it.
std::string EncodeRecord(const Project& project);

// Writes the package (or setup) for the project; throws std::runtime_error.
void BuildPackage(const Project& project, const BuildOptions& options);

// Prints the contents of a package or setup file and checks it, its texts
// read in the code page (a known one). Returns 0 when it is sound, 1 after
// printing what is damaged.
int ListPackage(const std::string& path, int codePage);

}  // namespace kvpack

#endif

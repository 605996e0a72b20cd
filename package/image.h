// Program images: where a package lies in a setup program (before the
// certificate table of a signed Windows program), and whether the
// uninstaller program a package stores is whole (a Windows program whose
// checksum matches, or an ELF program whose tables lie within it).
#ifndef KV_PACKAGE_IMAGE_H
#define KV_PACKAGE_IMAGE_H

// Reads bytes of one open file at any offset, without moving a reader that
// goes forward through it.
class CPackageSource
{
public:
    virtual ~CPackageSource() {}
    // The file's length in bytes.
    virtual unsigned long long GetFileLength() = 0;
    // Reads up to n bytes at offset; returns how many arrived (fewer only
    // at the end of the file or on a read error).
    virtual unsigned long ReadAt(unsigned long long offset, void* buffer, unsigned long n) = 0;
};

// Where a package lies in a file.
enum KvPlace {
    KvPlaceBroken = -1,  // a program whose certificate table is not where it must be
    KvPlaceNone = 0,     // a program that carries no package, or an unreadable file
    KvPlaceFound = 1     // a program followed by its package, or a bare package
};

// Finds the package in source: a bare package is the whole file; a program
// (a Windows "MZ" or an ELF file) carries one when its last 4 bytes give
// the offset of the project record, at or after the end of the program's
// own headers and sections. The last 4 bytes of a signed Windows program
// are those before its certificate table and the padding to 8 bytes in
// front of it, when that table ends the file. start and length receive the
// package's place; problem (size bytes) what is wrong otherwise.
KvPlace KvFindPackage(CPackageSource* source, unsigned long* start, unsigned long* length, char* problem,
                      int size);

// The headers of a stored uninstaller program, read before its bytes go by,
// and the Windows checksum of those bytes as they go by.
class CProgramImage
{
public:
    CProgramImage();
    virtual ~CProgramImage() {}

    // Reads the headers of the image of length bytes at offset in source.
    // 1 when they are those of a Windows program or of an ELF program and
    // every table and section they name lies within the image; 0 with
    // GetProblem() saying what is wrong.
    int ReadHeaders(CPackageSource* source, unsigned long long offset, unsigned long length);
    // The image's bytes, all of them, in order.
    void Add(const unsigned char* data, unsigned long n);
    // 1 when the image is whole: a Windows program's stored checksum is the
    // one its bytes give; an ELF program has no checksum to compare.
    int Finish();

    int IsWindowsProgram() { return m_bWindows; }
    // Offset of the Windows checksum in the image, and the checksum its
    // bytes give (after Add has seen them all).
    unsigned long GetChecksumOffset() { return m_nChecksumAt; }
    unsigned long GetChecksum();
    const char* GetProblem() { return m_problem; }

private:
    int Fail(const char* problem);
    int ReadWindowsHeaders(CPackageSource* source, unsigned long long offset);
    int ReadElfHeaders(CPackageSource* source, unsigned long long offset, const unsigned char* head);

    int m_bWindows;
    unsigned long m_nLength;
    unsigned long m_nChecksumAt;
    unsigned long m_nStored;  // the checksum the image holds
    unsigned long m_nSeen;    // bytes added so far
    unsigned long long m_nSum;
    char m_problem[160];
};

#endif

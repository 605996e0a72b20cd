// Program images: the headers of Windows (PE) and ELF programs, as far as
// finding a package behind a setup program and checking a stored
// uninstaller need them.
#include "image.h"

#include <stdio.h>
#include <string.h>

#include "bytes.h"

// Tables of headers are read in pieces of this size.
#define KV_TABLE_PIECE 4096

static unsigned long long Le64(const unsigned char* bytes)
{
    return (unsigned long long)KvLe32(bytes) | ((unsigned long long)KvLe32(bytes + 4) << 32);
}

static int ReadAll(CPackageSource* source, unsigned long long offset, void* buffer, unsigned long n)
{
    return source->ReadAt(offset, buffer, n) == n;
}

// What the headers of a Windows program say, as far as needed here.
struct KvWindowsHeaders {
    unsigned long checksumAt;     // offset of the CheckSum field
    unsigned long long end;       // end of the headers and of the last section's data
    unsigned long securityAt;     // the certificate table: file offset and size
    unsigned long securitySize;
};

// Reads the headers of the Windows program of length bytes at base. 1 when
// they are there and lie within it (the certificate table is not checked
// here); 0 with problem set.
static int ReadWindows(CPackageSource* source, unsigned long long base, unsigned long long length,
                       KvWindowsHeaders* h, const char** problem)
{
    memset(h, 0, sizeof(*h));
    unsigned char dos[64];
    if (length < sizeof(dos) || !ReadAll(source, base, dos, sizeof(dos)) || dos[0] != 'M' || dos[1] != 'Z') {
        *problem = "it is not a Windows program";
        return 0;
    }
    unsigned long at = KvLe32(dos + 0x3C);
    unsigned char coff[24];
    if (at < sizeof(dos) || at > length || length - at < sizeof(coff) ||
        !ReadAll(source, base + at, coff, sizeof(coff)) || memcmp(coff, "PE\0\0", 4) != 0) {
        *problem = "it is not a Windows program (no PE header)";
        return 0;
    }
    unsigned sections = KvLe16(coff + 6);
    unsigned optionalSize = KvLe16(coff + 20);
    unsigned long optional = at + sizeof(coff);
    // The optional header up to its data directories: 96 bytes for 32-bit
    // programs, 112 for 64-bit ones.
    unsigned char opt[112 + 5 * 8];
    memset(opt, 0, sizeof(opt));
    if (optionalSize < 68 || length - optional < optionalSize) {
        *problem = "its optional header does not fit in it";
        return 0;
    }
    unsigned long want = optionalSize < sizeof(opt) ? optionalSize : (unsigned long)sizeof(opt);
    if (!ReadAll(source, base + optional, opt, want)) {
        *problem = "its optional header cannot be read";
        return 0;
    }
    unsigned magic = KvLe16(opt);
    if (magic != 0x10B && magic != 0x20B) {
        *problem = "its optional header is of no known kind";
        return 0;
    }
    h->checksumAt = optional + 64;
    unsigned long directories = magic == 0x10B ? 96 : 112;
    unsigned long count = KvLe32(opt + directories - 4);
    // The certificate table is data directory 4; its address is a file
    // offset, not a memory address.
    if (count > 4 && optionalSize >= directories + 5 * 8) {
        h->securityAt = KvLe32(opt + directories + 4 * 8);
        h->securitySize = KvLe32(opt + directories + 4 * 8 + 4);
    }
    h->end = KvLe32(opt + 60);  // SizeOfHeaders
    unsigned long long table = optional + optionalSize;
    if (table + (unsigned long long)sections * 40 > length) {
        *problem = "its section table does not fit in it";
        return 0;
    }
    unsigned char piece[KV_TABLE_PIECE];
    for (unsigned i = 0; i < sections;) {
        unsigned n = sections - i < KV_TABLE_PIECE / 40 ? sections - i : KV_TABLE_PIECE / 40;
        if (!ReadAll(source, base + table + (unsigned long long)i * 40, piece, n * 40)) {
            *problem = "its section table cannot be read";
            return 0;
        }
        for (unsigned k = 0; k < n; ++k) {
            const unsigned char* s = piece + k * 40;
            unsigned long long size = KvLe32(s + 16);
            unsigned long long data = KvLe32(s + 20);
            if (size == 0)
                continue;
            if (data + size > length) {
                *problem = "a section lies outside it";
                return 0;
            }
            if (data + size > h->end)
                h->end = data + size;
        }
        i += n;
    }
    if (h->end > length) {
        *problem = "its headers do not fit in it";
        return 0;
    }
    return 1;
}

// Where the headers of an ELF program end (its header and its two
// tables), or 2 when they do not lie within the file.
static unsigned long long ElfEnd(const unsigned char* head, unsigned long long length)
{
    unsigned long long ph, sh, phSize, shSize;
    if (head[4] == 2) {
        ph = Le64(head + 0x20);
        sh = Le64(head + 0x28);
        phSize = (unsigned long long)KvLe16(head + 0x36) * KvLe16(head + 0x38);
        shSize = (unsigned long long)KvLe16(head + 0x3A) * KvLe16(head + 0x3C);
    } else {
        ph = KvLe32(head + 0x1C);
        sh = KvLe32(head + 0x20);
        phSize = (unsigned long long)KvLe16(head + 0x2A) * KvLe16(head + 0x2C);
        shSize = (unsigned long long)KvLe16(head + 0x2E) * KvLe16(head + 0x30);
    }
    if (ph > length || phSize > length - ph || sh > length || shSize > length - sh)
        return 2;
    unsigned long long end = ph + phSize > sh + shSize ? ph + phSize : sh + shSize;
    return end > 2 ? end : 2;
}

// The offset the 4 bytes before end give, when it can be the start of a
// package behind a program whose own bytes end at programEnd.
static int OffsetBefore(CPackageSource* source, unsigned long long end, unsigned long long programEnd,
                        unsigned long* start)
{
    unsigned char tail[4];
    if (end < 6 || !ReadAll(source, end - 4, tail, 4))
        return 0;
    unsigned long value = KvLe32(tail);
    if (value < 2 || value < programEnd || value > end - 4)
        return 0;
    *start = value;
    return 1;
}

KvPlace KvFindPackage(CPackageSource* source, unsigned long* start, unsigned long* length, char* problem, int size)
{
    *start = 0;
    *length = 0;
    unsigned long long total = source->GetFileLength();
    unsigned char head[64];
    memset(head, 0, sizeof(head));
    unsigned long got = source->ReadAt(0, head, total < sizeof(head) ? (unsigned long)total : sizeof(head));
    int windows = got >= 2 && head[0] == 'M' && head[1] == 'Z';
    int elf = got >= 2 && head[0] == 0x7F && head[1] == 'E';
    if (!windows && !elf) {
        // A bare package: its format value 100 begins it.
        *length = (unsigned long)total;
        return KvPlaceFound;
    }
    // The program's own bytes: a package cannot start among them. A file
    // that only begins like a program has none to speak of.
    unsigned long long programEnd = 2;
    unsigned long long end = total;
    KvWindowsHeaders h;
    const char* why = 0;
    if (windows && ReadWindows(source, 0, total, &h, &why)) {
        programEnd = h.end;
        // A certificate table of no bytes is no signature.
        if (h.securitySize != 0) {
            // Signed: the certificate table must end the file, and the
            // package ends where the padding in front of it begins.
            if (h.securityAt > total || h.securitySize > total - h.securityAt) {
                snprintf(problem, size, "the program carries no package: its certificate table lies outside it");
                return KvPlaceBroken;
            }
            if (h.securityAt + (unsigned long long)h.securitySize != total) {
                snprintf(problem, size, "the program carries no package: its certificate table does not end the file");
                return KvPlaceBroken;
            }
            end = h.securityAt;
            unsigned char pad[8];
            unsigned long padRoom = end <= programEnd ? 0 : end - programEnd < 8 ? (unsigned long)(end - programEnd) : 8;
            if (!ReadAll(source, end - padRoom, pad, padRoom))
                padRoom = 0;
            // The padding is zeros, up to 7 of them; so may be the high
            // bytes of the offset. The fewest zeros that leave a possible
            // offset are the padding: taking fewer zeros than the real
            // padding reads the real offset shifted down by whole bytes,
            // far below the program's end.
            for (unsigned long k = 0; k < 8 && k <= padRoom; ++k) {
                if (k > 0 && pad[padRoom - k] != 0)
                    break;
                if (OffsetBefore(source, end - k, programEnd, start)) {
                    *length = (unsigned long)(end - k - 4 - *start);
                    return KvPlaceFound;
                }
            }
            snprintf(problem, size, "the program carries no package");
            return KvPlaceNone;
        }
    } else if (elf && got >= sizeof(head)) {
        programEnd = ElfEnd(head, total);
    }
    if (!OffsetBefore(source, end, programEnd, start)) {
        snprintf(problem, size, "the program carries no package");
        return KvPlaceNone;
    }
    *length = (unsigned long)(end - 4 - *start);
    return KvPlaceFound;
}

CProgramImage::CProgramImage()
    : m_bWindows(0), m_nLength(0), m_nChecksumAt(0), m_nStored(0), m_nSeen(0), m_nSum(0)
{
    m_problem[0] = 0;
}

int CProgramImage::Fail(const char* problem)
{
    snprintf(m_problem, sizeof(m_problem), "%s", problem);
    return 0;
}

int CProgramImage::ReadWindowsHeaders(CPackageSource* source, unsigned long long offset)
{
    KvWindowsHeaders h;
    const char* why = 0;
    if (!ReadWindows(source, offset, m_nLength, &h, &why))
        return Fail(why);
    m_bWindows = 1;
    m_nChecksumAt = h.checksumAt;
    return 1;
}

// An ELF program has no checksum. What its format allows to check is
// checked: the identification (ELF, 32 or 64 bits, little-endian, version
// 1), that it is a program (an executable or a position-independent one),
// the header's own size, the sizes of the table entries, and that the
// program header table, the section header table, every segment's bytes
// and every section's bytes lie within the image.
int CProgramImage::ReadElfHeaders(CPackageSource* source, unsigned long long offset, const unsigned char* head)
{
    int wide = head[4] == 2;
    if (memcmp(head, "\x7F" "ELF", 4) != 0 || (head[4] != 1 && head[4] != 2))
        return Fail("it is not an ELF program");
    if (head[5] != 1 || head[6] != 1)
        return Fail("it is an ELF file of another byte order or version");
    unsigned type = KvLe16(head + 16);
    if (type != 2 && type != 3)
        return Fail("it is an ELF file but not a program");
    unsigned headerSize = KvLe16(head + (wide ? 0x34 : 0x28));
    if (headerSize != (wide ? 64u : 52u))
        return Fail("its ELF header has the wrong size");
    unsigned long long tables[2], entry[2], count[2];
    tables[0] = wide ? Le64(head + 0x20) : KvLe32(head + 0x1C);
    tables[1] = wide ? Le64(head + 0x28) : KvLe32(head + 0x20);
    entry[0] = KvLe16(head + (wide ? 0x36 : 0x2A));
    count[0] = KvLe16(head + (wide ? 0x38 : 0x2C));
    entry[1] = KvLe16(head + (wide ? 0x3A : 0x2E));
    count[1] = KvLe16(head + (wide ? 0x3C : 0x30));
    static const unsigned sizes[2][2] = {{32, 56}, {40, 64}};
    static const char* const names[2] = {"its program header table", "its section header table"};
    if (count[0] == 0)
        return Fail("it is an ELF file without program headers");
    unsigned char piece[KV_TABLE_PIECE];
    for (int t = 0; t < 2; ++t) {
        if (count[t] == 0)
            continue;
        char problem[96];
        if (entry[t] != sizes[t][wide]) {
            snprintf(problem, sizeof(problem), "%s has entries of the wrong size", names[t]);
            return Fail(problem);
        }
        if (tables[t] > m_nLength || entry[t] * count[t] > m_nLength - tables[t]) {
            snprintf(problem, sizeof(problem), "%s lies outside it", names[t]);
            return Fail(problem);
        }
        unsigned long long each = entry[t];
        unsigned long long perPiece = KV_TABLE_PIECE / each;
        for (unsigned long long i = 0; i < count[t];) {
            unsigned long long n = count[t] - i < perPiece ? count[t] - i : perPiece;
            if (!ReadAll(source, offset + tables[t] + i * each, piece, (unsigned long)(n * each)))
                return Fail("its headers cannot be read");
            for (unsigned long long k = 0; k < n; ++k) {
                const unsigned char* e = piece + k * each;
                unsigned long long at, size;
                if (t == 0) {
                    at = wide ? Le64(e + 8) : KvLe32(e + 4);
                    size = wide ? Le64(e + 32) : KvLe32(e + 16);
                } else {
                    if (KvLe32(e + 4) == 8)  // SHT_NOBITS: no bytes in the file
                        continue;
                    at = wide ? Le64(e + 24) : KvLe32(e + 16);
                    size = wide ? Le64(e + 32) : KvLe32(e + 20);
                }
                if (at > m_nLength || size > m_nLength - at) {
                    snprintf(problem, sizeof(problem), "%s lies outside it",
                             t == 0 ? "a segment" : "a section");
                    return Fail(problem);
                }
            }
            i += n;
        }
    }
    return 1;
}

int CProgramImage::ReadHeaders(CPackageSource* source, unsigned long long offset, unsigned long length)
{
    m_nLength = length;
    m_bWindows = 0;
    m_nChecksumAt = 0;
    m_nStored = 0;
    m_nSeen = 0;
    m_nSum = 0;
    unsigned char head[64];
    memset(head, 0, sizeof(head));
    unsigned long got = source->ReadAt(offset, head, length < sizeof(head) ? length : sizeof(head));
    if (got >= 2 && head[0] == 'M' && head[1] == 'Z')
        return ReadWindowsHeaders(source, offset);
    if (got >= 4 && memcmp(head, "\x7F" "ELF", 4) == 0) {
        if (got < sizeof(head) && !(got >= 52 && head[4] == 1))
            return Fail("its ELF header does not fit in it");
        return ReadElfHeaders(source, offset, head);
    }
    return Fail("it is neither a Windows program nor an ELF program");
}

void CProgramImage::Add(const unsigned char* data, unsigned long n)
{
    if (!m_bWindows) {
        m_nSeen += n;
        return;
    }
    for (unsigned long i = 0; i < n; ++i, ++m_nSeen) {
        unsigned value = data[i];
        // The checksum field counts as zero.
        if (m_nSeen >= m_nChecksumAt && m_nSeen - m_nChecksumAt < 4) {
            m_nStored |= (unsigned long)value << (8 * (m_nSeen - m_nChecksumAt));
            continue;
        }
        m_nSum += (m_nSeen & 1) ? (unsigned long long)value << 8 : value;
    }
}

// The 16-bit words summed with their carries folded back in, plus the
// image's length.
unsigned long CProgramImage::GetChecksum()
{
    unsigned long long sum = m_nSum;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return (unsigned long)((sum + m_nLength) & 0xFFFFFFFFUL);
}

int CProgramImage::Finish()
{
    if (m_nSeen != m_nLength)
        return Fail("it is cut short");
    if (!m_bWindows)
        return 1;
    unsigned long sum = GetChecksum();
    if (sum != m_nStored) {
        char problem[96];
        snprintf(problem, sizeof(problem), "its checksum is 0x%08lX, its bytes give 0x%08lX", m_nStored, sum);
        return Fail(problem);
    }
    return 1;
}

// Shortcut files in the documented shell link binary format.
#include "linkfile.h"

#include <string.h>

#include "../kernel/machine.h"

namespace {

// Compared against header bytes 4 to 19 when decoding and written right after the header size when
// encoding; a file whose bytes differ is rejected.
const unsigned char kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                      0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// The header fields written and read below add up to kHeaderSize: 4 + 16 + 4 + 4 + 24 + 4 + 4 + 4
// + 2 + 10 = 76 = 0x4C.
enum {
    kHeaderSize = 0x4C,
    kHasIdList = 0x1,
    kHasLinkInfo = 0x2,
    kHasName = 0x4,
    kHasRelativePath = 0x8,
    kHasWorkingDir = 0x10,
    kHasArguments = 0x20,
    kHasIconLocation = 0x40,
    kIsUnicode = 0x80,
    kVolumeIdAndLocalBasePath = 0x1,
    kDriveFixed = 3
};

// A little-endian writer into a caller's buffer of fixed size.
class CWriter
{
public:
    CWriter(unsigned char* out, size_t size) : m_out(out), m_size(size), m_used(0), m_ok(1) {}
    void Bytes(const void* data, size_t n)
    {
        // An overflowing write copies nothing, leaves m_used as it was and clears m_ok for good,
        // so KvEncodeLink returns 0 even if later, smaller writes fit.
        if (m_used + n > m_size) {
            m_ok = 0;
            return;
        }
        memcpy(m_out + m_used, data, n);
        m_used += n;
    }
    void U16(unsigned v)
    {
        unsigned char b[2] = {(unsigned char)v, (unsigned char)(v >> 8)};
        Bytes(b, 2);
    }
    void U32(DWORD v)
    {
        unsigned char b[4] = {(unsigned char)v, (unsigned char)(v >> 8), (unsigned char)(v >> 16),
                              (unsigned char)(v >> 24)};
        Bytes(b, 4);
    }
    void Time(const FILETIME& t)
    {
        U32(t.dwLowDateTime);
        U32(t.dwHighDateTime);
    }
    // A string-data item: a character count, then UTF-16 characters.
    void String(const char* text)
    {
        size_t n = strlen(text);
        // The count is a 16-bit field, so longer text is cut to its first 65535 characters.
        if (n > 0xFFFF)
            n = 0xFFFF;
        U16((unsigned)n);
        // Each ANSI byte becomes one UTF-16 unit through KvAnsiToWide, so the count equals the
        // number of 2-byte units written.
        for (size_t i = 0; i < n; i++)
            U16(KvAnsiToWide((unsigned char)text[i]));
    }
    size_t Used() const { return m_used; }
    int Ok() const { return m_ok; }

private:
    unsigned char* m_out;
    size_t m_size;
    size_t m_used;
    int m_ok;
};

// A little-endian reader with a cursor; once a read runs past the end, m_ok stays 0 and every
// later read returns 0 without moving the cursor.
class CReader
{
public:
    CReader(const unsigned char* data, size_t size) : m_data(data), m_size(size), m_at(0), m_ok(1) {}
    // True only while no read has failed and n more bytes remain.
    int Has(size_t n) const { return m_ok && m_at + n <= m_size; }
    unsigned U16()
    {
        if (!Has(2)) {
            m_ok = 0;
            return 0;
        }
        unsigned v = m_data[m_at] | (m_data[m_at + 1] << 8);
        m_at += 2;
        return v;
    }
    DWORD U32()
    {
        if (!Has(4)) {
            m_ok = 0;
            return 0;
        }
        DWORD v = (DWORD)m_data[m_at] | ((DWORD)m_data[m_at + 1] << 8) | ((DWORD)m_data[m_at + 2] << 16) |
                  ((DWORD)m_data[m_at + 3] << 24);
        m_at += 4;
        return v;
    }
    void Skip(size_t n)
    {
        if (!Has(n))
            m_ok = 0;
        else
            m_at += n;
    }
    // A string-data item. Some shells count a terminating NUL in: the
    // string ends at the first NUL, as a program reading it sees it.
    void String(int unicode, char* out, size_t size)
    {
        unsigned n = U16();
        size_t used = 0;
        int ended = 0;
        // All n units are consumed even after a NUL, so the cursor lands past the whole item; a
        // count of 5 with units "ab", NUL, "cd" yields "ab" and, in Unicode, moves 10 bytes.
        for (unsigned i = 0; i < n && m_ok; i++) {
            // Non-Unicode files store one byte per character.
            unsigned unit = unicode ? U16() : (Has(1) ? m_data[m_at++] : (m_ok = 0));
            if (!unit)
                ended = 1;
            if (ended)
                continue;
            int c = unicode ? KvWideToAnsi((WCHAR)unit) : (int)unit;
            // A unit with no ANSI form becomes '?', so no NUL is written mid-string.
            if (!c)
                c = '?';
            // Characters beyond size - 1 are dropped; size must be at least 1 for the terminator.
            if (used + 1 < size)
                out[used++] = (char)c;
        }
        out[used] = 0;
    }
    // A NUL-terminated ANSI string at an offset inside [start, end).
    int CString(size_t start, size_t end, char* out, size_t size, size_t* used)
    {
        // Offsets are absolute within the whole data; the string must end with a NUL before end,
        // or the call returns 0.
        if (start >= end || end > m_size)
            return 0;
        const unsigned char* p = m_data + start;
        const void* nul = memchr(p, 0, end - start);
        if (!nul)
            return 0;
        size_t n = (size_t)((const unsigned char*)nul - p);
        // Appends at *used, so two calls sharing one counter concatenate; text that does not fit
        // is cut to fill out.
        if (*used + n + 1 > size)
            n = size - *used - 1;
        memcpy(out + *used, p, n);
        *used += n;
        out[*used] = 0;
        return 1;
    }
    size_t At() const { return m_at; }
    int Ok() const { return m_ok; }
    void Fail() { m_ok = 0; }

private:
    const unsigned char* m_data;
    size_t m_size;
    size_t m_at;
    int m_ok;
};

} // namespace

size_t KvEncodeLink(const KvLinkData* link, unsigned char* out, size_t size)
{
    // Unicode is always set, so every string-data item is written as UTF-16; each other optional
    // part is flagged only when its text is non-empty.
    DWORD flags = kIsUnicode;
    if (link->target[0])
        flags |= kHasLinkInfo;
    if (link->description[0])
        flags |= kHasName;
    if (link->workingDirectory[0])
        flags |= kHasWorkingDir;
    if (link->arguments[0])
        flags |= kHasArguments;
    if (link->iconLocation[0])
        flags |= kHasIconLocation;

    CWriter w(out, size);
    w.U32(kHeaderSize);
    w.Bytes(kLinkClsid, sizeof kLinkClsid);
    w.U32(flags);
    w.U32(link->attributes);
    w.Time(link->creation);
    w.Time(link->access);
    w.Time(link->write);
    w.U32(link->size);
    w.U32((DWORD)link->iconIndex);
    w.U32((DWORD)link->showCommand);
    w.U16(link->hotkey);
    // Reserved fields of 2 + 4 + 4 bytes are written as zero; KvDecodeLink skips the same 10
    // bytes.
    w.U16(0);
    w.U32(0);
    w.U32(0);

    if (flags & kHasLinkInfo) {
        // LinkInfo: header, a fixed-drive VolumeID with an empty label, the
        // local base path and an empty common path suffix.
        DWORD headerSize = 0x1C;
        // The VolumeID is 17 bytes: its size, drive type, serial number, label offset 0x10, then
        // the empty label's single NUL.
        DWORD volumeSize = 0x11;
        // For the target "C:\a.txt", pathLength is 9, volumeOffset 28, pathOffset 45, suffixOffset
        // 54 and total 55.
        DWORD pathLength = (DWORD)strlen(link->target) + 1;
        DWORD volumeOffset = headerSize;
        DWORD pathOffset = volumeOffset + volumeSize;
        DWORD suffixOffset = pathOffset + pathLength;
        DWORD total = suffixOffset + 1;
        // headerSize 0x1C covers the seven 4-byte fields from total through suffixOffset.
        w.U32(total);
        w.U32(headerSize);
        w.U32(kVolumeIdAndLocalBasePath);
        w.U32(volumeOffset);
        w.U32(pathOffset);
        w.U32(0);
        w.U32(suffixOffset);
        w.U32(volumeSize);
        w.U32(kDriveFixed);
        w.U32(0);
        w.U32(0x10);
        w.Bytes("", 1);
        // pathLength counts the NUL, so the path is written with its terminator.
        w.Bytes(link->target, pathLength);
        w.Bytes("", 1);
    }
    if (flags & kHasName)
        w.String(link->description);
    if (flags & kHasWorkingDir)
        w.String(link->workingDirectory);
    if (flags & kHasArguments)
        w.String(link->arguments);
    if (flags & kHasIconLocation)
        w.String(link->iconLocation);
    // A size of 0 ends the extra-data list; KvDecodeLink stops there.
    w.U32(0); // terminal block
    // A result of 0 means the output buffer was too small.
    return w.Ok() ? w.Used() : 0;
}

int KvDecodeLink(const unsigned char* data, size_t size, KvLinkData* link)
{
    // The struct is zeroed first, so parts whose flag is clear read as empty.
    memset(link, 0, sizeof *link);
    CReader r(data, size);
    // Has(16) guards the memcmp on data + 4.
    if (r.U32() != kHeaderSize || !r.Has(16) || memcmp(data + 4, kLinkClsid, 16) != 0)
        return 0;
    r.Skip(16);
    DWORD flags = r.U32();
    link->attributes = r.U32();
    link->creation.dwLowDateTime = r.U32();
    link->creation.dwHighDateTime = r.U32();
    link->access.dwLowDateTime = r.U32();
    link->access.dwHighDateTime = r.U32();
    link->write.dwLowDateTime = r.U32();
    link->write.dwHighDateTime = r.U32();
    link->size = r.U32();
    link->iconIndex = (int)r.U32();
    link->showCommand = (int)r.U32();
    link->hotkey = (WORD)r.U16();
    r.Skip(10);
    // An item-ID list is a 2-byte size followed by that many bytes, which are skipped unread.
    if (flags & kHasIdList)
        r.Skip(r.U16());
    if (flags & kHasLinkInfo) {
        size_t start = r.At();
        DWORD total = r.U32();
        DWORD headerSize = r.U32();
        DWORD infoFlags = r.U32();
        r.U32(); // VolumeID offset
        DWORD pathOffset = r.U32();
        r.U32(); // network link offset
        DWORD suffixOffset = r.U32();
        // Rejects a LinkInfo whose header is shorter than the 28 bytes read here, or that runs
        // past the data.
        if (!r.Ok() || total < headerSize || headerSize < 0x1C || start + total > size)
            return 0;
        if (infoFlags & kVolumeIdAndLocalBasePath) {
            size_t used = 0;
            // The target is the local base path with the common path suffix appended through the
            // shared used counter.
            if (!r.CString(start + pathOffset, start + total, link->target, sizeof link->target, &used) ||
                !r.CString(start + suffixOffset, start + total, link->target, sizeof link->target, &used))
                return 0;
        }
        // Moves to the end of LinkInfo from wherever the reads stopped; after the seven fields
        // At() - start is 28, so a total of 55 skips 27.
        r.Skip(total - (r.At() - start));
    }
    int unicode = (flags & kIsUnicode) != 0;
    char relative[KV_LINK_TEXT_MAX];
    if (flags & kHasName)
        r.String(unicode, link->description, sizeof link->description);
    // The relative path is read only to step past it, into a buffer that is then discarded.
    if (flags & kHasRelativePath)
        r.String(unicode, relative, sizeof relative);
    if (flags & kHasWorkingDir)
        r.String(unicode, link->workingDirectory, sizeof link->workingDirectory);
    if (flags & kHasArguments)
        r.String(unicode, link->arguments, sizeof link->arguments);
    if (flags & kHasIconLocation)
        r.String(unicode, link->iconLocation, sizeof link->iconLocation);
    // Extra data blocks up to the terminal block.
    for (;;) {
        // Each block starts with its own 4-byte size, and that size counts the size field itself.
        DWORD blockSize = r.U32();
        if (!r.Ok())
            return 0;
        // A size under 4, normally the terminal 0, ends the list; if the data runs out first, the
        // decode fails.
        if (blockSize < 4)
            break;
        r.Skip(blockSize - 4);
    }
    return r.Ok();
}

// Packed bitmap resources: a bitmap resource (BITMAPINFOHEADER, any colour
// table, the rows) stored zlib-compressed, as resource type KVPACKEDBITMAP,
// behind its unpacked size (4 bytes, little-endian). A picture with more
// colours than a colour table holds has no smaller form that Windows loads;
// packed, it loads into the same pixels as the bitmap resource would.
#include "gdiobjects.h"

#include <new>
#include <string.h>
#include <zlib.h>


namespace {

// No picture of the programs comes near this; a damaged size cannot make
// the program allocate more.
const unsigned long kMaxPackedBitmap = 16ul << 20;

// The bytes of the colour table that follows the header, or -1 for a
// header this function does not know.
long ColourTableBytes(const BITMAPINFOHEADER* h)
{
    if (h->biSize < sizeof(BITMAPINFOHEADER) || h->biPlanes != 1 || h->biCompression != BI_RGB)
        return -1;
    unsigned long colours = h->biClrUsed;
    if (h->biBitCount <= 8 && colours == 0)
        colours = 1ul << h->biBitCount;
    if (colours > 256)
        return -1;
    return (long)colours * 4;
}

} // namespace

HBITMAP VekLoadPackedBitmap(HINSTANCE instance, const char* name)
{
    HRSRC found = ::FindResourceA(instance, name, "KVPACKEDBITMAP");
    if (!found)
        return 0;
    DWORD packedSize = ::SizeofResource(instance, found);
    HGLOBAL loaded = ::LoadResource(instance, found);
    const unsigned char* packed = loaded ? (const unsigned char*)::LockResource(loaded) : 0;
    if (!packed || packedSize < 4)
        return 0;
    unsigned long size = packed[0] | (packed[1] << 8) | (packed[2] << 16) | ((unsigned long)packed[3] << 24);
    if (size < sizeof(BITMAPINFOHEADER) || size > kMaxPackedBitmap)
        return 0;
    unsigned char* dib = new (std::nothrow) unsigned char[size];
    if (!dib)
        return 0;
    z_stream z;
    memset(&z, 0, sizeof(z));
    HBITMAP bitmap = 0;
    if (inflateInit(&z) == Z_OK) {
        z.next_in = (Bytef*)(packed + 4);
        z.avail_in = packedSize - 4;
        z.next_out = dib;
        z.avail_out = size;
        int result = inflate(&z, Z_FINISH);
        inflateEnd(&z);
        if (result == Z_STREAM_END && z.total_out == size) {
            const BITMAPINFOHEADER* header = (const BITMAPINFOHEADER*)dib;
            long table = ColourTableBytes(header);
            if (table >= 0 && header->biSize + (unsigned long)table < size) {
                HDC screen = ::GetDC(0);
                bitmap = ::CreateDIBitmap(screen, header, CBM_INIT, dib + header->biSize + table,
                                          (const BITMAPINFO*)dib, DIB_RGB_COLORS);
                ::ReleaseDC(0, screen);
            }
        }
    }
    delete[] dib;
    return bitmap;
}

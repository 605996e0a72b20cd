// Pictures of windows: the window's rectangle is read from the screen, so
// that a program busy with a long job is photographed as it stands,
// without a message to it. The PNG file is one IHDR, one IDAT and IEND.
#include "picture.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include <vector>

namespace {

void PutBigEndian(std::vector<unsigned char>* out, unsigned long v)
{
    out->push_back((unsigned char)(v >> 24));
    out->push_back((unsigned char)(v >> 16));
    out->push_back((unsigned char)(v >> 8));
    out->push_back((unsigned char)v);
}

// A chunk: length, type, data, and the CRC of type and data.
void PutChunk(std::vector<unsigned char>* out, const char* type, const unsigned char* data, size_t size)
{
    PutBigEndian(out, (unsigned long)size);
    size_t typeAt = out->size();
    out->insert(out->end(), type, type + 4);
    if (size)
        out->insert(out->end(), data, data + size);
    unsigned long crc = crc32(0L, Z_NULL, 0);
    crc = crc32(crc, &(*out)[typeAt], (uInt)(4 + size));
    PutBigEndian(out, crc);
}

}  // namespace

int WritePng(const char* file, int width, int height, const unsigned char* rgb)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Each row starts with its filter type, 0: the bytes as they are.
    size_t row = (size_t)width * 3;
    std::vector<unsigned char> raw((row + 1) * (size_t)height);
    for (int y = 0; y < height; ++y) {
        raw[(row + 1) * y] = 0;
        memcpy(&raw[(row + 1) * y + 1], rgb + row * y, row);
    }
    uLongf packedSize = compressBound((uLong)raw.size());
    std::vector<unsigned char> packed(packedSize);
    if (compress2(&packed[0], &packedSize, &raw[0], (uLong)raw.size(), Z_BEST_COMPRESSION) != Z_OK)
        return 0;

    static const unsigned char signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> out(signature, signature + 8);
    std::vector<unsigned char> header;
    PutBigEndian(&header, (unsigned long)width);
    PutBigEndian(&header, (unsigned long)height);
    const unsigned char rest[5] = {8, 2, 0, 0, 0};  // 8 bits, RGB, deflate, no filter choice, no interlace
    header.insert(header.end(), rest, rest + 5);
    PutChunk(&out, "IHDR", &header[0], header.size());
    PutChunk(&out, "IDAT", &packed[0], packedSize);
    PutChunk(&out, "IEND", 0, 0);

    FILE* f = fopen(file, "wb");
    if (!f)
        return 0;
    int ok = fwrite(&out[0], 1, out.size(), f) == out.size();
    if (fclose(f) != 0)
        ok = 0;
    return ok;
}

int GrabWindow(HWND window, CWindowPicture* picture)
{
    RECT r;
    if (!GetWindowRect(window, &r))
        return 0;
    int width = r.right - r.left;
    int height = r.bottom - r.top;
    if (width <= 0 || height <= 0)
        return 0;
    HDC screen = GetDC(0);
    if (!screen)
        return 0;
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO info;
    ZeroMemory(&info, sizeof(info));
    info.bmiHeader.biSize = sizeof(info.bmiHeader);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // top row first
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = 0;
    HBITMAP bitmap = memory ? CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, 0, 0) : 0;
    int ok = 0;
    if (bitmap && bits) {
        HGDIOBJ old = SelectObject(memory, bitmap);
        ok = BitBlt(memory, 0, 0, width, height, screen, r.left, r.top, SRCCOPY | CAPTUREBLT) != 0;
        GdiFlush();
        SelectObject(memory, old);
    }
    if (ok) {
        // DIB rows are blue-green-red, padded to four bytes.
        size_t stride = ((size_t)width * 3 + 3) & ~(size_t)3;
        picture->width = width;
        picture->height = height;
        picture->rgb.resize((size_t)width * 3 * height);
        const unsigned char* from = (const unsigned char*)bits;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const unsigned char* p = from + stride * y + (size_t)x * 3;
                unsigned char* q = &picture->rgb[((size_t)width * y + x) * 3];
                q[0] = p[2];
                q[1] = p[1];
                q[2] = p[0];
            }
    }
    if (bitmap)
        DeleteObject(bitmap);
    if (memory)
        DeleteDC(memory);
    ReleaseDC(0, screen);
    return ok;
}

int SaveWindowPicture(HWND window, const char* file)
{
    CWindowPicture picture;
    return GrabWindow(window, &picture) && WritePng(file, picture.width, picture.height, &picture.rgb[0]);
}

// Pictures of windows as the screen shows them, saved as PNG files.
#ifndef KV_TOOLS_KVDRIVE_PICTURE_H
#define KV_TOOLS_KVDRIVE_PICTURE_H

#include <windows.h>

#include <vector>

// A picture: rows of RGB bytes, top row first.
struct CWindowPicture {
    int width;
    int height;
    std::vector<unsigned char> rgb;
};

// Copies WINDOW's rectangle from the screen; 1, or 0 when it cannot.
int GrabWindow(HWND window, CWindowPicture* picture);

// Copies WINDOW's rectangle from the screen into FILE, a 24-bit PNG.
// 1, or 0 when the screen could not be read or the file not written.
int SaveWindowPicture(HWND window, const char* file);

// Writes rows of RGB bytes (WIDTH * 3 each, top row first) as a PNG file.
int WritePng(const char* file, int width, int height, const unsigned char* rgb);

#endif

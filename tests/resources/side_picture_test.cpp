// The side picture as the setup program loads it from its resources, where
// it is stored packed: every pixel the same as in resources/side.bmp.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <string>
#include <vector>

#include "classlib/gdiobjects.h"
#include "resources/resource_ids.h"

namespace {

// Row-major, index y * width + x; width and height stay 0 when reading fails, so the caller's size
// asserts catch it.
struct Picture {
  int width = 0, height = 0;
  std::vector<COLORREF> pixels;  // top row first
};

// A 24-bit .bmp file's pixels.
Picture ReadBmp(const std::string& path) {
  Picture p;
  FILE* f = fopen(path.c_str(), "rb");
  if (!f) return p;
  std::vector<unsigned char> b;
  unsigned char chunk[65536];
  size_t n;
  while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0 && b.size() < (16u << 20)) b.insert(b.end(), chunk, chunk + n);
  fclose(f);
  // 54 bytes is the 14-byte file header plus the 40-byte info header, the least that holds every
  // field read below.
  if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return p;
  // Little-endian; the top byte is made unsigned so shifting it by 24 cannot overflow int.
  auto u32 = [&](size_t at) { return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((unsigned)b[at + 3] << 24); };
  unsigned offset = u32(10);
  int w = (int)u32(18), h = (int)u32(22);
  int bits = b[28] | (b[29] << 8);
  // A negative height, as in a top-down bitmap, fails the h <= 0 check.
  if (bits != 24 || w <= 0 || h <= 0 || w > 4096 || h > 4096) return p;
  // Rows are padded to 4 bytes: width 125 gives 375 bytes, rounded to 376.
  size_t stride = ((size_t)w * 3 + 3) & ~(size_t)3;
  if (offset + stride * h > b.size()) return p;
  p.width = w;
  p.height = h;
  for (int y = 0; y < h; y++) {
    const unsigned char* row = &b[offset + stride * (h - 1 - y)];  // stored bottom row first
    // Stored blue, green, red, so byte 2 is the red one.
    for (int x = 0; x < w; x++) p.pixels.push_back(RGB(row[3 * x + 2], row[3 * x + 1], row[3 * x]));
  }
  return p;
}

TEST(SidePicture, LoadsWithTheSamePixelsAsTheBitmapFile) {
  Picture file = ReadBmp(KV_RESOURCES_DIR "/side.bmp");
  ASSERT_EQ(125, file.width);
  ASSERT_EQ(275, file.height);

  CBitmap picture;
  picture.m_hObject = VekLoadPackedBitmap(GetModuleHandleA(0), MAKEINTRESOURCEA(IDB_SIDE));
  ASSERT_TRUE(picture.m_hObject != 0);
  BITMAP bm;
  ASSERT_NE(0, picture.GetBitmap(&bm));
  ASSERT_EQ(file.width, bm.bmWidth);
  ASSERT_EQ(file.height, bm.bmHeight);

  HDC screen = GetDC(0);
  HDC memory = CreateCompatibleDC(screen);
  // The screen DC is only needed to make a compatible memory DC.
  ReleaseDC(0, screen);
  // Selecting the bitmap lets GetPixel read it; the old object is restored before the DC is
  // deleted.
  HGDIOBJ old = SelectObject(memory, picture.m_hObject);
  int different = 0;
  for (int y = 0; y < file.height; y++)
    for (int x = 0; x < file.width; x++) {
      COLORREF seen = GetPixel(memory, x, y), expected = file.pixels[(size_t)y * file.width + x];
      // Only the first five differences are reported, but every one is counted.
      if (seen != expected && different++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << seen << " for " << expected;
    }
  EXPECT_EQ(0, different);
  SelectObject(memory, old);
  DeleteDC(memory);
}

// A packed picture that is not there is none.
TEST(SidePicture, AMissingPackedPictureIsNone) {
  // An id 1000 past IDB_SIDE, which the test takes to be absent, must give a null handle.
  EXPECT_TRUE(VekLoadPackedBitmap(GetModuleHandleA(0), MAKEINTRESOURCEA(IDB_SIDE + 1000)) == 0);
}

}  // namespace

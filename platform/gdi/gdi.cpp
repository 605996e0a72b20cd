/* GDI32 of the POSIX build: objects, device contexts, drawing and blits.
 * Every drawing call ends up in a KvSurface: the framebuffer of a top-level
 * window, or the pixels of a bitmap selected into a memory device context. */
#include "surface.h"
#include "text.h"

#include <png.h>

#include <new>
#include <set>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>

namespace {

// Every object and device context begins with one of these two words. AsObject and AsDc check the
// word after the Live() lookup, so a device context handle is never taken for an object, or the
// other way round. FreeDc and DeleteObject zero the word before the memory goes.
const uint32_t kObjectMagic = 0x4B56474F;  // "KVGO"
const uint32_t kDcMagic = 0x4B564443;      // "KVDC"

// One struct serves all four object kinds, and each kind reads only its own fields. A bitmap owns
// its surface: DeleteObject frees it through KvSurfaceFree. NewObject zeroes every field, so a new
// object starts unselected, not stock and without pixels.
struct GdiObject {
  uint32_t magic;
  int type;        // OBJ_BRUSH, OBJ_PEN, OBJ_FONT, OBJ_BITMAP
  int stock;
  int style;       // brush or pen style
  int width;       // pen width
  COLORREF colour;
  LOGFONTA font;
  KvSurface* bits; // bitmaps
  int bitsPixel;   // 1 or 32
  // SelectObject raises this count and lowers it when the bitmap is replaced, and FreeDc lowers
  // it. While it is above zero, DeleteObject refuses the bitmap and SelectObject keeps a non-stock
  // bitmap out of a second device context.
  int selected;    // number of device contexts holding it
};

// This is the part of a device context that SaveDC copies and RestoreDC brings back, except the
// bitmap. ox and oy are added to logical coordinates to give surface pixels. clip is already in
// surface pixels, because IntersectClipRect adds the origin before it intersects.
struct DcState {
  GdiObject* brush;
  GdiObject* pen;
  GdiObject* font;
  GdiObject* bitmap;
  COLORREF text;
  COLORREF bk;
  int bkMode;
  POINT pos;
  int ox, oy;
  RECT clip;
};

// memory is 1 only for CreateCompatibleDC contexts, which DeleteDC frees. Window contexts from
// KvCreateSurfaceDC go only through KvFreeSurfaceDC. surface is not owned: it points at a window's
// framebuffer or at the selected bitmap's pixels.
struct Dc {
  uint32_t magic;
  int memory;
  HWND window;
  KvSurface* surface;
  DcState s;
  // This is a stack of at most eight saved states, and savedCount is its depth.
  DcState saved[8];
  int savedCount;
};

/* The live objects and device contexts. What a program does not delete
 * lives until the process ends, as on Windows: the table is never torn
 * down, so its objects stay reachable to the end, and destructors of static
 * objects that delete theirs late still find it. */
std::set<void*>& Live() {
  // The set is built by placement new in static bytes, so its destructor is never registered and
  // never runs at exit. The local static pointer makes construction happen once, on the first
  // call.
  alignas(std::set<void*>) static unsigned char storage[sizeof(std::set<void*>)];
  static std::set<void*>* live = new (storage) std::set<void*>;
  return *live;
}

// The handle is dereferenced only after the set confirms it is a live allocation of this file.
// Live() holds device contexts too, so the magic check is still needed.
GdiObject* AsObject(HGDIOBJ h) {
  if (!h || !Live().count(h)) return 0;
  GdiObject* o = static_cast<GdiObject*>(h);
  return o->magic == kObjectMagic ? o : 0;
}

Dc* AsDc(HDC h) {
  if (!h || !Live().count(h)) return 0;
  Dc* d = reinterpret_cast<Dc*>(h);
  return d->magic == kDcMagic ? d : 0;
}

GdiObject* NewObject(int type) {
  GdiObject* o = new (std::nothrow) GdiObject;
  if (!o) return 0;
  memset(o, 0, sizeof(*o));
  o->magic = kObjectMagic;
  o->type = type;
  Live().insert(o);
  return o;
}

GdiObject* StockObject(int index);

// The stock flag makes DeleteObject report success without freeing the object. It also lets the
// stock bitmap be selected into any number of device contexts.
GdiObject* MakeStock(int type, int style, COLORREF colour) {
  GdiObject* o = NewObject(type);
  if (!o) return 0;
  o->stock = 1;
  o->style = style;
  o->colour = colour;
  o->width = 1;
  return o;
}

// Each stock object is made on first request and cached for the rest of the process. Index -1 is
// private: it is the 1x1 monochrome bitmap a new memory device context holds until a real bitmap
// is selected. A failed creation leaves its slot at 0, so the next request tries again.
GdiObject* StockObject(int index) {
  static GdiObject* stock[20];
  static GdiObject* defaultBitmap;
  if (index == -1) {
    if (!defaultBitmap) {
      defaultBitmap = MakeStock(OBJ_BITMAP, 0, 0);
      if (defaultBitmap) {
        defaultBitmap->bits = KvSurfaceCreate(1, 1);
        defaultBitmap->bitsPixel = 1;
      }
    }
    return defaultBitmap;
  }
  // The range matches the 20 slots of the cache. An index in range with no case below yields 0.
  if (index < 0 || index >= 20) return 0;
  if (stock[index]) return stock[index];
  GdiObject* o = 0;
  switch (index) {
    case WHITE_BRUSH: o = MakeStock(OBJ_BRUSH, BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: o = MakeStock(OBJ_BRUSH, BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: o = MakeStock(OBJ_BRUSH, BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: o = MakeStock(OBJ_BRUSH, BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: o = MakeStock(OBJ_BRUSH, BS_SOLID, RGB(0, 0, 0)); break;
    case NULL_BRUSH: o = MakeStock(OBJ_BRUSH, BS_NULL, 0); break;
    case WHITE_PEN: o = MakeStock(OBJ_PEN, PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = MakeStock(OBJ_PEN, PS_SOLID, RGB(0, 0, 0)); break;
    case NULL_PEN: o = MakeStock(OBJ_PEN, PS_NULL, 0); break;
    case OEM_FIXED_FONT: case ANSI_FIXED_FONT: case SYSTEM_FIXED_FONT:
      o = MakeStock(OBJ_FONT, 0, 0);
      if (o) {
        o->font.lfHeight = -12;
        o->font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
        strcpy(o->font.lfFaceName, "Courier New");
      }
      break;
    case ANSI_VAR_FONT: case SYSTEM_FONT: case DEVICE_DEFAULT_FONT: case DEFAULT_GUI_FONT:
      o = MakeStock(OBJ_FONT, 0, 0);
      if (o) {
        // SYSTEM_FONT is bold at height -12. The other variable fonts are normal weight at -11,
        // all with one face name.
        o->font.lfHeight = index == SYSTEM_FONT ? -12 : -11;
        o->font.lfWeight = index == SYSTEM_FONT ? FW_BOLD : FW_NORMAL;
        strcpy(o->font.lfFaceName, "MS Shell Dlg");
      }
      break;
    default: break;
  }
  stock[index] = o;
  return o;
}

// The zeroing leaves the bitmap null, the origin at 0,0 and the clip an empty rectangle. A fresh
// context therefore draws nothing until its creator sets the clip, and both callers do.
void InitState(DcState* s) {
  memset(s, 0, sizeof(*s));
  s->brush = StockObject(WHITE_BRUSH);
  s->pen = StockObject(BLACK_PEN);
  s->font = StockObject(SYSTEM_FONT);
  s->text = RGB(0, 0, 0);
  s->bk = RGB(255, 255, 255);
  s->bkMode = OPAQUE;
}

Dc* NewDc() {
  Dc* d = new (std::nothrow) Dc;
  if (!d) return 0;
  memset(d, 0, sizeof(*d));
  d->magic = kDcMagic;
  InitState(&d->s);
  Live().insert(d);
  return d;
}

// The context lets go of its bitmap's selection count but deletes no object. The bitmap waits for
// DeleteObject.
void FreeDc(Dc* d) {
  if (d->s.bitmap && d->s.bitmap->selected > 0) d->s.bitmap->selected--;
  Live().erase(d);
  d->magic = 0;
  delete d;
}

/* Brush colour, system colour brushes included (COLOR_x + 1 and the
 * brushes of GetSysColorBrush are plain solid brushes here). */
int BrushColour(HBRUSH brush, COLORREF* colour) {
  // Handle values 1 to 31 are read as a system colour index plus one, as window class brushes are
  // given. For example, value 6 yields GetSysColor(5). They are tested before the live-set lookup.
  uintptr_t v = reinterpret_cast<uintptr_t>(brush);
  if (v > 0 && v <= 31) {
    *colour = GetSysColor(static_cast<int>(v - 1));
    return 1;
  }
  GdiObject* o = AsObject(brush);
  if (!o || o->type != OBJ_BRUSH || o->style == BS_NULL) return 0;
  *colour = o->colour;
  return 1;
}

/* The rectangle of the surface a device context may draw in. */
int DrawArea(Dc* d, RECT* area) {
  // The result is the surface bounds cut by the clip, both in surface pixels. For example, a
  // 100x50 surface with clip {-10,-10,60,200} gives {0,0,60,50}. It returns 0 for a missing
  // surface or an empty intersection, and callers then draw nothing.
  if (!d->surface || !d->surface->pixels) return 0;
  RECT all = {0, 0, d->surface->width, d->surface->height};
  if (!IntersectRect(area, &all, &d->s.clip)) return 0;
  return 1;
}

// x and y are logical coordinates; the origin is added before the area test. With ox = 10, x = 5
// writes column 15 when that column lies inside the area.
void PutPixel(Dc* d, const RECT& area, int x, int y, uint32_t pixel) {
  x += d->s.ox;
  y += d->s.oy;
  if (x < area.left || x >= area.right || y < area.top || y >= area.bottom) return;
  d->surface->pixels[y * d->surface->width + x] = pixel;
}

// The right and bottom edges are exclusive, as in a RECT. Filling (0,0)-(3,2) at origin 0 sets six
// pixels: columns 0 to 2 of rows 0 and 1.
void FillSurface(Dc* d, int left, int top, int right, int bottom, uint32_t pixel) {
  RECT area;
  if (!DrawArea(d, &area)) return;
  RECT r = {left + d->s.ox, top + d->s.oy, right + d->s.ox, bottom + d->s.oy};
  RECT c;
  if (!IntersectRect(&c, &r, &area)) return;
  for (int y = c.top; y < c.bottom; y++) {
    uint32_t* row = d->surface->pixels + y * d->surface->width;
    for (int x = c.left; x < c.right; x++) row[x] = pixel;
  }
}

// The raster operations are applied bit by bit to 0x00RRGGBB values. An unlisted code falls back
// to a source copy. The final mask keeps the top byte zero, so NOTSRCCOPY of black gives 0xFFFFFF.
uint32_t ApplyRop(DWORD rop, uint32_t s, uint32_t dst, uint32_t p) {
  uint32_t r;
  switch (rop) {
    case SRCCOPY: r = s; break;
    case SRCAND: r = s & dst; break;
    case SRCPAINT: r = s | dst; break;
    case SRCINVERT: r = s ^ dst; break;
    case SRCERASE: r = s & ~dst; break;
    case NOTSRCCOPY: r = ~s; break;
    case NOTSRCERASE: r = ~(s | dst); break;
    case MERGEPAINT: r = ~s | dst; break;
    case PATCOPY: r = p; break;
    case PATINVERT: r = p ^ dst; break;
    case DSTINVERT: r = ~dst; break;
    case BLACKNESS: r = 0; break;
    case WHITENESS: r = 0xFFFFFF; break;
    default: r = s; break;
  }
  return r & 0xFFFFFF;
}

// These operations ignore the source. StretchBlt then needs no source context, and that is what
// lets PatBlt pass a null one.
int RopUsesSource(DWORD rop) {
  return rop != PATCOPY && rop != PATINVERT && rop != DSTINVERT && rop != BLACKNESS && rop != WHITENESS;
}

}  // namespace

/* ---- surfaces ---- */

KvSurface* KvSurfaceCreate(int width, int height) {
  // The fields are zeroed so that KvSurfaceResize sees no old pixels to copy. If the pixel
  // allocation fails, the surface is still returned, with null pixels; CreateBitmap checks for
  // that.
  KvSurface* s = new (std::nothrow) KvSurface;
  if (!s) return 0;
  s->width = 0;
  s->height = 0;
  s->pixels = 0;
  KvSurfaceResize(s, width, height);
  return s;
}

/* Large pixel blocks (a window's, a picture's) are mapped pages of their
 * own rather than heap blocks: a surface that shrinks or goes (a hidden
 * window's, a deleted bitmap's) gives its memory back to the system at
 * once, and pages nobody has drawn on yet take none. Small ones (a
 * button's face, a check mark) stay on the heap, where making and
 * dropping them costs no system call. Pixels start black (zero). */
static const size_t kMappedPixels = 64 * 1024;

// Each pixel takes four bytes. The size_t cast keeps the product out of int arithmetic.
static size_t PixelBytes(int width, int height) { return static_cast<size_t>(width) * height * 4; }

static uint32_t* NewPixels(int width, int height) {
  size_t bytes = PixelBytes(width, height);
  // 100x100 pixels is 40000 bytes and comes from calloc. 128x128 is exactly 65536 bytes and is
  // mapped. Anonymous mappings arrive zero-filled, so both paths start black.
  if (bytes < kMappedPixels) return static_cast<uint32_t*>(calloc(bytes, 1));
  void* p = mmap(0, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return p == MAP_FAILED ? 0 : static_cast<uint32_t*>(p);
}

static void FreePixels(KvSurface* s) {
  if (!s->pixels) return;
  // The byte count is worked out again from the current width and height, so these must still
  // describe the block being freed. KvSurfaceResize frees the old block before it stores the new
  // size.
  size_t bytes = PixelBytes(s->width, s->height);
  if (bytes < kMappedPixels) free(s->pixels);
  else munmap(s->pixels, bytes);
  s->pixels = 0;
}

// The size is clamped to at least 1x1, and the same size is a no-op. The overlapping top-left part
// of the old pixels is copied into the new block. Going from 200x100 to 150x120 copies 100 rows of
// 150 pixels, and the last 20 rows stay black. If allocation fails, the old pixels and size stay.
void KvSurfaceResize(KvSurface* s, int width, int height) {
  if (width < 1) width = 1;
  if (height < 1) height = 1;
  if (s->pixels && s->width == width && s->height == height) return;
  uint32_t* p = NewPixels(width, height);
  if (!p) return;
  if (s->pixels) {
    for (int y = 0; y < height && y < s->height; y++)
      memcpy(p + y * width, s->pixels + y * s->width, 4 * static_cast<size_t>(width < s->width ? width : s->width));
    FreePixels(s);
  }
  s->pixels = p;
  s->width = width;
  s->height = height;
}

void KvSurfaceFree(KvSurface* s) {
  if (!s) return;
  FreePixels(s);
  delete s;
}

// The surface is written as 8-bit RGB, one reused row buffer at a time. A libpng error jumps back
// to the setjmp, and the structures are destroyed there. The result is 1 only when the row buffer
// was allocated and fclose succeeded.
int KvSurfaceWritePng(const KvSurface* s, const char* path) {
  if (!s || !s->pixels) return 0;
  FILE* f = fopen(path, "wb");
  if (!f) return 0;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, 0, 0, 0);
  png_infop info = png ? png_create_info_struct(png) : 0;
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(f);
    return 0;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, s->width, s->height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  unsigned char* row = static_cast<unsigned char*>(malloc(3 * static_cast<size_t>(s->width)));
  if (row) {
    for (int y = 0; y < s->height; y++) {
      const uint32_t* src = s->pixels + y * s->width;
      for (int x = 0; x < s->width; x++) {
        // Pixels are 0x00RRGGBB, unpacked into PNG byte order R, G, B.
        row[3 * x] = (src[x] >> 16) & 0xFF;
        row[3 * x + 1] = (src[x] >> 8) & 0xFF;
        row[3 * x + 2] = src[x] & 0xFF;
      }
      png_write_row(png, row);
    }
    free(row);
  }
  png_write_end(png, 0);
  png_destroy_write_struct(&png, &info);
  int ok = fclose(f) == 0 && row != 0;
  return ok;
}

// COLORREF keeps red in its low byte, and pixels keep red in bits 16 to 23. RGB(1,2,3) becomes
// 0x010203.
uint32_t KvColourToPixel(COLORREF c) {
  return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
}

COLORREF KvPixelToColour(uint32_t p) {
  return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// The new context is a window context: memory stays 0, so DeleteDC refuses it. The caller owns the
// surface and gives the origin and clip in surface pixels. The default GUI font replaces the
// system font when it can be made.
HDC KvCreateSurfaceDC(KvSurface* surface, int originX, int originY, const RECT* clip, HWND window) {
  Dc* d = NewDc();
  if (!d) return 0;
  d->surface = surface;
  d->window = window;
  d->s.ox = originX;
  d->s.oy = originY;
  d->s.clip = *clip;
  d->s.font = AsObject(KvDefaultGuiFont()) ? AsObject(KvDefaultGuiFont()) : d->s.font;
  return reinterpret_cast<HDC>(d);
}

int KvIsWindowDC(HDC dc, HWND window) {
  Dc* d = AsDc(dc);
  return d && !d->memory && d->window == window;
}

// Only window contexts are freed here; memory contexts belong to DeleteDC.
void KvFreeSurfaceDC(HDC dc) {
  Dc* d = AsDc(dc);
  if (d && !d->memory) FreeDc(d);
}

HFONT KvDefaultGuiFont(void) {
  return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
}

// A handle that is not a live font falls back to the system font's units.
void KvFontBaseUnits(HFONT font, int* width, int* height) {
  GdiObject* o = AsObject(font);
  if (!o || o->type != OBJ_FONT) o = StockObject(SYSTEM_FONT);
  KvTextBaseUnits(&o->font, width, height);
}

/* ---- device contexts ---- */

extern "C" {

// A new memory context holds the 1x1 monochrome stock bitmap. Because that bitmap is one bit per
// pixel, CreateCompatibleBitmap on a fresh memory context yields monochrome bitmaps. The very wide
// clip leaves the selected bitmap's own size as the real limit in DrawArea.
HDC WINAPI CreateCompatibleDC(HDC) {
  Dc* d = NewDc();
  if (!d) return 0;
  d->memory = 1;
  d->s.bitmap = StockObject(-1);
  d->surface = d->s.bitmap ? d->s.bitmap->bits : 0;
  RECT all = {-0x8000000, -0x8000000, 0x8000000, 0x8000000};
  d->s.clip = all;
  return reinterpret_cast<HDC>(d);
}

// Window contexts are refused here and return FALSE.
BOOL WINAPI DeleteDC(HDC dc) {
  Dc* d = AsDc(dc);
  if (!d || !d->memory) return FALSE;
  FreeDc(d);
  return TRUE;
}

// The context is ignored: the device is reported as 32 bits per pixel, one plane and 96 dots per
// inch.
int WINAPI GetDeviceCaps(HDC, int index) {
  switch (index) {
    case HORZRES: return GetSystemMetrics(SM_CXSCREEN);
    case VERTRES: return GetSystemMetrics(SM_CYSCREEN);
    case BITSPIXEL: return 32;
    case PLANES: return 1;
    case LOGPIXELSX: case LOGPIXELSY: return 96;
    default: return 0;
  }
}

// The previously selected object of the same kind is returned, and 0 means failure. Bitmaps go
// only into memory contexts. Reselecting the bitmap already held lowers and raises its count,
// leaving it unchanged. The context's surface switches to the new bitmap's pixels.
HGDIOBJ WINAPI SelectObject(HDC dc, HGDIOBJ object) {
  Dc* d = AsDc(dc);
  GdiObject* o = AsObject(object);
  if (!d || !o) return 0;
  GdiObject* old = 0;
  switch (o->type) {
    case OBJ_BRUSH: old = d->s.brush; d->s.brush = o; break;
    case OBJ_PEN: old = d->s.pen; d->s.pen = o; break;
    case OBJ_FONT: old = d->s.font; d->s.font = o; break;
    case OBJ_BITMAP:
      if (!d->memory) return 0;
      // A non-stock bitmap held by another context is refused. The stock placeholder may sit in
      // many contexts at once.
      if (o->selected > 0 && d->s.bitmap != o && !o->stock) return 0;  // one DC at a time
      old = d->s.bitmap;
      if (old && old->selected > 0) old->selected--;
      d->s.bitmap = o;
      o->selected++;
      d->surface = o->bits;
      break;
    default: return 0;
  }
  return old;
}

HGDIOBJ WINAPI GetCurrentObject(HDC dc, UINT type) {
  Dc* d = AsDc(dc);
  if (!d) return 0;
  switch (type) {
    case OBJ_BRUSH: return d->s.brush;
    case OBJ_PEN: return d->s.pen;
    case OBJ_FONT: return d->s.font;
    case OBJ_BITMAP: return d->s.bitmap;
    default: return 0;
  }
}

// Stock objects report success and remain. A bitmap still selected anywhere is refused. For
// brushes, pens and fonts the surface pointer is null, and KvSurfaceFree returns at once.
BOOL WINAPI DeleteObject(HGDIOBJ object) {
  GdiObject* o = AsObject(object);
  if (!o) return FALSE;
  if (o->stock) return TRUE;
  if (o->type == OBJ_BITMAP && o->selected > 0) return FALSE;
  KvSurfaceFree(o->bits);
  Live().erase(o);
  o->magic = 0;
  delete o;
  return TRUE;
}

// With a null buffer, the function returns the size of the structure for the object's kind.
// Otherwise it copies the smaller of size and that structure's size and returns the count. A
// monochrome row is rounded up to 16-bit words: width 10 gives 2 bytes and width 17 gives 4.
int WINAPI GetObjectA(HGDIOBJ object, int size, LPVOID buffer) {
  GdiObject* o = AsObject(object);
  if (!o) return 0;
  switch (o->type) {
    case OBJ_BITMAP: {
      BITMAP bm;
      memset(&bm, 0, sizeof(bm));
      bm.bmWidth = o->bits ? o->bits->width : 0;
      bm.bmHeight = o->bits ? o->bits->height : 0;
      bm.bmBitsPixel = static_cast<WORD>(o->bitsPixel);
      bm.bmPlanes = 1;
      bm.bmWidthBytes = o->bitsPixel == 1 ? ((bm.bmWidth + 15) / 16) * 2 : bm.bmWidth * 4;
      if (!buffer) return sizeof(BITMAP);
      int n = size < static_cast<int>(sizeof(BITMAP)) ? size : static_cast<int>(sizeof(BITMAP));
      if (n <= 0) return 0;
      memcpy(buffer, &bm, n);
      return n;
    }
    case OBJ_BRUSH: {
      LOGBRUSH lb = {static_cast<UINT>(o->style), o->colour, 0};
      if (!buffer) return sizeof(lb);
      int n = size < static_cast<int>(sizeof(lb)) ? size : static_cast<int>(sizeof(lb));
      if (n <= 0) return 0;
      memcpy(buffer, &lb, n);
      return n;
    }
    case OBJ_PEN: {
      LOGPEN lp = {static_cast<UINT>(o->style), {o->width, 0}, o->colour};
      if (!buffer) return sizeof(lp);
      int n = size < static_cast<int>(sizeof(lp)) ? size : static_cast<int>(sizeof(lp));
      if (n <= 0) return 0;
      memcpy(buffer, &lp, n);
      return n;
    }
    case OBJ_FONT: {
      if (!buffer) return sizeof(LOGFONTA);
      int n = size < static_cast<int>(sizeof(LOGFONTA)) ? size : static_cast<int>(sizeof(LOGFONTA));
      if (n <= 0) return 0;
      memcpy(buffer, &o->font, n);
      return n;
    }
    default: return 0;
  }
}

// Objects are tried first. A live device context then reports OBJ_MEMDC or OBJ_DC, and anything
// else gives 0.
DWORD WINAPI GetObjectType(HGDIOBJ object) {
  GdiObject* o = AsObject(object);
  if (o) return o->type;
  Dc* d = AsDc(reinterpret_cast<HDC>(object));
  if (d) return d->memory ? OBJ_MEMDC : OBJ_DC;
  return 0;
}

HGDIOBJ WINAPI GetStockObject(int index) {
  return StockObject(index);
}

namespace {

/* The text and background colours of a device context share one way to
 * be set and read: the old value back, CLR_INVALID for a bad handle. */
COLORREF SetDcColour(HDC dc, COLORREF DcState::*field, COLORREF colour) {
  // The pointer to member lets one function serve both the text and the background colour.
  Dc* d = AsDc(dc);
  if (!d) return CLR_INVALID;
  COLORREF old = d->s.*field;
  d->s.*field = colour;
  return old;
}

COLORREF GetDcColour(HDC dc, COLORREF DcState::*field) {
  Dc* d = AsDc(dc);
  return d ? d->s.*field : CLR_INVALID;
}

}  // namespace

COLORREF WINAPI SetTextColor(HDC dc, COLORREF colour) {
  return SetDcColour(dc, &DcState::text, colour);
}

COLORREF WINAPI GetTextColor(HDC dc) {
  return GetDcColour(dc, &DcState::text);
}

COLORREF WINAPI SetBkColor(HDC dc, COLORREF colour) {
  return SetDcColour(dc, &DcState::bk, colour);
}

COLORREF WINAPI GetBkColor(HDC dc) {
  return GetDcColour(dc, &DcState::bk);
}

// Only TRANSPARENT and OPAQUE are accepted. Any other mode returns 0 and leaves the mode as it
// was.
int WINAPI SetBkMode(HDC dc, int mode) {
  Dc* d = AsDc(dc);
  if (!d || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  int old = d->s.bkMode;
  d->s.bkMode = mode;
  return old;
}

int WINAPI GetBkMode(HDC dc) {
  Dc* d = AsDc(dc);
  return d ? d->s.bkMode : 0;
}

// The origin is stored in surface pixels. The existing clip does not move with it.
BOOL WINAPI SetViewportOrgEx(HDC dc, int x, int y, LPPOINT old) {
  Dc* d = AsDc(dc);
  if (!d) return FALSE;
  if (old) { old->x = d->s.ox; old->y = d->s.oy; }
  d->s.ox = x;
  d->s.oy = y;
  return TRUE;
}

BOOL WINAPI GetViewportOrgEx(HDC dc, LPPOINT point) {
  Dc* d = AsDc(dc);
  if (!d || !point) return FALSE;
  point->x = d->s.ox;
  point->y = d->s.oy;
  return TRUE;
}

// The rectangle is shifted by the current origin before it is cut into the clip. With origin
// (10,0) and clip {0,0,100,100}, a call with (0,0,50,50) leaves {10,0,60,50}. The result is
// NULLREGION (1) for an empty clip and SIMPLEREGION (2) otherwise.
int WINAPI IntersectClipRect(HDC dc, int left, int top, int right, int bottom) {
  Dc* d = AsDc(dc);
  if (!d) return 0;
  RECT r = {left + d->s.ox, top + d->s.oy, right + d->s.ox, bottom + d->s.oy};
  RECT c;
  if (!IntersectRect(&c, &r, &d->s.clip)) SetRectEmpty(&c);
  d->s.clip = c;
  return IsRectEmpty(&c) ? 1 : 2;
}

// The return value is the new depth, from 1 to 8; a ninth save fails with 0.
int WINAPI SaveDC(HDC dc) {
  Dc* d = AsDc(dc);
  if (!d || d->savedCount >= 8) return 0;
  d->saved[d->savedCount++] = d->s;
  return d->savedCount;
}

// A negative level counts back from the top, so -1 with three saved states means level 3.
// Restoring level k pops it and all above it, leaving k-1 saved states. The selected bitmap is
// kept, so its selection count stays right.
BOOL WINAPI RestoreDC(HDC dc, int saved) {
  Dc* d = AsDc(dc);
  if (!d) return FALSE;
  if (saved < 0) saved = d->savedCount + 1 + saved;
  if (saved < 1 || saved > d->savedCount) return FALSE;
  GdiObject* bitmap = d->s.bitmap;
  d->s = d->saved[saved - 1];
  d->s.bitmap = bitmap;  // bitmaps stay as selected
  d->savedCount = saved - 1;
  return TRUE;
}

/* ---- objects ---- */

HBRUSH WINAPI CreateSolidBrush(COLORREF colour) {
  GdiObject* o = NewObject(OBJ_BRUSH);
  if (!o) return 0;
  o->style = BS_SOLID;
  // The top byte is masked off, as pixels and ApplyRop expect.
  o->colour = colour & 0xFFFFFF;
  return reinterpret_cast<HBRUSH>(o);
}

HBRUSH WINAPI CreateBrushIndirect(const LOGBRUSH* brush) {
  if (!brush) return 0;
  GdiObject* o = NewObject(OBJ_BRUSH);
  if (!o) return 0;
  // Every style other than BS_NULL becomes a solid brush of lbColor.
  o->style = brush->lbStyle == BS_NULL ? BS_NULL : BS_SOLID;
  o->colour = brush->lbColor & 0xFFFFFF;
  return reinterpret_cast<HBRUSH>(o);
}

HPEN WINAPI CreatePen(int style, int width, COLORREF colour) {
  GdiObject* o = NewObject(OBJ_PEN);
  if (!o) return 0;
  o->style = style;
  // A width below 1 is stored as 1, so LineTo draws such pens one pixel wide.
  o->width = width < 1 ? 1 : width;
  o->colour = colour & 0xFFFFFF;
  return reinterpret_cast<HPEN>(o);
}

HPEN WINAPI CreatePenIndirect(const LOGPEN* pen) {
  if (!pen) return 0;
  return CreatePen(pen->lopnStyle, pen->lopnWidth.x, pen->lopnColor);
}

HFONT WINAPI CreateFontIndirectA(const LOGFONTA* font) {
  if (!font) return 0;
  GdiObject* o = NewObject(OBJ_FONT);
  if (!o) return 0;
  o->font = *font;
  // The face name is cut at LF_FACESIZE - 1 so it is always terminated.
  o->font.lfFaceName[LF_FACESIZE - 1] = 0;
  return reinterpret_cast<HFONT>(o);
}

HFONT WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                         DWORD italic, DWORD underline, DWORD strikeOut, DWORD charSet,
                         DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                         DWORD pitchAndFamily, LPCSTR face) {
  LOGFONTA lf;
  memset(&lf, 0, sizeof(lf));
  lf.lfHeight = height;
  lf.lfWidth = width;
  lf.lfEscapement = escapement;
  lf.lfOrientation = orientation;
  lf.lfWeight = weight;
  lf.lfItalic = static_cast<BYTE>(italic);
  lf.lfUnderline = static_cast<BYTE>(underline);
  lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
  lf.lfCharSet = static_cast<BYTE>(charSet);
  lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
  lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
  lf.lfQuality = static_cast<BYTE>(quality);
  lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
  // lf was zeroed and strncpy stops one short of the array, so the face name keeps its terminator.
  if (face) strncpy(lf.lfFaceName, face, LF_FACESIZE - 1);
  return CreateFontIndirectA(&lf);
}

// The planes argument is ignored, and every bitmap is kept as a 32-bit surface. bitsPixel records
// 1 only for one-bit requests. Initial one-bit data uses rows padded to 16-bit words with the
// leftmost pixel in the top bit, and set bits become white. 32-bit data is read as B, G, R,
// unused. Other depths leave the bitmap black.
HBITMAP WINAPI CreateBitmap(int width, int height, UINT, UINT bitsPerPixel, const void* bits) {
  if (width <= 0 || height <= 0) return 0;
  GdiObject* o = NewObject(OBJ_BITMAP);
  if (!o) return 0;
  o->bits = KvSurfaceCreate(width, height);
  if (!o->bits || !o->bits->pixels) {
    DeleteObject(o);
    return 0;
  }
  o->bitsPixel = bitsPerPixel == 1 ? 1 : 32;
  if (bits) {
    const unsigned char* b = static_cast<const unsigned char*>(bits);
    if (bitsPerPixel == 1) {
      // Width 20 needs 3 bytes, rounded up to a whole 16-bit word pair: ((20+15)/16)*2 = 4 bytes
      // per row.
      int stride = ((width + 15) / 16) * 2;
      for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++)
          o->bits->pixels[y * width + x] = (b[y * stride + x / 8] & (0x80 >> (x % 8))) ? 0xFFFFFF : 0;
    } else if (bitsPerPixel == 32) {
      for (int y = 0; y < height; y++)
        for (int x = 0; x < width; x++) {
          const unsigned char* p = b + 4 * (y * width + x);
          o->bits->pixels[y * width + x] = (p[2] << 16) | (p[1] << 8) | p[0];
        }
    }
  } else if (o->bitsPixel == 1) {
    // A new monochrome bitmap is black.
  }
  return reinterpret_cast<HBITMAP>(o);
}

HBITMAP WINAPI CreateCompatibleBitmap(HDC dc, int width, int height) {
  Dc* d = AsDc(dc);
  int bpp = 32;
  // A memory context passes on its bitmap's depth, which is 1 for a fresh context. Window contexts
  // and bad handles give 32.
  if (d && d->memory && d->s.bitmap) bpp = d->s.bitmap->bitsPixel;
  return CreateBitmap(width, height, 1, bpp, 0);
}

}  // extern "C"

/* Decodes a device-independent bitmap (header, colour table, bits) into
 * a new bitmap object; used by the resource loader and CreateDIBitmap. */
HBITMAP KvCreateBitmapFromDib(const unsigned char* dib, size_t size, const unsigned char* bits, size_t bitsSize) {
  // A 40-byte header is the least accepted. It is copied into a local so its fields are read from
  // aligned storage.
  if (size < 40) return 0;
  BITMAPINFOHEADER h;
  memcpy(&h, dib, sizeof(h));
  // The sizes are checked before a negative (top-down) height is turned
  // round: the most negative one has no positive counterpart.
  if (h.biSize < 40 || h.biWidth <= 0 || h.biWidth > 16384 || h.biHeight == 0 || h.biHeight < -16384 ||
      h.biHeight > 16384 || h.biCompression != BI_RGB)
    return 0;
  int bpp = h.biBitCount;
  if (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) return 0;
  int width = h.biWidth;
  int height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  // The table size comes from biClrUsed, or is 2 to the power bpp for 8 bits or fewer; deeper
  // formats have no table. The table must fit inside size.
  size_t colours = h.biClrUsed ? h.biClrUsed : (bpp <= 8 ? (1u << bpp) : 0);
  size_t tableBytes = colours * 4;
  if (h.biSize + tableBytes > size) return 0;
  const unsigned char* table = dib + h.biSize;
  // Rows are padded to 32-bit boundaries. Width 3 at 24 bits gives (72+31)/32 = 3 words, which is
  // 12 bytes.
  size_t stride = ((static_cast<size_t>(width) * bpp + 31) / 32) * 4;
  // Without separate bits, the pixels follow the colour table in the same block.
  if (!bits) {
    bits = dib + h.biSize + tableBytes;
    bitsSize = size - h.biSize - tableBytes;
  }
  // All rows must lie inside the bits before any of them is read.
  if (stride * height > bitsSize) return 0;
  HBITMAP bm = CreateBitmap(width, height, 1, 32, 0);
  GdiObject* o = AsObject(bm);
  if (!o) return 0;
  for (int y = 0; y < height; y++) {
    // A positive height means the rows are stored bottom-up. With height 4, output row 0 reads
    // stored row 3.
    const unsigned char* row = bits + stride * (h.biHeight > 0 ? height - 1 - y : y);
    for (int x = 0; x < width; x++) {
      uint32_t px = 0;
      if (bpp <= 8) {
        unsigned idx;
        // Eight bits is one index per byte. Four bits puts the left pixel in the high nibble, and
        // one bit puts the leftmost pixel in the top bit. An index beyond the table gives black.
        if (bpp == 8) idx = row[x];
        else if (bpp == 4) idx = (row[x / 2] >> ((x & 1) ? 0 : 4)) & 0xF;
        else idx = (row[x / 8] >> (7 - x % 8)) & 1;
        if (idx < colours) {
          const unsigned char* q = table + 4 * idx;
          px = (q[2] << 16) | (q[1] << 8) | q[0];
        }
      } else if (bpp == 16) {
        // 16-bit pixels are little-endian 5-5-5, and the top bit is ignored. Each field is
        // stretched to 8 bits: 31 becomes 255 and 16 becomes 131.
        unsigned v = row[2 * x] | (row[2 * x + 1] << 8);
        unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        px = ((r * 255 / 31) << 16) | ((g * 255 / 31) << 8) | (b * 255 / 31);
      } else {
        // 24- and 32-bit pixels are read as B, G, R; the fourth byte of a 32-bit pixel is ignored.
        const unsigned char* q = row + x * (bpp / 8);
        px = (q[2] << 16) | (q[1] << 8) | q[0];
      }
      o->bits->pixels[y * width + x] = px;
    }
  }
  return bm;
}

extern "C" {

// Any nonzero init is taken as a request to initialise. Without it, or without bits or info, a
// black 32-bit bitmap of the header's size is made. Otherwise the info header and table are
// decoded with the given bits, sized from the header's width and height and the info's bit count.
HBITMAP WINAPI CreateDIBitmap(HDC, const BITMAPINFOHEADER* header, DWORD init, const void* bits,
                              const BITMAPINFO* info, UINT) {
  if (!header) return 0;
  if (!init || !bits || !info) {
    int h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
    return CreateBitmap(header->biWidth, h, 1, 32, 0);
  }
  int bpp = info->bmiHeader.biBitCount;
  size_t colours = info->bmiHeader.biClrUsed ? info->bmiHeader.biClrUsed : (bpp <= 8 ? (1u << bpp) : 0);
  size_t infoSize = info->bmiHeader.biSize + colours * 4;
  int h = header->biHeight < 0 ? -header->biHeight : header->biHeight;
  size_t stride = ((static_cast<size_t>(header->biWidth) * bpp + 31) / 32) * 4;
  return KvCreateBitmapFromDib(reinterpret_cast<const unsigned char*>(info), infoSize,
                               static_cast<const unsigned char*>(bits), stride * h);
}

/* ---- drawing ---- */

BOOL WINAPI MoveToEx(HDC dc, int x, int y, LPPOINT old) {
  Dc* d = AsDc(dc);
  if (!d) return FALSE;
  if (old) *old = d->s.pos;
  d->s.pos.x = x;
  d->s.pos.y = y;
  return TRUE;
}

// The line is traced with integer error stepping. Each point gets a square of width w by w,
// starting w/2 before it, so w = 3 covers x0-1 to x0+1. The current position moves to the end
// point even when nothing is drawn.
BOOL WINAPI LineTo(HDC dc, int x, int y) {
  Dc* d = AsDc(dc);
  if (!d) return FALSE;
  RECT area;
  GdiObject* pen = d->s.pen;
  if (DrawArea(d, &area) && pen && pen->style != PS_NULL) {
    uint32_t px = KvColourToPixel(pen->colour);
    int x0 = d->s.pos.x, y0 = d->s.pos.y;
    int dx = abs(x - x0), sx = x0 < x ? 1 : -1;
    int dy = -abs(y - y0), sy = y0 < y ? 1 : -1;
    int err = dx + dy;
    // The loop stops on reaching the end point, so that point gets no square.
    int w = pen->width;
    // The end point itself is not drawn.
    while (!(x0 == x && y0 == y)) {
      for (int i = 0; i < w; i++)
        for (int j = 0; j < w; j++) PutPixel(d, area, x0 + i - w / 2, y0 + j - w / 2, px);
      int e2 = 2 * err;
      if (e2 >= dy) { err += dy; x0 += sx; }
      if (e2 <= dx) { err += dx; y0 += sy; }
    }
  }
  d->s.pos.x = x;
  d->s.pos.y = y;
  return TRUE;
}

// The brush fills the inside, inset by one pixel on each side. The pen then draws a border one
// pixel wide in its colour, whatever its width.
BOOL WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom) {
  Dc* d = AsDc(dc);
  if (!d) return FALSE;
  GdiObject* b = d->s.brush;
  if (b && b->style != BS_NULL) FillSurface(d, left + 1, top + 1, right - 1, bottom - 1, KvColourToPixel(b->colour));
  GdiObject* p = d->s.pen;
  if (p && p->style != PS_NULL) {
    uint32_t px = KvColourToPixel(p->colour);
    FillSurface(d, left, top, right, top + 1, px);
    FillSurface(d, left, bottom - 1, right, bottom, px);
    FillSurface(d, left, top, left + 1, bottom, px);
    FillSurface(d, right - 1, top, right, bottom, px);
  }
  return TRUE;
}

// Each pixel in the box whose offset from the centre lies inside the ellipse is painted. For a
// 10x10 box, the centre is 4.5 and both radii are 5.
BOOL WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom) {
  Dc* d = AsDc(dc);
  if (!d) return FALSE;
  RECT area;
  if (!DrawArea(d, &area)) return TRUE;
  double cx = (left + right - 1) / 2.0, cy = (top + bottom - 1) / 2.0;
  double rx = (right - left) / 2.0, ry = (bottom - top) / 2.0;
  if (rx <= 0 || ry <= 0) return TRUE;
  GdiObject* b = d->s.brush;
  GdiObject* p = d->s.pen;
  for (int y = top; y < bottom; y++)
    for (int x = left; x < right; x++) {
      double nx = (x - cx) / rx, ny = (y - cy) / ry;
      double v = nx * nx + ny * ny;
      if (v > 1.0) continue;
      // Pixels outside an inner ellipse with radii shrunk by 1.2 take the pen colour and the rest
      // take the brush. When either radius is 1.5 or less, every pixel inside takes the pen.
      double inner = (x - cx) / (rx - 1.2) * (x - cx) / (rx - 1.2) + (y - cy) / (ry - 1.2) * (y - cy) / (ry - 1.2);
      if (p && p->style != PS_NULL && (rx <= 1.5 || ry <= 1.5 || inner > 1.0))
        PutPixel(d, area, x, y, KvColourToPixel(p->colour));
      else if (b && b->style != BS_NULL)
        PutPixel(d, area, x, y, KvColourToPixel(b->colour));
    }
  return TRUE;
}

// The brush is used directly, not selected, and system colour indices are accepted. Right and
// bottom are exclusive, and a null-style brush returns 0.
int WINAPI FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Dc* d = AsDc(dc);
  COLORREF colour;
  if (!d || !rect || !BrushColour(brush, &colour)) return 0;
  FillSurface(d, rect->left, rect->top, rect->right, rect->bottom, KvColourToPixel(colour));
  return 1;
}

// The frame is one pixel wide. An empty rectangle succeeds and draws nothing.
int WINAPI FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
  Dc* d = AsDc(dc);
  COLORREF colour;
  if (!d || !rect || !BrushColour(brush, &colour)) return 0;
  if (rect->right <= rect->left || rect->bottom <= rect->top) return 1;
  uint32_t px = KvColourToPixel(colour);
  FillSurface(d, rect->left, rect->top, rect->right, rect->top + 1, px);
  FillSurface(d, rect->left, rect->bottom - 1, rect->right, rect->bottom, px);
  FillSurface(d, rect->left, rect->top, rect->left + 1, rect->bottom, px);
  FillSurface(d, rect->right - 1, rect->top, rect->right, rect->bottom, px);
  return 1;
}

// The source is null, so only source-free operations draw. Any other operation fails in
// StretchBlt.
BOOL WINAPI PatBlt(HDC dc, int x, int y, int width, int height, DWORD rop) {
  return BitBlt(dc, x, y, width, height, 0, 0, 0, rop);
}

// Each destination pixel takes the source pixel found by scaling its index down. A negative width
// or height on either side mirrors that axis. The pattern for PATCOPY and PATINVERT is the
// destination's brush colour.
BOOL WINAPI StretchBlt(HDC dst, int x, int y, int width, int height, HDC src, int xs, int ys,
                       int ws, int hs, DWORD rop) {
  Dc* d = AsDc(dst);
  if (!d) return FALSE;
  int usesSource = RopUsesSource(rop);
  Dc* s = usesSource ? AsDc(src) : 0;
  if (usesSource && (!s || !s->surface || !s->surface->pixels)) return FALSE;
  // KvPaintPending is called before pixels of a window context are read.
  if (s && !s->memory) KvPaintPending();
  if (width == 0 || height == 0 || (usesSource && (ws == 0 || hs == 0))) return TRUE;
  RECT area;
  if (!DrawArea(d, &area)) return TRUE;
  uint32_t pattern = 0;
  COLORREF pc;
  if (d->s.brush && BrushColour(reinterpret_cast<HBRUSH>(d->s.brush), &pc)) pattern = KvColourToPixel(pc);
  // A monochrome source is a one-bit bitmap in a memory context. On a colour target its black
  // becomes the destination's text colour and its white the background colour.
  int mono = s && s->s.bitmap && s->s.bitmap->bitsPixel == 1 && s->memory;
  uint32_t monoBlack = KvColourToPixel(d->s.text), monoWhite = KvColourToPixel(d->s.bk);
  int aw = width < 0 ? -width : width, ah = height < 0 ? -height : height;
  for (int j = 0; j < ah; j++) {
    int dy = height < 0 ? y - 1 - j : y + j;
    int sy = 0;
    if (s) {
      // With ah = 4 and |hs| = 2, rows j = 0 and 1 read source row 0, and rows 2 and 3 read source
      // row 1.
      sy = static_cast<int>(static_cast<long long>(j) * (hs < 0 ? -hs : hs) / ah);
      sy = (hs < 0) != (height < 0) ? ys + (hs < 0 ? -hs : hs) - 1 - sy : ys + sy;
      sy += s->s.oy;
      // Source rows and columns outside the source surface leave the destination pixel unchanged.
      if (sy < 0 || sy >= s->surface->height) continue;
    }
    int ty = dy + d->s.oy;
    if (ty < area.top || ty >= area.bottom) continue;
    for (int i = 0; i < aw; i++) {
      int dx = width < 0 ? x - 1 - i : x + i;
      int tx = dx + d->s.ox;
      if (tx < area.left || tx >= area.right) continue;
      uint32_t sp = 0;
      if (s) {
        int sx = static_cast<int>(static_cast<long long>(i) * (ws < 0 ? -ws : ws) / aw);
        sx = (ws < 0) != (width < 0) ? xs + (ws < 0 ? -ws : ws) - 1 - sx : xs + sx;
        sx += s->s.ox;
        if (sx < 0 || sx >= s->surface->width) continue;
        sp = s->surface->pixels[sy * s->surface->width + sx];
        if (mono && !(d->memory && d->s.bitmap && d->s.bitmap->bitsPixel == 1))
          sp = sp ? monoWhite : monoBlack;
      }
      uint32_t* dp = d->surface->pixels + ty * d->surface->width + tx;
      uint32_t v = ApplyRop(rop, sp, *dp, pattern);
      // On a one-bit target, the result is forced to black or white.
      if (d->memory && d->s.bitmap && d->s.bitmap->bitsPixel == 1) {
        // A monochrome target keeps pure black and white: the background
        // colour of the source becomes white, everything else black.
        if (s && !mono) v = (v == KvColourToPixel(s->s.bk)) ? 0xFFFFFF : 0;
        else v = v ? 0xFFFFFF : 0;
      }
      *dp = v;
    }
  }
  return TRUE;
}

// The source and destination sizes are equal, so each pixel maps one to one.
BOOL WINAPI BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int xs, int ys, DWORD rop) {
  return StretchBlt(dst, x, y, width, height, src, xs, ys, width, height, rop);
}

// CLR_INVALID is returned for a bad context, for the 1x1 placeholder bitmap, and for a point
// outside the surface or clip.
COLORREF WINAPI GetPixel(HDC dc, int x, int y) {
  Dc* d = AsDc(dc);
  if (!d || !d->surface || !d->surface->pixels) return CLR_INVALID;
  if (!d->memory) KvPaintPending();
  if (d->memory && d->s.bitmap == StockObject(-1)) return CLR_INVALID;
  RECT area;
  if (!DrawArea(d, &area)) return CLR_INVALID;
  int tx = x + d->s.ox, ty = y + d->s.oy;
  if (tx < area.left || tx >= area.right || ty < area.top || ty >= area.bottom) return CLR_INVALID;
  return KvPixelToColour(d->surface->pixels[ty * d->surface->width + tx]);
}

// A point outside the draw area is not written, but the masked colour is still returned.
COLORREF WINAPI SetPixel(HDC dc, int x, int y, COLORREF colour) {
  Dc* d = AsDc(dc);
  if (!d) return CLR_INVALID;
  RECT area;
  if (!DrawArea(d, &area)) return CLR_INVALID;
  PutPixel(d, area, x, y, KvColourToPixel(colour));
  return colour & 0xFFFFFF;
}

// When the mode is OPAQUE, the text's measured box is filled with the background colour before the
// glyphs are drawn. The current x position then moves to the end of the text.
BOOL WINAPI TextOutA(HDC dc, int x, int y, LPCSTR text, int count) {
  Dc* d = AsDc(dc);
  if (!d || !text || count < 0) return FALSE;
  GdiObject* f = d->s.font ? d->s.font : StockObject(SYSTEM_FONT);
  SIZE size;
  KvTextExtent(&f->font, text, count, &size);
  if (d->s.bkMode == OPAQUE)
    FillSurface(d, x, y, x + size.cx, y + size.cy, KvColourToPixel(d->s.bk));
  RECT area;
  if (!DrawArea(d, &area)) return TRUE;
  KvTextDraw(&f->font, text, count, d->surface, d->s.ox + x, d->s.oy + y, &area, KvColourToPixel(d->s.text));
  d->s.pos.x = x + size.cx;
  return TRUE;
}

// A count of zero with null text is measured as the empty string.
BOOL WINAPI GetTextExtentPoint32A(HDC dc, LPCSTR text, int count, LPSIZE size) {
  Dc* d = AsDc(dc);
  if (!d || !size || (count > 0 && !text) || count < 0) return FALSE;
  GdiObject* f = d->s.font ? d->s.font : StockObject(SYSTEM_FONT);
  KvTextExtent(&f->font, text ? text : "", count, size);
  return TRUE;
}

BOOL WINAPI GetTextMetricsA(HDC dc, LPTEXTMETRICA metrics) {
  Dc* d = AsDc(dc);
  if (!d || !metrics) return FALSE;
  GdiObject* f = d->s.font ? d->s.font : StockObject(SYSTEM_FONT);
  KvTextMetrics(&f->font, metrics);
  return TRUE;
}

// Drawing reaches the surface at once, so there is nothing to flush.
BOOL WINAPI GdiFlush(void) {
  return TRUE;
}

}  // extern "C"

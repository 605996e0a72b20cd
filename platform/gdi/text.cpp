/* FreeType text for the POSIX GDI. Characters are ANSI (Windows-1252); the
 * upper half is mapped to Unicode before the glyph lookup. */
#include "text.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <ctype.h>
#include <new>
#include <string.h>
#include <strings.h>

namespace {

/* Each face is taken from the first font file found: the Liberation fonts
 * first, whose letters are as wide as those of the Windows fonts they stand
 * for (Arial, Times New Roman, Courier New), so texts fill a dialog as they
 * do on Windows; DejaVu where they are missing. The dialogs' own font, MS
 * Sans Serif (and Helv, its old name), comes from the copy of it that
 * Debian's fonts-wine package carries, so that a dialog's texts wrap where
 * they do on Windows. */
struct FaceSlot {
  const char* files[2];
  FT_Face face;
  int tried;
};

#define KV_LIBERATION "/usr/share/fonts/truetype/liberation2/"
#define KV_DEJAVU "/usr/share/fonts/truetype/dejavu/"
#define KV_WINE_FONTS "/usr/share/wine/fonts/"

FaceSlot g_faces[] = {
  {{KV_LIBERATION "LiberationSans-Regular.ttf", KV_DEJAVU "DejaVuSans.ttf"}, 0, 0},
  {{KV_LIBERATION "LiberationSans-Bold.ttf", KV_DEJAVU "DejaVuSans-Bold.ttf"}, 0, 0},
  {{KV_LIBERATION "LiberationSerif-Regular.ttf", KV_DEJAVU "DejaVuSerif.ttf"}, 0, 0},
  {{KV_LIBERATION "LiberationSerif-Bold.ttf", KV_DEJAVU "DejaVuSerif-Bold.ttf"}, 0, 0},
  {{KV_LIBERATION "LiberationMono-Regular.ttf", KV_DEJAVU "DejaVuSansMono.ttf"}, 0, 0},
  {{KV_LIBERATION "LiberationMono-Bold.ttf", KV_DEJAVU "DejaVuSansMono-Bold.ttf"}, 0, 0},
  {{KV_WINE_FONTS "ms_sans_serif.ttf", KV_LIBERATION "LiberationSans-Regular.ttf"}, 0, 0},
  {{KV_LIBERATION "LiberationSans-Bold.ttf", KV_DEJAVU "DejaVuSans-Bold.ttf"}, 0, 0},
};

FT_Library g_library;
int g_libraryState;  // 0 untried, 1 ready, -1 failed

/* Rendered glyphs of the faces at the sizes in use: a progress dialog draws
 * the same few characters for every file it names, and rendering a glyph
 * (with the font's hinting program) costs far more than blending it. */
struct Glyph {
  int ready;
  int advance;
  int left, top;
  unsigned width, rows;
  int pitch;
  unsigned char mode;
  unsigned char* pixels;
};

struct GlyphSet {
  int slot;
  int em;
  Glyph glyphs[256];
};

enum { kGlyphSets = 16 };
GlyphSet* g_sets[kGlyphSets];
int g_sizeOfFace[sizeof(g_faces) / sizeof(g_faces[0])];  // the em last set on each face

FT_Face Open(int slot) {
  if (g_libraryState == 0) g_libraryState = FT_Init_FreeType(&g_library) == 0 ? 1 : -1;
  if (g_libraryState != 1) return 0;
  FaceSlot& s = g_faces[slot];
  if (!s.tried) {
    s.tried = 1;
    for (int i = 0; i < 2 && !s.face; i++)
      if (FT_New_Face(g_library, s.files[i], 0, &s.face) != 0) s.face = 0;
  }
  return s.face;
}

int Contains(const char* face, const char* word) {
  size_t n = strlen(word);
  for (const char* p = face; *p; p++)
    if (strncasecmp(p, word, n) == 0) return 1;
  return 0;
}

/* The family of a logical font: 0 sans, 1 serif, 2 mono, 3 the dialogs'
 * sans. The last few
 * answers are kept: every text drawn asks again. */
int Family(const LOGFONTA* lf) {
  struct Known {
    char name[LF_FACESIZE];
    BYTE pitch;
    int family;
  };
  static Known known[4];
  static int count, next;
  const char* name = lf->lfFaceName;
  for (int i = 0; i < count; i++)
    if (known[i].pitch == lf->lfPitchAndFamily && strncmp(known[i].name, name, LF_FACESIZE) == 0)
      return known[i].family;
  int family = 0;
  if (Contains(name, "MS Sans Serif") || Contains(name, "Helv") || Contains(name, "MS Shell Dlg"))
    family = 3;
  else if (Contains(name, "Courier") || Contains(name, "Mono") || Contains(name, "Fixedsys") ||
      (lf->lfPitchAndFamily & 3) == FIXED_PITCH || (lf->lfPitchAndFamily & 0xF0) == FF_MODERN)
    family = 2;
  else if (Contains(name, "Times") || (Contains(name, "Serif") && !Contains(name, "Sans Serif")) ||
           Contains(name, "Roman") || Contains(name, "Georgia") ||
           (name[0] == 0 && (lf->lfPitchAndFamily & 0xF0) == FF_ROMAN))
    family = 1;
  Known& k = known[next];
  next = (next + 1) % 4;
  if (count < 4) count++;
  strncpy(k.name, name, LF_FACESIZE);
  k.pitch = lf->lfPitchAndFamily;
  k.family = family;
  return family;
}

/* The face for a logical font, sized; null when no face can be loaded. Its
 * slot and pixel size name its glyph set. */
FT_Face Select(const LOGFONTA* lf, int* slotOut = 0, int* emOut = 0) {
  int family = Family(lf);
  int bold = lf->lfWeight >= FW_SEMIBOLD;
  int slot = family * 2 + bold;
  FT_Face face = Open(slot);
  if (!face) face = Open(slot = family * 2);
  if (!face) face = Open(slot = 0);
  if (!face) return 0;
  int h = lf->lfHeight;
  int em;
  if (h < 0) em = -h;
  else if (h > 0) {
    int cell = face->ascender - face->descender;
    em = cell > 0 ? static_cast<int>(static_cast<long>(h) * face->units_per_EM / cell) : h;
  } else em = 12;
  if (em < 1) em = 1;
  if (em > 400) em = 400;
  // A face made of bitmaps only has a few sizes, each a cell with room for
  // accents above its characters (13 pixels for characters of 11); other
  // sizes come from the scalable face of the same kind.
  int strike = -1;
  if (!FT_IS_SCALABLE(face)) {
    int cell = (em * 13 + 5) / 11;
    for (int i = 0; i < face->num_fixed_sizes && strike < 0; i++) {
      int ppem = static_cast<int>((face->available_sizes[i].y_ppem + 32) >> 6);
      if (ppem >= cell - 1 && ppem <= cell + 1) strike = i;
    }
    if (strike < 0) {
      face = Open(slot = bold);
      if (!face) face = Open(slot = 0);
      if (!face) return 0;
    }
  }
  if (g_sizeOfFace[slot] != em) {
    if (strike >= 0) FT_Select_Size(face, strike);
    else FT_Set_Pixel_Sizes(face, 0, em);
    g_sizeOfFace[slot] = em;
  }
  if (slotOut) *slotOut = slot;
  if (emOut) *emOut = em;
  return face;
}

unsigned ToUnicode(unsigned char c) {
  static const unsigned short high[32] = {
    0x20AC, 0x81, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D, 0x017D, 0x8F,
    0x90, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D, 0x017E, 0x0178};
  if (c >= 0x80 && c < 0xA0) return high[c - 0x80];
  return c;
}

int Count(const char*, int count) {
  return count < 0 ? 0 : count;
}

void Ascent(FT_Face face, int* ascent, int* descent) {
  *ascent = static_cast<int>((face->size->metrics.ascender + 63) >> 6);
  *descent = static_cast<int>((-face->size->metrics.descender + 63) >> 6);
}

/* The rendered glyph of c in the face selected at slot and em; null when
 * the face has none. A glyph that cannot be kept is rendered afresh into
 * spare, to be used before the next call. */
const Glyph* Render(FT_Face face, int slot, int em, unsigned char c, Glyph* spare) {
  static GlyphSet* last;
  GlyphSet* set = last && last->slot == slot && last->em == em ? last : 0;
  for (int i = 0; !set && i < kGlyphSets && g_sets[i]; i++)
    if (g_sets[i]->slot == slot && g_sets[i]->em == em) set = g_sets[i];
  if (!set) {
    for (int i = 0; i < kGlyphSets && !set; i++) {
      if (g_sets[i]) continue;
      set = g_sets[i] = new (std::nothrow) GlyphSet;
      if (set) {
        memset(set, 0, sizeof(*set));
        set->slot = slot;
        set->em = em;
      }
    }
  }
  if (set) last = set;
  Glyph* g = set ? &set->glyphs[c] : spare;
  if (set && g->ready) return g->ready > 0 ? g : 0;
  memset(g, 0, sizeof(*g));
  if (FT_Load_Char(face, ToUnicode(c), FT_LOAD_RENDER) != 0) {
    g->ready = -1;
    return 0;
  }
  FT_GlyphSlot slotGlyph = face->glyph;
  const FT_Bitmap& b = slotGlyph->bitmap;
  g->advance = static_cast<int>((slotGlyph->advance.x + 32) >> 6);
  g->left = slotGlyph->bitmap_left;
  g->top = slotGlyph->bitmap_top;
  g->width = b.width;
  g->rows = b.rows;
  g->mode = b.pixel_mode;
  g->pitch = b.pitch < 0 ? -b.pitch : b.pitch;
  if (set) {
    size_t bytes = static_cast<size_t>(g->pitch) * b.rows;
    g->pixels = bytes ? new (std::nothrow) unsigned char[bytes] : 0;
    if (bytes && !g->pixels) return 0;
    for (unsigned row = 0; row < b.rows; row++)
      memcpy(g->pixels + row * g->pitch, b.buffer + static_cast<int>(row) * b.pitch, g->pitch);
  } else {
    g->pixels = b.buffer;
    g->pitch = b.pitch;
  }
  g->ready = 1;
  return g;
}

int Advance(FT_Face face, int slot, int em, unsigned char c) {
  Glyph spare;
  const Glyph* g = Render(face, slot, em, c, &spare);
  return g ? g->advance : 0;
}

}  // namespace

void KvTextExtent(const LOGFONTA* font, const char* text, int count, SIZE* size) {
  int n = Count(text, count);
  int slot = 0, em = 0;
  FT_Face face = Select(font, &slot, &em);
  if (!face) {
    int h = font->lfHeight < 0 ? -font->lfHeight : (font->lfHeight ? font->lfHeight : 12);
    size->cx = n * (h / 2);
    size->cy = h + 2;
    return;
  }
  int ascent, descent;
  Ascent(face, &ascent, &descent);
  int w = 0;
  for (int i = 0; i < n; i++) w += Advance(face, slot, em, static_cast<unsigned char>(text[i]));
  size->cx = w;
  size->cy = ascent + descent;
}

void KvTextMetrics(const LOGFONTA* font, TEXTMETRICA* tm) {
  memset(tm, 0, sizeof(*tm));
  FT_Face face = Select(font);
  int bw, bh;
  KvTextBaseUnits(font, &bw, &bh);
  if (face) {
    Ascent(face, reinterpret_cast<int*>(&tm->tmAscent), reinterpret_cast<int*>(&tm->tmDescent));
    tm->tmHeight = tm->tmAscent + tm->tmDescent;
    int em = static_cast<int>(face->size->metrics.y_ppem);
    tm->tmInternalLeading = tm->tmHeight - em > 0 ? tm->tmHeight - em : 0;
    tm->tmMaxCharWidth = static_cast<LONG>((face->size->metrics.max_advance + 63) >> 6);
  } else {
    tm->tmHeight = bh;
    tm->tmAscent = bh * 4 / 5;
    tm->tmDescent = bh - tm->tmAscent;
    tm->tmMaxCharWidth = bw * 2;
  }
  tm->tmAveCharWidth = bw;
  tm->tmWeight = font->lfWeight ? font->lfWeight : FW_NORMAL;
  tm->tmItalic = font->lfItalic;
  tm->tmUnderlined = font->lfUnderline;
  tm->tmStruckOut = font->lfStrikeOut;
  tm->tmFirstChar = 0x20;
  tm->tmLastChar = 0xFF;
  tm->tmDefaultChar = 0x1F;
  tm->tmBreakChar = 0x20;
  tm->tmDigitizedAspectX = 96;
  tm->tmDigitizedAspectY = 96;
  tm->tmPitchAndFamily = font->lfPitchAndFamily;
}

void KvTextBaseUnits(const LOGFONTA* font, int* width, int* height) {
  static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
  SIZE s;
  KvTextExtent(font, alphabet, 52, &s);
  *width = (s.cx / 26 + 1) / 2;
  *height = s.cy;
  if (*width < 1) *width = 1;
  if (*height < 1) *height = 1;
}

void KvTextDraw(const LOGFONTA* font, const char* text, int count, KvSurface* surface,
                int x, int y, const RECT* clip, uint32_t colour) {
  int n = Count(text, count);
  int slot = 0, em = 0;
  FT_Face face = Select(font, &slot, &em);
  if (!face || !surface || !surface->pixels) return;
  int ascent, descent;
  Ascent(face, &ascent, &descent);
  int pen = x;
  int baseline = y + ascent;
  unsigned cr = (colour >> 16) & 0xFF, cg = (colour >> 8) & 0xFF, cb = colour & 0xFF;
  int left = clip->left < 0 ? 0 : clip->left;
  int top = clip->top < 0 ? 0 : clip->top;
  int right = clip->right > surface->width ? surface->width : clip->right;
  int bottom = clip->bottom > surface->height ? surface->height : clip->bottom;
  int startPen = pen;
  for (int i = 0; i < n; i++) {
    Glyph spare;
    const Glyph* g = Render(face, slot, em, static_cast<unsigned char>(text[i]), &spare);
    if (!g) continue;
    int gx = pen + g->left;
    int gy = baseline - g->top;
    for (unsigned row = 0; row < g->rows; row++) {
      int py = gy + static_cast<int>(row);
      if (py < top || py >= bottom) continue;
      const unsigned char* src = g->pixels + static_cast<int>(row) * g->pitch;
      uint32_t* dst = surface->pixels + py * surface->width;
      for (unsigned col = 0; col < g->width; col++) {
        int px = gx + static_cast<int>(col);
        if (px < left || px >= right) continue;
        unsigned a = g->mode == FT_PIXEL_MODE_MONO ? ((src[col / 8] >> (7 - col % 8)) & 1) * 255 : src[col];
        if (!a) continue;
        if (a == 255) {
          dst[px] = colour & 0xFFFFFF;
          continue;
        }
        uint32_t old = dst[px];
        unsigned orr = (old >> 16) & 0xFF, og = (old >> 8) & 0xFF, ob = old & 0xFF;
        unsigned r = (cr * a + orr * (255 - a)) / 255;
        unsigned gg = (cg * a + og * (255 - a)) / 255;
        unsigned bb = (cb * a + ob * (255 - a)) / 255;
        dst[px] = (r << 16) | (gg << 8) | bb;
      }
    }
    pen += g->advance;
  }
  if (font->lfUnderline || font->lfStrikeOut) {
    int lines[2] = {font->lfUnderline ? baseline + 1 : -1, font->lfStrikeOut ? baseline - ascent / 3 : -1};
    for (int k = 0; k < 2; k++) {
      int py = lines[k];
      if (py < top || py >= bottom) continue;
      for (int px = startPen; px < pen; px++)
        if (px >= left && px < right) surface->pixels[py * surface->width + px] = colour;
    }
  }
}

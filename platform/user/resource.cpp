/* Resources of the POSIX USER32. The program's .rc files are compiled to
 * the standard .res format and embedded in the program; the embedded data
 * registers itself at start-up (KvRegisterResources) and is looked up here
 * by type and name as the Win32 resource functions do. Also: menus, icons,
 * cursors, the in-process clipboard and USER32's text helpers. */
#include "user_internal.h"

#include <ctype.h>
#include <new>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

// One entry per resource of a registered .res image; data points into the registered bytes
// themselves, so an image must stay in memory while its entries are registered.
struct Resource {
  int typeOrdinal;  // -1: named
  std::string typeName;
  // Like typeOrdinal, -1 when the name is text; ReadId stores such text upper-cased.
  int nameOrdinal;
  std::string name;
  const unsigned char* data;
  size_t size;
};

// Built on first use, so registration from another static initialiser finds the table already
// constructed.
std::vector<Resource>& Resources() {
  static std::vector<Resource> r;
  return r;
}

// Little-endian, as .res stores numbers: bytes 01 02 03 04 give 0x04030201; the top byte is
// widened before the shift so it never lands in an int's sign bit.
DWORD Dword(const unsigned char* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24);
}

WORD Word(const unsigned char* p) {
  return static_cast<WORD>(p[0] | (p[1] << 8));
}

/* A type or name field of a .res header: 0xFFFF and an ordinal, or a
 * NUL-terminated UTF-16 text. Returns the bytes used, 0 when malformed. */
size_t ReadId(const unsigned char* p, size_t avail, int* ordinal, std::string* text) {
  if (avail < 2) return 0;
  // The 0xFFFF marker means a 16-bit ordinal follows instead of text.
  if (Word(p) == 0xFFFF) {
    if (avail < 4) return 0;
    *ordinal = Word(p + 2);
    return 4;
  }
  *ordinal = -1;
  // Each UTF-16 unit above 255 becomes '?'; the count includes the terminator, so "AB" uses 6
  // bytes.
  size_t i = 0;
  for (;;) {
    // Text with no terminator inside avail is malformed.
    if (i + 2 > avail) return 0;
    WORD c = Word(p + i);
    i += 2;
    if (!c) break;
    *text += static_cast<char>(toupper(c < 256 ? c : '?'));
  }
  return i;
}

// An integer id (MAKEINTRESOURCE) compares with the ordinal, "#12" with ordinal 12, any other text
// case-insensitively with a named entry; a named entry's ordinal of -1 never equals an integer id.
int Matches(int ordinal, const std::string& text, LPCSTR id) {
  if (IS_INTRESOURCE(id)) return ordinal == static_cast<int>(reinterpret_cast<uintptr_t>(id));
  if (id[0] == '#') return ordinal == atoi(id + 1);
  return ordinal == -1 && strcasecmp(text.c_str(), id) == 0;
}

// The command items of a menu, flattened: popups get no entry, their items appear inline, and
// ids[i] and flags[i] describe the same item.
struct Menu {
  std::vector<UINT> ids;
  std::vector<UINT> flags;
};

// A menu handle is its Menu pointer; AsMenu accepts only pointers in this list, so a destroyed or
// foreign handle gives 0.
std::vector<Menu*>& Menus() {
  static std::vector<Menu*> m;
  return m;
}

Menu* AsMenu(HMENU h) {
  std::vector<Menu*>& m = Menus();
  for (size_t i = 0; i < m.size(); i++)
    if (reinterpret_cast<HMENU>(m[i]) == h) return m[i];
  return 0;
}

/* Popups nest at most this deep; a deeper template is read no further, so
 * that no template can exhaust the stack. */
const int kMenuDepth = 16;

/* Reads the items of a menu template (MENUITEMTEMPLATE), popups included. */
const unsigned char* ReadMenuItems(const unsigned char* p, const unsigned char* end, Menu* m, int depth) {
  // Returning end also stops every caller's loop, so the rest of the template is dropped.
  if (depth > kMenuDepth) return end;
  while (p + 2 <= end) {
    // Each item is a flags word, an id word unless it is a popup, then NUL-terminated UTF-16 text.
    WORD flags = Word(p);
    p += 2;
    UINT id = 0;
    if (!(flags & MF_POPUP)) {
      if (p + 2 > end) return end;
      id = Word(p);
      p += 2;
    }
    while (p + 2 <= end && Word(p)) p += 2;
    if (p + 2 > end) return end;  // the text runs to the end
    p += 2;
    // A popup's items follow its text directly and close with their own MF_END item; reading
    // resumes after them.
    if (flags & MF_POPUP) p = ReadMenuItems(p, end, m, depth + 1);
    else {
      m->ids.push_back(id);
      // Only grayed, disabled and checked are kept; MF_POPUP and MF_END are layout, not state.
      m->flags.push_back(flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED));
    }
    // MF_END marks the last item at this level.
    if (flags & MF_END) break;
  }
  return p;
}

HGLOBAL g_clipboard;  // CF_TEXT, owned by the clipboard once set
// Nonzero between OpenClipboard and CloseClipboard; a second open fails meanwhile.
int g_clipboardOpen;

}  // namespace

// Each record starts with DataSize and HeaderSize dwords, then the type and name ids; the data
// follows the header and the next record begins at the next 4-byte boundary. The first bad record
// ends the walk, and records before it stay registered.
extern "C" void KvRegisterResources(const unsigned char* data, size_t size) {
  size_t off = 0;
  while (off + 8 <= size) {
    DWORD dataSize = Dword(data + off);
    DWORD headerSize = Dword(data + off + 4);
    // A header shorter than its two dwords and two ordinals, or a record running past size, ends
    // the walk.
    if (headerSize < 16 || off + headerSize > size || off + headerSize + dataSize > size) break;
    Resource r;
    const unsigned char* h = data + off + 8;
    size_t avail = headerSize - 8;
    size_t n = ReadId(h, avail, &r.typeOrdinal, &r.typeName);
    if (!n) break;
    size_t m = ReadId(h + n, avail - n, &r.nameOrdinal, &r.name);
    if (!m) break;
    r.data = data + off + headerSize;
    r.size = dataSize;
    // Skips the empty record with type 0 and no data, such as the one a .res file begins with.
    if (!(r.typeOrdinal == 0 && dataSize == 0)) Resources().push_back(r);
    off += headerSize + dataSize;
    // Rounds up to a multiple of 4: off 37 becomes 40.
    off = (off + 3) & ~static_cast<size_t>(3);
  }
}

extern "C" void KvUnregisterResources(const unsigned char* data, size_t size) {
  std::vector<Resource>& r = Resources();
  // Walking backwards lets erase remove an entry without skipping the next; the handles of
  // FindResourceA are positions, so removal shifts later ones.
  for (size_t i = r.size(); i-- > 0;)
    if (r[i].data >= data && r[i].data <= data + size) r.erase(r.begin() + i);
}

// The first match in registration order wins; size is written only when something is found.
const unsigned char* KvFindResource(LPCSTR type, LPCSTR name, size_t* size) {
  if (!name) return 0;
  std::vector<Resource>& r = Resources();
  for (size_t i = 0; i < r.size(); i++)
    if (Matches(r[i].typeOrdinal, r[i].typeName, type) && Matches(r[i].nameOrdinal, r[i].name, name)) {
      *size = r[i].size;
      return r[i].data;
    }
  return 0;
}

extern "C" {

/* A found resource's handle is its place in the table, counted from 1. */
HRSRC WINAPI FindResourceA(HMODULE, LPCSTR name, LPCSTR type) {
  std::vector<Resource>& r = Resources();
  if (name && type)
    for (size_t i = 0; i < r.size(); i++)
      if (Matches(r[i].typeOrdinal, r[i].typeName, type) && Matches(r[i].nameOrdinal, r[i].name, name))
        return reinterpret_cast<HRSRC>(i + 1);
  SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
  return 0;
}

static const Resource* FoundResource(HRSRC resource) {
  size_t i = reinterpret_cast<size_t>(resource);
  std::vector<Resource>& r = Resources();
  // Handle 0 or one past the table gives null.
  return i >= 1 && i <= r.size() ? &r[i - 1] : 0;
}

HGLOBAL WINAPI LoadResource(HMODULE, HRSRC resource) {
  const Resource* r = FoundResource(resource);
  // The loaded handle is the data pointer itself, so LockResource returns it unchanged and nothing
  // is freed.
  return r ? const_cast<unsigned char*>(r->data) : 0;
}

LPVOID WINAPI LockResource(HGLOBAL loaded) {
  return loaded;
}

DWORD WINAPI SizeofResource(HMODULE, HRSRC resource) {
  const Resource* r = FoundResource(resource);
  return r ? static_cast<DWORD>(r->size) : 0;
}

/* The resources were registered from the program's own file: the module
 * handle names no other. */
BOOL WINAPI EnumResourceNamesA(HMODULE, LPCSTR type, ENUMRESNAMEPROCA proc, LONG_PTR param) {
  // A copy: the procedure may load resources, which does not change the
  // table, or register more, which would.
  std::vector<Resource> r = Resources();
  int found = 0;
  for (size_t i = 0; i < r.size(); i++) {
    if (!Matches(r[i].typeOrdinal, r[i].typeName, type)) continue;
    found = 1;
    // Ordinal names go to the procedure as integer ids; text names point into the copy and hold
    // only during the call.
    LPSTR name = r[i].nameOrdinal >= 0 ? MAKEINTRESOURCEA(r[i].nameOrdinal) : const_cast<LPSTR>(r[i].name.c_str());
    // A procedure returning FALSE stops the enumeration, which still reports success.
    if (!proc(GetModuleHandleA(0), type, name, param)) return TRUE;
  }
  if (!found) SetLastError(ERROR_RESOURCE_TYPE_NOT_FOUND);
  return found;
}

HBITMAP WINAPI LoadBitmapA(HINSTANCE, LPCSTR name) {
  size_t size;
  const unsigned char* dib = KvFindResource(RT_BITMAP, name, &size);
  if (!dib) return 0;
  // An RT_BITMAP resource holds a DIB without the file header, so no separate bits are passed.
  return KvCreateBitmapFromDib(dib, size, 0, 0);
}

HANDLE WINAPI LoadImageA(HINSTANCE instance, LPCSTR name, UINT type, int, int, UINT flags) {
  if (type == IMAGE_ICON) return LoadIconA(instance, name);
  if (type == IMAGE_CURSOR) return LoadCursorA(instance, name);
  if (type != IMAGE_BITMAP) return 0;
  if (!(flags & LR_LOADFROMFILE)) return LoadBitmapA(instance, name);
  // LR_LOADFROMFILE needs a real path, not an integer id.
  if (!name || IS_INTRESOURCE(name)) return 0;
  FILE* f = fopen(name, "rb");
  if (!f) return 0;
  std::vector<unsigned char> bytes;
  unsigned char buf[65536];
  size_t n;
  while ((n = fread(buf, 1, sizeof(buf), f)) > 0) {
    bytes.insert(bytes.end(), buf, buf + n);
    // Reading stops once more than 256 MiB has been gathered.
    if (bytes.size() > (256u << 20)) break;
  }
  fclose(f);
  // Needs the 14-byte file header, a 40-byte info header and the "BM" signature.
  if (bytes.size() < 14 + 40 || bytes[0] != 'B' || bytes[1] != 'M') return 0;
  DWORD offBits = Dword(&bytes[10]);
  if (offBits < 14 + 40 || offBits > bytes.size()) return 0;
  // The info header spans from byte 14 to offBits and the pixel bits follow: offBits 54 gives a
  // 40-byte header and bits from byte 54.
  return KvCreateBitmapFromDib(&bytes[14], offBits - 14, &bytes[offBits], bytes.size() - offBits);
}

int WINAPI LoadStringA(HINSTANCE, UINT id, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  size_t len;
  // Strings come in blocks of 16: block id / 16 + 1, entry id % 16.
  const unsigned char* p = KvFindResource(RT_STRING, MAKEINTRESOURCEA((id >> 4) + 1), &len);
  if (!p) return 0;
  const unsigned char* end = p + len;
  for (UINT i = 0; i < (id & 15); i++) {
    if (p + 2 > end) return 0;
    // Each entry is a length word and that many UTF-16 units; earlier entries of the block are
    // skipped.
    p += 2 + 2 * Word(p);
  }
  if (p + 2 > end) return 0;
  int n = Word(p);
  p += 2;
  if (p + 2 * n > end) return 0;
  // Truncated to leave room for the NUL; the count returned is the characters copied.
  if (n > size - 1) n = size - 1;
  for (int i = 0; i < n; i++) {
    WORD c = Word(p + 2 * i);
    buffer[i] = static_cast<char>(c < 256 ? c : '?');
  }
  buffer[n] = 0;
  return n;
}

HICON WINAPI LoadIconA(HINSTANCE, LPCSTR name) {
  if (!name) return 0;
  uintptr_t v = reinterpret_cast<uintptr_t>(name);
  // The standard icon ids 32512 to 32517 serve as their own handles.
  if (IS_INTRESOURCE(name) && v >= 32512 && v <= 32517) return reinterpret_cast<HICON>(v);
  size_t size;
  const unsigned char* p = KvFindResource(RT_GROUP_ICON, name, &size);
  if (!p) return 0;
  // An icon of the program: a distinct handle for each resource.
  return reinterpret_cast<HICON>(const_cast<unsigned char*>(p));
}

HCURSOR WINAPI LoadCursorA(HINSTANCE, LPCSTR name) {
  if (!name) return 0;
  if (IS_INTRESOURCE(name)) {
    uintptr_t v = reinterpret_cast<uintptr_t>(name);
    // System cursor ids are offset by 0x10000, so a cursor handle never equals the icon handle of
    // the same number.
    if (v >= 32512 && v <= 32650) return reinterpret_cast<HCURSOR>(v + 0x10000);
  }
  size_t size;
  const unsigned char* p = KvFindResource(RT_GROUP_CURSOR, name, &size);
  return p ? reinterpret_cast<HCURSOR>(const_cast<unsigned char*>(p)) : 0;
}

HCURSOR WINAPI SetCursor(HCURSOR cursor) {
  // Only remembered, nothing is drawn; the first call returns null.
  static HCURSOR current;
  HCURSOR old = current;
  current = cursor;
  return old;
}

// Icon handles point at resource data, so there is nothing to free.
BOOL WINAPI DestroyIcon(HICON) {
  return TRUE;
}

HMENU WINAPI LoadMenuA(HINSTANCE, LPCSTR name) {
  size_t size;
  const unsigned char* p = KvFindResource(RT_MENU, name, &size);
  // A template needs at least its version and offset words.
  if (!p || size < 4) return 0;
  Menu* m = new (std::nothrow) Menu;
  if (!m) return 0;
  WORD version = Word(p);
  WORD offset = Word(p + 2);
  // Only a version 0 template is read, its items starting offset bytes after the 4-byte header;
  // otherwise the menu is still created, empty.
  if (version == 0 && 4 + static_cast<size_t>(offset) <= size) ReadMenuItems(p + 4 + offset, p + size, m, 0);
  Menus().push_back(m);
  return reinterpret_cast<HMENU>(m);
}

HMENU WINAPI GetMenu(HWND hwnd) {
  KvWindow* w = KvWin(hwnd);
  // Child windows carry no menu.
  return w && !(w->style & WS_CHILD) ? w->menu : 0;
}

BOOL WINAPI SetMenu(HWND hwnd, HMENU menu) {
  KvWindow* w = KvWin(hwnd);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  w->menu = menu;
  KvInvalidateTree(w);
  return TRUE;
}

BOOL WINAPI DestroyMenu(HMENU menu) {
  Menu* m = AsMenu(menu);
  if (!m) return FALSE;
  std::vector<Menu*>& all = Menus();
  for (size_t i = 0; i < all.size(); i++)
    if (all[i] == m) all.erase(all.begin() + i);
  // Once out of the list, the handle is no longer recognised by AsMenu.
  delete m;
  return TRUE;
}

UINT WINAPI GetMenuState(HMENU menu, UINT item, UINT flags) {
  Menu* m = AsMenu(menu);
  if (!m) return static_cast<UINT>(-1);
  // Positions count the flattened command items; popups take none.
  if (flags & MF_BYPOSITION) return item < m->flags.size() ? m->flags[item] : static_cast<UINT>(-1);
  for (size_t i = 0; i < m->ids.size(); i++)
    if (m->ids[i] == item) return m->flags[i];
  return static_cast<UINT>(-1);
}

// The same lookup as GetMenuState, giving a pointer so callers can change the flags.
static UINT* MenuFlags(HMENU menu, UINT item, UINT flags) {
  Menu* m = AsMenu(menu);
  if (!m) return 0;
  if (flags & MF_BYPOSITION) return item < m->flags.size() ? &m->flags[item] : 0;
  for (size_t i = 0; i < m->ids.size(); i++)
    if (m->ids[i] == item) return &m->flags[i];
  return 0;
}

BOOL WINAPI EnableMenuItem(HMENU menu, UINT item, UINT flags) {
  UINT* f = MenuFlags(menu, item, flags);
  if (!f) return -1;
  // The previous grayed and disabled bits are returned; the new ones replace them.
  UINT old = *f & (MF_GRAYED | MF_DISABLED);
  *f = (*f & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return static_cast<BOOL>(old);
}

DWORD WINAPI CheckMenuItem(HMENU menu, UINT item, UINT flags) {
  UINT* f = MenuFlags(menu, item, flags);
  if (!f) return static_cast<DWORD>(-1);
  DWORD old = *f & MF_CHECKED;
  *f = (*f & ~MF_CHECKED) | (flags & MF_CHECKED);
  return old;
}

BOOL WINAPI DrawMenuBar(HWND hwnd) {
  KvWindow* w = KvWin(hwnd);
  // Only marks the non-client area for redrawing.
  if (w) w->ncInvalid = 1;
  return w ? TRUE : FALSE;
}

BOOL WINAPI OpenClipboard(HWND) {
  if (g_clipboardOpen) return FALSE;
  g_clipboardOpen = 1;
  return TRUE;
}

BOOL WINAPI CloseClipboard(void) {
  if (!g_clipboardOpen) return FALSE;
  g_clipboardOpen = 0;
  return TRUE;
}

static void DropClipboard() {
  // The clipboard owns its handle, so replacing or emptying frees it.
  if (g_clipboard) GlobalFree(g_clipboard);
  g_clipboard = 0;
}

BOOL WINAPI EmptyClipboard(void) {
  if (!g_clipboardOpen) return FALSE;
  DropClipboard();
  return TRUE;
}

HANDLE WINAPI GetClipboardData(UINT format) {
  if (!g_clipboardOpen || format != CF_TEXT) return 0;
  return g_clipboard;
}

HANDLE WINAPI SetClipboardData(UINT format, HANDLE data) {
  if (!g_clipboardOpen || format != CF_TEXT) return 0;
  // Setting the handle already held keeps it; a different one frees the old first.
  if (data != g_clipboard) DropClipboard();
  g_clipboard = data;
  return data;
}

BOOL WINAPI IsClipboardFormatAvailable(UINT format) {
  // Unlike GetClipboardData, needs no open clipboard.
  return format == CF_TEXT && g_clipboard;
}

// Replaces the contents without opening the clipboard; the copy includes the NUL, and a failed
// allocation leaves the clipboard empty.
void KvSetClipboardText(const char* text) {
  DropClipboard();
  if (!text) return;
  size_t n = strlen(text) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, n);
  void* p = h ? GlobalLock(h) : 0;
  if (!p) {
    if (h) GlobalFree(h);
    return;
  }
  memcpy(p, text, n);
  GlobalUnlock(h);
  g_clipboard = h;
}

int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format, ...) {
  va_list ap;
  va_start(ap, format);
  // The buffer is taken to hold 1024 bytes; the result is clamped to the 1023 characters that fit
  // before the NUL.
  int n = vsnprintf(buffer, 1024, format, ap);
  va_end(ap);
  return n < 0 ? 0 : (n > 1023 ? 1023 : n);
}

LPSTR WINAPI CharUpperA(LPSTR text) {
  // A value small enough to be an integer id is one character: it is converted and returned in the
  // same form.
  if (IS_INTRESOURCE(text)) return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(toupper(static_cast<int>(reinterpret_cast<uintptr_t>(text)))));
  for (char* p = text; *p; p++) *p = static_cast<char>(toupper(static_cast<unsigned char>(*p)));
  return text;
}

LPSTR WINAPI CharLowerA(LPSTR text) {
  if (IS_INTRESOURCE(text)) return reinterpret_cast<LPSTR>(static_cast<uintptr_t>(tolower(static_cast<int>(reinterpret_cast<uintptr_t>(text)))));
  for (char* p = text; *p; p++) *p = static_cast<char>(tolower(static_cast<unsigned char>(*p)));
  return text;
}

LPSTR WINAPI CharNextA(LPCSTR text) {
  // Characters are single bytes; at the terminating NUL the pointer stays put.
  return const_cast<LPSTR>(*text ? text + 1 : text);
}

}  // extern "C"

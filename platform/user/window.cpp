/* Windows of the POSIX USER32: classes, creation and destruction, window
 * longs, geometry, visibility, focus and text. Every window is a KvWindow;
 * its handle is a small number looked up in one table, so a stale handle
 * is recognised instead of being followed. */
#include "user_internal.h"

#include <map>
#include <new>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <time.h>

namespace {

// The handle-to-window table. KvWin reads it, so once SendNcDestroy removes a handle, that handle
// resolves to null instead of a freed window.
std::map<HWND, KvWindow*>& Windows() {
  static std::map<HWND, KvWindow*> windows;
  return windows;
}

/* A class stays registered until the process ends, as on Windows. The
 * table is never torn down: the classes in it stay reachable to the end, and
 * windows destroyed by destructors of static objects still find theirs. */
std::vector<KvClass*>& Classes() {
  // The vector is built in place and never destroyed, so no destructor runs for it at exit.
  alignas(std::vector<KvClass*>) static unsigned char storage[sizeof(std::vector<KvClass*>)];
  static std::vector<KvClass*>* classes = new (storage) std::vector<KvClass*>;
  return *classes;
}

// Window handles start here and grow by 4 per window. They are never reused, so a handle that has
// been destroyed stays unknown to KvWin.
uintptr_t g_nextHandle = 0x10010;
HWND g_focus;
HWND g_active;

/* Pointers that do not fit a 32-bit window long travel as tokens. */
std::vector<WNDPROC>& ProcTokens() {
  static std::vector<WNDPROC> tokens;
  return tokens;
}
const LONG kTokenBase = 0x7F000000;

// A pointer below kTokenBase is returned unchanged. Any other pointer is stored once in ProcTokens
// and returned as kTokenBase plus its index, so the third distinct pointer stored becomes
// 0x7F000002. Tokens are never removed.
LONG ProcToLong(WNDPROC p) {
  uintptr_t v = reinterpret_cast<uintptr_t>(p);
  if (v <= 0x7FFFFFFF && (v < static_cast<uintptr_t>(kTokenBase))) return static_cast<LONG>(v);
  std::vector<WNDPROC>& t = ProcTokens();
  for (size_t i = 0; i < t.size(); i++)
    if (t[i] == p) return kTokenBase + static_cast<LONG>(i);
  t.push_back(p);
  return kTokenBase + static_cast<LONG>(t.size() - 1);
}

// Any value inside the token range is translated back; every other value is taken as a pointer.
// CallWindowProcA and SetWindowLongPtrA both pass through here, so a token from GetWindowLongA
// works wherever a procedure is expected.
WNDPROC LongToProc(LONG_PTR v) {
  std::vector<WNDPROC>& t = ProcTokens();
  if (v >= kTokenBase && v < kTokenBase + static_cast<LONG_PTR>(t.size())) return t[v - kTokenBase];
  return reinterpret_cast<WNDPROC>(v);
}

// Names match without regard to case. The only integer atom recognised is 32770, which is looked
// up by the name "#32770"; the atoms RegisterClassA returns are not recognised here.
KvClass* FindClass(LPCSTR name) {
  if (!name) return 0;
  std::vector<KvClass*>& c = Classes();
  if (IS_INTRESOURCE(name)) {
    if (reinterpret_cast<uintptr_t>(name) == 32770) name = "#32770";
    else return 0;
  }
  for (size_t i = 0; i < c.size(); i++)
    if (strcasecmp(c[i]->name.c_str(), name) == 0) return c[i];
  return 0;
}

// Moves T to the front of the z-order and records it as active. Visibility is not checked and no
// activation messages are sent.
void SetActive(KvWindow* t) {
  if (!t) return;
  std::vector<KvWindow*>& z = KvTopLevels();
  for (size_t i = 0; i < z.size(); i++)
    if (z[i] == t) {
      z.erase(z.begin() + i);
      break;
    }
  z.insert(z.begin(), t);
  g_active = t->handle;
}

// Picks the topmost window that is visible, enabled and not being destroyed; if there is none, no
// window is active.
void ChooseActive() {
  std::vector<KvWindow*>& z = KvTopLevels();
  for (size_t i = 0; i < z.size(); i++)
    if ((z[i]->style & WS_VISIBLE) && !(z[i]->style & WS_DISABLED) && !z[i]->destroying) {
      g_active = z[i]->handle;
      return;
    }
  g_active = 0;
}

// Takes the window out of its parent's child list or out of the top-level list. Owner links are
// left as they are.
void Unlink(KvWindow* w) {
  if (w->parent) {
    std::vector<KvWindow*>& c = w->parent->children;
    for (size_t i = 0; i < c.size(); i++)
      if (c[i] == w) {
        c.erase(c.begin() + i);
        break;
      }
  } else {
    std::vector<KvWindow*>& z = KvTopLevels();
    for (size_t i = 0; i < z.size(); i++)
      if (z[i] == w) {
        z.erase(z.begin() + i);
        break;
      }
  }
}

// `destroying` is set before WM_DESTROY, so KvReallyVisible already reports the window as hidden
// and a nested DestroyWindow returns at once. A parent gets WM_DESTROY before its children. The
// child list is copied because handlers may change it.
void SendDestroy(KvWindow* w) {
  w->destroying = 1;
  SendMessageA(w->handle, WM_DESTROY, 0, 0);
  std::vector<KvWindow*> kids = w->children;
  for (size_t i = 0; i < kids.size(); i++)
    if (KvWin(kids[i]->handle)) SendDestroy(kids[i]);
}

// Forward declarations; the bodies follow the message-file hooks declared further down.
void KillTimersOf(HWND h);
void DropMessagesOf(HWND h);

// Runs bottom-up, children first. WM_NCDESTROY is sent while the handle is still in the table, so
// the handler can still use it. After that the window loses focus, timers and links, leaves the
// table, and frees its control state, menu, owned font and surface.
void SendNcDestroy(KvWindow* w) {
  std::vector<KvWindow*> kids = w->children;
  for (size_t i = 0; i < kids.size(); i++)
    if (KvWin(kids[i]->handle)) SendNcDestroy(kids[i]);
  HWND h = w->handle;
  SendMessageA(h, WM_NCDESTROY, 0, 0);
  if (g_focus == h) g_focus = 0;
  KillTimersOf(h);
  Unlink(w);
  Windows().erase(h);
  if (w->freeControl) w->freeControl(w);
  // A window's menu goes with it; only a child's "menu" is its identifier.
  if (!(w->style & WS_CHILD) && w->menu) DestroyMenu(w->menu);
  if (w->ownsFont && w->dlgFont) DeleteObject(w->dlgFont);
  if (w->surface) KvSurfaceFree(w->surface);
  delete w;
}

/* A top-level window's framebuffer holds at most a screen's width and
 * height of it: more can never be seen at once, and a window as large as
 * its coordinates allow would need gigabytes. Drawing beyond is clipped.
 * A hidden window keeps a single pixel, as nothing can see its others
 * (the setup's wizard stays hidden through the whole run): showing it
 * gives it its full size again and repaints it whole. */
void ResizeSurface(KvWindow* w) {
  // Child windows never get a surface. Example: a 2000 x 500 top-level window on a 1024 x 768
  // screen gets a 1024 x 500 surface.
  if (w->parent) return;
  int width = w->rect.right - w->rect.left, height = w->rect.bottom - w->rect.top;
  if (width > GetSystemMetrics(SM_CXSCREEN)) width = GetSystemMetrics(SM_CXSCREEN);
  if (height > GetSystemMetrics(SM_CYSCREEN)) height = GetSystemMetrics(SM_CYSCREEN);
  if (!(w->style & WS_VISIBLE)) width = height = 1;
  if (!w->surface) w->surface = KvSurfaceCreate(width, height);
  else KvSurfaceResize(w->surface, width, height);
}

}  // namespace

// Set while the platform registers its own classes. RegisterClassA copies it into KvClass::system,
// and UnregisterClassA refuses any class marked that way.
int kv_registering_system_classes;

/* Timers live in the message file; these hooks keep the window table
 * clean when a window goes. */
void KvKillTimersOf(HWND h);
void KvDropMessagesOf(HWND h);
namespace {
void KillTimersOf(HWND h) { KvKillTimersOf(h); }
void DropMessagesOf(HWND h) { KvDropMessagesOf(h); }
}

// Returns null for handle 0 and for any handle that is not in the table.
KvWindow* KvWin(HWND h) {
  if (!h) return 0;
  std::map<HWND, KvWindow*>::iterator i = Windows().find(h);
  return i == Windows().end() ? 0 : i->second;
}

/* The desktop: the screen as a window. Its children, as GetWindow shows
 * them, are the top-level windows; it is never destroyed. */
KvWindow* KvDesktop(void) {
  static KvWindow* desktop;
  if (!desktop) {
    static KvClass cls;
    cls.name = "#32769";
    memset(&cls.wc, 0, sizeof(cls.wc));
    cls.wc.lpfnWndProc = DefWindowProcA;
    cls.system = 1;
    desktop = new (std::nothrow) KvWindow();
    if (!desktop) abort();
    // A fixed handle below the first one g_nextHandle issues, so no window ever gets the same
    // handle.
    desktop->handle = reinterpret_cast<HWND>(static_cast<uintptr_t>(0x10004));
    desktop->cls = &cls;
    desktop->proc = DefWindowProcA;
    desktop->style = WS_VISIBLE | WS_CLIPCHILDREN;
    desktop->destroying = 0;
    Windows()[desktop->handle] = desktop;
  }
  // The rectangle is refreshed on every call, so a change to KV_SCREEN shows up here too.
  SetRect(&desktop->rect, 0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
  return desktop;
}

std::vector<KvWindow*>& KvTopLevels() {
  static std::vector<KvWindow*> z;
  return z;
}

// If the remembered active window is gone, hidden or being destroyed, another one is chosen and
// remembered.
HWND KvActiveTopLevel(void) {
  KvWindow* a = KvWin(g_active);
  if (a && (a->style & WS_VISIBLE) && !a->destroying) return g_active;
  ChooseActive();
  return g_active;
}

double KvNow(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return ts.tv_sec + ts.tv_nsec / 1e9;
}

// The border is the thickest frame style present, plus 2 for a client edge and 1 for a static
// edge. The top adds 18 for a caption and 19 for a top-level menu, and each scroll bar adds 16.
// Because WS_CAPTION includes WS_DLGFRAME, a captioned window without a thick frame gets 3 on each
// side and 21 at the top.
void KvNonClient(const KvWindow* w, RECT* r) {
  SetRectEmpty(r);
  DWORD s = w->style;
  int b = 0;
  if (s & WS_THICKFRAME) b = 4;
  else if ((s & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME) || (w->isDialog && (s & DS_MODALFRAME))) b = 3;
  else if (s & WS_BORDER) b = 1;
  if (w->exStyle & WS_EX_CLIENTEDGE) b += 2;
  if (w->exStyle & WS_EX_STATICEDGE) b += 1;
  r->left = r->right = r->top = r->bottom = b;
  if ((s & WS_CAPTION) == WS_CAPTION) r->top += 18;
  // Only top-level windows count a menu; a child's menu argument becomes its ID, and `menu` is
  // never set for it.
  if (!(s & WS_CHILD) && w->menu) r->top += 19;
  if (s & WS_VSCROLL) r->right += 16;
  if (s & WS_HSCROLL) r->bottom += 16;
}

KvWindow* KvTopLevel(KvWindow* w) {
  while (w && w->parent) w = w->parent;
  return w;
}

// Recurses through each parent's client area, because a child's rectangle is relative to its
// parent's client area.
void KvScreenRect(const KvWindow* w, RECT* r) {
  *r = w->rect;
  if (w->parent) {
    RECT p;
    KvClientScreenRect(w->parent, &p);
    OffsetRect(r, p.left, p.top);
  }
}

void KvClientScreenRect(const KvWindow* w, RECT* r) {
  RECT nc;
  KvScreenRect(w, r);
  KvNonClient(w, &nc);
  r->left += nc.left;
  r->top += nc.top;
  r->right -= nc.right;
  r->bottom -= nc.bottom;
  // A window smaller than its frame gets an empty client area rather than a negative size.
  if (r->right < r->left) r->right = r->left;
  if (r->bottom < r->top) r->bottom = r->top;
}

// Owners are not consulted; only the window and its parents must be shown and not being destroyed.
int KvReallyVisible(const KvWindow* w) {
  for (; w; w = w->parent)
    if (!(w->style & WS_VISIBLE) || w->destroying) return 0;
  return 1;
}

// Marks the window and every descendant for paint, erase and frame.
void KvInvalidateTree(KvWindow* w) {
  w->invalid = 1;
  w->erase = 1;
  w->ncInvalid = 1;
  for (size_t i = 0; i < w->children.size(); i++) KvInvalidateTree(w->children[i]);
}

namespace {
int g_paintDeferred;
}

void KvDeferPaint(void) {
  g_paintDeferred = 1;
}

// The flag is cleared before painting, so a paint that defers again is kept for the next call. The
// list of top-level windows is copied because painting may create or destroy windows.
void KvPaintPending(void) {
  if (!g_paintDeferred) return;
  g_paintDeferred = 0;
  std::vector<KvWindow*> z = KvTopLevels();
  for (size_t i = 0; i < z.size(); i++)
    if (KvWin(z[i]->handle)) KvUpdateTree(z[i]);
}

// A parent paints before its children, so they draw over it. Hidden subtrees stay invalid until
// they become visible. A window that only needs its frame drawn gets no message; its flag is just
// cleared.
void KvUpdateTree(KvWindow* w) {
  if (!KvReallyVisible(w)) return;
  HWND h = w->handle;
  if (w->invalid || w->ncInvalid) {
    if (w->invalid) SendMessageA(h, WM_PAINT, 0, 0);
    if (!KvWin(h)) return;
    // A handler that never validated, for example one that skipped BeginPaint, would otherwise be
    // painted again on every update.
    if (w->invalid || w->ncInvalid) ValidateRect(h, 0);  // the procedure painted nothing
  }
  std::vector<KvWindow*> kids = w->children;
  for (size_t i = 0; i < kids.size(); i++)
    if (KvWin(kids[i]->handle)) KvUpdateTree(kids[i]);
}

extern "C" {

// KvRegisterSystemClasses runs first, so a program cannot take a built-in class name. The returned
// atom is 0xC000 plus the table size.
ATOM WINAPI RegisterClassA(const WNDCLASSA* wc) {
  if (!wc || !wc->lpszClassName || IS_INTRESOURCE(wc->lpszClassName)) return 0;
  KvRegisterSystemClasses();
  if (FindClass(wc->lpszClassName)) return 0;
  KvClass* c = new (std::nothrow) KvClass;
  if (!c) return 0;
  c->name = wc->lpszClassName;
  c->wc = *wc;
  // The name is kept in `name`; the copied pointer is cleared, and GetClassInfoA hands the
  // caller's own name back.
  c->wc.lpszClassName = 0;
  c->system = kv_registering_system_classes;
  Classes().push_back(c);
  return static_cast<ATOM>(0xC000 + Classes().size());
}

// Refuses built-in classes and any class still used by a live window.
BOOL WINAPI UnregisterClassA(LPCSTR name, HINSTANCE) {
  KvClass* c = FindClass(name);
  if (!c || c->system) return FALSE;
  for (std::map<HWND, KvWindow*>::iterator i = Windows().begin(); i != Windows().end(); ++i)
    if (i->second->cls == c) return FALSE;
  std::vector<KvClass*>& v = Classes();
  for (size_t i = 0; i < v.size(); i++)
    if (v[i] == c) v.erase(v.begin() + i);
  delete c;
  return TRUE;
}

BOOL WINAPI GetClassInfoA(HINSTANCE, LPCSTR name, LPWNDCLASSA wc) {
  KvRegisterSystemClasses();
  KvClass* c = FindClass(name);
  if (!c) return FALSE;
  if (wc) {
    *wc = c->wc;
    wc->lpszClassName = name;
  }
  return TRUE;
}

// Copies at most size - 1 characters, always terminates, and returns the number copied.
int WINAPI GetClassNameA(HWND hwnd, LPSTR buffer, int size) {
  KvWindow* w = KvWin(hwnd);
  if (!w || !buffer || size <= 0) return 0;
  int n = static_cast<int>(w->cls->name.size());
  if (n > size - 1) n = size - 1;
  memcpy(buffer, w->cls->name.c_str(), n);
  buffer[n] = 0;
  return n;
}

// Passing the desktop as parent makes a top-level window. A non-child window with a parent is
// owned by that parent's top-level window. Every SendMessageA is followed by a KvWin check,
// because a handler may destroy the window it is creating.
HWND WINAPI CreateWindowExA(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style,
                            int x, int y, int width, int height, HWND parentHandle, HMENU menu,
                            HINSTANCE instance, LPVOID param) {
  KvRegisterSystemClasses();
  KvClass* c = FindClass(className);
  if (!c) return 0;
  if (parentHandle == KvDesktop()->handle) parentHandle = 0;
  KvWindow* parent = KvWin(parentHandle);
  if (parentHandle && !parent) return 0;
  if ((style & WS_CHILD) && !parent) return 0;
  KvWindow* w = new (std::nothrow) KvWindow();
  if (!w) return 0;
  w->handle = reinterpret_cast<HWND>(g_nextHandle);
  g_nextHandle += 4;
  w->cls = c;
  w->style = style;
  w->exStyle = exStyle;
  w->proc = c->wc.lpfnWndProc;
  w->extra.assign(c->wc.cbWndExtra > 0 ? c->wc.cbWndExtra : 0, 0);
  if (style & WS_CHILD) {
    w->parent = parent;
    // For a child, the menu argument is its control ID.
    w->id = static_cast<int>(reinterpret_cast<intptr_t>(menu));
  } else {
    w->owner = parent ? KvTopLevel(parent) : 0;
    w->menu = menu;
    if (!(style & WS_POPUP)) w->style |= WS_CLIPSIBLINGS | WS_CAPTION;
  }
  // With CW_USEDEFAULT as x, position 40,40 is used and y is ignored; as width, the size becomes
  // 400 x 300.
  if (x == CW_USEDEFAULT) { x = 40; y = 40; }
  if (width == CW_USEDEFAULT) { width = 400; height = 300; }
  SetRect(&w->rect, x, y, x + width, y + height);
  Windows()[w->handle] = w;
  if (w->parent) w->parent->children.push_back(w);
  else KvTopLevels().push_back(w);
  HWND h = w->handle;
  DWORD visible = w->style & WS_VISIBLE;
  w->style &= ~WS_VISIBLE;
  // WS_VISIBLE was removed above, so the creation messages run on a hidden window with a 1-pixel
  // surface; ShowWindow at the end shows it once, fully.
  ResizeSurface(w);

  CREATESTRUCTA cs;
  cs.lpCreateParams = param;
  cs.hInstance = instance;
  cs.hMenu = menu;
  cs.hwndParent = parentHandle;
  cs.cy = height;
  cs.cx = width;
  cs.y = y;
  cs.x = x;
  cs.style = static_cast<LONG>(style);
  cs.lpszName = windowName;
  cs.lpszClass = className;
  cs.dwExStyle = exStyle;
  // When WM_NCCREATE fails, the window is torn down with WM_NCDESTROY only, without WM_DESTROY.
  // When WM_CREATE returns -1, it goes through DestroyWindow.
  if (!SendMessageA(h, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs))) {
    if (KvWin(h)) {
      SendNcDestroy(w);
    }
    return 0;
  }
  if (!KvWin(h)) return 0;
  // The reply is ignored; the client area always comes from KvNonClient.
  SendMessageA(h, WM_NCCALCSIZE, 0, 0);
  if (SendMessageA(h, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
    if (KvWin(h)) DestroyWindow(h);
    return 0;
  }
  if (!KvWin(h)) return 0;
  // Child and pop-up windows learn their size now; an overlapped window
  // when it is first shown, as on Windows.
  if (style & (WS_CHILD | WS_POPUP)) {
    RECT client;
    GetClientRect(h, &client);
    SendMessageA(h, WM_SIZE, 0, MAKELONG(client.right, client.bottom));
    SendMessageA(h, WM_MOVE, 0, MAKELONG(w->rect.left, w->rect.top));
    if (!KvWin(h)) return 0;
  } else {
    w->needSize = 1;
  }
  if (visible) ShowWindow(h, SW_SHOW);
  return h;
}

// Destroying the desktop is refused. A window already being destroyed returns TRUE without doing
// anything. Order: owned windows, hiding, moving the focus, WM_DESTROY top-down, WM_NCDESTROY
// bottom-up, dropping queued messages, choosing a new active window.
BOOL WINAPI DestroyWindow(HWND hwnd) {
  if (hwnd == KvDesktop()->handle) return FALSE;
  KvWindow* w = KvWin(hwnd);
  if (!w || w->destroying) return w ? TRUE : FALSE;
  // Owned windows go first, as they do on Windows.
  std::vector<KvWindow*> z = KvTopLevels();
  for (size_t i = 0; i < z.size(); i++)
    if (z[i]->owner == w && KvWin(z[i]->handle)) DestroyWindow(z[i]->handle);
  w = KvWin(hwnd);
  if (!w) return TRUE;
  int wasActive = g_active == hwnd;
  if (w->style & WS_VISIBLE) {
    SendMessageA(hwnd, WM_SHOWWINDOW, FALSE, 0);
    w = KvWin(hwnd);
    if (!w) return TRUE;
    w->style &= ~WS_VISIBLE;
    if (w->parent) KvInvalidateTree(w->parent);
  }
  // Focus inside the window moves away before the window goes.
  KvWindow* f = KvWin(g_focus);
  while (f && f != w) f = f->parent;
  if (f) g_focus = w->parent ? w->parent->handle : 0;
  SendDestroy(w);
  w = KvWin(hwnd);
  if (w) SendNcDestroy(w);
  DropMessagesOf(hwnd);
  // A new window is also chosen when the active window disappeared during a nested destroy. Focus
  // is set directly to the window's saved control, so no focus messages are sent.
  if (wasActive || !KvWin(g_active)) {
    ChooseActive();
    KvWindow* a = KvWin(g_active);
    if (a && !g_focus) g_focus = a->focusSaved && KvWin(a->focusSaved) ? a->focusSaved : a->handle;
  }
  return TRUE;
}

BOOL WINAPI IsWindow(HWND hwnd) {
  return KvWin(hwnd) ? TRUE : FALSE;
}

// Takes either a real pointer or a token from GetWindowLongA; a null procedure returns 0.
LRESULT WINAPI CallWindowProcA(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  proc = LongToProc(reinterpret_cast<LONG_PTR>(proc));
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

LONG_PTR WINAPI GetWindowLongPtrA(HWND hwnd, int index) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  // For dialogs, offsets 0, 4 and 8 read the dialog's own fields instead of window extra bytes.
  if (w->isDialog && index >= 0 && index < 12 && index % 4 == 0) {
    if (index == DWL_MSGRESULT) return w->msgResult;
    if (index == DWL_DLGPROC) return reinterpret_cast<LONG_PTR>(w->dlgProc);
    return w->dlgUser;
  }
  switch (index) {
    case GWL_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWL_USERDATA: return w->userData;
    case GWL_STYLE: return static_cast<LONG>(w->style);
    case GWL_EXSTYLE: return static_cast<LONG>(w->exStyle);
    case GWL_ID: return w->id;
    case GWL_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->handle : (w->owner ? w->owner->handle : 0));
    case GWL_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->cls->wc.hInstance);
    default:
      // Extra bytes are read as a 4-byte LONG, sign-extended. The index must leave 4 bytes: with 8
      // extra bytes, indices 0 to 4 are valid.
      if (index >= 0 && static_cast<size_t>(index) + 4 <= w->extra.size()) {
        LONG v;
        memcpy(&v, &w->extra[index], 4);
        return v;
      }
      return 0;
  }
}

LONG_PTR WINAPI SetWindowLongPtrA(HWND hwnd, int index, LONG_PTR value) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  // The old value is read first so that every index returns what it held before. An out-of-range
  // extra index changes nothing and returns 0.
  LONG_PTR old = GetWindowLongPtrA(hwnd, index);
  if (w->isDialog && index >= 0 && index < 12 && index % 4 == 0) {
    if (index == DWL_MSGRESULT) w->msgResult = value;
    else if (index == DWL_DLGPROC) w->dlgProc = reinterpret_cast<DLGPROC>(LongToProc(value));
    else w->dlgUser = value;
    return old;
  }
  switch (index) {
    case GWL_WNDPROC: w->proc = LongToProc(value); break;
    case GWL_USERDATA: w->userData = value; break;
    // The style is replaced whole. A change in visibility made here sends no WM_SHOWWINDOW; it
    // only resizes the surface and, when the window appears, repaints it.
    case GWL_STYLE: {
      DWORD was = w->style & WS_VISIBLE;
      w->style = static_cast<DWORD>(value);
      // A top-level window made visible this way gets its pixels back.
      if (!w->parent && was != (w->style & WS_VISIBLE)) {
        ResizeSurface(w);
        if (!was) KvInvalidateTree(w);
      }
      break;
    }
    case GWL_EXSTYLE: w->exStyle = static_cast<DWORD>(value); break;
    case GWL_ID: w->id = static_cast<int>(value); break;
    default:
      if (index >= 0 && static_cast<size_t>(index) + 4 <= w->extra.size()) {
        LONG v = static_cast<LONG>(value);
        memcpy(&w->extra[index], &v, 4);
        break;
      }
      return 0;
  }
  return old;
}

// A procedure read as a LONG, whether the window procedure or a dialog's procedure, goes through
// ProcToLong so that a 64-bit pointer fits.
LONG WINAPI GetWindowLongA(HWND hwnd, int index) {
  if (index == GWL_WNDPROC || (index == DWL_DLGPROC && KvWin(hwnd) && KvWin(hwnd)->isDialog))
    return ProcToLong(reinterpret_cast<WNDPROC>(GetWindowLongPtrA(hwnd, index)));
  return static_cast<LONG>(GetWindowLongPtrA(hwnd, index));
}

// SetWindowLongPtrA turns an incoming token back into a pointer; here the old procedure is made to
// fit a LONG again.
LONG WINAPI SetWindowLongA(HWND hwnd, int index, LONG value) {
  int isProc = index == GWL_WNDPROC || (index == DWL_DLGPROC && KvWin(hwnd) && KvWin(hwnd)->isDialog);
  LONG_PTR old = SetWindowLongPtrA(hwnd, index, value);
  if (isProc) return ProcToLong(reinterpret_cast<WNDPROC>(old));
  return static_cast<LONG>(old);
}

// An owner is returned only for WS_POPUP windows; an owned overlapped window reports no parent.
HWND WINAPI GetParent(HWND hwnd) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  if (w->parent) return w->parent->handle;
  if (w->owner && (w->style & WS_POPUP)) return w->owner->handle;
  return 0;
}

// Returns the previous parent. The rectangle is kept as it is, so the same numbers are read in the
// new coordinate space. A window that leaves its parent goes to the bottom of the top-level list
// with a new surface; the owner is unchanged.
HWND WINAPI SetParent(HWND hwnd, HWND parentHandle) {
  KvWindow* w = KvWin(hwnd);
  KvWindow* p = KvWin(parentHandle);
  if (!w || (parentHandle && !p)) return 0;
  HWND old = w->parent ? w->parent->handle : 0;
  Unlink(w);
  w->parent = p;
  if (p) {
    p->children.push_back(w);
    w->style |= WS_CHILD;
    if (w->surface) { KvSurfaceFree(w->surface); w->surface = 0; }
  } else {
    KvTopLevels().push_back(w);
    w->style &= ~WS_CHILD;
    ResizeSurface(w);
  }
  KvInvalidateTree(w);
  return old;
}

// For the desktop only GW_CHILD is answered, with the topmost top-level window. Siblings are read
// from the parent's child list or from the top-level z-order, topmost first.
HWND WINAPI GetWindow(HWND hwnd, UINT cmd) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  if (w == KvDesktop()) {
    std::vector<KvWindow*>& z = KvTopLevels();
    return cmd == GW_CHILD && !z.empty() ? z[0]->handle : 0;
  }
  std::vector<KvWindow*>& list = w->parent ? w->parent->children : KvTopLevels();
  size_t i = 0;
  while (i < list.size() && list[i] != w) i++;
  switch (cmd) {
    case GW_CHILD: return w->children.empty() ? 0 : w->children[0]->handle;
    case GW_OWNER: return w->owner ? w->owner->handle : 0;
    case GW_HWNDFIRST: return list.empty() ? 0 : list[0]->handle;
    case GW_HWNDLAST: return list.empty() ? 0 : list.back()->handle;
    case GW_HWNDNEXT: return i + 1 < list.size() ? list[i + 1]->handle : 0;
    case GW_HWNDPREV: return i > 0 && i < list.size() ? list[i - 1]->handle : 0;
    default: return 0;
  }
}

HWND WINAPI GetDesktopWindow(void) {
  return KvDesktop()->handle;
}

BOOL WINAPI IsChild(HWND parentHandle, HWND hwnd) {
  KvWindow* w = KvWin(hwnd);
  KvWindow* p = KvWin(parentHandle);
  if (!w || !p) return FALSE;
  for (w = w->parent; w; w = w->parent)
    if (w == p) return TRUE;
  return FALSE;
}

// Only direct children are searched, and the first one with a matching ID wins.
HWND WINAPI GetDlgItem(HWND dialog, int id) {
  KvWindow* d = KvWin(dialog);
  if (!d) return 0;
  for (size_t i = 0; i < d->children.size(); i++)
    if (d->children[i]->id == id) return d->children[i]->handle;
  return 0;
}

// Top-level windows always report 0, whatever their ID field holds.
int WINAPI GetDlgCtrlID(HWND hwnd) {
  KvWindow* w = KvWin(hwnd);
  return w && w->parent ? w->id : 0;
}

// Returns whether the window was visible before. WM_SHOWWINDOW goes out before the style changes.
// Showing gives back the full surface, invalidates the tree, sends any pending first WM_SIZE and
// WM_MOVE, and erases a top-level window at once. Hiding repaints a child's parent or shrinks a
// top-level surface to 1 pixel.
BOOL WINAPI ShowWindow(HWND hwnd, int command) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return FALSE;
  BOOL was = (w->style & WS_VISIBLE) ? TRUE : FALSE;
  int show = command != SW_HIDE;
  if (show != was) {
    SendMessageA(hwnd, WM_SHOWWINDOW, show, 0);
    w = KvWin(hwnd);
    if (!w) return was;
    if (show) {
      w->style |= WS_VISIBLE;
      ResizeSurface(w);
      KvInvalidateTree(w);
      if (w->needSize) {
        w->needSize = 0;
        RECT client;
        GetClientRect(hwnd, &client);
        SendMessageA(hwnd, WM_SIZE, 0, MAKELONG(client.right, client.bottom));
        if (KvWin(hwnd)) SendMessageA(hwnd, WM_MOVE, 0, MAKELONG(w->rect.left, w->rect.top));
        w = KvWin(hwnd);
        if (!w) return was;
      }
      if (!w->parent) {
        KvEraseNow(w);
        w = KvWin(hwnd);
        if (!w) return was;
      }
    } else {
      w->style &= ~WS_VISIBLE;
      if (w->parent) KvInvalidateTree(w->parent);
      else ResizeSurface(w);
      // A hidden window gives up the focus.
      KvWindow* f = KvWin(g_focus);
      while (f && f != w) f = f->parent;
      if (f) g_focus = w->parent ? w->parent->handle : 0;
    }
  }
  // This runs even when the visibility did not change, so SW_SHOW on a window that is already
  // visible still raises and activates it; the no-activate commands do not.
  if (!w->parent) {
    if (show && command != SW_SHOWNA && command != SW_SHOWNOACTIVATE && command != SW_SHOWMINNOACTIVE) {
      SetActive(w);
      KvWindow* f = KvWin(g_focus);
      // Focus moves to the window itself unless it is already inside it; it is set directly, so no
      // WM_SETFOCUS is sent.
      if (!f || KvTopLevel(f) != w) g_focus = hwnd;
    } else if (!show && g_active == hwnd) {
      // Hiding the active window passes activation, and that window's saved focus, to the next
      // candidate.
      ChooseActive();
      KvWindow* a = KvWin(g_active);
      if (a) g_focus = a->focusSaved && KvWin(a->focusSaved) ? a->focusSaved : a->handle;
    }
  }
  return was;
}

BOOL WINAPI IsWindowVisible(HWND hwnd) {
  KvWindow* w = KvWin(hwnd);
  return w && KvReallyVisible(w) ? TRUE : FALSE;
}

// Returns nonzero if the window was disabled before. Disabling drops the focus only when the focus
// is on this exact window, not on one of its descendants.
BOOL WINAPI EnableWindow(HWND hwnd, BOOL enable) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return FALSE;
  BOOL wasDisabled = (w->style & WS_DISABLED) ? TRUE : FALSE;
  if (enable && wasDisabled) {
    w->style &= ~WS_DISABLED;
    SendMessageA(hwnd, WM_ENABLE, TRUE, 0);
    if (KvWin(hwnd)) InvalidateRect(hwnd, 0, TRUE);
  } else if (!enable && !wasDisabled) {
    w->style |= WS_DISABLED;
    if (g_focus == hwnd) g_focus = 0;
    SendMessageA(hwnd, WM_ENABLE, FALSE, 0);
    if (KvWin(hwnd)) InvalidateRect(hwnd, 0, TRUE);
  }
  return wasDisabled;
}

BOOL WINAPI IsWindowEnabled(HWND hwnd) {
  KvWindow* w = KvWin(hwnd);
  return w && !(w->style & WS_DISABLED) ? TRUE : FALSE;
}

// WM_KILLFOCUS reaches the old window before the focus changes, and WM_SETFOCUS reaches the new
// one after; each carries the other handle. SetFocus(0) clears the focus. The old handle is
// returned only if that window still exists.
HWND WINAPI SetFocus(HWND hwnd) {
  HWND old = g_focus;
  if (hwnd && !KvWin(hwnd)) return 0;
  // Focusing the window that already has the focus sends nothing.
  if (hwnd == old) return old;
  if (old && KvWin(old)) SendMessageA(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
  g_focus = hwnd;
  KvWindow* w = KvWin(hwnd);
  if (w) {
    KvWindow* t = KvTopLevel(w);
    t->focusSaved = hwnd;
    // Each dialog around the window remembers it, to give it back when the
    // dialog itself gets the focus again.
    for (KvWindow* a = w->parent; a; a = a->parent)
      if (a->isDialog) a->focusSaved = hwnd;
    if (g_active != t->handle && (t->style & WS_VISIBLE)) SetActive(t);
    SendMessageA(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
  }
  return KvWin(old) ? old : 0;
}

HWND WINAPI GetFocus(void) {
  return KvWin(g_focus) ? g_focus : 0;
}

HWND WINAPI GetActiveWindow(void) {
  return KvWin(g_active) ? g_active : 0;
}

HWND WINAPI SetActiveWindow(HWND hwnd) {
  HWND old = GetActiveWindow();
  KvWindow* w = KvWin(hwnd);
  if (w) SetActive(KvTopLevel(w));
  return old;
}

HWND WINAPI GetForegroundWindow(void) {
  return KvActiveTopLevel();
}

BOOL WINAPI SetForegroundWindow(HWND hwnd) {
  // TRUE when some window was active before or HWND exists.
  return SetActiveWindow(hwnd) || KvWin(hwnd) ? TRUE : FALSE;
}

// With SWP_NOMOVE, x and y are ignored; negative sizes become 0. The surface is resized on every
// call. A moved or resized child repaints its parent's tree; a top-level window repaints its own.
// Show and hide flags take effect before WM_MOVE and WM_SIZE are sent.
BOOL WINAPI SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return FALSE;
  RECT old = w->rect;
  RECT r = old;
  if (!(flags & SWP_NOMOVE)) OffsetRect(&r, x - r.left, y - r.top);
  if (!(flags & SWP_NOSIZE)) {
    if (cx < 0) cx = 0;
    if (cy < 0) cy = 0;
    r.right = r.left + cx;
    r.bottom = r.top + cy;
  }
  if (!(flags & SWP_NOZORDER)) {
    std::vector<KvWindow*>& list = w->parent ? w->parent->children : KvTopLevels();
    KvWindow* after = KvWin(insertAfter);
    for (size_t i = 0; i < list.size(); i++)
      if (list[i] == w) { list.erase(list.begin() + i); break; }
    // HWND_BOTTOM goes last. A sibling handle inserts after that sibling, and at the end if it is
    // not in the list. Anything else, including HWND_TOP, goes first. Example: [A, B, C] with A
    // after C gives [B, C, A].
    if (insertAfter == HWND_BOTTOM) list.push_back(w);
    else if (after && after != w) {
      size_t i = 0;
      while (i < list.size() && list[i] != after) i++;
      list.insert(list.begin() + (i < list.size() ? i + 1 : list.size()), w);
    } else list.insert(list.begin(), w);
  }
  int moved = r.left != old.left || r.top != old.top;
  int sized = (r.right - r.left) != (old.right - old.left) || (r.bottom - r.top) != (old.bottom - old.top);
  w->rect = r;
  ResizeSurface(w);
  if (moved || sized) {
    if (w->parent) KvInvalidateTree(w->parent);
    else KvInvalidateTree(w);
  }
  if (flags & SWP_SHOWWINDOW) ShowWindow(hwnd, (flags & SWP_NOACTIVATE) ? SW_SHOWNA : SW_SHOW);
  if (flags & SWP_HIDEWINDOW) ShowWindow(hwnd, SW_HIDE);
  if (!KvWin(hwnd)) return TRUE;
  if (moved) SendMessageA(hwnd, WM_MOVE, 0, MAKELONG(r.left, r.top));
  if (sized && KvWin(hwnd)) {
    RECT c;
    GetClientRect(hwnd, &c);
    SendMessageA(hwnd, WM_SIZE, 0, MAKELONG(c.right, c.bottom));
  }
  return TRUE;
}

// The repaint flag is ignored; moving or resizing always invalidates.
BOOL WINAPI MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL) {
  return SetWindowPos(hwnd, 0, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

// Besides raising the window, a visible top-level window also becomes active.
BOOL WINAPI BringWindowToTop(HWND hwnd) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return FALSE;
  SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
  if (!w->parent && (w->style & WS_VISIBLE)) SetActive(w);
  return TRUE;
}

BOOL WINAPI GetWindowRect(HWND hwnd, LPRECT rect) {
  KvWindow* w = KvWin(hwnd);
  if (!w || !rect) return FALSE;
  KvScreenRect(w, rect);
  return TRUE;
}

// The client rectangle always starts at 0,0; only its size comes from the client area's screen
// rectangle.
BOOL WINAPI GetClientRect(HWND hwnd, LPRECT rect) {
  KvWindow* w = KvWin(hwnd);
  if (!w || !rect) return FALSE;
  RECT c;
  KvClientScreenRect(w, &c);
  SetRect(rect, 0, 0, c.right - c.left, c.bottom - c.top);
  return TRUE;
}

BOOL WINAPI ScreenToClient(HWND hwnd, LPPOINT point) {
  KvWindow* w = KvWin(hwnd);
  if (!w || !point) return FALSE;
  RECT c;
  KvClientScreenRect(w, &c);
  point->x -= c.left;
  point->y -= c.top;
  return TRUE;
}

BOOL WINAPI ClientToScreen(HWND hwnd, LPPOINT point) {
  KvWindow* w = KvWin(hwnd);
  if (!w || !point) return FALSE;
  RECT c;
  KvClientScreenRect(w, &c);
  point->x += c.left;
  point->y += c.top;
  return TRUE;
}

// An unknown or null handle counts as the screen origin, so FROM = 0 turns screen points into TO's
// client coordinates. The offset is returned packed, x low and y high.
int WINAPI MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count) {
  RECT a = {0, 0, 0, 0}, b = {0, 0, 0, 0};
  if (KvWin(from)) KvClientScreenRect(KvWin(from), &a);
  if (KvWin(to)) KvClientScreenRect(KvWin(to), &b);
  int dx = a.left - b.left, dy = a.top - b.top;
  for (UINT i = 0; i < count; i++) {
    points[i].x += dx;
    points[i].y += dy;
  }
  return MAKELONG(dx, dy);
}

// A zeroed probe applies the same rules as real windows. `isDialog` stays 0, so DS_MODALFRAME is
// not counted, and the menu value only marks that a menu is present. Example: WS_CAPTION with a
// menu grows the top by 40 and every other side by 3.
BOOL WINAPI AdjustWindowRectEx(LPRECT rect, DWORD style, BOOL menu, DWORD exStyle) {
  if (!rect) return FALSE;
  KvWindow probe = KvWindow();
  probe.style = style;
  probe.exStyle = exStyle;
  probe.menu = menu ? reinterpret_cast<HMENU>(1) : 0;
  RECT nc;
  KvNonClient(&probe, &nc);
  rect->left -= nc.left;
  rect->top -= nc.top;
  rect->right += nc.right;
  rect->bottom += nc.bottom;
  return TRUE;
}

BOOL WINAPI SetWindowTextA(HWND hwnd, LPCSTR text) {
  if (!KvWin(hwnd)) return FALSE;
  // A null text is sent as an empty string; success depends on what the window procedure returns.
  return SendMessageA(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text ? text : "")) ? TRUE : FALSE;
}

int WINAPI GetWindowTextA(HWND hwnd, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  // The buffer is emptied first, so an unknown window reads as an empty string.
  buffer[0] = 0;
  if (!KvWin(hwnd)) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXT, size, reinterpret_cast<LPARAM>(buffer)));
}

int WINAPI GetWindowTextLengthA(HWND hwnd) {
  if (!KvWin(hwnd)) return 0;
  return static_cast<int>(SendMessageA(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL WINAPI SetDlgItemTextA(HWND dialog, int id, LPCSTR text) {
  return SetWindowTextA(GetDlgItem(dialog, id), text);
}

UINT WINAPI GetDlgItemTextA(HWND dialog, int id, LPSTR buffer, int size) {
  return GetWindowTextA(GetDlgItem(dialog, id), buffer, size);
}

// The rectangle is ignored and the whole window becomes invalid. A null handle invalidates every
// top-level tree fully, frames included. Erasing is marked only when asked.
BOOL WINAPI InvalidateRect(HWND hwnd, const RECT*, BOOL erase) {
  if (!hwnd) {
    std::vector<KvWindow*> z = KvTopLevels();
    for (size_t i = 0; i < z.size(); i++) KvInvalidateTree(z[i]);
    return TRUE;
  }
  KvWindow* w = KvWin(hwnd);
  if (!w) return FALSE;
  w->invalid = 1;
  if (erase) w->erase = 1;
  // Without clipping regions, a parent's paint covers its children: they
  // paint again after it.
  for (size_t i = 0; i < w->children.size(); i++) KvInvalidateTree(w->children[i]);
  return TRUE;
}

// All three flags are cleared whatever the rectangle.
BOOL WINAPI ValidateRect(HWND hwnd, const RECT*) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return FALSE;
  w->invalid = 0;
  w->erase = 0;
  w->ncInvalid = 0;
  return TRUE;
}

// RDW_UPDATENOW paints the whole subtree at once; the other flags are ignored.
BOOL WINAPI RedrawWindow(HWND hwnd, const RECT* rect, HRGN, UINT flags) {
  if (flags & RDW_INVALIDATE) InvalidateRect(hwnd, rect, (flags & RDW_ERASE) ? TRUE : FALSE);
  if (flags & RDW_UPDATENOW) {
    KvWindow* w = KvWin(hwnd);
    if (w) KvUpdateTree(w);
  }
  return TRUE;
}

BOOL WINAPI UpdateWindow(HWND hwnd) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return FALSE;
  // Only this window is painted, not its children, and only while it is really visible.
  if (w->invalid && KvReallyVisible(w)) SendMessageA(hwnd, WM_PAINT, 0, 0);
  return TRUE;
}

BOOL WINAPI GetUpdateRect(HWND hwnd, LPRECT rect, BOOL) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return FALSE;
  if (rect) {
    // No regions are tracked, so an invalid window reports its whole client area.
    if (w->invalid) GetClientRect(hwnd, rect);
    else SetRectEmpty(rect);
  }
  return w->invalid ? TRUE : FALSE;
}

int WINAPI GetSystemMetrics(int index) {
  // The screen size comes from KV_SCREEN=WxH, read at every call so that a
  // test can change it; 1024 x 768 otherwise.
  int cx = 1024, cy = 768;
  {
    const char* s = getenv("KV_SCREEN");
    int w, h;
    char extra;
    // The %c catches trailing text: "800x600px" makes sscanf return 3 and is rejected, while
    // "800x600" is accepted. Each side must be between 1 and 16384.
    if (s && sscanf(s, "%dx%d%c", &w, &h, &extra) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384) {
      cx = w;
      cy = h;
    }
  }
  switch (index) {
    case SM_CXSCREEN: case SM_CXFULLSCREEN: return cx;
    case SM_CYSCREEN: return cy;
    // The full-screen height is the screen height less 18.
    case SM_CYFULLSCREEN: return cy - 18;
    case SM_CXVSCROLL: case SM_CYHSCROLL: return 16;
    case SM_CYCAPTION: return 19;
    case SM_CXBORDER: case SM_CYBORDER: return 1;
    case SM_CXDLGFRAME: case SM_CYDLGFRAME: return 3;
    case SM_CXFRAME: case SM_CYFRAME: return 4;
    case SM_CXEDGE: case SM_CYEDGE: return 2;
    case SM_CXICON: case SM_CYICON: case SM_CXCURSOR: case SM_CYCURSOR: return 32;
    case SM_CXSMICON: case SM_CYSMICON: return 16;
    case SM_CYMENU: return 19;
    default: return 0;
  }
}

DWORD WINAPI GetSysColor(int index) {
  static const COLORREF colours[] = {
    RGB(212, 208, 200), RGB(58, 110, 165), RGB(10, 36, 106), RGB(128, 128, 128),
    RGB(212, 208, 200), RGB(255, 255, 255), RGB(0, 0, 0), RGB(0, 0, 0),
    RGB(0, 0, 0), RGB(255, 255, 255), RGB(212, 208, 200), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(10, 36, 106), RGB(255, 255, 255), RGB(212, 208, 200),
    RGB(128, 128, 128), RGB(128, 128, 128), RGB(0, 0, 0), RGB(212, 208, 200),
    RGB(255, 255, 255), RGB(64, 64, 64), RGB(212, 208, 200), RGB(0, 0, 0),
    RGB(255, 255, 225)};
  // An index outside the table returns 0.
  if (index < 0 || index >= static_cast<int>(sizeof(colours) / sizeof(colours[0]))) return 0;
  return colours[index];
}

HBRUSH WINAPI GetSysColorBrush(int index) {
  // Each brush handle is the colour index plus one, so index 0 does not give a null handle; only
  // indexes 0 to 30 are accepted.
  if (index < 0 || index > 30) return 0;
  return reinterpret_cast<HBRUSH>(static_cast<uintptr_t>(index + 1));
}

// The point is ignored: the answer is always the active top-level window, or 0 when there is none.
HWND WINAPI WindowFromPoint(POINT) {
  return KvActiveTopLevel();
}

}  // extern "C"

/* Messages of the POSIX USER32: sending, the posted-message queue, timers,
 * WM_PAINT for invalid windows, the default window procedure and the
 * device contexts of windows. When the program waits for input and nothing
 * is queued, the scripted user acts; without one there is nobody to wait
 * for and the program ends with exit code 4. */
#include "user_internal.h"

#include <deque>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

namespace {

// The posted-message queue is a single FIFO shared by every window.
std::deque<MSG>& Queue() {
  static std::deque<MSG> q;
  return q;
}

// due is an absolute time on the KvNow clock in seconds. A non-null proc is passed on in lParam so
// DispatchMessageA can call it.
struct Timer {
  HWND hwnd;
  UINT_PTR id;
  UINT elapse;
  double due;
  TIMERPROC proc;
};

std::vector<Timer>& Timers() {
  static std::vector<Timer> t;
  return t;
}

// PostQuitMessage sets these, and TakeMessage delivers the quit only once no matching posted
// message is left.
int g_quitPending;
int g_quitCode;
// Timers without a window get their ids from this counter.
UINT_PTR g_nextTimerId = 0x7FF0;

// Ticks converts KvNow seconds to milliseconds, truncated to a DWORD.
DWORD Ticks() {
  return static_cast<DWORD>(KvNow() * 1000.0);
}

// A range of 0, 0 accepts every message.
int InRange(UINT m, UINT first, UINT last) {
  if (first == 0 && last == 0) return 1;
  return m >= first && m <= last;
}

// A null filter matches every window; otherwise the filter window itself and its descendants
// match.
int Matches(HWND filter, HWND h) {
  if (!filter) return 1;
  if (filter == h) return 1;
  return IsChild(filter, h);
}

/* A visible window waiting for WM_PAINT, parents before children. */
KvWindow* FindInvalid(KvWindow* w, HWND filter) {
  if (!KvReallyVisible(w)) return 0;
  if (w->invalid && Matches(filter, w->handle)) return w;
  for (size_t i = 0; i < w->children.size(); i++) {
    KvWindow* c = FindInvalid(w->children[i], filter);
    if (c) return c;
  }
  return 0;
}

int NextPaint(MSG* msg, HWND filter) {
  std::vector<KvWindow*> z = KvTopLevels();
  // Top-level windows are searched from the end of the KvTopLevels list. The WM_PAINT is made up
  // rather than queued, so it comes back until BeginPaint clears the window's invalid flag.
  for (size_t i = z.size(); i-- > 0;) {
    KvWindow* w = FindInvalid(z[i], filter);
    if (w) {
      memset(msg, 0, sizeof(*msg));
      msg->hwnd = w->handle;
      msg->message = WM_PAINT;
      msg->time = Ticks();
      return 1;
    }
  }
  return 0;
}

// NextTimer returns the first due timer in vector order. On removal, the next due time counts from
// now, so a late timer does not fire repeatedly to catch up. A peek leaves it due.
int NextTimer(MSG* msg, HWND filter, int remove) {
  double now = KvNow();
  std::vector<Timer>& t = Timers();
  for (size_t i = 0; i < t.size(); i++) {
    if (t[i].due > now || !Matches(filter, t[i].hwnd)) continue;
    memset(msg, 0, sizeof(*msg));
    msg->hwnd = t[i].hwnd;
    msg->message = WM_TIMER;
    msg->wParam = t[i].id;
    msg->lParam = reinterpret_cast<LPARAM>(t[i].proc);
    msg->time = Ticks();
    if (remove) t[i].due = now + t[i].elapse / 1000.0;
    return 1;
  }
  return 0;
}

// TakeMessage checks sources in order: posted messages, then WM_QUIT, then paint, then timers.
int TakeMessage(MSG* msg, HWND filter, UINT first, UINT last, int remove) {
  std::deque<MSG>& q = Queue();
  for (size_t i = 0; i < q.size(); i++) {
    // With a null filter every posted message passes.
    if (!Matches(filter, q[i].hwnd) && !(filter == 0)) continue;
    if (!InRange(q[i].message, first, last)) continue;
    *msg = q[i];
    if (remove) q.erase(q.begin() + i);
    return 1;
  }
  if (g_quitPending && InRange(WM_QUIT, first, last)) {
    memset(msg, 0, sizeof(*msg));
    msg->message = WM_QUIT;
    msg->wParam = g_quitCode;
    if (remove) g_quitPending = 0;
    return 1;
  }
  if (InRange(WM_PAINT, first, last) && NextPaint(msg, filter)) return 1;
  if (InRange(WM_TIMER, first, last) && NextTimer(msg, filter, remove)) return 1;
  return 0;
}

// NoUser writes the reason, flushes stderr by hand because _exit skips stdio flushing and atexit
// handlers, and ends with code 4.
void NoUser(const char* why) {
  fprintf(stderr, "%s: there is no user to wait for\n", why);
  fflush(stderr);
  _exit(4);
}

/* Nothing is queued: the scripted user acts, or the program sleeps until
 * its next timer, or it ends because nobody can answer it. */
void Idle() {
  std::vector<Timer>& t = Timers();
  // DONE_LINE returns so the caller looks for a message again. Otherwise the program needs a timer
  // to wait for.
  int step = KvScriptStep(!t.empty());
  if (step == KV_SCRIPT_DONE_LINE) return;
  // A used-up script ends the program even while timers run: nothing
  // scripted will ever answer it.
  if (step == KV_SCRIPT_USED_UP) NoUser("KV_SCRIPT is used up and the program waits for input");
  if (t.empty()) NoUser("the program waits for input, but there is no KV_SCRIPT and no display");
  // The wait lasts until the earliest timer is due, capped at 50 ms while the script is waiting so
  // it is polled again soon. A timer already due means no sleep.
  double next = t[0].due;
  for (size_t i = 1; i < t.size(); i++)
    if (t[i].due < next) next = t[i].due;
  double wait = next - KvNow();
  if (step == KV_SCRIPT_WAITING && wait > 0.05) wait = 0.05;
  if (wait > 0) usleep(static_cast<useconds_t>(wait * 1e6));
}

// DrawNonClient draws the frame, edges, caption, menu strip and vertical scroll track in that
// order. Each piece shrinks r inward, so the next one sits inside it.
void DrawNonClient(KvWindow* w) {
  RECT nc;
  KvNonClient(w, &nc);
  if (IsRectEmpty(&nc) && !nc.left && !nc.top) return;
  HDC dc = GetWindowDC(w->handle);
  if (!dc) return;
  RECT r = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
  DWORD s = w->style;
  int frame = (s & WS_THICKFRAME) || (s & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME) ||
              (w->isDialog && (s & DS_MODALFRAME));
  if (frame) {
    // Thick frames are 4 pixels and other frames 3: a 2-pixel raised edge, then BTNFACE rings for
    // the rest.
    int b = (s & WS_THICKFRAME) ? 4 : 3;
    RECT e = r;
    DrawEdge(dc, &e, EDGE_RAISED, BF_RECT);
    for (int i = 2; i < b; i++) {
      InflateRect(&e, -1, -1);
      FrameRect(dc, &e, GetSysColorBrush(COLOR_BTNFACE));
    }
    InflateRect(&r, -b, -b);
  } else if (s & WS_BORDER) {
    FrameRect(dc, &r, GetSysColorBrush(COLOR_WINDOWFRAME));
    InflateRect(&r, -1, -1);
  }
  if (w->exStyle & WS_EX_CLIENTEDGE) {
    DrawEdge(dc, &r, EDGE_SUNKEN, BF_RECT);
    InflateRect(&r, -2, -2);
  }
  if (w->exStyle & WS_EX_STATICEDGE) {
    DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
    InflateRect(&r, -1, -1);
  }
  if ((s & WS_CAPTION) == WS_CAPTION) {
    RECT cap = {r.left, r.top, r.right, r.top + 18};
    // Child windows always get the active caption colour.
    int active = KvActiveTopLevel() == w->handle || w->parent;
    KvFillColour(dc, &cap, GetSysColor(active ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
    LOGFONTA lf;
    memset(&lf, 0, sizeof(lf));
    lf.lfHeight = -11;
    lf.lfWeight = FW_BOLD;
    strcpy(lf.lfFaceName, "MS Sans Serif");
    HFONT f = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(dc, f);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(COLOR_CAPTIONTEXT));
    RECT t = cap;
    t.left += 4;
    // The right side leaves room for the close box when WS_SYSMENU is set.
    t.right -= (s & WS_SYSMENU) ? 20 : 2;
    KvDrawLabel(dc, w->text.c_str(), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    SelectObject(dc, old);
    DeleteObject(f);
    if (s & WS_SYSMENU) {
      RECT x = {cap.right - 18, cap.top + 2, cap.right - 2, cap.top + 16};
      KvFillColour(dc, &x, GetSysColor(COLOR_BTNFACE));
      DrawEdge(dc, &x, EDGE_RAISED, BF_RECT);
      HPEN pen = CreatePen(PS_SOLID, 1, 0);
      HGDIOBJ op = SelectObject(dc, pen);
      // Each diagonal is drawn twice, one pixel apart, making a 2-pixel-wide X.
      for (int k = 0; k < 2; k++) {
        MoveToEx(dc, x.left + 4 + k, x.top + 3, 0);
        LineTo(dc, x.right - 4 + k, x.bottom - 3);
        MoveToEx(dc, x.right - 5 + k, x.top + 3, 0);
        LineTo(dc, x.left + 3 + k, x.bottom - 3);
      }
      SelectObject(dc, op);
      DeleteObject(pen);
    }
    r.top += 18;
  }
  if (!(s & WS_CHILD) && w->menu) {
    RECT m = {r.left, r.top, r.right, r.top + 19};
    KvFillColour(dc, &m, GetSysColor(COLOR_MENU));
    r.top += 19;
  }
  if (s & WS_VSCROLL) {
    // The track stops 16 pixels short when a horizontal bar is also present. Arrows are drawn only
    // when the track is at least 32 pixels tall.
    RECT sb = {r.right - 16, r.top, r.right, r.bottom - ((s & WS_HSCROLL) ? 16 : 0)};
    KvFillColour(dc, &sb, RGB(230, 228, 224));
    RECT up = {sb.left, sb.top, sb.right, sb.top + 16};
    RECT down = {sb.left, sb.bottom - 16, sb.right, sb.bottom};
    if (sb.bottom - sb.top >= 32) {
      KvFillColour(dc, &up, GetSysColor(COLOR_BTNFACE));
      DrawEdge(dc, &up, EDGE_RAISED, BF_RECT);
      KvFillColour(dc, &down, GetSysColor(COLOR_BTNFACE));
      DrawEdge(dc, &down, EDGE_RAISED, BF_RECT);
      // Row i of each arrow is 1 + 2i pixels wide, so the up arrow widens downward and the down
      // arrow widens upward.
      for (int i = 0; i < 4; i++) {
        RECT a = {up.left + 8 - i, up.top + 6 + i, up.left + 9 + i, up.top + 7 + i};
        KvFillColour(dc, &a, 0);
        RECT b = {down.left + 8 - i, down.bottom - 7 - i, down.left + 9 + i, down.bottom - 6 - i};
        KvFillColour(dc, &b, 0);
      }
    }
  }
  ReleaseDC(w->handle, dc);
}

// MakeDc draws on the top-level window's surface, or returns null if there is none. The origin is
// the client or window corner relative to the top-level's screen rect. The clip is cut by every
// ancestor's client area, so a child cannot draw outside its parents; if they do not overlap, the
// clip is empty.
HDC MakeDc(HWND hwnd, int client) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  KvWindow* t = KvTopLevel(w);
  if (!t->surface) return 0;
  RECT top;
  KvScreenRect(t, &top);
  RECT area;
  if (client) KvClientScreenRect(w, &area);
  else KvScreenRect(w, &area);
  // Clip to every ancestor's client area.
  for (KvWindow* p = w->parent; p; p = p->parent) {
    RECT pc;
    KvClientScreenRect(p, &pc);
    if (!IntersectRect(&area, &area, &pc)) SetRectEmpty(&area);
  }
  RECT origin;
  if (client) KvClientScreenRect(w, &origin);
  else KvScreenRect(w, &origin);
  OffsetRect(&area, -top.left, -top.top);
  return KvCreateSurfaceDC(t->surface, origin.left - top.left, origin.top - top.top, &area, hwnd);
}

}  // namespace

// KvEraseNow draws the pending non-client part first, then sends any pending erase. w is looked up
// again by handle in between, and nothing more happens if the window is gone.
void KvEraseNow(KvWindow* w) {
  HWND h = w->handle;
  if (w->ncInvalid) {
    w->ncInvalid = 0;
    DrawNonClient(w);
  }
  w = KvWin(h);
  if (!w || !w->erase) return;
  w->erase = 0;
  HDC dc = GetDC(h);
  if (dc) {
    SendMessageA(h, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
    ReleaseDC(h, dc);
  }
}

void KvKillTimersOf(HWND h) {
  std::vector<Timer>& t = Timers();
  // Erasing while walking backwards keeps the unvisited indexes valid.
  for (size_t i = t.size(); i-- > 0;)
    if (t[i].hwnd == h) t.erase(t.begin() + i);
}

void KvDropMessagesOf(HWND h) {
  std::deque<MSG>& q = Queue();
  for (size_t i = q.size(); i-- > 0;)
    if (q[i].hwnd == h) q.erase(q.begin() + i);
}

void KvFillColour(HDC dc, const RECT* r, COLORREF c) {
  HBRUSH b = CreateSolidBrush(c);
  FillRect(dc, r, b);
  DeleteObject(b);
}

extern "C" {

// SendMessageA calls the window procedure directly and synchronously, without the queue. An
// unknown handle or a missing procedure gives 0.
LRESULT WINAPI SendMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  KvWindow* w = KvWin(hwnd);
  if (!w || !w->proc) return 0;
  return w->proc(hwnd, msg, wParam, lParam);
}

LRESULT WINAPI SendDlgItemMessageA(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam) {
  return SendMessageA(GetDlgItem(dialog, id), msg, wParam, lParam);
}

BOOL WINAPI PostMessageA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // A null hwnd is accepted and queued as a message without a window.
  if (hwnd && !KvWin(hwnd)) return FALSE;
  MSG m;
  memset(&m, 0, sizeof(m));
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  m.time = Ticks();
  Queue().push_back(m);
  return TRUE;
}

void WINAPI PostQuitMessage(int exitCode) {
  g_quitPending = 1;
  g_quitCode = exitCode;
}

// Only the PM_REMOVE bit decides removal; PeekMessageA never waits or calls Idle.
BOOL WINAPI PeekMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  if (!msg) return FALSE;
  return TakeMessage(msg, hwnd, first, last, remove & PM_REMOVE) ? TRUE : FALSE;
}

// GetMessageA returns FALSE for WM_QUIT and -1 for bad arguments. Between attempts it calls Idle,
// which may end the process.
BOOL WINAPI GetMessageA(LPMSG msg, HWND hwnd, UINT first, UINT last) {
  if (!msg) return -1;
  if (hwnd && !KvWin(hwnd)) return -1;
  for (;;) {
    if (TakeMessage(msg, hwnd, first, last, 1)) return msg->message == WM_QUIT ? FALSE : TRUE;
    Idle();
  }
}

BOOL WINAPI WaitMessage(void) {
  MSG m;
  while (!TakeMessage(&m, 0, 0, 0, 0)) Idle();
  return TRUE;
}

BOOL WINAPI TranslateMessage(const MSG* msg) {
  if (!msg || msg->message != WM_KEYDOWN) return FALSE;
  int ch = 0;
  // Only these four keys become WM_CHAR; other keys produce none here. The character goes to the
  // front of the queue so it comes before older posted messages.
  switch (msg->wParam) {
    case VK_RETURN: ch = '\r'; break;
    case VK_ESCAPE: ch = 27; break;
    case VK_TAB: ch = '\t'; break;
    case VK_BACK: ch = 8; break;
    default: return FALSE;
  }
  MSG c = *msg;
  c.message = WM_CHAR;
  c.wParam = ch;
  Queue().push_front(c);
  return TRUE;
}

LRESULT WINAPI DispatchMessageA(const MSG* msg) {
  if (!msg) return 0;
  // A callback timer calls its proc with the current Ticks as the time argument; the window
  // procedure is not called.
  if (msg->message == WM_TIMER && msg->lParam) {
    TIMERPROC p = reinterpret_cast<TIMERPROC>(msg->lParam);
    p(msg->hwnd, WM_TIMER, msg->wParam, Ticks());
    return 0;
  }
  if (!msg->hwnd) return 0;
  return SendMessageA(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  if (hwnd && !KvWin(hwnd)) return 0;
  // The minimum period is 10 ms. A timer without a window always gets a fresh id, so each such
  // call adds a new timer. A window timer with the same handle and id is reset in place, including
  // its proc.
  if (elapse < 10) elapse = 10;
  std::vector<Timer>& t = Timers();
  if (!hwnd) id = g_nextTimerId++;
  for (size_t i = 0; i < t.size(); i++)
    if (t[i].hwnd == hwnd && t[i].id == id) {
      t[i].elapse = elapse;
      t[i].due = KvNow() + elapse / 1000.0;
      t[i].proc = proc;
      return hwnd ? id : id;
    }
  Timer n = {hwnd, id, elapse, KvNow() + elapse / 1000.0, proc};
  t.push_back(n);
  // A window timer with id 0 is stored under 0 but reported as 1.
  return hwnd ? (id ? id : 1) : id;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  std::vector<Timer>& t = Timers();
  for (size_t i = 0; i < t.size(); i++)
    if (t[i].hwnd == hwnd && t[i].id == id) {
      t.erase(t.begin() + i);
      // A WM_TIMER already queued for it is dropped too.
      return TRUE;
    }
  return FALSE;
}

BOOL WINAPI MessageBeep(UINT) {
  return TRUE;
}

LRESULT WINAPI DefWindowProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_NCCREATE: {
      const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
      // An integer resource name is not copied as text.
      if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
      return TRUE;
    }
    case WM_SETTEXT:
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      // The caption shows the text, so the non-client area is marked for redrawing. A top-level
      // window also invalidates its whole tree.
      w->ncInvalid = 1;
      if (!w->parent) KvInvalidateTree(w);
      return TRUE;
    case WM_GETTEXT: {
      int size = static_cast<int>(wParam);
      char* buffer = reinterpret_cast<char*>(lParam);
      if (!buffer || size <= 0) return 0;
      int n = static_cast<int>(w->text.size());
      // The text is cut to size - 1 bytes and terminated. Example: with size 4 and "hello", the
      // buffer gets "hel" and the reply is 3.
      if (n > size - 1) n = size - 1;
      memcpy(buffer, w->text.c_str(), n);
      buffer[n] = 0;
      return n;
    }
    case WM_GETTEXTLENGTH:
      return static_cast<LRESULT>(w->text.size());
    case WM_SETFONT:
      w->font = reinterpret_cast<HFONT>(wParam);
      if (LOWORD(lParam)) InvalidateRect(hwnd, 0, TRUE);
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->font);
    case WM_PAINT: {
      PAINTSTRUCT ps;
      BeginPaint(hwnd, &ps);
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND: {
      HBRUSH b = w->cls->wc.hbrBackground;
      // Without a class brush, nothing is erased and 0 is returned, which BeginPaint turns into
      // fErase TRUE.
      if (!b) return 0;
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(reinterpret_cast<HDC>(wParam), &r, b);
      return 1;
    }
    case WM_CLOSE:
      DestroyWindow(hwnd);
      return 0;
    case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_CTLCOLOR: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      // Edit and list-box colours use the window colours; every other kind uses the button face.
      int window = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
      SetTextColor(dc, GetSysColor(window ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
      SetBkColor(dc, GetSysColor(window ? COLOR_WINDOW : COLOR_BTNFACE));
      return reinterpret_cast<LRESULT>(GetSysColorBrush(window ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_NCHITTEST:
      return 1;
    case WM_SYSCOMMAND:
      return 0;
    case WM_NCCALCSIZE:
      return 0;
    case WM_SHOWWINDOW:
      return 0;
    default:
      return 0;
  }
}

HDC WINAPI GetDC(HWND hwnd) {
  if (!hwnd) {
    // DCs without a window draw on one screen-sized surface, created on first use and shared by
    // every such call.
    static KvSurface* screen;
    if (!screen) screen = KvSurfaceCreate(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    if (!screen) return 0;
    RECT all = {0, 0, screen->width, screen->height};
    return KvCreateSurfaceDC(screen, 0, 0, &all, 0);
  }
  return MakeDc(hwnd, 1);
}

HDC WINAPI GetWindowDC(HWND hwnd) {
  return MakeDc(hwnd, 0);
}

int WINAPI ReleaseDC(HWND hwnd, HDC dc) {
  // Only a DC that KvIsWindowDC ties to hwnd is freed; the script is then told the window was
  // drawn.
  if (!KvIsWindowDC(dc, hwnd)) return 0;
  KvFreeSurfaceDC(dc);
  KvScriptDrawn(hwnd);
  return 1;
}

HDC WINAPI BeginPaint(HWND hwnd, LPPAINTSTRUCT ps) {
  KvWindow* w = KvWin(hwnd);
  if (!w || !ps) return 0;
  memset(ps, 0, sizeof(*ps));
  // The flags are read and cleared before drawing, so an invalidation made during painting brings
  // another WM_PAINT. fErase ends up TRUE when the erase handler returns 0.
  int erase = w->erase;
  int nc = w->ncInvalid;
  w->invalid = 0;
  w->erase = 0;
  w->ncInvalid = 0;
  if (nc) DrawNonClient(w);
  HDC dc = GetDC(hwnd);
  ps->hdc = dc;
  GetClientRect(hwnd, &ps->rcPaint);
  if (erase && dc) ps->fErase = SendMessageA(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) ? FALSE : TRUE;
  return dc;
}

BOOL WINAPI EndPaint(HWND hwnd, const PAINTSTRUCT* ps) {
  if (!ps) return FALSE;
  // EndPaint releases the DC that BeginPaint got.
  ReleaseDC(hwnd, ps->hdc);
  return TRUE;
}

}  // extern "C"

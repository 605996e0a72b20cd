/* Dialogs of the POSIX USER32: dialog templates in the standard binary
 * formats (DLGTEMPLATE and DLGTEMPLATEEX), modal and modeless creation,
 * the dialog manager's default processing and keyboard, and message boxes
 * as real modal windows. */
#include "user_internal.h"

#include <new>
#include <stdlib.h>
#include <string.h>
#include <strings.h>

namespace {

// One control as read from a template, with positions and sizes still in dialog units; scaling to
// pixels happens only at creation.
struct DlgItem {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  int id;
  std::string cls;
  std::string title;
  int titleOrdinal;  // -1: text
  // Points into the template's own bytes at the control's creation data, or is null when the data
  // count is zero, so the template buffer must outlive creation.
  const unsigned char* data;
};

// The dialog's header as read from a template; the font fields keep their defaults (no size,
// normal weight, upright) unless the style has DS_SETFONT.
struct DlgTemplate {
  DWORD style;
  DWORD exStyle;
  short x, y, cx, cy;
  int menu;  // ordinal or 0
  std::string menuName;
  std::string cls;
  std::string title;
  int pointSize;
  int weight;
  int italic;
  std::string face;
  std::vector<DlgItem> items;
};

/* Reads the template's little-endian fields with bounds checks. */
struct Reader {
  // The cursor; every read advances it.
  const unsigned char* p;
  const unsigned char* end;
  // The template's first byte, used only so Align can pad relative to the template rather than to
  // memory.
  const unsigned char* start;
  // Starts at 1 and drops to 0 on the first read past the end; it never comes back, so later reads
  // return 0 and callers check it once after a run of reads.
  int ok;
  WORD Word() {
    if (end - p < 2) { ok = 0; return 0; }
    WORD v = static_cast<WORD>(p[0] | (p[1] << 8));
    p += 2;
    return v;
  }
  DWORD Dword() {
    DWORD lo = Word();
    DWORD hi = Word();
    return lo | (hi << 16);
  }
  void Align() {
    size_t off = static_cast<size_t>(p - start);
    // Pads to the next multiple of 4 from the start: an offset of 6 gives (4 - 2) % 4 = 2, an
    // offset of 8 gives 0.
    size_t pad = (4 - off % 4) % 4;
    // A template cut short inside the padding leaves the cursor at the end, so the next read
    // clears ok.
    if (static_cast<size_t>(end - p) < pad) { p = end; return; }
    p += pad;
  }
  std::string Text() {
    std::string s;
    for (;;) {
      WORD c = Word();
      if (!ok || c == 0) break;
      // Each 16-bit unit below 256 becomes one byte; any other unit becomes '?'. A text cut short
      // before its terminating zero returns what was read, with ok cleared.
      s += c < 256 ? static_cast<char>(c) : '?';
    }
    return s;
  }
  /* sz_Or_Ord: 0 (none), 0xFFFF and an ordinal, or text. */
  int TextOrOrdinal(std::string* text) {
    if (end - p < 2) { ok = 0; return 0; }
    WORD first = static_cast<WORD>(p[0] | (p[1] << 8));
    // Peeks without advancing, so a text starting with any other unit is read whole by Text,
    // including its first unit.
    if (first == 0xFFFF) {
      Word();
      return Word();
    }
    *text = Text();
    // -1 marks text; a leading zero word lands here too, as an empty text.
    return -1;
  }
};

// Maps the predefined control class ordinals to class names; any other ordinal gives an empty
// class name.
const char* OrdinalClass(int ord) {
  switch (ord) {
    case 0x80: return "BUTTON";
    case 0x81: return "EDIT";
    case 0x82: return "STATIC";
    case 0x83: return "LISTBOX";
    case 0x84: return "SCROLLBAR";
    case 0x85: return "COMBOBOX";
    default: return "";
  }
}

// Fills t from a DLGTEMPLATE or DLGTEMPLATEEX image and returns 1, or 0 when the bytes run out; t
// may be partly filled on failure.
int ParseTemplate(const unsigned char* data, size_t size, DlgTemplate* t) {
  Reader r = {data, data + size, data, 1};
  // The extended format starts with a version word of 1 and a signature word of 0xFFFF; anything
  // else is read as the plain format.
  int ex = size >= 4 && data[0] == 1 && data[1] == 0 && data[2] == 0xFF && data[3] == 0xFF;
  int count;
  if (ex) {
    // Version and signature, already checked above.
    r.Word();
    r.Word();
    r.Dword();  // help id
    // The two formats store the styles in opposite orders.
    t->exStyle = r.Dword();
    t->style = r.Dword();
  } else {
    t->style = r.Dword();
    t->exStyle = r.Dword();
  }
  count = r.Word();
  t->x = static_cast<short>(r.Word());
  t->y = static_cast<short>(r.Word());
  t->cx = static_cast<short>(r.Word());
  t->cy = static_cast<short>(r.Word());
  int menu = r.TextOrOrdinal(&t->menuName);
  // A menu named by text leaves menu at 0 with its name in menuName; only an ordinal is kept in
  // menu.
  t->menu = menu > 0 ? menu : 0;
  std::string cls;
  int clsOrd = r.TextOrOrdinal(&cls);
  // A class given by ordinal is dropped, so the dialog falls back to the default dialog class at
  // creation.
  t->cls = clsOrd == -1 ? cls : "";
  t->title = r.Text();
  t->pointSize = 0;
  t->weight = FW_NORMAL;
  t->italic = 0;
  if (t->style & DS_SETFONT) {
    t->pointSize = r.Word();
    if (ex) {
      t->weight = r.Word();
      WORD italicCharset = r.Word();
      // The word after the weight holds the italic flag in its low byte and the character set in
      // its high byte; only the italic flag is kept.
      t->italic = italicCharset & 0xFF;
    }
    t->face = r.Text();
  }
  // Header failures stop here, before any item is read.
  if (!r.ok) return 0;
  for (int i = 0; i < count; i++) {
    // Each item starts on a 4-byte boundary from the template's start.
    r.Align();
    DlgItem it;
    if (ex) {
      r.Dword();  // help id
      it.exStyle = r.Dword();
      it.style = r.Dword();
    } else {
      it.style = r.Dword();
      it.exStyle = r.Dword();
    }
    it.x = static_cast<short>(r.Word());
    it.y = static_cast<short>(r.Word());
    it.cx = static_cast<short>(r.Word());
    it.cy = static_cast<short>(r.Word());
    // The extended format stores the id as a 32-bit value; the plain one as 16 bits, sign-extended
    // through short.
    it.id = ex ? static_cast<int>(r.Dword()) : static_cast<short>(r.Word());
    std::string c;
    int ord = r.TextOrOrdinal(&c);
    // A text class is used as written; an ordinal goes through OrdinalClass.
    it.cls = ord == -1 ? c : OrdinalClass(ord);
    it.titleOrdinal = r.TextOrOrdinal(&it.title);
    WORD extra = r.Word();
    // The creation data starts right after its count word; data is recorded before the length
    // check, but the function returns 0 below when the bytes are short.
    it.data = extra ? r.p : 0;
    if (static_cast<size_t>(r.end - r.p) < extra) return 0;
    r.p += extra;
    if (!r.ok) return 0;
    t->items.push_back(it);
  }
  return 1;
}

// Converts dialog units to pixels as v * base / div, rounding half away from zero: v=10, base=6,
// div=4 gives (60 + 2) / 4 = 15; v=-3 gives (-18 - 2) / 4 = -5.
int Scale(int v, int base, int div) {
  return (v * base + (v >= 0 ? div / 2 : -div / 2)) / div;
}

// The window for h only when it is flagged as a dialog, otherwise null.
KvWindow* Dialog(HWND h) {
  KvWindow* w = KvWin(h);
  return w && w->isDialog ? w : 0;
}

/* Controls of a dialog in tab order, including those of visible child
 * dialogs. */
void TabItems(KvWindow* d, std::vector<KvWindow*>* out) {
  for (size_t i = 0; i < d->children.size(); i++) {
    KvWindow* c = d->children[i];
    if (!(c->style & WS_VISIBLE)) continue;
    if (c->isDialog || (c->exStyle & WS_EX_CONTROLPARENT)) {
      TabItems(c, out);
      continue;
    }
    if ((c->style & WS_TABSTOP) && !(c->style & WS_DISABLED)) out->push_back(c);
  }
}

// The first direct child that is a Button with the default push style, or null; nested dialogs are
// not searched.
KvWindow* FindDefault(KvWindow* d) {
  for (size_t i = 0; i < d->children.size(); i++) {
    KvWindow* c = d->children[i];
    if (strcasecmp(c->cls->name.c_str(), "Button") == 0 && (c->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) return c;
  }
  return 0;
}

// Creates the dialog hidden, creates its controls, sends WM_INITDIALOG, sets the focus and only
// then shows it. Returns 0 whenever the window is gone after a step, since the dialog procedure
// may destroy it during any message sent here.
HWND CreateFromTemplate(HINSTANCE instance, const DlgTemplate& t, HWND owner, DLGPROC proc, LPARAM param, int modal) {
  KvWindow* ownerWin = KvWin(owner);
  // Font and base units.
  HFONT font = 0;
  int baseX, baseY;
  if (t.style & DS_SETFONT) {
    LOGFONTA lf;
    memset(&lf, 0, sizeof(lf));
    // Converts points to pixels at 96 per inch, rounded: 8 points gives (768 + 36) / 72 = 11, so a
    // height of -11, the negative sign asking for the character height.
    lf.lfHeight = -((t.pointSize * 96 + 36) / 72);
    lf.lfWeight = t.weight;
    lf.lfItalic = static_cast<BYTE>(t.italic);
    strncpy(lf.lfFaceName, t.face.c_str(), LF_FACESIZE - 1);
    font = CreateFontIndirectA(&lf);
  }
  // Base units come from the template's font, or the system font when there is none or it could
  // not be made; dialog x units are a quarter and y units an eighth of these.
  KvFontBaseUnits(font ? font : static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), &baseX, &baseY);
  RECT r = {0, 0, Scale(t.cx, baseX, 4), Scale(t.cy, baseY, 8)};
  DWORD style = t.style;
  int child = (style & WS_CHILD) != 0;
  // A throwaway window carrying just the style, dialog flag and menu presence, so KvNonClient can
  // size the frame; a client area of cx by cy dialog units then grows by the frame to give the
  // window size.
  KvWindow probe = KvWindow();
  probe.style = style;
  probe.exStyle = t.exStyle;
  probe.isDialog = 1;
  // Only whether there is a menu matters for the frame, so a dummy nonzero handle stands in for it
  // here.
  probe.menu = t.menu ? reinterpret_cast<HMENU>(1) : 0;
  RECT nc;
  KvNonClient(&probe, &nc);
  int x = Scale(t.x, baseX, 4), y = Scale(t.y, baseY, 8);
  int width = r.right + nc.left + nc.right, height = r.bottom + nc.top + nc.bottom;
  // A top-level dialog is placed relative to its owner's client area unless DS_ABSALIGN asks for
  // screen coordinates.
  if (!child && ownerWin && !(style & DS_ABSALIGN)) {
    RECT oc;
    KvClientScreenRect(ownerWin, &oc);
    x += oc.left;
    y += oc.top;
  }
  // DS_CENTER overrides both the template position and the owner offset.
  if (!child && (style & DS_CENTER)) {
    x = (GetSystemMetrics(SM_CXSCREEN) - width) / 2;
    y = (GetSystemMetrics(SM_CYSCREEN) - height) / 2;
  }
  const char* cls = t.cls.empty() ? "#32770" : t.cls.c_str();
  HMENU menu = t.menu ? LoadMenuA(instance, MAKEINTRESOURCEA(t.menu)) : 0;
  HWND parent = child ? owner : (ownerWin ? KvTopLevel(ownerWin)->handle : 0);
  // WS_VISIBLE is removed so nothing shows before WM_INITDIALOG; it is honoured after.
  HWND h = CreateWindowExA(t.exStyle, cls, t.title.c_str(), style & ~WS_VISIBLE, x, y, width, height,
                           parent, child ? 0 : menu, instance, 0);
  if (!h) {
    if (font) DeleteObject(font);
    return 0;
  }
  KvWindow* w = KvWin(h);
  w->isDialog = 1;
  w->dlgFont = font;
  // The dialog frees this font only when the template made one.
  w->ownsFont = font != 0;
  w->baseX = baseX;
  w->baseY = baseY;
  w->font = font;
  w->dlgProc = proc;
  w->result = 0;
  w->ended = 0;
  (void)modal;
  if (font) SendMessageA(h, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  // The loop also stops if a control's creation destroyed the dialog.
  for (size_t i = 0; i < t.items.size() && KvWin(h); i++) {
    const DlgItem& it = t.items[i];
    LPCSTR title = it.titleOrdinal >= 0 ? MAKEINTRESOURCEA(it.titleOrdinal) : it.title.c_str();
    // An ordinal title is kept only for Static controls, as a resource id; other classes get an
    // empty title.
    if (it.titleOrdinal >= 0 && strcasecmp(it.cls.c_str(), "Static") != 0) title = "";
    HWND c = CreateWindowExA(it.exStyle | WS_EX_NOPARENTNOTIFY, it.cls.c_str(), title, it.style | WS_CHILD,
                             Scale(it.x, baseX, 4), Scale(it.y, baseY, 8), Scale(it.cx, baseX, 4),
                             Scale(it.cy, baseY, 8), h, reinterpret_cast<HMENU>(static_cast<intptr_t>(it.id)),
                             instance, const_cast<unsigned char*>(it.data));
    if (!c) {
      // Without DS_NOFAILCREATE one failed control fails the whole dialog.
      if (!(t.style & DS_NOFAILCREATE)) {
        DestroyWindow(h);
        return 0;
      }
      continue;
    }
    if (font) SendMessageA(c, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  }
  if (!KvWin(h)) return 0;
  KvWindow* def = FindDefault(w);
  w->defId = def ? def->id : 0;
  std::vector<KvWindow*> tabs;
  TabItems(w, &tabs);
  // Tab items of the dialog itself only, visible or not, for the focus.
  HWND first = 0;
  for (size_t i = 0; i < w->children.size() && !first; i++)
    if ((w->children[i]->style & WS_TABSTOP) && !(w->children[i]->style & WS_DISABLED))
      first = w->children[i]->handle;
  LRESULT focus = SendMessageA(h, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), param);
  if (!KvWin(h)) return 0;
  // A nonzero WM_INITDIALOG result asks for the default focus; a DS_CONTROL dialog takes it only
  // if its template is visible.
  if (focus && first && KvWin(first) && (!(t.style & DS_CONTROL) || (t.style & WS_VISIBLE))) {
    SetFocus(first);
    if (SendMessageA(first, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(first, EM_SETSEL, 0, -1);
  }
  // A dialog ended during WM_INITDIALOG is never shown.
  if (KvWin(h) && (t.style & WS_VISIBLE) && !w->ended) {
    ShowWindow(h, SW_SHOWNORMAL);
    UpdateWindow(h);
  }
  return KvWin(h) ? h : 0;
}

/* The modal loop shared by dialog boxes and message boxes. */
INT_PTR ModalLoop(HWND h) {
  INT_PTR result = -1;
  for (;;) {
    KvWindow* w = KvWin(h);
    if (!w) return result;
    if (w->ended) break;
    MSG m;
    // WM_NULL posted by EndDialog wakes this wait so the ended flag is seen.
    if (!GetMessageA(&m, 0, 0, 0)) {
      // The quit message ends the loop and stays posted for the caller's.
      PostQuitMessage(static_cast<int>(m.wParam));
      break;
    }
    // IsDialogMessageA dispatches any message meant for this dialog itself, so only messages for
    // other windows reach the dispatch here.
    if (!IsDialogMessageA(h, &m)) {
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
  }
  KvWindow* w = KvWin(h);
  if (w) {
    result = w->result;
    DestroyWindow(h);
  }
  return result;
}

// The top-level ancestor of owner, or 0 when owner is not a window, so modal boxes disable the
// whole owning frame.
HWND OwnerTop(HWND owner) {
  KvWindow* o = KvWin(owner);
  return o ? KvTopLevel(o)->handle : 0;
}

}  // namespace

// Runs the dialog procedure first; its nonzero return means handled. Most messages then return
// msgResult, reset to 0 before each call so a stale value never leaks; colour messages and
// WM_INITDIALOG return the procedure's own value. Unhandled messages go to DefDlgProcA.
LRESULT CALLBACK KvDialogClassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  if (msg == WM_NCCREATE) w->isDialog = 1;
  if (w->dlgProc) {
    w->msgResult = 0;
    INT_PTR r = w->dlgProc(hwnd, msg, wParam, lParam);
    // Looked up again because the procedure may have destroyed the window.
    w = KvWin(hwnd);
    if (!w) return r;
    if (r) {
      switch (msg) {
        case WM_CTLCOLORMSGBOX: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORBTN:
        case WM_CTLCOLORDLG: case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC: case WM_CTLCOLOR:
        case WM_INITDIALOG:
          return r;
        default:
          return w->msgResult;
      }
    }
  }
  return DefDlgProcA(hwnd, msg, wParam, lParam);
}

extern "C" {

LRESULT WINAPI DefDlgProcA(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  switch (msg) {
    case WM_ERASEBKGND: {
      HDC dc = reinterpret_cast<HDC>(wParam);
      HBRUSH b = 0;
      if (w->dlgProc) {
        // Asks the dialog procedure directly for the background brush; a zero answer falls back to
        // the default colour handling.
        INT_PTR r = w->dlgProc(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd));
        b = reinterpret_cast<HBRUSH>(r);
      }
      if (!KvWin(hwnd)) return 1;
      if (!b) b = reinterpret_cast<HBRUSH>(DefWindowProcA(hwnd, WM_CTLCOLORDLG, wParam, reinterpret_cast<LPARAM>(hwnd)));
      RECT r;
      GetClientRect(hwnd, &r);
      FillRect(dc, &r, b);
      return 1;
    }
    case WM_CLOSE: {
      HWND cancel = GetDlgItem(hwnd, IDCANCEL);
      // Closing acts like clicking Cancel, unless a Cancel button exists and is disabled; posting
      // lets the caller's message finish first.
      if (!cancel || IsWindowEnabled(cancel))
        PostMessageA(hwnd, WM_COMMAND, MAKELONG(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(cancel));
      return 0;
    }
    case DM_GETDEFID:
      // An ended dialog reports no default, so Enter cannot act on it.
      if (w->ended) return 0;
      return w->defId ? MAKELONG(w->defId, DC_HASDEFID) : 0;
    case DM_SETDEFID: {
      HWND old = GetDlgItem(hwnd, w->defId);
      // The old default push button is demoted before the id changes, so at most one button
      // carries the default look.
      if (old && (KvWin(old)->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
        SendMessageA(old, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
      w->defId = static_cast<int>(wParam);
      HWND now = GetDlgItem(hwnd, w->defId);
      // Only a plain push button is promoted; the id is stored even when no such control exists.
      if (now && strcasecmp(KvWin(now)->cls->name.c_str(), "Button") == 0 && (KvWin(now)->style & BS_TYPEMASK) == BS_PUSHBUTTON)
        SendMessageA(now, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
      return TRUE;
    }
    case WM_SETFONT:
      w->dlgFont = reinterpret_cast<HFONT>(wParam);
      w->font = w->dlgFont;
      return 0;
    case WM_GETFONT:
      return reinterpret_cast<LRESULT>(w->dlgFont);
    case WM_SETFOCUS: {
      // A dialog passes the focus on: to the control that had it last, or
      // to its first tab stop. An edit control that takes it this way has
      // its whole text selected, as when the dialog starts.
      KvWindow* saved = KvWin(w->focusSaved);
      HWND target = 0;
      if (saved && w->focusSaved != hwnd && IsChild(hwnd, w->focusSaved) && KvReallyVisible(saved) &&
          !(saved->style & WS_DISABLED))
        target = w->focusSaved;
      if (!target) {
        std::vector<KvWindow*> tabs;
        TabItems(w, &tabs);
        if (!tabs.empty()) target = tabs[0]->handle;
      }
      if (target) {
        SetFocus(target);
        if (KvWin(target) && (SendMessageA(target, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL))
          SendMessageA(target, EM_SETSEL, 0, -1);
      }
      return 0;
    }
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

// A modeless dialog: returns its window, or 0 when the resource is missing or its template does
// not parse.
HWND WINAPI CreateDialogParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  size_t size;
  const unsigned char* data = KvFindResource(RT_DIALOG, name, &size);
  DlgTemplate t;
  if (!data || !ParseTemplate(data, size, &t)) return 0;
  return CreateFromTemplate(instance, t, owner, proc, param, 0);
}

// Returns the EndDialog result, or -1 when the template is missing or bad or creation fails.
INT_PTR WINAPI DialogBoxParamA(HINSTANCE instance, LPCSTR name, HWND owner, DLGPROC proc, LPARAM param) {
  size_t size;
  const unsigned char* data = KvFindResource(RT_DIALOG, name, &size);
  DlgTemplate t;
  if (!data || !ParseTemplate(data, size, &t)) return -1;
  // A modal dialog is always top-level.
  t.style &= ~WS_CHILD;
  HWND top = OwnerTop(owner);
  int disabled = 0;
  // Only an owner that was enabled is disabled, and only that one is re-enabled, so an owner
  // already disabled by an outer modal stays disabled.
  if (top && IsWindowEnabled(top)) {
    EnableWindow(top, FALSE);
    disabled = 1;
  }
  HWND h = CreateFromTemplate(instance, t, top ? top : 0, proc, param, 1);
  if (!h) {
    if (disabled) EnableWindow(top, TRUE);
    return -1;
  }
  KvWindow* w = KvWin(h);
  // A template without WS_VISIBLE is shown anyway, unless WM_INITDIALOG already ended the dialog.
  if (!w->ended && !(w->style & WS_VISIBLE)) ShowWindow(h, SW_SHOWNORMAL);
  INT_PTR result = ModalLoop(h);
  if (disabled && KvWin(top)) {
    EnableWindow(top, TRUE);
    SetActiveWindow(top);
  }
  return result;
}

// Records the result and hides the dialog; the window stays alive until the modal loop destroys
// it, and a modeless dialog is only hidden.
BOOL WINAPI EndDialog(HWND hwnd, INT_PTR result) {
  KvWindow* w = Dialog(hwnd);
  if (!w) return FALSE;
  w->ended = 1;
  w->result = result;
  // The owner is enabled before the dialog hides, so activation can go back to it.
  if (w->owner && !(w->style & WS_CHILD)) EnableWindow(w->owner->handle, TRUE);
  ShowWindow(hwnd, SW_HIDE);
  PostMessageA(hwnd, WM_NULL, 0, 0);
  return TRUE;
}

// Steps through the tab order with wrap-around. With 3 items and control at index 0, previous
// gives (0 + 3 - 1) % 3 = 2; a control not in the list gives the first item, or the last when
// going back.
HWND WINAPI GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous) {
  KvWindow* d = KvWin(dialog);
  if (!d) return 0;
  std::vector<KvWindow*> tabs;
  TabItems(d, &tabs);
  if (tabs.empty()) return 0;
  size_t n = tabs.size(), at = n;
  for (size_t i = 0; i < n; i++)
    if (tabs[i]->handle == control) at = i;
  if (at == n) return previous ? tabs[n - 1]->handle : tabs[0]->handle;
  return tabs[previous ? (at + n - 1) % n : (at + 1) % n]->handle;
}

// Returns FALSE only for messages outside this dialog; every other message is either handled as a
// dialog key or translated and dispatched here, so callers must not dispatch it again.
BOOL WINAPI IsDialogMessageA(HWND dialog, LPMSG msg) {
  KvWindow* d = KvWin(dialog);
  if (!d || !msg) return FALSE;
  if (msg->hwnd != dialog && !IsChild(dialog, msg->hwnd)) return FALSE;
  if (msg->message == WM_KEYDOWN) {
    HWND focus = GetFocus();
    // The focused control's WM_GETDLGCODE answer decides which keys it keeps for itself.
    LRESULT code = focus ? SendMessageA(focus, WM_GETDLGCODE, msg->wParam, reinterpret_cast<LPARAM>(msg)) : 0;
    switch (msg->wParam) {
      case VK_TAB:
        if (!(code & (DLGC_WANTTAB | DLGC_WANTALLKEYS))) {
          HWND next = GetNextDlgTabItem(dialog, focus, FALSE);
          if (next) {
            SetFocus(next);
            if (SendMessageA(next, WM_GETDLGCODE, 0, 0) & DLGC_HASSETSEL) SendMessageA(next, EM_SETSEL, 0, -1);
          }
          return TRUE;
        }
        break;
      case VK_RETURN:
        if (!(code & DLGC_WANTALLKEYS)) {
          // Enter on a focused push button clicks that button, sent to the button's own parent so
          // nested dialogs get it.
          if (focus && (code & (DLGC_DEFPUSHBUTTON | DLGC_UNDEFPUSHBUTTON)) && IsWindowEnabled(focus)) {
            SendMessageA(GetParent(focus), WM_COMMAND, MAKELONG(GetDlgCtrlID(focus), BN_CLICKED),
                         reinterpret_cast<LPARAM>(focus));
            return TRUE;
          }
          // Otherwise Enter clicks the default button if it is enabled, and sends IDOK when there
          // is no default.
          LRESULT def = SendMessageA(dialog, DM_GETDEFID, 0, 0);
          if (HIWORD(def) == DC_HASDEFID) {
            HWND button = GetDlgItem(dialog, LOWORD(def));
            if (button && IsWindowEnabled(button))
              SendMessageA(dialog, WM_COMMAND, MAKELONG(LOWORD(def), BN_CLICKED), reinterpret_cast<LPARAM>(button));
          } else {
            SendMessageA(dialog, WM_COMMAND, IDOK, reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
          }
          return TRUE;
        }
        break;
      case VK_ESCAPE: {
        // Escape sends IDCANCEL unless a Cancel button exists and is disabled; the message box
        // procedure decides what a missing Cancel means.
        HWND cancel = GetDlgItem(dialog, IDCANCEL);
        if (!cancel || IsWindowEnabled(cancel))
          SendMessageA(dialog, WM_COMMAND, IDCANCEL, reinterpret_cast<LPARAM>(cancel));
        return TRUE;
      }
      default:
        break;
    }
  }
  TranslateMessage(msg);
  DispatchMessageA(msg);
  return TRUE;
}

BOOL WINAPI CheckDlgButton(HWND dialog, int id, UINT check) {
  HWND b = GetDlgItem(dialog, id);
  if (!b) return FALSE;
  SendMessageA(b, BM_SETCHECK, check, 0);
  return TRUE;
}

UINT WINAPI IsDlgButtonChecked(HWND dialog, int id) {
  return static_cast<UINT>(SendMessageA(GetDlgItem(dialog, id), BM_GETCHECK, 0, 0));
}

// Converts a rectangle from dialog units to pixels with the dialog's own base units; with baseX 6
// a left of 10 becomes 15.
BOOL WINAPI MapDialogRect(HWND dialog, LPRECT r) {
  KvWindow* w = Dialog(dialog);
  if (!w || !r) return FALSE;
  r->left = Scale(r->left, w->baseX, 4);
  r->right = Scale(r->right, w->baseX, 4);
  r->top = Scale(r->top, w->baseY, 8);
  r->bottom = Scale(r->bottom, w->baseY, 8);
  return TRUE;
}

// Base units of the system font, not of any dialog's font.
LONG WINAPI GetDialogBaseUnits(void) {
  int x, y;
  KvFontBaseUnits(static_cast<HFONT>(GetStockObject(SYSTEM_FONT)), &x, &y);
  return MAKELONG(x, y);
}

}  // extern "C"

/* ---- message boxes ---- */

namespace {

// The message box currently running its modal loop, or null; nested boxes save and restore the
// outer one.
KvMessageBoxInfo* g_box;

// Ends the box with the id of any command that names one of its children. Escape arrives as
// IDCANCEL; in a box without Cancel it answers OK when the box has OK and neither No nor Retry.
INT_PTR CALLBACK MessageBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_COMMAND) {
    int id = LOWORD(wParam);
    if (id == IDCANCEL && !GetDlgItem(hwnd, IDCANCEL)) {
      // Escape answers OK in a box with only OK; otherwise a box without
      // Cancel cannot be cancelled.
      if (GetDlgItem(hwnd, IDOK) && !GetDlgItem(hwnd, IDNO) && !GetDlgItem(hwnd, IDRETRY)) id = IDOK;
      else return TRUE;
    }
    if (GetDlgItem(hwnd, id)) EndDialog(hwnd, id);
    return TRUE;
  }
  if (msg == WM_INITDIALOG) return TRUE;
  return FALSE;
}

}  // namespace

void KvSetMessageBox(KvMessageBoxInfo* info) {
  g_box = info;
}

// Null also when the recorded window is already gone.
KvMessageBoxInfo* KvCurrentMessageBox(void) {
  return g_box && KvWin(g_box->window) ? g_box : 0;
}

extern "C" int WINAPI MessageBoxA(HWND owner, LPCSTR text, LPCSTR caption, UINT type) {
  static const struct { int id; const char* label; } names[] = {
    {IDOK, "OK"}, {IDCANCEL, "Cancel"}, {IDABORT, "&Abort"}, {IDRETRY, "&Retry"},
    {IDIGNORE, "&Ignore"}, {IDYES, "&Yes"}, {IDNO, "&No"}};
  int buttons[3];
  int count = 0;
  switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: buttons[0] = IDOK; buttons[1] = IDCANCEL; count = 2; break;
    case MB_ABORTRETRYIGNORE: buttons[0] = IDABORT; buttons[1] = IDRETRY; buttons[2] = IDIGNORE; count = 3; break;
    case MB_YESNOCANCEL: buttons[0] = IDYES; buttons[1] = IDNO; buttons[2] = IDCANCEL; count = 3; break;
    case MB_YESNO: buttons[0] = IDYES; buttons[1] = IDNO; count = 2; break;
    case MB_RETRYCANCEL: buttons[0] = IDRETRY; buttons[1] = IDCANCEL; count = 2; break;
    default: buttons[0] = IDOK; count = 1; break;
  }
  // The default-button bits select the button index: the second default-button flag gives 1. An
  // index past the last button falls back to the first.
  int defIndex = static_cast<int>((type & MB_DEFMASK) >> 8);
  if (defIndex >= count) defIndex = 0;
  LPCSTR icon = 0;
  switch (type & MB_ICONMASK) {
    case MB_ICONHAND: icon = IDI_HAND; break;
    case MB_ICONQUESTION: icon = IDI_QUESTION; break;
    case MB_ICONEXCLAMATION: icon = IDI_EXCLAMATION; break;
    case MB_ICONASTERISK: icon = IDI_ASTERISK; break;
    default: break;
  }
  if (!text) text = "";
  if (!caption) caption = "Error";

  LOGFONTA lf;
  memset(&lf, 0, sizeof(lf));
  lf.lfHeight = -11;
  strcpy(lf.lfFaceName, "MS Sans Serif");
  HFONT font = CreateFontIndirectA(&lf);
  HDC screen = GetDC(0);
  HGDIOBJ old = SelectObject(screen, font);
  // Measures the text wrapped at 420 pixels to size the box; only right and bottom change.
  RECT tr = {0, 0, 420, 0};
  DrawTextA(screen, text, -1, &tr, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
  SelectObject(screen, old);
  ReleaseDC(0, screen);

  int iconSpace = icon ? 44 : 0;
  int textW = tr.right - tr.left, textH = tr.bottom - tr.top;
  // With an icon the content row is at least 32 pixels high, the icon's size.
  int contentH = icon && textH < 32 ? 32 : textH;
  int bw = 75, bh = 23, gap = 6;
  int rowW = count * bw + (count - 1) * gap;
  // The client is wide enough for the margins, icon and text, or for the button row plus 12 on
  // each side. One OK button, no icon and text 200x13 give width 224 and height 12 + 13 + 14 + 23
  // + 10 = 72.
  int clientW = 12 + iconSpace + textW + 12;
  if (clientW < rowW + 24) clientW = rowW + 24;
  int clientH = 12 + contentH + 14 + bh + 10;
  RECT wr = {0, 0, clientW, clientH};
  DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
  KvWindow probe = KvWindow();
  probe.style = style;
  probe.isDialog = 1;
  RECT nc;
  KvNonClient(&probe, &nc);
  int width = clientW + nc.left + nc.right, height = clientH + nc.top + nc.bottom;
  // As with dialog boxes, only an owner that was enabled is disabled and later re-enabled.
  HWND top = OwnerTop(owner);
  int disabled = 0;
  if (top && IsWindowEnabled(top)) {
    EnableWindow(top, FALSE);
    disabled = 1;
  }
  HWND h = CreateWindowExA(WS_EX_DLGMODALFRAME, "#32770", caption, style,
                           (GetSystemMetrics(SM_CXSCREEN) - width) / 2, (GetSystemMetrics(SM_CYSCREEN) - height) / 2,
                           width, height, top, 0, 0, 0);
  (void)wr;
  if (!h) {
    if (disabled) EnableWindow(top, TRUE);
    DeleteObject(font);
    return 0;
  }
  KvWindow* w = KvWin(h);
  w->isDialog = 1;
  w->dlgProc = MessageBoxProc;
  w->dlgFont = font;
  w->font = font;
  w->ownsFont = 1;
  if (icon) {
    HWND ic = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_ICON, 12, 12, 32, 32, h,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(0xFFFF)), 0, 0);
    SendMessageA(ic, STM_SETICON, reinterpret_cast<WPARAM>(LoadIconA(0, icon)), 0);
  }
  // Short text is centred against the icon: 13 pixels of text beside a 32-pixel icon start at 12 +
  // 19 / 2 = 21.
  int ty = 12 + (contentH - textH) / 2;
  HWND st = CreateWindowExA(0, "STATIC", text, WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, 12 + iconSpace, ty,
                            textW + 2, textH, h, reinterpret_cast<HMENU>(static_cast<intptr_t>(0xFFFF)), 0, 0);
  SendMessageA(st, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
  // The button row is centred and sits 10 pixels above the bottom; in the 224-wide example one
  // 75-pixel button starts at 74.
  int bx = (clientW - rowW) / 2, by = clientH - 10 - bh;
  HWND defButton = 0;
  for (int i = 0; i < count; i++) {
    const char* label = "";
    for (size_t k = 0; k < sizeof(names) / sizeof(names[0]); k++)
      if (names[k].id == buttons[i]) label = names[k].label;
    DWORD bs = WS_CHILD | WS_VISIBLE | WS_TABSTOP | (i == defIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON);
    HWND b = CreateWindowExA(0, "BUTTON", label, bs, bx + i * (bw + gap), by, bw, bh, h,
                             reinterpret_cast<HMENU>(static_cast<intptr_t>(buttons[i])), 0, 0);
    SendMessageA(b, WM_SETFONT, reinterpret_cast<WPARAM>(font), 0);
    if (i == defIndex) defButton = b;
  }
  w->defId = buttons[defIndex];
  ShowWindow(h, SW_SHOWNORMAL);
  if (defButton) SetFocus(defButton);
  // Published while the loop runs so KvCurrentMessageBox can report the box's text and type.
  KvMessageBoxInfo info = {h, text, type};
  KvMessageBoxInfo* outer = g_box;
  g_box = &info;
  INT_PTR result = ModalLoop(h);
  g_box = outer;
  if (disabled && KvWin(top)) {
    EnableWindow(top, TRUE);
    SetActiveWindow(top);
  }
  // A box destroyed without an answer returns 0 instead of the loop's -1.
  return static_cast<int>(result < 0 ? 0 : result);
}

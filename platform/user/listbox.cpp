/* The LISTBOX control and its item store, which the combo box keeps its items in too. */
#include "controls.h"

#include <new>
#include <string.h>
#include <strings.h>

// KvListOf returns the list state, allocating it on first use with cur -1, meaning no current
// item, or returns null if the allocation fails.
KvListState* KvListOf(KvWindow* w) {
  if (!w->control) {
    KvListState* s = new (std::nothrow) KvListState();
    if (!s) return 0;
    s->cur = -1;
    w->control = s;
    w->freeControl = [](KvWindow* x) { delete static_cast<KvListState*>(x->control); x->control = 0; };
  }
  return static_cast<KvListState*>(w->control);
}

namespace {

// Multiple-selection styles keep a selected flag on each item; single selection uses only cur.
int Multiple(KvWindow* w) {
  return (w->style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}

// ListFind searches circularly, starting after start, and returns the first match. A start below
// -1 or past the end searches from item 0. Example: with 4 items and start 2, it checks 3, 0, 1,
// 2. Prefix matches ignore case; exact ones compare whole strings ignoring case. An empty prefix
// matches the first item checked.
int ListFind(KvListState* s, int start, const char* text, int exact) {
  int n = static_cast<int>(s->items.size());
  if (n == 0 || !text) return LB_ERR;
  size_t len = strlen(text);
  int from = start < -1 || start >= n ? -1 : start;
  for (int k = 1; k <= n; k++) {
    int i = (from + k) % n;
    const std::string& t = s->items[i].text;
    if (exact ? strcasecmp(t.c_str(), text) == 0 : strncasecmp(t.c_str(), text, len) == 0) return i;
  }
  return LB_ERR;
}

// ItemHeight uses the same font metrics and 13-pixel fallback as PaintList, so clicks map to the
// rows as drawn.
int ItemHeight(KvWindow* w) {
  HDC dc = GetDC(w->handle);
  int h = 13;
  if (dc) {
    SelectObject(dc, KvControlFont(w));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    h = tm.tmHeight;
    ReleaseDC(w->handle, dc);
  }
  return h > 0 ? h : 13;
}

void PaintList(KvWindow* w, HDC dc) {
  KvListState* s = KvListOf(w);
  RECT r;
  GetClientRect(w->handle, &r);
  HBRUSH b = KvControlColour(w, dc, WM_CTLCOLORLISTBOX);
  FillRect(dc, &r, b);
  if (!s) return;
  HGDIOBJ oldFont = SelectObject(dc, KvControlFont(w));
  SetBkMode(dc, TRANSPARENT);
  COLORREF text = GetTextColor(dc);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  int h = tm.tmHeight > 0 ? tm.tmHeight : 13;
  for (int i = s->top, y = 0; i < static_cast<int>(s->items.size()) && y < r.bottom; i++, y += h) {
    // Multiple-selection styles highlight every flagged item; single selection highlights only
    // cur.
    int sel = Multiple(w) ? s->items[i].selected : i == s->cur;
    RECT line = {0, y, r.right, y + h};
    if (sel) KvFillColour(dc, &line, GetSysColor(COLOR_HIGHLIGHT));
    SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : text);
    TextOutA(dc, 2, y, s->items[i].text.c_str(), static_cast<int>(s->items[i].text.size()));
  }
  SelectObject(dc, oldFont);
}

}  // namespace

// KvListMessage returns LB_ERRSPACE if the state cannot be allocated. Queries return directly;
// changes set result and redraw, and are invalidated once after the switch.
LRESULT KvListMessage(KvWindow* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  KvListState* s = KvListOf(w);
  if (!s) return LB_ERRSPACE;
  int n = static_cast<int>(s->items.size());
  int i = static_cast<int>(wParam);
  const char* text = reinterpret_cast<const char*>(lParam);
  LRESULT result = LB_ERR;
  int redraw = 0;
  switch (msg) {
    case LB_ADDSTRING: case LB_INSERTSTRING: {
      KvListItem item;
      item.text = text ? text : "";
      item.data = 0;
      item.selected = 0;
      int at;
      if (msg == LB_ADDSTRING) {
        at = n;
        // Sorted adding goes after every item that compares less or equal ignoring case, so equal
        // strings keep their adding order. LB_INSERTSTRING never sorts, and -1 appends.
        if (w->style & LBS_SORT) {
          at = 0;
          while (at < n && strcasecmp(s->items[at].text.c_str(), item.text.c_str()) <= 0) at++;
        }
      } else {
        at = i == -1 ? n : i;
        if (at < 0 || at > n) return LB_ERR;
      }
      s->items.insert(s->items.begin() + at, item);
      // An insertion at or before cur shifts it, so cur stays on the same item.
      if (s->cur >= at) s->cur++;
      result = at;
      redraw = 1;
      break;
    }
    case LB_DELETESTRING:
      if (i < 0 || i >= n) return LB_ERR;
      s->items.erase(s->items.begin() + i);
      // Deleting the current item clears cur, and later items shift down. top moves back one if it
      // now lies past the end, and the reply is the remaining count.
      if (s->cur == i) s->cur = -1;
      else if (s->cur > i) s->cur--;
      if (s->top >= static_cast<int>(s->items.size()) && s->top > 0) s->top--;
      result = static_cast<LRESULT>(s->items.size());
      redraw = 1;
      break;
    case LB_RESETCONTENT:
      s->items.clear();
      s->cur = -1;
      s->top = 0;
      result = 0;
      redraw = 1;
      break;
    case LB_SETSEL: {
      if (!Multiple(w)) return LB_ERR;
      int index = static_cast<int>(lParam);
      // An index of -1 sets or clears every item and leaves cur alone; a single index also becomes
      // current.
      if (index == -1) {
        for (int k = 0; k < n; k++) s->items[k].selected = wParam ? 1 : 0;
      } else {
        if (index < 0 || index >= n) return LB_ERR;
        s->items[index].selected = wParam ? 1 : 0;
        s->cur = index;
      }
      result = 0;
      redraw = 1;
      break;
    }
    case LB_GETSEL:
      if (i < 0 || i >= n) return LB_ERR;
      return Multiple(w) ? s->items[i].selected : i == s->cur;
    case LB_SETCURSEL:
      if (Multiple(w)) return LB_ERR;
      // An index of -1 clears the selection yet replies LB_ERR, and so does any other out-of-range
      // index.
      if (i < -1 || i >= n) { s->cur = -1; result = LB_ERR; }
      else { s->cur = i; result = i == -1 ? LB_ERR : i; }
      redraw = 1;
      break;
    case LB_GETCURSEL:
      return s->cur >= 0 && s->cur < n ? s->cur : LB_ERR;
    case LB_GETTEXT:
      if (i < 0 || i >= n || !lParam) return LB_ERR;
      // The copy takes no buffer size, so the caller's buffer must hold LB_GETTEXTLEN + 1 bytes.
      memcpy(reinterpret_cast<char*>(lParam), s->items[i].text.c_str(), s->items[i].text.size() + 1);
      return static_cast<LRESULT>(s->items[i].text.size());
    case LB_GETTEXTLEN:
      if (i < 0 || i >= n) return LB_ERR;
      return static_cast<LRESULT>(s->items[i].text.size());
    case LB_GETCOUNT:
      return n;
    case LB_SELECTSTRING: {
      int found = ListFind(s, i, text, 0);
      if (found == LB_ERR) return LB_ERR;
      // In multiple mode the match is added to the selection without clearing other items.
      if (Multiple(w)) s->items[found].selected = 1;
      s->cur = found;
      result = found;
      redraw = 1;
      break;
    }
    case LB_GETTOPINDEX:
      return s->top;
    case LB_SETTOPINDEX:
      // top must be a valid index, or 0 when the list is empty.
      if (i < 0 || (i >= n && n > 0) || (n == 0 && i != 0)) return LB_ERR;
      s->top = i;
      result = 0;
      redraw = 1;
      break;
    case LB_FINDSTRING:
      return ListFind(s, i, text, 0);
    case LB_FINDSTRINGEXACT:
      return ListFind(s, i, text, 1);
    case LB_GETSELCOUNT: {
      if (!Multiple(w)) return LB_ERR;
      int c = 0;
      for (int k = 0; k < n; k++) c += s->items[k].selected;
      return c;
    }
    case LB_GETSELITEMS: {
      if (!Multiple(w)) return LB_ERR;
      int* out = reinterpret_cast<int*>(lParam);
      int c = 0;
      // At most wParam indexes are written, in ascending order.
      for (int k = 0; k < n && c < i; k++)
        if (s->items[k].selected) out[c++] = k;
      return c;
    }
    case LB_GETITEMDATA:
      if (i < 0 || i >= n) return LB_ERR;
      return s->items[i].data;
    case LB_SETITEMDATA:
      if (i < 0 || i >= n) return LB_ERR;
      s->items[i].data = lParam;
      return 0;
    default:
      return 0;
  }
  if (redraw) InvalidateRect(w->handle, 0, TRUE);
  return result;
}

LRESULT CALLBACK KvListBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  if (msg >= LB_ADDSTRING && msg <= LB_FINDSTRINGEXACT) return KvListMessage(w, msg, wParam, lParam);
  switch (msg) {
    case WM_NCCREATE:
      return KvCreateSunken(hwnd, w, msg, wParam, lParam);
    case WM_PAINT:
      return KvPaintControl(hwnd, w, PaintList);
    case WM_ERASEBKGND:
      return 1;
    case WM_LBUTTONDOWN: {
      SetFocus(hwnd);
      KvListState* s = KvListOf(w);
      if (!s) return 0;
      // The y coordinate is read as signed. Example: with top 3, rows 13 high and y 30, the item
      // is 3 + 2 = 5. Multiple mode toggles the item; LBN_SELCHANGE goes out only with LBS_NOTIFY.
      int y = static_cast<short>(HIWORD(lParam));
      int i = s->top + y / ItemHeight(w);
      if (i >= 0 && i < static_cast<int>(s->items.size())) {
        if (Multiple(w)) s->items[i].selected = !s->items[i].selected;
        s->cur = i;
        InvalidateRect(hwnd, 0, TRUE);
        if (w->style & LBS_NOTIFY) KvNotifyParent(w, LBN_SELCHANGE);
      }
      return 0;
    }
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

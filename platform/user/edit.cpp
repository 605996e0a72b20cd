/* The EDIT control: single-line and multiline text entry, with its limit, selection and scrolling. */
#include "controls.h"

#include <ctype.h>
#include <new>

namespace {

struct EditState {
  size_t selStart;
  size_t selEnd;
  size_t limit;
  int modified;
  int firstLine;
  int scrollX;
};

EditState* EditOf(KvWindow* w) {
  if (!w->control) {
    EditState* s = new (std::nothrow) EditState();
    if (!s) return 0;
    s->limit = 0x7FFE;
    w->control = s;
    w->freeControl = [](KvWindow* x) { delete static_cast<EditState*>(x->control); x->control = 0; };
  }
  return static_cast<EditState*>(w->control);
}

int Multi(KvWindow* w) {
  return (w->style & ES_MULTILINE) != 0;
}

/* The text as the control shows it, broken into lines. */
std::vector<std::string> EditLines(KvWindow* w, HDC dc, int width) {
  std::vector<std::string> lines;
  const std::string& t = w->text;
  if (!Multi(w)) {
    lines.push_back(t);
    return lines;
  }
  int wrap = !(w->style & ES_AUTOHSCROLL);
  std::string cur;
  // The loop runs up to i == t.size() so the last line is emitted even without a trailing break;
  // an empty text still yields one empty line.
  for (size_t i = 0; i <= t.size(); i++) {
    if (i == t.size() || t[i] == '\n') {
      if (!cur.empty() && cur[cur.size() - 1] == '\r') cur.erase(cur.size() - 1);
      if (wrap && dc && width > 0) {
        // Wrap at blanks to the control's width.
        while (!cur.empty()) {
          SIZE sz;
          GetTextExtentPoint32A(dc, cur.c_str(), static_cast<int>(cur.size()), &sz);
          if (sz.cx <= width) break;
          // The fitting prefix is found by measuring ever shorter prefixes, one character shorter
          // each time, until one fits the width.
          size_t cut = cur.size();
          while (cut > 0) {
            GetTextExtentPoint32A(dc, cur.c_str(), static_cast<int>(cut), &sz);
            if (sz.cx <= width) break;
            cut--;
          }
          // The break goes just after the last blank at or before the fitting length, so the blank
          // stays at the end of the first piece. Example: if only "hello wo" of "hello world"
          // fits, cut is 8, the blank is at 5, cut becomes 6, and the pieces are "hello " and
          // "world".
          size_t blank = cur.rfind(' ', cut);
          if (blank != std::string::npos && blank > 0) cut = blank + 1;
          // If not even one character fits, one is taken anyway, so each pass shortens cur and the
          // loop ends.
          if (cut == 0) cut = 1;
          lines.push_back(cur.substr(0, cut));
          cur.erase(0, cut);
        }
      }
      lines.push_back(cur);
      cur.clear();
      continue;
    }
    cur += t[i];
  }
  return lines;
}

// EditChanged sets the modified flag, sends EN_UPDATE, repaints and then sends EN_CHANGE. The
// handle is saved and looked up again after EN_UPDATE because the parent's handler may destroy the
// control; if it did, w is not touched again.
void EditChanged(KvWindow* w) {
  EditState* s = EditOf(w);
  if (s) s->modified = 1;
  HWND h = w->handle;
  KvNotifyParent(w, EN_UPDATE);
  if (!KvWin(h)) return;
  InvalidateRect(h, 0, TRUE);
  KvNotifyParent(w, EN_CHANGE);
}

// The selection is first put in order as [a, b) and clamped to the text. It is then replaced by
// insert, and the caret is left collapsed after the inserted text. With byUser set, room is the
// limit minus the length left after the selection is removed, or 0 if that is already at the
// limit. Example: with limit 10 and 9 characters and no selection, room is 1, so pasting "abc"
// inserts "a".
void EditReplace(KvWindow* w, const std::string& insert, int byUser) {
  EditState* s = EditOf(w);
  if (!s) return;
  size_t a = s->selStart < s->selEnd ? s->selStart : s->selEnd;
  size_t b = s->selStart < s->selEnd ? s->selEnd : s->selStart;
  if (a > w->text.size()) a = w->text.size();
  if (b > w->text.size()) b = w->text.size();
  std::string add = insert;
  if (byUser) {
    size_t room = w->text.size() - (b - a) < s->limit ? s->limit - (w->text.size() - (b - a)) : 0;
    if (add.size() > room) {
      add.erase(room);
      if (add.empty() && !insert.empty()) {
        // As on Windows, a keystroke the limit refuses still reports a
        // change after EN_MAXTEXT.
        HWND h = w->handle;
        KvNotifyParent(w, EN_MAXTEXT);
        if (KvWin(h)) EditChanged(w);
        return;
      }
    }
  }
  w->text.replace(a, b - a, add);
  s->selStart = s->selEnd = a + add.size();
  EditChanged(w);
}

/* Draws count characters of text at x, y; those that stand at offsets
 * [selA, selB) of the whole text (the line begins at offset start) go in the
 * selection colours. */
void DrawEditLine(HDC dc, int x, int y, int height, const char* text, size_t count, size_t start,
                  size_t selA, size_t selB) {
  TextOutA(dc, x, y, text, static_cast<int>(count));
  // The selection's offsets in the whole text become offsets within this run, clamped to [0,
  // count]. Example: a run starting at 10 with count 5 and a selection [12, 30) gives from 2 and
  // to 5. The whole run is drawn in normal colours first, and the selected part is then drawn
  // again over a highlight band.
  size_t from = selA > start ? selA - start : 0;
  size_t to = selB > start ? selB - start : 0;
  if (from > count) from = count;
  if (to > count) to = count;
  if (from >= to) return;
  SIZE before, through;
  // The band's edges come from measured prefix widths, so they line up with the glyphs TextOutA
  // drew at x.
  GetTextExtentPoint32A(dc, text, static_cast<int>(from), &before);
  GetTextExtentPoint32A(dc, text, static_cast<int>(to), &through);
  RECT band = {x + before.cx, y, x + through.cx, y + height};
  KvFillColour(dc, &band, GetSysColor(COLOR_HIGHLIGHT));
  COLORREF old = SetTextColor(dc, GetSysColor(COLOR_HIGHLIGHTTEXT));
  TextOutA(dc, x + before.cx, y, text + from, static_cast<int>(to - from));
  SetTextColor(dc, old);
}

// PaintEdit is the paint routine given to KvPaintControl. The background brush comes from the
// parent's colour message, using the static kind when the control is read-only or disabled. Lines
// come from the same EditLines that EditLineCount uses, so scrolling and painting agree. The
// scroll thumb is drawn last, on the window DC.
void PaintEdit(KvWindow* w, HDC dc) {
  EditState* s = EditOf(w);
  RECT r;
  GetClientRect(w->handle, &r);
  int readOnly = (w->style & (ES_READONLY | WS_DISABLED)) != 0;
  HGDIOBJ oldFont = SelectObject(dc, KvControlFont(w));
  HBRUSH b = KvControlColour(w, dc, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT);
  FillRect(dc, &r, b);
  if (w->style & WS_DISABLED) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  SetBkMode(dc, TRANSPARENT);
  TEXTMETRICA tm;
  GetTextMetricsA(dc, &tm);
  int lineHeight = tm.tmHeight > 0 ? tm.tmHeight : 13;
  RECT area = r;
  InflateRect(&area, -1, 0);
  // Single-line text is centred vertically; multiline text starts at the top of the client area.
  if (!Multi(w)) area.top = r.top + (r.bottom - r.top - lineHeight) / 2;
  std::vector<std::string> lines = EditLines(w, dc, area.right - area.left);
  int visible = (r.bottom - r.top) / lineHeight;
  if (visible < 1) visible = 1;
  int first = s ? s->firstLine : 0;
  int focused = GetFocus() == w->handle;
  // The selection shows while the control has the focus.
  size_t selA = 0, selB = 0;
  // With ES_NOHIDESEL the selection shows even without the focus.
  if (s && (focused || (w->style & ES_NOHIDESEL))) {
    selA = s->selStart < s->selEnd ? s->selStart : s->selEnd;
    selB = s->selStart < s->selEnd ? s->selEnd : s->selStart;
  }
  // The save and clip keep all text inside the client rectangle; RestoreDC(dc, -1) undoes both
  // before the font is put back.
  SaveDC(dc);
  IntersectClipRect(dc, r.left, r.top, r.right, r.bottom);
  if (!Multi(w)) {
    std::string shown = w->text;
    // Masking happens before measuring, so the caret position and the scrolling follow the
    // asterisks rather than the real glyph widths.
    if (w->style & ES_PASSWORD) shown.assign(shown.size(), '*');
    // Scroll so the caret stays in view.
    size_t caret = s ? s->selEnd : 0;
    if (caret > shown.size()) caret = shown.size();
    SIZE before;
    GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(caret), &before);
    int width = area.right - area.left - 1;
    int sx = s ? s->scrollX : 0;
    // The caret stays in view, with or without ES_AUTOHSCROLL.
    if (before.cx - sx > width) sx = before.cx - width;
    if (before.cx < sx) sx = before.cx;
    if (s) s->scrollX = sx;
    int x = area.left - sx;
    // ES_CENTER centres the whole string and ignores sx when drawing, though sx is still stored.
    if (w->style & ES_CENTER) {
      SIZE all;
      GetTextExtentPoint32A(dc, shown.c_str(), static_cast<int>(shown.size()), &all);
      x = area.left + (area.right - area.left - all.cx) / 2;
    }
    DrawEditLine(dc, x, area.top, lineHeight, shown.c_str(), shown.size(), 0, selA, selB);
    // The caret is a 1-pixel black bar, drawn only when the control has the focus and is editable.
    if (focused && !readOnly) {
      RECT c = {x + before.cx, area.top, x + before.cx + 1, area.top + lineHeight};
      KvFillColour(dc, &c, 0);
    }
  } else {
    // Where each line begins in the text: after the line before it, and
    // after the line break that ended it, if any (a wrapped line has none).
    const std::string& t = w->text;
    // start is each line's offset in w->text, used to map the selection. Lines above firstLine are
    // not drawn but still advance start, and drawing stops once y reaches the client bottom.
    size_t start = 0;
    for (int i = 0, y = area.top; i < static_cast<int>(lines.size()) && y < r.bottom; i++) {
      if (i >= first) {
        DrawEditLine(dc, area.left, y, lineHeight, lines[i].c_str(), lines[i].size(), start, selA, selB);
        y += lineHeight;
      }
      start += lines[i].size();
      if (start + 1 < t.size() && t[start] == '\r' && t[start + 1] == '\n') start += 2;
      else if (start < t.size() && t[start] == '\n') start += 1;
    }
  }
  RestoreDC(dc, -1);
  SelectObject(dc, oldFont);
  // The vertical scroll bar's thumb shows where the view is in a long text.
  if ((w->style & WS_VSCROLL) && static_cast<int>(lines.size()) > visible) {
    HDC wdc = GetWindowDC(w->handle);
    RECT nc;
    KvNonClient(w, &nc);
    RECT wr = {0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    int top = nc.top + 16, bottom = wr.bottom - nc.bottom - 16;
    int track = bottom - top;
    if (track > 8) {
      int total = static_cast<int>(lines.size());
      int len = track * visible / total;
      if (len < 8) len = 8;
      int pos = top + (track - len) * first / (total - visible > 0 ? total - visible : 1);
      RECT thumb = {wr.right - nc.right, pos, wr.right - nc.right + 16, pos + len};
      if (nc.right >= 16) thumb.left = wr.right - nc.right + (nc.right - 16) - ((w->exStyle & WS_EX_CLIENTEDGE) ? 0 : 0);
      // The thumb's left edge is measured in from the window's right edge, less 1 for WS_BORDER
      // and 2 for WS_EX_CLIENTEDGE, matching the borders DrawNonClient insets for.
      thumb.left = wr.right - 16 - ((w->style & WS_BORDER) ? 1 : 0) - ((w->exStyle & WS_EX_CLIENTEDGE) ? 2 : 0);
      thumb.right = thumb.left + 16;
      KvFillColour(wdc, &thumb, GetSysColor(COLOR_BTNFACE));
      DrawEdge(wdc, &thumb, EDGE_RAISED, BF_RECT);
    }
    ReleaseDC(w->handle, wdc);
  }
}

// EditLineCount uses a temporary client DC with the control font and a width of client minus 2,
// the same as PaintEdit's one-pixel inset on each side, so counts match what is painted. If GetDC
// fails, the null DC means no wrapping.
int EditLineCount(KvWindow* w) {
  HDC dc = GetDC(w->handle);
  RECT r;
  GetClientRect(w->handle, &r);
  if (dc) SelectObject(dc, KvControlFont(w));
  int n = static_cast<int>(EditLines(w, dc, r.right - r.left - 2).size());
  if (dc) ReleaseDC(w->handle, dc);
  return n;
}

}  // namespace

// The state is created on the first message. If that allocation fails, every message goes to
// DefWindowProcA. len is taken before the switch and used by the key and selection cases.
LRESULT CALLBACK KvEditProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  EditState* s = EditOf(w);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  size_t len = w->text.size();
  switch (msg) {
    case WM_NCCREATE:
      return KvCreateSunken(hwnd, w, msg, wParam, lParam);
    case WM_PAINT:
      return KvPaintControl(hwnd, w, PaintEdit);
    case WM_ERASEBKGND:
      return 1;
    // WM_SETTEXT bypasses the length limit and resets the selection, scrolling and modified flag.
    // Only single-line controls notify the parent here, and each notification may destroy the
    // control, hence the checks after each one.
    case WM_SETTEXT: {
      w->text = lParam ? reinterpret_cast<const char*>(lParam) : "";
      s->selStart = s->selEnd = 0;
      s->modified = 0;
      s->firstLine = 0;
      s->scrollX = 0;
      if (!Multi(w)) {
        KvNotifyParent(w, EN_UPDATE);
        if (!KvWin(hwnd)) return TRUE;
        KvNotifyParent(w, EN_CHANGE);
        if (!KvWin(hwnd)) return TRUE;
      }
      KvRedrawNow(hwnd);
      return TRUE;
    }
    case WM_CHAR: {
      if (w->style & ES_READONLY) return 0;
      char c = static_cast<char>(wParam);
      // Backspace deletes the selection or the character before the caret, treating a CRLF as one
      // unit so a line break goes in one press. Deletions pass byUser 0, so the limit check is
      // skipped.
      if (c == 8) {
        if (s->selStart != s->selEnd) EditReplace(w, "", 0);
        else if (s->selEnd > 0) {
          size_t back = s->selEnd >= 2 && w->text[s->selEnd - 1] == '\n' && w->text[s->selEnd - 2] == '\r' ? 2 : 1;
          s->selStart = s->selEnd - back;
          EditReplace(w, "", 0);
        }
        return 0;
      }
      // Enter inserts CRLF only in multiline controls, subject to the limit; single-line controls
      // ignore it.
      if (c == '\r' || c == '\n') {
        if (Multi(w)) EditReplace(w, "\r\n", 1);
        return 0;
      }
      if (c == '\t' && !Multi(w)) return 0;
      if (static_cast<unsigned char>(c) < 32 && c != '\t') return 0;
      // ES_NUMBER refuses non-digits with MessageBeep, which in this program only returns TRUE.
      if ((w->style & ES_NUMBER) && (c < '0' || c > '9')) {
        MessageBeep(0);
        return 0;
      }
      if (w->style & ES_UPPERCASE) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
      // If both case styles are set, lowercase wins because it is applied last.
      if (w->style & ES_LOWERCASE) c = static_cast<char>(tolower(static_cast<unsigned char>(c)));
      EditReplace(w, std::string(1, c), 1);
      return 0;
    }
    case WM_KEYDOWN:
      switch (wParam) {
        // Left and Right move selEnd by one byte and collapse the selection, without stepping over
        // CRLF pairs. Home and End go to the ends of the whole text. Keys not listed return
        // without a repaint.
        case VK_LEFT: if (s->selEnd > 0) s->selEnd--; s->selStart = s->selEnd; break;
        case VK_RIGHT: if (s->selEnd < len) s->selEnd++; s->selStart = s->selEnd; break;
        case VK_HOME: s->selStart = s->selEnd = 0; break;
        case VK_END: s->selStart = s->selEnd = len; break;
        case VK_DELETE:
          if (w->style & ES_READONLY) break;
          // With an empty selection, Delete first widens it one byte forward, unless the caret is
          // at the end of the text.
          if (s->selStart == s->selEnd && s->selEnd < len) s->selEnd++;
          EditReplace(w, "", 0);
          break;
        default: return 0;
      }
      InvalidateRect(hwnd, 0, TRUE);
      return 0;
    case EM_LIMITTEXT:
      // Zero selects the largest limit. The limit applies only to insertions with byUser set
      // (typing, paste and EM_REPLACESEL), and text already longer than it is not trimmed.
      s->limit = wParam ? wParam : 0x7FFFFFFE;
      return 0;
    case EM_GETLIMITTEXT:
      return static_cast<LRESULT>(s->limit);
    case EM_SETSEL: {
      // Both ends are read as signed ints so -1 survives a wide WPARAM. a == -1 collapses the
      // selection onto selEnd. Otherwise an a out of range goes to the text end, and a b of -1 or
      // past the end does too. The given order is kept, so a > b leaves the caret end at b.
      long a = static_cast<long>(static_cast<int>(wParam)), b = static_cast<long>(static_cast<int>(lParam));
      if (a == -1) { s->selStart = s->selEnd; return 0; }
      if (b == -1 || b > static_cast<long>(len)) b = static_cast<long>(len);
      if (a < 0 || a > static_cast<long>(len)) a = static_cast<long>(len);
      s->selStart = a;
      s->selEnd = b;
      InvalidateRect(hwnd, 0, TRUE);
      return 0;
    }
    case EM_GETSEL: {
      size_t a = s->selStart < s->selEnd ? s->selStart : s->selEnd;
      size_t b = s->selStart < s->selEnd ? s->selEnd : s->selStart;
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = static_cast<DWORD>(a);
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = static_cast<DWORD>(b);
      // MAKELONG packs each offset into 16 bits; callers needing larger offsets read the DWORDs
      // written through wParam and lParam.
      return MAKELONG(a, b);
    }
    case EM_REPLACESEL:
      // Replacing the selection is limited like typing.
      EditReplace(w, lParam ? reinterpret_cast<const char*>(lParam) : "", 1);
      return 0;
    case EM_GETMODIFY:
      return s->modified;
    case EM_SETMODIFY:
      s->modified = wParam ? 1 : 0;
      return 0;
    case EM_SETREADONLY:
      if (wParam) w->style |= ES_READONLY;
      else w->style &= ~ES_READONLY;
      InvalidateRect(hwnd, 0, TRUE);
      return TRUE;
    case EM_GETLINECOUNT:
      return Multi(w) ? EditLineCount(w) : 1;
    case EM_GETFIRSTVISIBLELINE:
      return Multi(w) ? s->firstLine : 0;
    case EM_LINESCROLL: {
      if (!Multi(w)) return FALSE;
      // Only lParam, the vertical count, is used. firstLine is clamped to [0, lines - 1], so at
      // most the last line can be scrolled to the top.
      int lines = EditLineCount(w);
      int line = s->firstLine + static_cast<int>(lParam);
      if (line > lines - 1) line = lines - 1;
      if (line < 0) line = 0;
      s->firstLine = line;
      InvalidateRect(hwnd, 0, TRUE);
      return TRUE;
    }
    case EM_SCROLL: {
      if (!Multi(w)) return 0;
      // 0 and 1 step one line up and down, 2 steps five lines up, and any other value five lines
      // down. The reply reports the requested step even when clamping moved less.
      int step = wParam == 0 ? -1 : wParam == 1 ? 1 : wParam == 2 ? -5 : 5;
      SendMessageA(hwnd, EM_LINESCROLL, 0, step);
      return MAKELONG(step, TRUE);
    }
    case EM_SCROLLCARET:
      return TRUE;
    // A click only takes the focus; the caret does not move to the pointer.
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      return 0;
    case WM_SETFOCUS: case WM_KILLFOCUS:
      // A repaint is needed because both the selection and the caret show only while the control
      // has the focus.
      InvalidateRect(hwnd, 0, TRUE);
      KvNotifyParent(w, msg == WM_SETFOCUS ? EN_SETFOCUS : EN_KILLFOCUS);
      return 0;
    case WM_GETDLGCODE: {
      LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
      // DLGC_WANTALLKEYS is asked for only by multiline ES_WANTRETURN controls; other edits leave
      // the dialog its own key handling.
      if (Multi(w) && (w->style & ES_WANTRETURN)) code |= DLGC_WANTALLKEYS;
      return code;
    }
    case WM_PASTE: {
      // Pasted CF_TEXT goes through the limit like typing. Once OpenClipboard succeeds, the
      // clipboard is closed on every path.
      if (!OpenClipboard(hwnd)) return 0;
      HANDLE h = GetClipboardData(CF_TEXT);
      const char* text = h ? static_cast<const char*>(GlobalLock(h)) : 0;
      if (text) {
        EditReplace(w, text, 1);
        GlobalUnlock(h);
      }
      CloseClipboard();
      return 0;
    }
    case WM_CLEAR:
      EditReplace(w, "", 0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

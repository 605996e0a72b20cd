/* The COMBOBOX control: a drop-down list, shown closed, that keeps its items as a list box does. */
#include "controls.h"

/* Closed, it shows the selected item's text in a box. The CB_ messages on
 * the items go to the list box's item store. */
LRESULT CALLBACK KvComboBoxProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  // The items live in the list-box state, so the same KvListMessage code serves both controls.
  KvListState* s = KvListOf(w);
  if (!s) return DefWindowProcA(hwnd, msg, wParam, lParam);
  // CB_ messages that have a list-box twin are forwarded under the LB_ code.
  struct Map { UINT cb; UINT lb; } map[] = {
    {CB_ADDSTRING, LB_ADDSTRING}, {CB_DELETESTRING, LB_DELETESTRING}, {CB_GETCOUNT, LB_GETCOUNT},
    {CB_GETCURSEL, LB_GETCURSEL}, {CB_GETLBTEXT, LB_GETTEXT}, {CB_GETLBTEXTLEN, LB_GETTEXTLEN},
    {CB_INSERTSTRING, LB_INSERTSTRING}, {CB_RESETCONTENT, LB_RESETCONTENT}, {CB_FINDSTRING, LB_FINDSTRING},
    {CB_SELECTSTRING, LB_SELECTSTRING}, {CB_SETCURSEL, LB_SETCURSEL}, {CB_GETITEMDATA, LB_GETITEMDATA},
    {CB_SETITEMDATA, LB_SETITEMDATA}, {CB_FINDSTRINGEXACT, LB_FINDSTRINGEXACT}};
  for (size_t i = 0; i < sizeof(map) / sizeof(map[0]); i++)
    if (map[i].cb == msg) {
      DWORD sort = w->style & CBS_SORT;
      DWORD saved = w->style;
      // The style is changed for this call only, so the list code sorts only when CBS_SORT is set
      // and always works with a single selection; the real style is restored afterwards.
      w->style = (w->style & ~(LBS_SORT | LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) | (sort ? LBS_SORT : 0);
      LRESULT r = KvListMessage(w, map[i].lb, wParam, lParam);
      w->style = saved;
      // Messages that can change the selection or the items refresh the shown text; an
      // out-of-range cur gives an empty box.
      if (msg == CB_SETCURSEL || msg == CB_SELECTSTRING || msg == CB_RESETCONTENT || msg == CB_DELETESTRING) {
        w->text = s->cur >= 0 && s->cur < static_cast<int>(s->items.size()) ? s->items[s->cur].text : "";
        InvalidateRect(hwnd, 0, TRUE);
      }
      return r;
    }
  switch (msg) {
    case CB_LIMITTEXT:
      // The limit is accepted but not stored.
      return TRUE;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      if (dc) {
        RECT r;
        GetClientRect(hwnd, &r);
        HBRUSH b = KvControlColour(w, dc, WM_CTLCOLOREDIT);
        FillRect(dc, &r, b);
        RECT e = r;
        DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
        // A 16-pixel arrow button is drawn at the right edge.
        RECT arrow = {r.right - 18, r.top + 2, r.right - 2, r.bottom - 2};
        KvFillColour(dc, &arrow, GetSysColor(COLOR_BTNFACE));
        DrawEdge(dc, &arrow, EDGE_RAISED, BF_RECT);
        for (int k = 0; k < 4; k++) {
          // Four 1-pixel rows, each one pixel narrower on both sides, form a downward triangle: in
          // a 16-wide button they span 8, 6, 4 and 2 pixels, filled with colour 0, which is black.
          RECT a = {arrow.left + 4 + k, arrow.top + 5 + k, arrow.right - 4 - k, arrow.top + 6 + k};
          KvFillColour(dc, &a, 0);
        }
        HGDIOBJ old = SelectObject(dc, KvControlFont(w));
        SetBkMode(dc, TRANSPARENT);
        RECT t = {r.left + 3, r.top, arrow.left - 2, r.bottom};
        KvDrawLabel(dc, w->text.c_str(), &t, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
        SelectObject(dc, old);
      }
      EndPaint(hwnd, &ps);
      return 0;
    }
    case WM_ERASEBKGND:
      return 1;
    case WM_SETTEXT:
      return KvSetTextNow(hwnd, wParam, lParam);
    case WM_CHAR:
      // Drop-down lists take no typing; other styles append printable characters to the text and
      // report CBN_EDITCHANGE.
      if ((w->style & 3) != CBS_DROPDOWNLIST && wParam >= 32) {
        w->text += static_cast<char>(wParam);
        InvalidateRect(hwnd, 0, TRUE);
        KvNotifyParent(w, CBN_EDITCHANGE);
      }
      return 0;
    case WM_LBUTTONDOWN:
      SetFocus(hwnd);
      return 0;
    case WM_GETDLGCODE:
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

/* The STATIC control: labels, frames, rectangles, etched lines, bitmaps and icons. */
#include "controls.h"

namespace {

// Frames, plain rectangles and etched lines are drawn with system colour brushes and return before
// the parent is asked for colours. Every other type first fills the whole client area with the
// brush from KvControlColour, then draws its bitmap, icon or text over it.
void PaintStatic(KvWindow* w, HDC dc) {
  RECT r;
  GetClientRect(w->handle, &r);
  int type = static_cast<int>(w->style & SS_TYPEMASK);
  int disabled = (w->style & WS_DISABLED) != 0;
  switch (type) {
    case SS_BLACKFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITEFRAME: FrameRect(dc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); return;
    case SS_BLACKRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_3DDKSHADOW)); return;
    case SS_GRAYRECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNSHADOW)); return;
    case SS_WHITERECT: FillRect(dc, &r, GetSysColorBrush(COLOR_BTNHIGHLIGHT)); return;
    // A horizontal etched line always takes a 2-pixel band at the top of the control, whatever the
    // control's height.
    case SS_ETCHEDHORZ: { RECT e = {r.left, r.top, r.right, r.top + 2}; DrawEdge(dc, &e, EDGE_ETCHED, BF_TOP | BF_BOTTOM); return; }
    case SS_ETCHEDVERT: { RECT e = {r.left, r.top, r.left + 2, r.bottom}; DrawEdge(dc, &e, EDGE_ETCHED, BF_LEFT | BF_RIGHT); return; }
    case SS_ETCHEDFRAME: DrawEdge(dc, &r, EDGE_ETCHED, BF_RECT); return;
    default: break;
  }
  HBRUSH b = KvControlColour(w, dc, WM_CTLCOLORSTATIC);
  if (type == SS_BITMAP) {
    FillRect(dc, &r, b);
    HANDLE image = w->control;
    BITMAP bm;
    // When there is no image, or GetObjectA cannot describe it, only the background fill is left.
    // The old object is selected back into the memory DC before the DC is deleted.
    if (image && GetObjectA(image, sizeof(bm), &bm)) {
      HDC mem = CreateCompatibleDC(dc);
      HGDIOBJ old = SelectObject(mem, image);
      int x = 0, y = 0;
      // Example: in a client area 100 pixels wide, a 60-pixel bitmap starts at x = 20. A bitmap
      // larger than the control gets a negative offset and is cropped on both sides. Without
      // SS_CENTERIMAGE the bitmap sits at the top-left at its own size.
      if (w->style & SS_CENTERIMAGE) {
        x = (r.right - bm.bmWidth) / 2;
        y = (r.bottom - bm.bmHeight) / 2;
      }
      BitBlt(dc, x, y, bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
      SelectObject(mem, old);
      DeleteDC(mem);
    }
    return;
  }
  if (type == SS_ICON) {
    FillRect(dc, &r, b);
    // An icon is always drawn at the top-left; SS_CENTERIMAGE is not applied to it.
    DrawIcon(dc, 0, 0, static_cast<HICON>(w->control));
    return;
  }
  FillRect(dc, &r, b);
  HGDIOBJ oldFont = SelectObject(dc, KvControlFont(w));
  SetBkMode(dc, TRANSPARENT);
  // Only a disabled label sets its text colour here; otherwise the colour comes from
  // KvControlColour.
  if (disabled) SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
  // Centre and right alignment add to word wrap. SS_LEFTNOWORDWRAP and SS_SIMPLE replace the
  // format entirely, so their text stays on one line.
  UINT format = DT_WORDBREAK;
  if (type == SS_CENTER) format |= DT_CENTER;
  else if (type == SS_RIGHT) format |= DT_RIGHT;
  else if (type == SS_LEFTNOWORDWRAP || type == SS_SIMPLE) format = DT_SINGLELINE;
  if (w->style & SS_NOPREFIX) format |= DT_NOPREFIX;
  // A text label with SS_CENTERIMAGE loses word wrap and is centred vertically but keeps its
  // horizontal alignment: SS_CENTER gives DT_CENTER, DT_SINGLELINE and DT_VCENTER.
  if (w->style & SS_CENTERIMAGE) format = (format & ~DT_WORDBREAK) | DT_SINGLELINE | DT_VCENTER;
  KvDrawLabel(dc, w->text.c_str(), &r, format);
  SelectObject(dc, oldFont);
}

}  // namespace

LRESULT CALLBACK KvStaticProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  int type = static_cast<int>(w->style & SS_TYPEMASK);
  switch (msg) {
    case WM_NCCREATE:
      // For bitmap and icon types, the window name is a resource name loaded from the creating
      // instance. TRUE is returned without calling DefWindowProcA for these two types.
      if ((type == SS_BITMAP || type == SS_ICON)) {
        const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (cs && cs->lpszName) {
          w->control = type == SS_BITMAP ? static_cast<void*>(LoadBitmapA(cs->hInstance, cs->lpszName))
                                         : static_cast<void*>(LoadIconA(cs->hInstance, cs->lpszName));
        }
        return TRUE;
      }
      return DefWindowProcA(hwnd, msg, wParam, lParam);
    case WM_PAINT:
      return KvPaintControl(hwnd, w, PaintStatic);
    // Erasing is skipped because PaintStatic fills the whole client area itself.
    case WM_ERASEBKGND:
      return 1;
    case WM_SETTEXT:
      return KvSetTextNow(hwnd, wParam, lParam);
    // STM_SETICON carries the handle in wParam and STM_SETIMAGE in lParam. Both store it in the
    // same field and return the previous handle, which is not freed here.
    case STM_SETIMAGE: case STM_SETICON: {
      void* old = w->control;
      w->control = reinterpret_cast<void*>(msg == STM_SETICON ? wParam : lParam);
      KvRedrawNow(hwnd);
      return reinterpret_cast<LRESULT>(old);
    }
    case STM_GETIMAGE: case STM_GETICON:
      return reinterpret_cast<LRESULT>(w->control);
    case WM_GETDLGCODE:
      return DLGC_STATIC;
    // Only SS_NOTIFY labels report a button release, with notification code 0; otherwise the
    // release is swallowed.
    case WM_LBUTTONUP:
      if (w->style & SS_NOTIFY) KvNotifyParent(w, 0);
      return 0;
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

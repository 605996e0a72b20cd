/* The BUTTON control: push buttons, check boxes, radio buttons, group boxes, owner-drawn buttons. */
#include "controls.h"

#include <new>
#include <string.h>

namespace {

// Per-window state created on demand; check holds a BST_ value and image holds the handle given by
// BM_SETIMAGE.
struct ButtonState {
  int check;
  HANDLE image;
};

// Created on first use and freed through freeControl, which deletes the state but not the image;
// returns 0 when allocation fails, so callers check the pointer.
ButtonState* ButtonOf(KvWindow* w) {
  if (!w->control) {
    ButtonState* s = new (std::nothrow) ButtonState();
    if (!s) return 0;
    w->control = s;
    w->freeControl = [](KvWindow* x) { delete static_cast<ButtonState*>(x->control); x->control = 0; };
  }
  return static_cast<ButtonState*>(w->control);
}

int ButtonType(KvWindow* w) {
  return static_cast<int>(w->style & BS_TYPEMASK);
}

// These are the types for which BM_GETCHECK and BM_SETCHECK take effect.
int IsCheckType(int t) {
  return t == BS_CHECKBOX || t == BS_AUTOCHECKBOX || t == BS_3STATE || t == BS_AUTO3STATE ||
         t == BS_RADIOBUTTON || t == BS_AUTORADIOBUTTON;
}

void PaintButton(KvWindow* w, HDC dc) {
  ButtonState* s = ButtonOf(w);
  RECT r;
  GetClientRect(w->handle, &r);
  int type = ButtonType(w);
  int disabled = (w->style & WS_DISABLED) != 0;
  int focused = GetFocus() == w->handle;
  // Owner-drawn buttons paint nothing themselves: the parent gets WM_DRAWITEM with the pressed,
  // focus and disabled state, and the font is never selected.
  if (type == BS_OWNERDRAW) {
    DRAWITEMSTRUCT di;
    memset(&di, 0, sizeof(di));
    di.CtlType = ODT_BUTTON;
    di.CtlID = w->id;
    di.itemAction = ODA_DRAWENTIRE;
    di.itemState = (w->pressed ? ODS_SELECTED : 0) | (focused ? ODS_FOCUS : 0) | (disabled ? ODS_DISABLED : 0);
    di.hwndItem = w->handle;
    di.hDC = dc;
    di.rcItem = r;
    if (w->parent) SendMessageA(w->parent->handle, WM_DRAWITEM, w->id, reinterpret_cast<LPARAM>(&di));
    return;
  }
  HGDIOBJ oldFont = SelectObject(dc, KvControlFont(w));
  if (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON || type == BS_USERBUTTON) {
    KvControlColour(w, dc, WM_CTLCOLORBTN);
    KvFillColour(dc, &r, GetSysColor(COLOR_BTNFACE));
    KvDrawPushFrame(dc, &r, w->pressed, type == BS_DEFPUSHBUTTON);
    RECT t = r;
    // Pressed content shifts one pixel right and down.
    if (w->pressed) OffsetRect(&t, 1, 1);
    SetBkMode(dc, TRANSPARENT);
    // The bitmap is centred in t; a 20-wide image in a 76-wide rect starts 28 pixels in.
    if ((w->style & BS_BITMAP) && s && s->image) {
      BITMAP bm;
      if (GetObjectA(s->image, sizeof(bm), &bm)) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ ob = SelectObject(mem, s->image);
        BitBlt(dc, t.left + (t.right - t.left - bm.bmWidth) / 2, t.top + (t.bottom - t.top - bm.bmHeight) / 2,
               bm.bmWidth, bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, ob);
        DeleteDC(mem);
      }
    } else {
      SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
      KvDrawLabel(dc, w->text.c_str(), &t, DT_SINGLELINE | DT_CENTER | DT_VCENTER);
    }
    if (focused) {
      RECT f = r;
      // The focus rectangle is drawn 4 pixels inside the frame.
      InflateRect(&f, -4, -4);
      DrawFocusRect(dc, &f);
    }
  } else if (type == BS_GROUPBOX) {
    HBRUSH b = KvControlColour(w, dc, WM_CTLCOLORSTATIC);
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    RECT frame = r;
    // The frame starts half a text height down so the etched line runs through the caption; a
    // tmHeight of 16 lowers it by 8.
    frame.top += tm.tmHeight / 2;
    RECT e = frame;
    DrawEdge(dc, &e, EDGE_ETCHED, BF_RECT);
    if (!w->text.empty()) {
      RECT t = {r.left + 8, r.top, r.right - 8, r.top + tm.tmHeight};
      RECT calc = t;
      KvDrawLabel(dc, w->text.c_str(), &calc, DT_SINGLELINE | DT_CALCRECT);
      // The caption's measured width, plus 2 pixels on each side, is filled with the control brush
      // to hide the line behind the text.
      RECT back = {t.left - 2, t.top, calc.right + 2, t.bottom};
      FillRect(dc, &back, b);
      SetBkMode(dc, TRANSPARENT);
      SetTextColor(dc, GetSysColor(disabled ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
      KvDrawLabel(dc, w->text.c_str(), &t, DT_SINGLELINE);
    }
  } else {
    HBRUSH b = KvControlColour(w, dc, WM_CTLCOLORSTATIC);
    // This colour is read after KvControlColour has set up dc, and is used for enabled labels.
    COLORREF textColour = GetTextColor(dc);
    FillRect(dc, &r, b);
    int box = 13;
    int radio = type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON;
    // BS_LEFTTEXT puts the 13-pixel box at the right edge and the text to its left.
    int left = (w->style & BS_LEFTTEXT) ? r.right - box : r.left;
    // The box is centred vertically; a client height of 21 gives a box from top + 4 to top + 17.
    RECT bx = {left, r.top + (r.bottom - r.top - box) / 2, left + box, r.top + (r.bottom - r.top - box) / 2 + box};
    KvFillColour(dc, &bx, GetSysColor(disabled ? COLOR_BTNFACE : COLOR_WINDOW));
    if (radio) {
      FrameRect(dc, &bx, GetSysColorBrush(COLOR_BTNSHADOW));
    } else {
      RECT e = bx;
      DrawEdge(dc, &e, EDGE_SUNKEN, BF_RECT);
    }
    // check & 3 is non-zero for both checked and indeterminate; indeterminate draws the mark in
    // grey.
    if (s && (s->check & 3)) {
      COLORREF mark = s->check == BST_INDETERMINATE ? GetSysColor(COLOR_GRAYTEXT) : GetSysColor(COLOR_WINDOWTEXT);
      if (radio) {
        // The radio dot is the box inset by 4, a 5 by 5 square.
        RECT dot = {bx.left + 4, bx.top + 4, bx.right - 4, bx.bottom - 4};
        KvFillColour(dc, &dot, mark);
      } else {
        for (int i = 0; i < 7; i++) {
          int x = bx.left + 3 + i;
          // The check mark is seven 3-pixel columns whose tops fall from 5 to 7 for i = 0 to 2,
          // then rise through 8, 7, 6, 5 for i = 3 to 6.
          int y = i < 3 ? bx.top + 5 + i : bx.top + 9 - (i - 2);
          RECT m = {x, y, x + 1, y + 3};
          KvFillColour(dc, &m, mark);
        }
      }
    }
    RECT t = r;
    if (w->style & BS_LEFTTEXT) t.right = bx.left - 4;
    else t.left = bx.right + 4;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, disabled ? GetSysColor(COLOR_GRAYTEXT) : textColour);
    KvDrawLabel(dc, w->text.c_str(), &t, DT_SINGLELINE | DT_VCENTER);
    if (focused) {
      RECT calc = t;
      KvDrawLabel(dc, w->text.c_str(), &calc, DT_SINGLELINE | DT_CALCRECT);
      // The focus rectangle hugs the measured text, centred vertically in t, with 1 pixel of
      // margin around it.
      RECT f = {t.left - 1, t.top + (t.bottom - t.top - (calc.bottom - calc.top)) / 2 - 1, calc.right + 1, 0};
      f.bottom = f.top + (calc.bottom - calc.top) + 2;
      DrawFocusRect(dc, &f);
    }
  }
  SelectObject(dc, oldFont);
}

void ButtonClicked(KvWindow* w) {
  HWND h = w->handle;
  ButtonState* s = ButtonOf(w);
  int type = ButtonType(w);
  // An auto check box toggles between 0 and 1, with indeterminate becoming 0; an auto 3-state
  // button cycles 0, 1, 2, 0.
  if (s && type == BS_AUTOCHECKBOX) s->check = s->check ? 0 : 1;
  else if (s && type == BS_AUTO3STATE) s->check = (s->check + 1) % 3;
  else if (s && type == BS_AUTORADIOBUTTON && !s->check) {
    // Clear the other automatic radio buttons of the group.
    if (w->parent) {
      // The group is every sibling under the same parent with this class and the automatic radio
      // type.
      std::vector<KvWindow*>& sib = w->parent->children;
      for (size_t i = 0; i < sib.size(); i++)
        if (sib[i] != w && sib[i]->cls == w->cls && ButtonType(sib[i]) == BS_AUTORADIOBUTTON && ButtonOf(sib[i])) {
          ButtonOf(sib[i])->check = 0;
          InvalidateRect(sib[i]->handle, 0, TRUE);
        }
    }
    s->check = 1;
  }
  InvalidateRect(h, 0, TRUE);
  // BN_CLICKED is sent for every button type, after the state has changed.
  KvNotifyParent(w, BN_CLICKED);
}

}  // namespace

LRESULT CALLBACK KvButtonProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  KvWindow* w = KvWin(hwnd);
  if (!w) return 0;
  ButtonState* s = ButtonOf(w);
  int type = ButtonType(w);
  switch (msg) {
    case WM_PAINT:
      return KvPaintControl(hwnd, w, PaintButton);
    case WM_ERASEBKGND:
      // Painting fills the whole client area, so background erasing is skipped.
      return 1;
    case WM_LBUTTONDOWN:
      if (type != BS_GROUPBOX) {
        SetFocus(hwnd);
        // The window is looked up again after SetFocus, and w is not used if the window no longer
        // exists.
        if (!KvWin(hwnd)) return 0;
        w->pressed = 1;
        InvalidateRect(hwnd, 0, TRUE);
      }
      return 0;
    case WM_LBUTTONUP:
      // Only a press that began on this button produces a click; WM_KILLFOCUS cancels the press.
      if (w->pressed) {
        w->pressed = 0;
        ButtonClicked(w);
      }
      return 0;
    case WM_KEYDOWN:
      if (wParam == VK_SPACE && type != BS_GROUPBOX) {
        w->pressed = 1;
        InvalidateRect(hwnd, 0, TRUE);
      }
      return 0;
    case WM_KEYUP:
      if (wParam == VK_SPACE && w->pressed) {
        w->pressed = 0;
        ButtonClicked(w);
      }
      return 0;
    case BM_CLICK:
      SendMessageA(hwnd, WM_LBUTTONDOWN, 0, 0);
      // The release is sent only if the press left the window alive.
      if (KvWin(hwnd)) SendMessageA(hwnd, WM_LBUTTONUP, 0, 0);
      return 0;
    case BM_GETCHECK:
      return s && IsCheckType(type) ? s->check : 0;
    case BM_SETCHECK:
      if (s && IsCheckType(type)) {
        // Only the low two bits are kept, so the stored value stays within 0 to 3.
        s->check = static_cast<int>(wParam) & 3;
        InvalidateRect(hwnd, 0, TRUE);
      }
      return 0;
    case BM_GETSTATE:
      return (s ? s->check : 0) | (w->pressed ? BST_PUSHED : 0) | (GetFocus() == hwnd ? BST_FOCUS : 0);
    case BM_SETSTATE:
      w->pressed = wParam ? 1 : 0;
      InvalidateRect(hwnd, 0, TRUE);
      return 0;
    case BM_SETSTYLE:
      // Replaces the low 16 bits of the style, which hold the BS_ type; LOWORD(lParam) asks for a
      // redraw.
      w->style = (w->style & ~0xFFFFu) | (static_cast<DWORD>(wParam) & 0xFFFF);
      if (LOWORD(lParam)) InvalidateRect(hwnd, 0, TRUE);
      return 0;
    case BM_SETIMAGE: {
      if (!s) return 0;
      HANDLE old = s->image;
      s->image = reinterpret_cast<HANDLE>(lParam);
      InvalidateRect(hwnd, 0, TRUE);
      // The previous handle is returned, and the control never deletes either handle.
      return reinterpret_cast<LRESULT>(old);
    }
    case BM_GETIMAGE:
      return s ? reinterpret_cast<LRESULT>(s->image) : 0;
    case WM_GETDLGCODE:
      if (type == BS_DEFPUSHBUTTON) return DLGC_BUTTON | DLGC_DEFPUSHBUTTON;
      if (type == BS_PUSHBUTTON) return DLGC_BUTTON | DLGC_UNDEFPUSHBUTTON;
      if (type == BS_GROUPBOX) return DLGC_STATIC;
      if (type == BS_RADIOBUTTON || type == BS_AUTORADIOBUTTON) return DLGC_BUTTON | DLGC_RADIOBUTTON;
      return DLGC_BUTTON;
    case WM_SETFOCUS: case WM_KILLFOCUS:
      if (msg == WM_KILLFOCUS) w->pressed = 0;
      InvalidateRect(hwnd, 0, TRUE);
      return 0;
    case WM_SETTEXT:
      return KvSetTextNow(hwnd, wParam, lParam);
    default:
      return DefWindowProcA(hwnd, msg, wParam, lParam);
  }
}

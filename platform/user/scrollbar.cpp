/* The SCROLLBAR control: a track only; the windows that have scroll bars draw them. */
#include "user_internal.h"

LRESULT CALLBACK KvScrollBarProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_PAINT) {
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(hwnd, &ps);
    if (dc) {
      RECT r;
      GetClientRect(hwnd, &r);
      KvFillColour(dc, &r, RGB(230, 228, 224));
    }
    EndPaint(hwnd, &ps);
    return 0;
  }
  return DefWindowProcA(hwnd, msg, wParam, lParam);
}

/* The standard controls' shared helpers and the registration of the system window classes. */
#include "controls.h"

#include <string.h>

HFONT KvControlFont(KvWindow* w) {
  return w->font ? w->font : KvDefaultGuiFont();
}

void KvNotifyParent(KvWindow* w, int code) {
  if (!w->parent) return;
  SendMessageA(w->parent->handle, WM_COMMAND, MAKELONG(w->id, code), reinterpret_cast<LPARAM>(w->handle));
}

void KvRedrawNow(HWND h) {
  KvWindow* w = KvWin(h);
  if (!w) return;
  InvalidateRect(h, 0, TRUE);
  if (!KvReallyVisible(w)) return;
  // Windows draws the control at once. Here the pixels show only to a
  // watch of the scripted user, which looks as drawing ends, and to
  // whatever reads them (a snapshot, GetPixel, a copy from the window):
  // without a watch the drawing waits until they are read or the message
  // loop paints. A progress dialog sets a new text for every file.
  if (KvScriptWatching()) KvUpdateTree(w);
  else KvDeferPaint();
}

LRESULT KvSetTextNow(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  // The text it shows already, on a control drawn since: drawing it again
  // would put the same pixels back (a progress dialog sets the same texts
  // for every file).
  KvWindow* w = KvWin(hwnd);
  const char* text = lParam ? reinterpret_cast<const char*>(lParam) : "";
  if (w && w->parent && !w->invalid && !w->ncInvalid && w->text == text) return TRUE;
  LRESULT r = DefWindowProcA(hwnd, WM_SETTEXT, wParam, lParam);
  KvRedrawNow(hwnd);
  return r;
}

LRESULT KvPaintControl(HWND hwnd, KvWindow* w, void (*paint)(KvWindow*, HDC)) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  if (dc) paint(w, dc);
  EndPaint(hwnd, &ps);
  return 0;
}

LRESULT KvCreateSunken(HWND hwnd, KvWindow* w, UINT msg, WPARAM wParam, LPARAM lParam) {
  LRESULT r = DefWindowProcA(hwnd, msg, wParam, lParam);
  if (w->style & WS_BORDER) {
    w->style &= ~WS_BORDER;
    w->exStyle |= WS_EX_CLIENTEDGE;
  }
  return r;
}

void KvRegisterSystemClasses(void) {
  static int done;
  if (done) return;
  done = 1;
  struct Entry {
    const char* name;
    WNDPROC proc;
    int extra;
  } entries[] = {
    {"Button", KvButtonProc, 0},  {"Edit", KvEditProc, 0},        {"Static", KvStaticProc, 0},
    {"ListBox", KvListBoxProc, 0}, {"#32770", KvDialogClassProc, 30}, {"SysTabControl32", KvTabProc, 0},
    {"ComboBox", KvComboBoxProc, 0}, {"ScrollBar", KvScrollBarProc, 0},
  };
  kv_registering_system_classes = 1;
  for (size_t i = 0; i < sizeof(entries) / sizeof(entries[0]); i++) {
    WNDCLASSA wc;
    memset(&wc, 0, sizeof(wc));
    wc.style = CS_GLOBALCLASS;
    wc.lpfnWndProc = entries[i].proc;
    wc.cbWndExtra = entries[i].extra;
    wc.hCursor = LoadCursorA(0, IDC_ARROW);
    wc.lpszClassName = entries[i].name;
    RegisterClassA(&wc);
  }
  kv_registering_system_classes = 0;
}

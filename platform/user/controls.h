/* What the files of the standard controls share. The controls draw in the
 * plain Windows look, ask their parent for colours (WM_CTLCOLOR...),
 * notify it through WM_COMMAND and, for owner-drawn buttons, let it draw
 * them (WM_DRAWITEM). */
#ifndef KV_PLATFORM_USER_CONTROLS_H
#define KV_PLATFORM_USER_CONTROLS_H

#include "user_internal.h"

#include <string>
#include <vector>

/* The control's own font, or the default GUI font. */
HFONT KvControlFont(KvWindow* w);
/* WM_COMMAND to the parent with the control's id and a notification code. */
void KvNotifyParent(KvWindow* w, int code);
/* Text set on a control shows at once: the programs that set texts while
 * they work do not pump messages. */
void KvRedrawNow(HWND h);
/* WM_SETTEXT of the controls that show their new text at once. */
LRESULT KvSetTextNow(HWND hwnd, WPARAM wParam, LPARAM lParam);
/* WM_PAINT of the controls that draw their whole client area with one
 * painter. */
LRESULT KvPaintControl(HWND hwnd, KvWindow* w, void (*paint)(KvWindow*, HDC));
/* WM_NCCREATE of the controls that draw a border as a sunken 3D edge. */
LRESULT KvCreateSunken(HWND hwnd, KvWindow* w, UINT msg, WPARAM wParam, LPARAM lParam);

/* The items of a list box; a combo box keeps its items the same way. */
struct KvListItem {
  std::string text;
  LPARAM data;
  int selected;
};

struct KvListState {
  std::vector<KvListItem> items;
  int cur;
  int top;
};

/* The list state of a list box or combo box, made on first use; null when
 * out of memory. */
KvListState* KvListOf(KvWindow* w);
/* The LB_ messages on the items (LB_ADDSTRING to LB_FINDSTRINGEXACT). */
LRESULT KvListMessage(KvWindow* w, UINT msg, WPARAM wParam, LPARAM lParam);

#endif

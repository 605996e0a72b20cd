/* The dialog templates of one program as its code relies on them: every
 * control the code looks up by id, with the class and kind the code treats
 * it as. One table per program (setup_templates.cpp, unkv2_templates.cpp);
 * the test program of each is linked with that program's resources. */
#ifndef KV_TESTS_RESOURCES_TEMPLATES_H
#define KV_TESTS_RESOURCES_TEMPLATES_H

#include <windows.h>

#include "resources/resource_ids.h"

/* A kind of control: its window class, the style bits under typeMask that
 * must equal type, the bits of flags that must all be set, and whether it
 * has a border (WS_BORDER, which dialogs may turn into a sunken client
 * edge for edits). */
struct ControlKind {
  const char* className;
  DWORD typeMask;
  DWORD type;
  DWORD flags;
  int bordered;
};

inline constexpr DWORD kEditTypeMask = ES_MULTILINE | ES_PASSWORD | ES_READONLY;

inline constexpr ControlKind kPushButton = {"Button", BS_TYPEMASK, BS_PUSHBUTTON, WS_TABSTOP, 0};
inline constexpr ControlKind kCheckBox = {"Button", BS_TYPEMASK, BS_AUTOCHECKBOX, WS_TABSTOP, 0};
inline constexpr ControlKind kGroupBox = {"Button", BS_TYPEMASK, BS_GROUPBOX, 0, 0};
inline constexpr ControlKind kText = {"Static", SS_TYPEMASK, SS_LEFT, 0, 0};
inline constexpr ControlKind kCentredText = {"Static", SS_TYPEMASK, SS_CENTER, 0, 0};
inline constexpr ControlKind kGreyLine = {"Static", SS_TYPEMASK, SS_GRAYFRAME, 0, 0};
inline constexpr ControlKind kBlackFrame = {"Static", SS_TYPEMASK, SS_BLACKFRAME, 0, 0};
/* A one-line field, typed in visibly and scrolling sideways. */
inline constexpr ControlKind kField = {"Edit", kEditTypeMask, 0, WS_TABSTOP | ES_AUTOHSCROLL, 1};
/* A long text shown with a vertical scroll bar. */
inline constexpr ControlKind kTextView = {"Edit", kEditTypeMask, ES_MULTILINE, WS_TABSTOP | WS_VSCROLL, 1};

struct ControlRow {
  int templateId;
  int id;
  const ControlKind* kind;
};

/* caption: the window text of a top-level dialog; null for a page, a hidden
 * child dialog that the wizard places in its frame. */
struct TemplateRow {
  int id;
  const char* caption;
};

/* The program's own templates (besides the wizard frame, which both carry)
 * and their controls. */
extern const TemplateRow kProgramTemplates[];
extern const int kProgramTemplateCount;
extern const ControlRow kProgramControls[];
extern const int kProgramControlCount;
/* The side picture's resource id, or 0 for a program without one. */
extern const int kProgramSidePicture;

#endif

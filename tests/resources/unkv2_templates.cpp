// The uninstaller's own template: its progress dialog.
#include "templates.h"

// One top-level dialog; its window text must read "Installing".
const TemplateRow kProgramTemplates[] = {
  {IDD_UNINSTALL_PROGRESS, "Installing"},
};
const int kProgramTemplateCount = sizeof(kProgramTemplates) / sizeof(kProgramTemplates[0]);

const ControlRow kProgramControls[] = {
  {IDD_UNINSTALL_PROGRESS, IDC_UNINSTALL_ACTION, &kText},
  {IDD_UNINSTALL_PROGRESS, IDC_UNINSTALL_ITEM, &kText},
  {IDD_UNINSTALL_PROGRESS, IDC_UNINSTALL_BAR, &kBlackFrame},
  {IDD_UNINSTALL_PROGRESS, IDC_UNINSTALL_PERCENT, &kCentredText},
};
const int kProgramControlCount = sizeof(kProgramControls) / sizeof(kProgramControls[0]);

// Zero, so the layout test checks no picture; with no pages either, it skips.
const int kProgramSidePicture = 0;

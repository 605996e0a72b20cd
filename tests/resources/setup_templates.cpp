// The setup program's own templates: the wizard's pages, Zorva's settings
// pages and the progress dialog.
#include "templates.h"

// Setup's template table: a null caption marks a page, which the test makes as a hidden child of
// the wizard frame; a caption marks a top-level dialog whose window text must equal it (here only
// IDD_PROGRESS). IDD_WIZARD is left out because the test makes it first itself.
const TemplateRow kProgramTemplates[] = {
  {IDD_WELCOME, 0},  {IDD_PASSWORD, 0}, {IDD_README, 0}, {IDD_LICENCE, 0},
  {IDD_DESTINATION, 0}, {IDD_READY, 0},  {IDD_COMPLETED, 0}, {IDD_PROGRESS, "Installing"},
  {IDD_SERVICES, 0}, {IDD_MAIL, 0},     {IDD_NEWS, 0},    {IDD_DNS, 0},
  {IDD_CACHE, 0},
};
// Derived from the array size, so adding a row needs no other change.
const int kProgramTemplateCount = sizeof(kProgramTemplates) / sizeof(kProgramTemplates[0]);

// The test counts the rows of each template and expects exactly that many child windows. Every
// child of a template must be listed, static labels included, or the count check fails.
const ControlRow kProgramControls[] = {
  {IDD_WELCOME, IDC_TITLE, &kText},
  {IDD_WELCOME, IDC_TITLE_LINE, &kGreyLine},
  {IDD_WELCOME, IDC_TEXT1, &kText},
  {IDD_WELCOME, IDC_TEXT2, &kText},
  {IDD_WELCOME, IDC_TEXT3, &kText},
  {IDD_WELCOME, IDC_TEXT4, &kText},
  {IDD_WELCOME, IDC_TEXT5, &kText},

  {IDD_PASSWORD, IDC_TITLE, &kText},
  {IDD_PASSWORD, IDC_TITLE_LINE, &kGreyLine},
  {IDD_PASSWORD, IDC_TEXT1, &kText},
  {IDD_PASSWORD, IDC_TEXT2, &kText},
  {IDD_PASSWORD, IDC_PASSWORD, &kField},

  {IDD_README, IDC_TITLE, &kText},
  {IDD_README, IDC_TITLE_LINE, &kGreyLine},
  {IDD_README, IDC_TEXTVIEW, &kTextView},

  {IDD_LICENCE, IDC_TITLE, &kText},
  {IDD_LICENCE, IDC_TITLE_LINE, &kGreyLine},
  {IDD_LICENCE, IDC_TEXTVIEW, &kTextView},
  {IDD_LICENCE, IDC_ACCEPT, &kCheckBox},

  {IDD_DESTINATION, IDC_TITLE, &kText},
  {IDD_DESTINATION, IDC_TITLE_LINE, &kGreyLine},
  {IDD_DESTINATION, IDC_TEXT1, &kText},
  {IDD_DESTINATION, IDC_TEXT2, &kGroupBox},
  {IDD_DESTINATION, IDC_DESTINATION, &kField},

  {IDD_READY, IDC_TITLE, &kText},
  {IDD_READY, IDC_TITLE_LINE, &kGreyLine},
  {IDD_READY, IDC_TEXT1, &kText},
  {IDD_READY, IDC_TEXT2, &kText},

  {IDD_COMPLETED, IDC_TITLE, &kText},
  {IDD_COMPLETED, IDC_TITLE_LINE, &kGreyLine},
  {IDD_COMPLETED, IDC_TEXT1, &kText},
  {IDD_COMPLETED, IDC_TEXT2, &kText},

  {IDD_PROGRESS, IDC_PROGRESS_ACTION, &kText},
  {IDD_PROGRESS, IDC_PROGRESS_ITEM, &kText},
  {IDD_PROGRESS, IDC_PROGRESS_BAR, &kBlackFrame},
  {IDD_PROGRESS, IDC_PROGRESS_PERCENT, &kCentredText},

  {IDD_SERVICES, IDC_TITLE, &kText},
  {IDD_SERVICES, IDC_TITLE_LINE, &kGreyLine},
  {IDD_SERVICES, IDC_TEXT1, &kText},
  {IDD_SERVICES, IDC_HTTP, &kCheckBox},
  {IDD_SERVICES, IDC_FTP, &kCheckBox},
  {IDD_SERVICES, IDC_SOCKS, &kCheckBox},
  {IDD_SERVICES, IDC_TELNET, &kCheckBox},
  {IDD_SERVICES, IDC_REALMEDIA, &kCheckBox},
  {IDD_SERVICES, IDC_VDOLIVE, &kCheckBox},

  {IDD_MAIL, IDC_TITLE, &kText},
  {IDD_MAIL, IDC_TITLE_LINE, &kGreyLine},
  {IDD_MAIL, IDC_TEXT1, &kText},
  {IDD_MAIL, IDC_TEXT2, &kGroupBox},
  {IDD_MAIL, IDC_TEXT3, &kText},
  {IDD_MAIL, IDC_TEXT4, &kText},
  {IDD_MAIL, IDC_SMTP_SERVER, &kField},

  {IDD_NEWS, IDC_TITLE, &kText},
  {IDD_NEWS, IDC_TITLE_LINE, &kGreyLine},
  {IDD_NEWS, IDC_TEXT1, &kText},
  {IDD_NEWS, IDC_TEXT2, &kText},
  {IDD_NEWS, IDC_TEXT3, &kGroupBox},
  {IDD_NEWS, IDC_TEXT4, &kText},
  {IDD_NEWS, IDC_NEWS_SERVER, &kField},
  {IDD_NEWS, IDC_TEXT5, &kText},
  {IDD_NEWS, IDC_NEWS_PORT, &kField},
  {IDD_NEWS, IDC_TEXT6, &kGroupBox},
  {IDD_NEWS, IDC_TEXT7, &kText},
  {IDD_NEWS, IDC_IRC_SERVER, &kField},
  {IDD_NEWS, IDC_TEXT8, &kText},
  {IDD_NEWS, IDC_IRC_PORT, &kField},

  {IDD_DNS, IDC_TITLE, &kText},
  {IDD_DNS, IDC_TITLE_LINE, &kGreyLine},
  {IDD_DNS, IDC_TEXT1, &kText},
  {IDD_DNS, IDC_TEXT2, &kText},
  {IDD_DNS, IDC_TEXT3, &kText},
  {IDD_DNS, IDC_DNS_SERVER, &kField},

  // No check box IDC_CACHE_OPTION: the wizard asks for one, and must get none.
  {IDD_CACHE, IDC_TITLE, &kText},
  {IDD_CACHE, IDC_TITLE_LINE, &kGreyLine},
  {IDD_CACHE, IDC_TEXT1, &kText},
  {IDD_CACHE, IDC_TEXT2, &kGroupBox},
  {IDD_CACHE, IDC_TEXT3, &kText},
  {IDD_CACHE, IDC_CACHE_SIZE, &kField},
  {IDD_CACHE, IDC_TEXT4, &kText},
};
const int kProgramControlCount = sizeof(kProgramControls) / sizeof(kProgramControls[0]);

// Nonzero, so the layout test loads this bitmap and requires kPictureLeft plus its width to reach
// at most kPageLeft: 5 + width ≤ 135, so at most 130 pixels wide.
const int kProgramSidePicture = IDB_SIDE;

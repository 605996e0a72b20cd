/* Resource numbers of the setup program and the uninstaller: dialog
 * templates, their controls, and the wizard's side picture. Shared by the
 * resource scripts and the code that looks the resources up; plain
 * #defines, so that the resource compiler reads it too. */
#ifndef KV_RESOURCES_RESOURCE_IDS_H
#define KV_RESOURCES_RESOURCE_IDS_H

/* The wizard's side picture. */
#define IDB_SIDE 129

/* Setup program: the wizard frame, its pages and the progress dialog. The
 * standard pages and the progress dialog are numbered from the page base. */
#define KV_PAGE_BASE 1000
#define IDD_WIZARD 1001
#define IDD_WELCOME 1002      /* base + 2 */
#define IDD_PASSWORD 1003     /* base + 3 */
#define IDD_README 1004       /* base + 4 */
#define IDD_LICENCE 1005      /* base + 5 */
#define IDD_DESTINATION 1006  /* base + 6 */
#define IDD_READY 1007        /* base + 7 */
#define IDD_COMPLETED 1008    /* base + 8 */
#define IDD_PROGRESS 1009     /* base + 9 */
#define IDD_SERVICES 1010
#define IDD_MAIL 1011
#define IDD_NEWS 1012
#define IDD_DNS 1013
#define IDD_CACHE 1014

/* Uninstaller: its progress dialog (and an unused frame under 1001). */
#define IDD_UNINSTALL_FRAME 1001
#define IDD_UNINSTALL_PROGRESS 1014

/* Wizard frame. */
#define IDC_BACK 101
#define IDC_NEXT 102
#define IDC_FRAME_LINE 202

/* Every page: title and the line under it; the texts below them. */
#define IDC_TITLE 202
#define IDC_TITLE_LINE 203
#define IDC_TEXT1 204
#define IDC_TEXT2 205
#define IDC_TEXT3 206
#define IDC_TEXT4 207
#define IDC_TEXT5 208
#define IDC_TEXT6 209
#define IDC_TEXT7 210
#define IDC_TEXT8 211

/* Setup progress dialog. */
#define IDC_PROGRESS_ACTION 217
#define IDC_PROGRESS_ITEM 218
#define IDC_PROGRESS_BAR 219
#define IDC_PROGRESS_PERCENT 220

/* Standard pages. */
#define IDC_DESTINATION 221
#define IDC_TEXTVIEW 238
#define IDC_ACCEPT 239
#define IDC_PASSWORD 240

/* Product settings pages. */
#define IDC_HTTP 222
#define IDC_FTP 223
#define IDC_SOCKS 224
#define IDC_TELNET 225
#define IDC_REALMEDIA 226
#define IDC_VDOLIVE 227
#define IDC_SMTP_SERVER 228
#define IDC_NEWS_SERVER 229
#define IDC_NEWS_PORT 230
#define IDC_IRC_SERVER 231
#define IDC_IRC_PORT 232
#define IDC_DNS_SERVER 233
#define IDC_CACHE_OPTION 234 /* asked for by the wizard; no page has it */
#define IDC_CACHE_SIZE 235

/* Uninstaller progress dialog. */
#define IDC_UNINSTALL_ACTION 249
#define IDC_UNINSTALL_ITEM 250
#define IDC_UNINSTALL_BAR 251
#define IDC_UNINSTALL_PERCENT 252

#endif

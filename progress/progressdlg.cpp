// The progress dialog: centred on the screen, its bar painted directly.
#include "progressdlg.h"

#include <stdio.h>
#include <stdlib.h>

#include "resources/resource_ids.h"

VEK_BEGIN_MESSAGE_MAP(CProgressDlg, CDialog)
VEK_END_MESSAGE_MAP()

// The setup program and the uninstaller carry the dialog under different
// template numbers with different control numbers; the template decides.
struct ProgressLayout {
    int templateId;
    int bar;
    int percent;
};

static const ProgressLayout s_layouts[] = {
    {IDD_PROGRESS, IDC_PROGRESS_BAR, IDC_PROGRESS_PERCENT},
    {IDD_UNINSTALL_PROGRESS, IDC_UNINSTALL_BAR, IDC_UNINSTALL_PERCENT},
};

// Reads the template name as a decimal number, so "1009" picks the setup's row; null when no row
// has that number, and SetPosition then does nothing.
static const ProgressLayout* LayoutOf(const char* templateName)
{
    int id = atoi(templateName);
    for (unsigned i = 0; i < sizeof(s_layouts) / sizeof(s_layouts[0]); ++i)
        if (s_layouts[i].templateId == id)
            return &s_layouts[i];
    return 0;
}

// Colour of the bar: blue 200.
#define KV_BAR_COLOUR 0xC80000

CProgressDlg::CProgressDlg(CWnd* parent) : CDialog()
{
    m_hWndOwner = parent ? parent->m_hWnd : 0;
}

CProgressDlg::~CProgressDlg()
{
}

int CProgressDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    return 1;
}

int CProgressDlg::ShowWindow(int command)
{
    int result = CDialog::ShowWindow(command);
    // Hiding needs no repaint; every other command makes the dialog and its children paint at
    // once.
    if (command != SW_HIDE && m_hWnd)
        ::RedrawWindow(m_hWnd, 0, 0, RDW_UPDATENOW | RDW_ALLCHILDREN);
    return result;
}

void CProgressDlg::SetPosition(int current, int total)
{
    // Looked up on each call, because the two programs share this class under different templates.
    const ProgressLayout* layout = LayoutOf(m_szTemplate);
    if (!layout || total <= 0)
        return;
    HWND bar = ::GetDlgItem(m_hWnd, layout->bar);
    HDC dc = ::GetDC(bar);

    // Integer division rounds down: 37 of 120 shows 30 (3700 / 120).
    int percent = current * 100 / total;
    char text[16];
    snprintf(text, sizeof(text), "%u%%", (unsigned)percent);
    ::SetDlgItemTextA(m_hWnd, layout->percent, text);

    RECT frame;
    ::GetWindowRect(bar, &frame);
    int width = frame.right - frame.left;
    int height = frame.bottom - frame.top;
    // The fill keeps a one-pixel border inside the frame, and its right edge moves with current:
    // for a frame 202 pixels wide at 37 of 120, it ends at x = 201 * 37 / 120 = 61.
    RECT fill = {1, 1, (width - 1) * current / total, height - 1};
    HBRUSH brush = ::CreateSolidBrush(KV_BAR_COLOUR);
    // Without a device context, only the percentage text changes.
    if (dc)
        ::FillRect(dc, &fill, brush);
    ::DeleteObject(brush);
    if (dc)
        ::ReleaseDC(bar, dc);
}

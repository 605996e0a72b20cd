// The progress dialog of both programs: the percentage and the bar that
// SetPosition paints straight onto the frame control, read back as pixels.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>

#include "classlib/winapp.h"
#include "progress/progressdlg.h"
#include "pump.h"
#include "resources/resource_ids.h"

namespace {

class ProgressTestApp : public CWinApp
{
public:
    ProgressTestApp() { m_hInstance = ::GetModuleHandleA(0); }
} g_app;

const COLORREF kBar = RGB(0, 0, 200);

void Pump()
{
    KvPumpQueued(0);
}

}  // namespace

TEST(ProgressDialog, PercentAndBar)
{
    struct Form {
        int templateId, bar, percent;
    } forms[] = {{IDD_PROGRESS, IDC_PROGRESS_BAR, IDC_PROGRESS_PERCENT},
                 {IDD_UNINSTALL_PROGRESS, IDC_UNINSTALL_BAR, IDC_UNINSTALL_PERCENT}};
    // Positions shown one after the other, the text expected, and the
    // bar's right end (exclusive) as a fraction of the frame's width - 1.
    struct Step {
        int current, total;
        const char* text;
        int num, den;
    } steps[] = {{0, 7, "0%", 0, 1},  {1, 3, "33%", 1, 3}, {2, 3, "66%", 2, 3},
                 {1, 3, "33%", 2, 3},  // a smaller position leaves the longer bar
                 {7, 7, "100%", 1, 1}};
    for (const Form& f : forms) {
        CProgressDlg dlg(0);
        ASSERT_EQ(dlg.Create(f.templateId, 0), 1) << f.templateId;
        dlg.ShowWindow(SW_SHOW);
        ::UpdateWindow(dlg.m_hWnd);
        Pump();
        char caption[32] = "";
        ::GetWindowTextA(dlg.m_hWnd, caption, sizeof(caption));
        EXPECT_STREQ(caption, "Installing");

        HWND bar = ::GetDlgItem(dlg.m_hWnd, f.bar);
        RECT r;
        ::GetWindowRect(bar, &r);
        int width = r.right - r.left, height = r.bottom - r.top;
        ASSERT_GT(width, 10);
        int widest = 0;  // the longest bar painted so far
        for (const Step& s : steps) {
            std::string what = std::to_string(f.templateId) + ": " + std::to_string(s.current) + " of " +
                               std::to_string(s.total);
            dlg.SetPosition(s.current, s.total);
            char text[16] = "";
            ::GetDlgItemTextA(dlg.m_hWnd, f.percent, text, sizeof(text));
            EXPECT_STREQ(text, s.text) << what;
            int right = (width - 1) * s.num / s.den;
            if (right > widest)
                widest = right;
            HDC dc = ::GetDC(bar);
            int middle = height / 2;
            if (widest > 1) {
                EXPECT_EQ(::GetPixel(dc, 1, 1), kBar) << what;
                EXPECT_EQ(::GetPixel(dc, widest - 1, height - 2), kBar) << what;
            }
            // The 1-pixel frame keeps its own colour (the one Windows draws
            // black frames with), and what lies right of the bar stays
            // unpainted.
            EXPECT_EQ(::GetPixel(dc, 0, middle), ::GetSysColor(COLOR_3DDKSHADOW)) << what;
            EXPECT_NE(::GetPixel(dc, 1, 0), kBar) << what;
            EXPECT_NE(::GetPixel(dc, 1, height - 1), kBar) << what;
            EXPECT_NE(::GetPixel(dc, widest, middle), kBar) << what;
            ::ReleaseDC(bar, dc);
        }
        dlg.DestroyWindow();
    }
}

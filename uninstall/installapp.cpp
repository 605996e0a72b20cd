// The uninstaller program: one application object whose Run does all the
// work, with its message boxes and its progress dialog (none with /S).
#include <windows.h>

#include "progress/installapp.h"

#include <new>

#include "engine.h"
#include "progress/progressmonitor.h"
#include "resources/resource_ids.h"

static CInstallApp s_app;

// What the person sees: message boxes without an owner, and the progress
// dialog, shown while the lines are undone and hidden before the closing
// message.
class CUninstallWindows : public CUninstallView
{
public:
    CUninstallWindows() : m_pDialog(0), m_monitor(0, IDC_UNINSTALL_ACTION, IDC_UNINSTALL_ITEM) {}
    virtual ~CUninstallWindows()
    {
        if (!m_pDialog)
            return;
        // Ending the dialog deletes the control wrappers it made for the
        // progress lines. The window goes before its object, so no message
        // reaches an object that is gone.
        if (m_pDialog->m_hWnd) {
            m_pDialog->EndDialog(1);
            m_pDialog->DestroyWindow();
        }
        delete m_pDialog;
    }
    virtual int Message(const char* text, const char* caption, unsigned style)
    {
        return ::MessageBoxA(0, text, caption, style);
    }
    virtual int ShowProgress()
    {
        m_pDialog = new (std::nothrow) CProgressDlg(0);
        if (!m_pDialog || m_pDialog->Create(IDD_UNINSTALL_PROGRESS, 0) != 1)
            return 0;
        m_pDialog->ShowWindow(SW_SHOW);
        m_monitor = CProgressMonitor(m_pDialog, IDC_UNINSTALL_ACTION, IDC_UNINSTALL_ITEM);
        return 1;
    }
    virtual void HideProgress()
    {
        if (m_pDialog && m_pDialog->m_hWnd)
            m_pDialog->ShowWindow(SW_HIDE);
    }
    virtual void Pause(int milliseconds) { ::Sleep(milliseconds); }
    virtual void SetPosition(int current, int total) { m_monitor.SetPosition(current, total); }
    virtual void SetAction(char* text) { m_monitor.SetAction(text); }
    virtual void SetItem(char* text) { m_monitor.SetItem(text); }

private:
    CProgressDlg* m_pDialog;
    CProgressMonitor m_monitor;
};

void CInstallApp::Run()
{
    CUninstallEngine engine;
    CUninstallWindows windows;
    m_nExitCode = engine.Run(m_lpCmdLine, &windows);
}

// The uninstaller program: one application object whose Run does all the
// work, with two message boxes and the progress dialog.
#include <windows.h>

#include "progress/installapp.h"

#include <new>
#include <stdio.h>

#include "engine.h"
#include "progress/progressmonitor.h"
#include "resources/resource_ids.h"

static CInstallApp s_app;

void CInstallApp::Run()
{
    CUninstallEngine engine;
    engine.SetLogPath(m_lpCmdLine);
    engine.ReadTitle();
    if (::MessageBoxA(0, "Are you sure you want to remove this application and all its components?",
                      engine.m_strTitle.GetBuffer(0), MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;

    // Without its dialog nothing is undone, and the log stays for another
    // attempt; the user is told so instead of being told it went well.
    CProgressDlg* progress = new (std::nothrow) CProgressDlg(0);
    char text[4096];
    if (progress && progress->Create(IDD_UNINSTALL_PROGRESS, 0) == 1) {
        progress->ShowWindow(SW_SHOW);
        engine.ReadLines();
        engine.DeleteLog();
        CProgressMonitor monitor(progress, IDC_UNINSTALL_ACTION, IDC_UNINSTALL_ITEM);
        engine.Undo(&monitor);
        progress->ShowWindow(SW_HIDE);
        engine.FinalMessage(text, sizeof(text));
    } else {
        snprintf(text, sizeof(text), "Uninstall could not start: its window cannot be shown. Nothing "
                                     "has been removed.");
    }
    ::MessageBoxA(0, text, "Kelvane", MB_ICONWARNING);
    if (progress) {
        // Ending the dialog deletes the control wrappers it made for the
        // progress lines. The window goes before its object, so no message
        // reaches an object that is gone.
        if (progress->m_hWnd) {
            progress->EndDialog(1);
            progress->DestroyWindow();
        }
        delete progress;
    }
}

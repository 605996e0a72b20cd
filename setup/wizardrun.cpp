// The wizard's installation: the run behind the progress dialog, then the
// product settings from the settings pages.
#include <windows.h>

#include "wizard.h"

#include <stdio.h>
#include <string.h>

#include "classlib/controls.h"
#include "package/checkthread.h"
#include "progress/exitcodes.h"
#include "progress/progressmonitor.h"
#include "progress/warning.h"
#include "resources/resource_ids.h"
#include "settings.h"

int CWizardDlg::RunInstallation()
{
    char destination[256];
    destination[0] = 0;
    CWnd* edit = PageItem(KvPageDestination, IDC_DESTINATION);
    if (edit)
        edit->GetWindowTextA(destination, sizeof(destination));

    if (!AwaitCheck())
        return 0;
    // Without its window the run goes on unseen.
    CProgressDlg progress(0);
    int shown = progress.Create(m_nPageBase + 9, 0) == 1;
    if (shown)
        progress.ShowWindow(SW_SHOW);
    CProgressMonitor monitor(shown ? &progress : 0, IDC_PROGRESS_ACTION, IDC_PROGRESS_ITEM);
    int ran = Install(destination, &monitor);
    if (shown) {
        progress.EndDialog(1);
        progress.DestroyWindow();
    }
    return ran;
}

// How often the bar of a check under way moves while the run waits.
#define KV_CHECK_POLL_MS 100

// The run waits for the package check if it has not ended, with its
// progress on show; it starts only on a sound package, with the space the
// check found the package needs. 0 (the message in m_strStopped, exit code
// 1) for a damaged package: nothing has been written.
int CWizardDlg::AwaitCheck()
{
    if (!m_pCheck)
        return 1;
    if (!m_pCheck->IsDone()) {
        // Nobody reads pages any more: the check takes every processor.
        m_pCheck->Hurry();
        // The check's own progress window, gone before the run's shows:
        // the run's bar starts from its left edge.
        CProgressDlg progress(0);
        int shown = progress.Create(m_nPageBase + 9, 0) == 1;
        if (shown) {
            ::SetDlgItemTextA(progress.m_hWnd, IDC_PROGRESS_ACTION, "Checking package:");
            ::SetDlgItemTextA(progress.m_hWnd, IDC_PROGRESS_ITEM, m_pCheck->GetName());
            progress.ShowWindow(SW_SHOW);
        }
        while (!m_pCheck->WaitFor(KV_CHECK_POLL_MS)) {
            unsigned long done = 0, total = 0;
            m_pCheck->GetProgress(&done, &total);
            if (shown && total > 0)
                progress.SetPosition((int)((unsigned long long)done * 1000 / total), 1000);
        }
        if (shown) {
            progress.EndDialog(1);
            progress.DestroyWindow();
        }
    }
    if (!m_pCheck->Wait()) {
        char text[1024];
        m_pCheck->UserMessage(text, sizeof(text));
        m_strStopped = text;
        m_nStoppedCode = KV_EXIT_NO_PACKAGE;
        return 0;
    }
    SetSpaceNeeded(m_pCheck->GetInflated(), m_pCheck->GetUninstaller());
    return 1;
}

static int CheckState(CWnd* box)
{
    return box ? ((CButton*)box)->GetCheck() : 0;
}

static void ReadText(CWnd* control, char* buffer)
{
    buffer[0] = 0;
    if (control)
        control->GetWindowTextA(buffer, KV_SETTINGS_TEXT);
}

void CWizardDlg::WriteConfiguration()
{
    char directory[KV_SETTINGS_TEXT];
    ReadText(PageItem(KvPageDestination, IDC_DESTINATION), directory);
    CProductSettings settings;
    for (int i = 0; i < KvServiceCount; ++i)
        settings.m_nService[i] = CheckState(PageItem(KvPageServices, IDC_HTTP + i));
    settings.m_nCacheOption = CheckState(PageItem(KvPageCache, IDC_CACHE_OPTION));
    ReadText(PageItem(KvPageMail, IDC_SMTP_SERVER), settings.m_szSmtpServer);
    ReadText(PageItem(KvPageNews, IDC_NEWS_SERVER), settings.m_szNewsServer);
    ReadText(PageItem(KvPageNews, IDC_IRC_SERVER), settings.m_szIrcServer);
    ReadText(PageItem(KvPageNews, IDC_IRC_PORT), settings.m_szIrcPort);
    ReadText(PageItem(KvPageDns, IDC_DNS_SERVER), settings.m_szDnsServer);
    ReadText(PageItem(KvPageCache, IDC_CACHE_SIZE), settings.m_szCacheSize);
    if (!settings.Write(directory))
        NoteFailure("the settings file zorva.ini could not be written in %s", directory);
}

void CWizardDlg::WarnOfFailures()
{
    if (m_failures.GetSize() == 0)
        return;
    // Room for every listed failure whole.
    char text[KV_WARNING_TEXT];
    KvWarningOfFailures(m_failures, "Setup could not do everything the installation asks for:\n",
                        "\n\nThe rest of the product has been installed.", text, sizeof(text));
    ::MessageBoxA(0, text, "Install", MB_ICONWARNING | MB_OK);
}

// The wizard's installation: the run behind the progress dialog, then the
// product settings from the settings pages.
#include <windows.h>

#include "wizard.h"

#include <stdio.h>
#include <string.h>

#include "classlib/controls.h"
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

// The setup program: one application object whose Run checks the package
// and then shows the wizard.
#include <windows.h>

#include "progress/installapp.h"

#include <new>
#include <string.h>

#include "package/check.h"
#include "package/stream.h"
#include "progress/progressdlg.h"
#include "resources/resource_ids.h"
#include "wizard.h"

static CInstallApp s_app;

// A check that takes longer than this shows its progress.
#define KV_CHECK_QUIET_MS 400

// Shows the package check's progress in the progress dialog, once the
// check has taken long enough for a user to wonder.
class CCheckProgress : public CPackageVisitor
{
public:
    CCheckProgress(const char* path)
        : m_nInflated(0), m_nUninstaller(0), m_dialog(0), m_nStarted(::GetTickCount()), m_bShown(0),
          m_bTried(0), m_pszPath(path)
    {
    }
    virtual ~CCheckProgress()
    {
        if (m_bShown)
            m_dialog.DestroyWindow();
    }
    virtual void OnProgress(unsigned long long done, unsigned long long total)
    {
        if (!m_bTried && ::GetTickCount() - m_nStarted >= KV_CHECK_QUIET_MS) {
            m_bTried = 1;
            m_bShown = m_dialog.Create(IDD_PROGRESS, 0) == 1;
            if (m_bShown) {
                ::SetDlgItemTextA(m_dialog.m_hWnd, IDC_PROGRESS_ACTION, "Checking package:");
                ::SetDlgItemTextA(m_dialog.m_hWnd, IDC_PROGRESS_ITEM, m_pszPath);
                m_dialog.ShowWindow(SW_SHOW);
            }
        }
        if (m_bShown && total > 0)
            m_dialog.SetPosition((int)(done * 1000 / total), 1000);
    }
    // What the package inflates to, for the run's check of the free space.
    virtual void OnEntry(long, unsigned long, unsigned long long inflated, unsigned, unsigned, const char*)
    {
        m_nInflated += inflated;
    }
    virtual void OnUninstaller(unsigned long length) { m_nUninstaller = length; }

    unsigned long long m_nInflated;
    unsigned long m_nUninstaller;

private:
    CProgressDlg m_dialog;
    DWORD m_nStarted;
    int m_bShown;
    int m_bTried;
    const char* m_pszPath;
};

// Tells the user why nothing can be installed.
static void Refuse(CInstallApp* app, const char* text)
{
    ::MessageBoxA(0, text, "Install", MB_ICONERROR | MB_OK);
    app->m_nExitCode = 1;
}

void CInstallApp::Run()
{
    // The whole package is checked before the wizard reads anything of it
    // or writes anything: a damaged record never reaches the project
    // loader. The check reads the very file the wizard then installs from,
    // through the one handle that stays open until the run ends.
    CPackageStream* package = new (std::nothrow) CPackageStream;
    if (!package) {
        Refuse(this, "There is not enough memory to run the setup.");
        return;
    }
    if (!package->Open(m_pszModulePath)) {
        Refuse(this, package->GetErrorText());
        delete package;
        return;
    }
    unsigned long long inflated = 0;
    unsigned long uninstaller = 0;
    {
        CCheckProgress progress(package->GetPath());
        CPackageCheck check(&progress);
        if (!check.Check(package, package->GetPath(), package->GetStart(), package->GetSize())) {
            char text[1024];
            check.UserMessage(text, sizeof(text));
            Refuse(this, text);
            delete package;
            return;
        }
        inflated = progress.m_nInflated;
        uninstaller = progress.m_nUninstaller;
    }
    CWizardDlg* wizard = new (std::nothrow) CWizardDlg(0, package);
    delete package;
    if (!wizard) {
        Refuse(this, "There is not enough memory to run the setup.");
        return;
    }
    if (!wizard->HasPackage())
        Refuse(this, wizard->GetPackageError());
    else {
        wizard->SetSpaceNeeded(inflated, uninstaller);
        wizard->DoModal();
    }
    delete wizard;
}

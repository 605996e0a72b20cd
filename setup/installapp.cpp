// The setup program: one application object whose Run checks the package
// and then shows the wizard, or, with /S on its command line, installs
// without any window.
#include <windows.h>

#include "progress/installapp.h"

#include <new>
#include <stdio.h>
#include <string.h>

#include "package/check.h"
#include "package/stream.h"
#include "progress/exitcodes.h"
#include "progress/progressdlg.h"
#include "resources/resource_ids.h"
#include "silent.h"
#include "wizard.h"

static CInstallApp s_app;

// The report of a silent run: it shows no window, so what would be a
// message goes there.
static CSilentReport* s_silent = 0;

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
        if (!m_bTried && !s_silent && ::GetTickCount() - m_nStarted >= KV_CHECK_QUIET_MS) {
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
    if (s_silent)
        s_silent->Problem("Stopped: %s", text);
    else
        ::MessageBoxA(0, text, "Install", MB_ICONERROR | MB_OK);
    app->m_nExitCode = KV_EXIT_NO_PACKAGE;
}

// A silent run's start: the command line understood and the /LOG file
// made, before anything else. 0 when the run cannot start (the exit code is
// set).
static int StartSilent(CInstallApp* app, CSetupCommandLine& options, int understood, CSilentReport& report)
{
    if (options.m_bLog && !report.Open(options.m_szLog)) {
        fprintf(stderr, "Stopped: the log file %s cannot be created\n", options.m_szLog);
        app->m_nExitCode = KV_EXIT_STOPPED;
        return 0;
    }
    s_silent = &report;
    if (!understood) {
        report.Problem("Stopped: %s", options.m_szError);
        app->m_nExitCode = KV_EXIT_STOPPED;
        return 0;
    }
    return 1;
}

// The wizard is the setup's only way to ask; without its window (no
// display) nothing is installed, and that is no success.
static void NoWindow(CInstallApp* app)
{
    const char* text = "The setup cannot show its window, so nothing has been installed. To install "
                       "without a window, start it with /S.";
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
    ::MessageBoxA(0, text, "Install", MB_ICONERROR | MB_OK);
    app->m_nExitCode = KV_EXIT_NO_WINDOW;
}

// The installation with /S: no window, no question, no pause. It takes
// over the package the setup opened and checked.
static void RunSilent(CInstallApp* app, CPackageStream* package, unsigned long long inflated,
                      unsigned long uninstaller, CSetupCommandLine& options, CSilentReport& report)
{
    CSilentSetup* setup = new (std::nothrow) CSilentSetup;
    if (!setup) {
        report.Problem("Stopped: there is not enough memory to run the setup");
        app->m_nExitCode = KV_EXIT_STOPPED;
        return;
    }
    if (!setup->OpenPackage(package))
        Refuse(app, setup->GetPackageError());
    else {
        setup->SetSpaceNeeded(inflated, uninstaller);
        app->m_nExitCode = setup->Run(options, report);
    }
    delete setup;
}

void CInstallApp::Run()
{
    // The switches come first: a silent run shows nothing, not even the
    // refusal of a damaged package.
    CSetupCommandLine options;
    int understood = options.Parse(m_lpCmdLine);
    CSilentReport report;
    if (options.m_bSilent && !StartSilent(this, options, understood, report))
        return;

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
    if (options.m_bSilent) {
        RunSilent(this, package, inflated, uninstaller, options, report);
        delete package;
        return;
    }
    CWizardDlg* wizard = new (std::nothrow) CWizardDlg(0, package);
    delete package;
    if (!wizard) {
        Refuse(this, "There is not enough memory to run the setup.");
        return;
    }
    if (!wizard->HasPackage()) {
        Refuse(this, wizard->GetPackageError());
    } else {
        // /D= without /S: the destination page starts with that folder.
        if (understood && options.m_bDestination)
            wizard->m_strMainDir = options.m_szDestination;
        wizard->SetSpaceNeeded(inflated, uninstaller);
        // The wizard makes its pages as its window opens: without them it
        // never opened.
        wizard->DoModal();
        if (!wizard->m_pPages[KvPageWelcome])
            NoWindow(this);
    }
    delete wizard;
}

// The setup program: one application object whose Run checks the package
// and then shows the wizard, or, with /S on its command line, installs
// without any window.
#include <windows.h>

#include "progress/installapp.h"

#include <new>
#include <stdio.h>
#include <string.h>

#include "package/checkthread.h"
#include "package/stream.h"
#include "progress/exitcodes.h"
#include "resources/resource_ids.h"
#include "silent.h"
#include "wizard.h"

static CInstallApp s_app;

// The report of a silent run: it shows no window, so what would be a
// message goes there.
static CSilentReport* s_silent = 0;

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
// over the package the setup opened; nobody reads pages meanwhile, so the
// check's end is waited for first, and a damaged package is refused before
// anything else is looked at.
static void RunSilent(CInstallApp* app, CPackageStream* package, CCheckThread& check, CSetupCommandLine& options,
                      CSilentReport& report)
{
    if (!check.Wait()) {
        char text[1024];
        check.UserMessage(text, sizeof(text));
        Refuse(app, text);
        return;
    }
    CSilentSetup* setup = new (std::nothrow) CSilentSetup;
    if (!setup) {
        report.Problem("Stopped: there is not enough memory to run the setup");
        app->m_nExitCode = KV_EXIT_STOPPED;
        return;
    }
    if (!setup->OpenPackage(package))
        Refuse(app, setup->GetPackageError());
    else {
        setup->SetSpaceNeeded(check.GetInflated(), check.GetUninstaller());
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

    // The package is opened once; its one handle stays open until the run
    // ends, and the check reads the very file the run installs from. The
    // record and text blocks are checked before the wizard reads them (a
    // damaged record never reaches the project loader); the entries are
    // checked on a thread of their own while the pages show, and the run
    // waits for that check's verdict before its first write.
    CPackageStream* package = new (std::nothrow) CPackageStream;
    CCheckThread* check = package ? new (std::nothrow) CCheckThread : 0;
    if (!package || !check) {
        Refuse(this, "There is not enough memory to run the setup.");
        delete package;
        return;
    }
    if (!package->Open(m_pszModulePath)) {
        Refuse(this, package->GetErrorText());
        delete check;
        delete package;
        return;
    }
    if (!check->CheckRecord(package->GetHandle(), package->GetPath(), package->GetStart(), package->GetSize())) {
        char text[1024];
        check->UserMessage(text, sizeof(text));
        Refuse(this, text);
        delete check;
        delete package;
        return;
    }
    check->Start();
    if (options.m_bSilent) {
        RunSilent(this, package, *check, options, report);
        // The check has ended before the handle closes.
        delete check;
        delete package;
        return;
    }
    CWizardDlg* wizard = new (std::nothrow) CWizardDlg(0, package);
    delete package;
    if (!wizard) {
        delete check;
        Refuse(this, "There is not enough memory to run the setup.");
        return;
    }
    if (!wizard->HasPackage()) {
        Refuse(this, wizard->GetPackageError());
    } else {
        // /D= without /S: the destination page starts with that folder.
        if (understood && options.m_bDestination)
            wizard->m_strMainDir = options.m_szDestination;
        wizard->SetCheck(check);
        // The wizard makes its pages as its window opens: without them it
        // never opened.
        wizard->DoModal();
        if (!wizard->m_pPages[KvPageWelcome])
            NoWindow(this);
    }
    // The check reads through the wizard's handle: it ends (stopped, when
    // the person cancelled) before the wizard closes it.
    delete check;
    delete wizard;
}

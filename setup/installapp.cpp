// The setup program: one application object whose Run is the wizard.
#include <windows.h>

#include "installapp.h"

#include <new>

#include "wizard.h"

static CInstallApp s_app;

void CInstallApp::Run()
{
    CWizardDlg* wizard = new (std::nothrow) CWizardDlg(0);
    if (!wizard) {
        m_nExitCode = 1;
        return;
    }
    // Without a package there is nothing to install: say what is missing
    // and end before anything is read or written.
    if (!wizard->HasPackage()) {
        ::MessageBoxA(0, wizard->GetPackageError(), "Install", MB_ICONERROR | MB_OK);
        m_nExitCode = 1;
    } else {
        wizard->DoModal();
    }
    delete wizard;
}

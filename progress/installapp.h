// CInstallApp: the application object of both programs. It creates no
// window at start; its Run does the program's work. In the setup program
// Run shows the wizard (a setup without a package says so and ends); in the
// uninstaller it undoes the installation whose log the command line names.
#ifndef KV_PROGRESS_INSTALLAPP_H
#define KV_PROGRESS_INSTALLAPP_H

#include "classlib/winapp.h"

class CInstallApp : public CWinApp
{
public:
    CInstallApp() : CWinApp(0) {}
    virtual ~CInstallApp() {}
    virtual int InitInstance() { return 1; }
    virtual void Run();
};

#endif

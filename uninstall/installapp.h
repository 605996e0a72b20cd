// CInstallApp: the uninstaller's application object. Its Run asks whether
// to go on, then undoes the installation whose log the command line names.
#ifndef KV_UNINSTALL_INSTALLAPP_H
#define KV_UNINSTALL_INSTALLAPP_H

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

// CInstallApp: the setup program's application object. Its Run shows the
// wizard; a setup without a package says so and ends.
#ifndef KV_SETUP_INSTALLAPP_H
#define KV_SETUP_INSTALLAPP_H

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

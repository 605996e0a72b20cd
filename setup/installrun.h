// CInstallMonitor: what the installation run tells its onlooker as it goes.
// The wizard shows it in its progress dialog; a test may record it or let
// it pass.
#ifndef KV_SETUP_INSTALLRUN_H
#define KV_SETUP_INSTALLRUN_H

class CInstallMonitor
{
public:
    virtual ~CInstallMonitor() {}
    // current out of total, total > 0.
    virtual void SetPosition(int, int) {}
    // The first text line (what is being done) and the second (on what).
    virtual void SetAction(char*) {}
    virtual void SetItem(char*) {}
};

#endif

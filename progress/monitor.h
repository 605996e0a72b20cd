// CInstallMonitor: what a run tells its onlooker as it goes: the
// installation run and the uninstaller's run alike. The programs show it in
// their progress dialogs; a test may record it or let it pass.
#ifndef KV_PROGRESS_MONITOR_H
#define KV_PROGRESS_MONITOR_H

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

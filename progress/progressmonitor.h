// CProgressMonitor: shows a run's progress in a progress dialog: the bar
// and percentage through SetPosition, the two text lines in the dialog's
// action and item controls. Without a dialog it shows nothing.
#ifndef KV_PROGRESS_PROGRESSMONITOR_H
#define KV_PROGRESS_PROGRESSMONITOR_H

#include "progressdlg.h"
#include "monitor.h"

class CProgressMonitor : public CInstallMonitor
{
public:
    CProgressMonitor(CProgressDlg* dialog, int actionId, int itemId)
        : m_pDialog(dialog), m_nActionId(actionId), m_nItemId(itemId)
    {
    }
    virtual void SetPosition(int current, int total);
    virtual void SetAction(char* text) { SetLine(m_nActionId, text); }
    virtual void SetItem(char* text) { SetLine(m_nItemId, text); }

private:
    void SetLine(int id, char* text);
    CProgressDlg* m_pDialog;
    int m_nActionId;
    int m_nItemId;
};

#endif

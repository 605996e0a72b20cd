// CProgressDlg: the small modeless window both programs show while they
// work through a list: two text lines set by the caller, a bar inside a
// black frame and a percentage. The programs work without pumping messages,
// so SetPosition paints the bar itself, straight onto the frame control.
#ifndef KV_PROGRESS_PROGRESSDLG_H
#define KV_PROGRESS_PROGRESSDLG_H

#include "classlib/dialogs.h"

class CProgressDlg : public CDialog
{
public:
    CProgressDlg(CWnd* parent);
    virtual ~CProgressDlg();

    virtual void DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
    virtual int OnInitDialog();
    // The callers work without pumping messages: shown, the dialog paints
    // itself and all its controls at once, or the bar's frame would never
    // appear.
    virtual int ShowWindow(int command);

    // Shows current out of total (total > 0) as a percentage and as a bar
    // from the frame's left edge. The bar is never erased: a smaller
    // position than before leaves the longer bar standing.
    void SetPosition(int current, int total);

    VEK_DECLARE_MESSAGE_MAP(CProgressDlg)
};

#endif

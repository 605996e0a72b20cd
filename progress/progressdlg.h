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

    // Shows current out of total (total > 0) as a percentage and as a bar
    // from the frame's left edge. The bar is never erased: a smaller
    // position than before leaves the longer bar standing.
    void SetPosition(int current, int total);

    VEK_DECLARE_MESSAGE_MAP(CProgressDlg)
};

#endif

// A run's progress, shown in the progress dialog of either program.
#include "progressmonitor.h"

void CProgressMonitor::SetPosition(int current, int total)
{
    if (m_pDialog)
        m_pDialog->SetPosition(current, total);
}

void CProgressMonitor::SetLine(int id, char* text)
{
    CWnd* line = m_pDialog ? m_pDialog->GetDlgItem(id) : 0;
    if (line)
        line->SetWindowTextA(text);
}

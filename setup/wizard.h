// CWizardDlg: the setup wizard. A modal dialog with a side picture and
// twelve pages shown one at a time (welcome, password, readme, licence,
// destination, five product-settings pages, ready, completed), which runs
// the installation from its "Ready" page. The installation engine it
// derives from holds the project, the package stream and the log.
#ifndef KV_SETUP_WIZARD_H
#define KV_SETUP_WIZARD_H

#include "classlib/dialogs.h"
#include "engine.h"

#define KV_PAGE_COUNT 12

class CCheckThread;

// Page indices.
enum KvPage {
    KvPageWelcome,
    KvPagePassword,
    KvPageReadme,
    KvPageLicence,
    KvPageDestination,
    KvPageServices,
    KvPageMail,
    KvPageNews,
    KvPageDns,
    KvPageCache,
    KvPageReady,
    KvPageCompleted
};

class CWizardDlg : public CDialog, public CInstallEngine
{
public:
    // Opens the package the setup finds, or takes over one already open.
    CWizardDlg(CWnd* parent, CPackageStream* package = 0);
    virtual ~CWizardDlg();

    virtual void DoDataExchange(CDataExchange* dx) { CDialog::DoDataExchange(dx); }
    virtual void OnCancel();
    virtual int OnInitDialog();
    virtual void OnOK();
    virtual void OnSize();
    virtual void OnPaint();
    virtual void OnBack();

    // Reads the next text block of the package into a control of a page:
    // plain (a length and the text) or compressed (the text's length, the
    // stream's length and a zlib stream).
    void DisplayFile(CDialog* page, int controlId);
    void DisplayCompressedFile(CDialog* page, int controlId);

    // The whole installation, with the progress dialog on show. 0 when it
    // stopped before its first write (m_strStopped says why, and
    // m_nStoppedCode is the program's exit code).
    int RunInstallation();
    // The package check under way; the run waits for its verdict (showing
    // its progress) and starts only on a sound package.
    void SetCheck(CCheckThread* check) { m_pCheck = check; }
    // Writes the product settings file from the settings pages.
    void WriteConfiguration();
    // Lists in one warning what the installation could not do, if anything.
    void WarnOfFailures();

    // 1 when a package was found and opened; otherwise GetPackageError()
    // says what is missing.
    int HasPackage() { return m_package.IsOpen(); }
    const char* GetPackageError() { return m_package.GetErrorText(); }

    using CDialog::GetDlgItem;

    int m_nPageBase;
    int m_nPage;
    CDialog* m_pPages[KV_PAGE_COUNT];
    CBitmap m_bmpSide;
    CFont m_fontTitle;
    int m_nStoppedCode;

    VEK_DECLARE_MESSAGE_MAP(CWizardDlg)

private:
    CWizardDlg(const CWizardDlg&);
    CWnd* PageItem(int page, int id);
    int DestinationIsFullPath();
    void ExpandPageText(int page, int id);
    void ShowPage(int page);
    void SkipForward();
    void SkipBack();
    int AwaitCheck();

    CCheckThread* m_pCheck;
};

#endif

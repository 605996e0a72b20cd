// The setup wizard: its pages, the moves between them and their texts.
#include <windows.h>

#include "wizard.h"

#include <new>
#include <stdio.h>
#include <string.h>

#include "classlib/controls.h"
#include "classlib/winapp.h"
#include "package/crc.h"
#include "package/macros.h"
#include "package/pathnames.h"
#include "package/record.h"
#include "progress/exitcodes.h"
#include "resources/resource_ids.h"
#include "settings.h"

VEK_BEGIN_MESSAGE_MAP(CWizardDlg, CDialog)
    VEK_ON_MESSAGE_VOID(WM_SIZE, OnSize)
    VEK_ON_MESSAGE_VOID(WM_PAINT, OnPaint)
    VEK_ON_COMMAND(IDC_BACK, OnBack)
    VEK_ON_COMMAND(IDC_NEXT, OnOK)
VEK_END_MESSAGE_MAP()

// Page texts are read into, and expanded in, buffers of this size.
#define KV_PAGE_TEXT 256
// Where the current page stands in the wizard's client area, in pixels.
#define KV_PAGE_X 135
#define KV_PAGE_Y 5
// The side picture is painted at 5,5 with this fixed height.
#define KV_SIDE_Y 5
#define KV_SIDE_HEIGHT 275

CWizardDlg::CWizardDlg(CWnd* parent, CPackageStream* package)
    : CDialog(IDD_WIZARD, parent), m_nPageBase(KV_PAGE_BASE), m_nPage(0), m_nStoppedCode(KV_EXIT_STOPPED),
      m_pCheck(0)
{
    for (int i = 0; i < KV_PAGE_COUNT; ++i)
        m_pPages[i] = 0;
    // A package the setup has opened and checked is taken over as it is:
    // its file is never looked for again by name.
    if (package)
        m_package.Adopt(package);
    else
        m_package.Open(VekGetWinApp() ? VekGetWinApp()->m_pszModulePath : 0);
    if (!m_package.IsOpen())
        return;
    ReadDirectories();
    LoadProject();
}

// The pages outlive the wizard's window; their control wrappers are freed
// with them.
CWizardDlg::~CWizardDlg()
{
    m_package.Close();
    for (int i = 0; i < KV_PAGE_COUNT; ++i) {
        CDialog* page = m_pPages[i];
        if (!page)
            continue;
        for (int j = page->m_children.GetSize() - 1; j >= 0; --j)
            delete (CWnd*)page->m_children[j];
        page->m_children.RemoveAll();
        delete page;
    }
}

CWnd* CWizardDlg::PageItem(int page, int id)
{
    return m_pPages[page] ? m_pPages[page]->GetDlgItem(id) : 0;
}

// Replaces every %PRODUCT% and then every %VERSION% in a text of a page.
void CWizardDlg::ExpandPageText(int page, int id)
{
    CWnd* control = PageItem(page, id);
    if (!control)
        return;
    char text[KV_PAGE_TEXT];
    text[0] = 0;
    control->GetWindowTextA(text, sizeof(text));
    StrReplaceAllNoCase(text, sizeof(text), "%PRODUCT%", m_strProduct.GetBuffer(0));
    StrReplaceAllNoCase(text, sizeof(text), "%VERSION%", m_strVersion.GetBuffer(0));
    control->SetWindowTextA(text);
}

static void SetControlText(CWnd* control, char* text)
{
    if (control)
        control->SetWindowTextA(text);
}

int CWizardDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CenterWindow();
    m_bmpSide.LoadBitmapA(IDB_SIDE);

    static const int templates[KV_PAGE_COUNT] = {2, 3, 4, 5, 6, IDD_SERVICES, IDD_MAIL, IDD_NEWS,
                                                  IDD_DNS, IDD_CACHE, 7, 8};
    for (int i = 0; i < KV_PAGE_COUNT; ++i) {
        int id = templates[i] < KV_PAGE_BASE ? m_nPageBase + templates[i] : templates[i];
        m_pPages[i] = new (std::nothrow) CDialog(id, this);
        if (m_pPages[i])
            m_pPages[i]->Create(id, this);
    }

    LOGFONTA title;
    memset(&title, 0, sizeof(title));
    title.lfHeight = 26;
    title.lfWeight = FW_BOLD;
    strcpy(title.lfFaceName, "Times New Roman");
    m_fontTitle.m_hObject = ::CreateFontIndirectA(&title);
    for (int i = 0; i < KV_PAGE_COUNT; ++i) {
        CWnd* control = PageItem(i, IDC_TITLE);
        if (control)
            control->SendMessageA(WM_SETFONT, (WPARAM)m_fontTitle.m_hObject, 1);
    }

    // Only the caption's first %PRODUCT% is replaced.
    char text[KV_PAGE_TEXT];
    text[0] = 0;
    ::GetWindowTextA(m_hWnd, text, sizeof(text));
    StrReplaceNoCase(text, "%PRODUCT%", m_strProduct.GetBuffer(0), sizeof(text));
    SetWindowTextA(text);

    ExpandPageText(KvPageWelcome, IDC_TEXT1);
    ExpandPageText(KvPageWelcome, IDC_TEXT2);
    snprintf(text, sizeof(text), "%s %s", m_strProduct.GetBuffer(0), m_strVersion.GetBuffer(0));
    SetControlText(PageItem(KvPageWelcome, IDC_TEXT3), text);
    SetControlText(PageItem(KvPageWelcome, IDC_TEXT4), m_strCompany.GetBuffer(0));
    SetControlText(PageItem(KvPageWelcome, IDC_TEXT5), m_strCopyright.GetBuffer(0));

    // The text blocks follow the project record in this order.
    if (m_nReadme == 1)
        DisplayFile(m_pPages[KvPageReadme], IDC_TEXTVIEW);
    if (m_nLicence == 1)
        DisplayFile(m_pPages[KvPageLicence], IDC_TEXTVIEW);

    CWnd* edit;
    if (m_nPassword == 1 && (edit = PageItem(KvPagePassword, IDC_PASSWORD)) != 0)
        edit->SendMessageA(EM_LIMITTEXT, 128, 0);
    if ((edit = PageItem(KvPageDestination, IDC_DESTINATION)) != 0)
        edit->SendMessageA(EM_LIMITTEXT, 128, 0);
    ExpandPageText(KvPageDestination, IDC_TEXT1);
    SetControlText(PageItem(KvPageDestination, IDC_DESTINATION), m_strMainDir.GetBuffer(0));
    ExpandPageText(KvPageReady, IDC_TEXT1);
    ExpandPageText(KvPageCompleted, IDC_TEXT1);

    // Defaults of the product settings, those a silent run writes: every
    // service, the standard News and IRC ports, a cache of 10 MB.
    CProductSettings defaults;
    defaults.SetPageDefaults();
    for (int i = 0; i < KvServiceCount; ++i) {
        CButton* box = (CButton*)PageItem(KvPageServices, IDC_HTTP + i);
        if (box)
            box->SetCheck(defaults.m_nService[i]);
    }
    SetControlText(PageItem(KvPageNews, IDC_NEWS_PORT), (char*)KV_DEFAULT_NEWS_PORT);
    SetControlText(PageItem(KvPageNews, IDC_IRC_PORT), defaults.m_szIrcPort);
    SetControlText(PageItem(KvPageCache, IDC_CACHE_SIZE), defaults.m_szCacheSize);
    // The cache page has no such box: this finds no control, and the
    // settings file records the option as 0.
    CButton* option = (CButton*)PageItem(KvPageCache, IDC_CACHE_OPTION);
    if (option)
        option->SetCheck(1);

    m_nPage = KvPageWelcome;
    OnSize();
    ShowPage(m_nPage);
    ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BACK), FALSE);
    ::SetFocus(::GetDlgItem(m_hWnd, IDC_NEXT));
    return 0;
}

void CWizardDlg::ShowPage(int page)
{
    if (m_pPages[page])
        m_pPages[page]->ShowWindow(SW_SHOW);
}

static void HidePage(CDialog* page)
{
    if (page)
        page->ShowWindow(SW_HIDE);
}

// Moving forward passes over the pages the project does not need.
void CWizardDlg::SkipForward()
{
    if (m_nPage == KvPagePassword && m_nPassword == 0)
        ++m_nPage;
    if (m_nPage == KvPageReadme && m_nReadme == 0)
        ++m_nPage;
    if (m_nPage == KvPageLicence && m_nLicence == 0)
        ++m_nPage;
}

void CWizardDlg::SkipBack()
{
    if (m_nPage == KvPageLicence && m_nLicence == 0)
        --m_nPage;
    if (m_nPage == KvPageReadme && m_nReadme == 0)
        --m_nPage;
    if (m_nPage == KvPagePassword && m_nPassword == 0)
        --m_nPage;
}

// The program's exit code, for the one who started the setup.
static void SetExitCode(int code)
{
    if (VekGetWinApp())
        VekGetWinApp()->m_nExitCode = code;
}

void CWizardDlg::OnOK()
{
    HWND back = ::GetDlgItem(m_hWnd, IDC_BACK);
    if (m_nPage == KvPageWelcome)
        ::EnableWindow(back, TRUE);
    if (m_nPage == KvPageLicence) {
        CButton* accept = (CButton*)PageItem(KvPageLicence, IDC_ACCEPT);
        if (!accept || accept->GetCheck() != 1) {
            ::MessageBoxA(m_hWnd, "You must accept the license conditions before installing this product!",
                          "Install", MB_ICONWARNING | MB_OK);
            return;
        }
    }
    if (m_nPage == KvPagePassword) {
        char text[KV_PAGE_TEXT];
        text[0] = 0;
        CWnd* edit = PageItem(KvPagePassword, IDC_PASSWORD);
        if (edit)
            edit->GetWindowTextA(text, 128);
        if (StringCrc32(text, KV_PASSWORD_CRC_START) != (unsigned long)(unsigned)m_nPasswordCrc) {
            ::MessageBoxA(m_hWnd, "Please specify a valid password!", "Password", MB_ICONWARNING | MB_OK);
            return;
        }
    }
    if (m_nPage == KvPageDestination && !DestinationIsFullPath()) {
        ::MessageBoxA(m_hWnd,
                      "Please enter the full path of the destination directory: a drive letter and a "
                      "backslash (C:\\...), or a network share (\\\\server\\share\\...).",
                      "Install", MB_ICONWARNING | MB_OK);
        return;
    }
    if (m_nPage < KvPageReady) {
        HidePage(m_pPages[m_nPage]);
        ++m_nPage;
        SkipForward();
        OnSize();
        ShowPage(m_nPage);
        ::EnableWindow(back, TRUE);
        return;
    }
    if (m_nPage == KvPageReady) {
        ShowWindow(SW_HIDE);
        if (!RunInstallation()) {
            // Nothing was written: the setup ends with the reason.
            ::MessageBoxA(0, m_strStopped.GetBuffer(0) ? m_strStopped.GetBuffer(0) : "", "Install",
                          MB_ICONERROR | MB_OK);
            SetExitCode(m_nStoppedCode);
            DestroyWindow();
            ::PostQuitMessage(m_nStoppedCode);
            return;
        }
        WriteConfiguration();
        WarnOfFailures();
        if (m_failures.GetSize() > 0)
            SetExitCode(KV_EXIT_FAILURES);
        HidePage(m_pPages[KvPageReady]);
        m_nPage = KvPageCompleted;
        OnSize();
        ShowPage(m_nPage);
        ::EnableWindow(back, FALSE);
        ::SetDlgItemTextA(m_hWnd, IDC_NEXT, "&Finish");
        ShowWindow(SW_SHOW);
        return;
    }
    ::PostQuitMessage(0);
}

// A destination that is not a full path would be resolved against the
// current folder: the log could not be found again, or an empty one would
// install into the root of the drive.
int CWizardDlg::DestinationIsFullPath()
{
    char text[KV_PAGE_TEXT];
    text[0] = 0;
    CWnd* edit = PageItem(KvPageDestination, IDC_DESTINATION);
    if (edit)
        edit->GetWindowTextA(text, sizeof(text));
    return KvIsFullPath(text);
}

void CWizardDlg::OnBack()
{
    if (m_nPage <= 0)
        return;
    HidePage(m_pPages[m_nPage]);
    --m_nPage;
    SkipBack();
    OnSize();
    ShowPage(m_nPage);
    if (m_nPage == KvPageWelcome)
        ::EnableWindow(::GetDlgItem(m_hWnd, IDC_BACK), FALSE);
}

void CWizardDlg::OnCancel()
{
    if (::MessageBoxA(m_hWnd, "Do you want to abort this installation ?", "Install",
                      MB_ICONQUESTION | MB_YESNO) != IDYES)
        return;
    // Before the run nothing was installed: the program's exit code says
    // so. On the last page the installation is done; Cancel ends the
    // program as Finish does.
    if (m_nPage != KvPageCompleted && VekGetWinApp())
        VekGetWinApp()->m_nExitCode = KV_EXIT_CANCELLED;
    DestroyWindow();
    ::PostQuitMessage(0);
}

void CWizardDlg::OnSize()
{
    CDialog* page = m_pPages[m_nPage];
    if (!page || !page->m_hWnd)
        return;
    ::SetWindowPos(page->m_hWnd, 0, KV_PAGE_X, KV_PAGE_Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    page->SetFocus();
}

void CWizardDlg::OnPaint()
{
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    BITMAP bm;
    if (m_bmpSide.m_hObject && m_bmpSide.GetBitmap(&bm)) {
        HDC memory = ::CreateCompatibleDC(dc);
        HGDIOBJ old = ::SelectObject(memory, m_bmpSide.m_hObject);
        ::BitBlt(dc, KV_SIDE_Y, KV_SIDE_Y, bm.bmWidth, KV_SIDE_HEIGHT, memory, 0, 0, SRCCOPY);
        ::SelectObject(memory, old);
        ::DeleteDC(memory);
    }
    ::EndPaint(m_hWnd, &ps);
}

// The setup wizard in its windows: the moves between pages with every
// combination of optional pages, the password and licence checks, Cancel
// and Finish, the page texts and fonts, and where the page and the side
// picture stand. The wizard is created modelessly and driven by its own
// buttons' commands; message boxes are answered by a timer.
#include <gtest/gtest.h>

#include <windows.h>

#include <string.h>

#include <string>
#include <vector>

#include "package/checkthread.h"
#include "package/crc.h"
#include "package/record.h"
#include "resources/resource_ids.h"
#include "classlib/winapp.h"
#include "setup/wizard.h"
#include "tests/package/package_builder.h"

namespace {

// The program's application object: the wizard finds its resources
// through the instance handle.
class WizardTestApp : public CWinApp
{
public:
    WizardTestApp() { m_hInstance = ::GetModuleHandleA(0); }
} g_app;

// Answers the next message box with a button and records what it said
// ("caption|text").
struct BoxAnswer {
    static int s_button;
    static UINT_PTR s_timer;
    static std::vector<std::string> s_seen;

    static void Arm(int button)
    {
        s_button = button;
        s_timer = ::SetTimer(0, 0, 20, Tick);
    }
    // Stops answering when no box came.
    static void Disarm()
    {
        if (s_timer)
            ::KillTimer(0, s_timer);
        s_timer = 0;
    }

    static std::string TextOf(HWND box)
    {
        for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
            char cls[32] = "";
            char text[512] = "";
            ::GetClassNameA(c, cls, sizeof(cls));
            ::GetWindowTextA(c, text, sizeof(text));
            if (lstrcmpiA(cls, "Static") == 0 && text[0])
                return text;
        }
        return "";
    }

    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD)
    {
        for (HWND w = ::GetWindow(::GetDesktopWindow(), GW_CHILD); w; w = ::GetWindow(w, GW_HWNDNEXT)) {
            char cls[32] = "";
            ::GetClassNameA(w, cls, sizeof(cls));
            HWND button = ::GetDlgItem(w, s_button);
            if (strcmp(cls, "#32770") != 0 || !::IsWindowVisible(w) || !button)
                continue;
            char caption[128] = "";
            ::GetWindowTextA(w, caption, sizeof(caption));
            s_seen.push_back(std::string(caption) + "|" + TextOf(w));
            ::KillTimer(0, id);
            s_timer = 0;
            ::PostMessageA(w, WM_COMMAND, MAKEWPARAM(s_button, BN_CLICKED), (LPARAM)button);
            return;
        }
    }
};
int BoxAnswer::s_button = 0;
UINT_PTR BoxAnswer::s_timer = 0;
std::vector<std::string> BoxAnswer::s_seen;

const char kPassword[] = "Open Sesame";
// The folder the wizard's installations go to: on the machine's drive C:,
// which natively is the test program's own fresh machine.
const std::string kFolder = "C:\\kvwiz";

struct Flags {
    int password, readme, licence;
};

// A package with the optional pages asked for, no files and no
// uninstaller, written as install.1 where the wizard looks first.
void WritePackage(Flags f, const std::string& product = "Zorva", const std::string& licence = "Terms",
                  const std::string& password = kPassword)
{
    PackageBuilder b;
    b.Int(100).Str(product).Str("2.4").Str("Kelvane Demo Software").Str("(C) 2026 Kelvane");
    b.Int(f.readme).Str("README.TXT").Int(f.licence).Str("LICENSE.TXT").Str(kFolder + "\\dest");
    b.Int(0).Int(0).Int(0).Int(f.password).Int((long)StringCrc32((char*)password.c_str(), KV_PASSWORD_CRC_START));
    b.Str("").Str("").Str("").Str("").Int(0).Str("").Str("").Str("").Str("").Int(0).Checksum();
    if (f.readme)
        b.Raw(11).Bytes("Read me\r\nok");
    if (f.licence)
        b.Raw((unsigned long)licence.size()).Bytes(licence);
    WriteBytes("install.1", b.bytes);
}

// One wizard on show, created modelessly.
struct Wizard {
    CWizardDlg* dlg;

    explicit Wizard(Flags f, const std::string& product = "Zorva", const std::string& licence = "Terms",
                    const std::string& password = kPassword)
    {
        WritePackage(f, product, licence, password);
        dlg = new CWizardDlg(0);
        EXPECT_TRUE(dlg->HasPackage());
        EXPECT_TRUE(dlg->Create(IDD_WIZARD, 0));
    }
    // A wizard made and created by the caller.
    explicit Wizard(CWizardDlg* made) : dlg(made) {}
    ~Wizard()
    {
        if (::IsWindow(dlg->m_hWnd))
            ::DestroyWindow(dlg->m_hWnd);
        delete dlg;
        DeleteFileA("install.1");
    }
    void Press(int id)
    {
        ::SendMessageA(dlg->m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED),
                       (LPARAM)::GetDlgItem(dlg->m_hWnd, id));
    }
    HWND Item(int page, int id) { return ::GetDlgItem(dlg->m_pPages[page]->m_hWnd, id); }
    std::string Text(int page, int id)
    {
        char text[512] = "";
        ::GetWindowTextA(Item(page, id), text, sizeof(text));
        return text;
    }
    void SetText(int page, int id, const char* text) { ::SetWindowTextA(Item(page, id), text); }
    void Tick(int page, int id, int state) { ::SendMessageA(Item(page, id), BM_SETCHECK, state, 0); }
    // The page on show, checked against the windows: exactly that page is
    // visible.
    int Page()
    {
        int shown = -1;
        for (int i = 0; i < KV_PAGE_COUNT; ++i)
            if (::IsWindowVisible(dlg->m_pPages[i]->m_hWnd))
                shown = shown == -1 ? i : -2;
        EXPECT_EQ(shown, dlg->m_nPage) << "the visible page";
        return dlg->m_nPage;
    }
    // Next until the page is on show, at most once per page: a Next that
    // does not move on fails the test instead of pressing for ever.
    void NextUntil(int page)
    {
        for (int presses = 0; Page() != page; ++presses) {
            if (presses == KV_PAGE_COUNT) {
                ADD_FAILURE() << "page " << page << " not reached; stuck on page " << Page();
                return;
            }
            Press(IDC_NEXT);
        }
    }
    bool BackEnabled() { return ::IsWindowEnabled(::GetDlgItem(dlg->m_hWnd, IDC_BACK)) != 0; }
    // The quit message's exit code, or -1 when none was posted.
    int QuitCode()
    {
        MSG m;
        if (::PeekMessageA(&m, 0, WM_QUIT, WM_QUIT, PM_REMOVE))
            return (int)m.wParam;
        return -1;
    }
};

}  // namespace

// Every combination of the password, readme and licence pages: Next from
// the welcome page to the destination page, then Back to the welcome page.
TEST(WizardFlow, OptionalPages)
{
    for (int bits = 0; bits < 8; ++bits) {
        Flags f = {bits & 1, (bits >> 1) & 1, (bits >> 2) & 1};
        std::string what = "P" + std::to_string(f.password) + " R" + std::to_string(f.readme) + " L" +
                           std::to_string(f.licence);
        std::vector<int> forward = {KvPageWelcome};
        if (f.password)
            forward.push_back(KvPagePassword);
        if (f.readme)
            forward.push_back(KvPageReadme);
        if (f.licence)
            forward.push_back(KvPageLicence);
        forward.push_back(KvPageDestination);

        Wizard w(f);
        EXPECT_EQ(w.Page(), KvPageWelcome) << what;
        EXPECT_FALSE(w.BackEnabled()) << what;
        if (f.password)
            w.SetText(KvPagePassword, IDC_PASSWORD, kPassword);
        if (f.licence)
            w.Tick(KvPageLicence, IDC_ACCEPT, BST_CHECKED);
        std::vector<int> seen = {w.Page()};
        while (w.Page() != KvPageDestination && seen.size() < 8) {
            w.Press(IDC_NEXT);
            seen.push_back(w.Page());
            EXPECT_TRUE(w.BackEnabled()) << what;
        }
        EXPECT_EQ(seen, forward) << what;
        std::vector<int> back = {w.Page()};
        while (w.Page() != KvPageWelcome && back.size() < 8) {
            w.Press(IDC_BACK);
            back.push_back(w.Page());
        }
        EXPECT_EQ(back, std::vector<int>(forward.rbegin(), forward.rend())) << what;
        EXPECT_FALSE(w.BackEnabled()) << what;
        if (f.readme) {
            EXPECT_EQ(w.Text(KvPageReadme, IDC_TEXTVIEW), "Read me\r\nok") << what;
        }
        if (f.licence) {
            EXPECT_EQ(w.Text(KvPageLicence, IDC_TEXTVIEW), "Terms") << what;
        }
    }
}

// The password is compared exactly; a wrong one keeps the page and the
// typed text. The licence box blocks Next whenever it is unticked, also
// after it was accepted once and also with an empty licence text.
TEST(WizardFlow, PasswordAndLicenceChecks)
{
    const std::string wrongPassword = "Password|Please specify a valid password!";
    const std::string notAccepted =
        "Install|You must accept the license conditions before installing this product!";
    {
        Wizard w({1, 0, 0});
        w.Press(IDC_NEXT);
        w.SetText(KvPagePassword, IDC_PASSWORD, "open sesame");
        BoxAnswer::s_seen.clear();
        BoxAnswer::Arm(IDOK);
        w.Press(IDC_NEXT);
        EXPECT_EQ(BoxAnswer::s_seen, std::vector<std::string>{wrongPassword});
        EXPECT_EQ(w.Page(), KvPagePassword);
        EXPECT_EQ(w.Text(KvPagePassword, IDC_PASSWORD), "open sesame");
        w.SetText(KvPagePassword, IDC_PASSWORD, kPassword);
        w.Press(IDC_NEXT);
        EXPECT_EQ(w.Page(), KvPageDestination);
    }
    {
        // The edit takes 128 characters, of which the first 127 are the
        // password read: a 128th is not part of it.
        const std::string longest(127, 'p');
        Wizard w({1, 0, 0}, "Zorva", "Terms", longest);
        EXPECT_EQ(::SendMessageA(w.Item(KvPagePassword, IDC_PASSWORD), EM_GETLIMITTEXT, 0, 0), 128);
        EXPECT_EQ(::SendMessageA(w.Item(KvPageDestination, IDC_DESTINATION), EM_GETLIMITTEXT, 0, 0), 128);
        w.Press(IDC_NEXT);
        w.SetText(KvPagePassword, IDC_PASSWORD, (longest + "q").c_str());
        BoxAnswer::s_seen.clear();
        BoxAnswer::Arm(IDOK);
        w.Press(IDC_NEXT);
        EXPECT_EQ(w.Page(), KvPageDestination) << "a 128th character is not read";
        EXPECT_EQ(BoxAnswer::s_seen, std::vector<std::string>{});
        BoxAnswer::Disarm();
    }
    for (const char* licence : {"Terms", ""}) {
        Wizard w({0, 0, 1}, "Zorva", licence);
        w.Press(IDC_NEXT);
        EXPECT_EQ(w.Page(), KvPageLicence);
        EXPECT_EQ(w.Text(KvPageLicence, IDC_TEXTVIEW), licence);
        BoxAnswer::s_seen.clear();
        BoxAnswer::Arm(IDOK);
        w.Press(IDC_NEXT);
        EXPECT_EQ(w.Page(), KvPageLicence) << licence;
        w.Tick(KvPageLicence, IDC_ACCEPT, BST_CHECKED);
        w.Press(IDC_NEXT);
        EXPECT_EQ(w.Page(), KvPageDestination) << licence;
        w.Press(IDC_BACK);
        w.Tick(KvPageLicence, IDC_ACCEPT, BST_UNCHECKED);
        BoxAnswer::Arm(IDOK);
        w.Press(IDC_NEXT);
        EXPECT_EQ(w.Page(), KvPageLicence) << licence;
        EXPECT_EQ(BoxAnswer::s_seen, std::vector<std::string>(2, notAccepted)) << licence;
    }
}

// Cancel asks first: No changes nothing, Yes ends the wizard (quit code 0)
// and the program with exit code 2. After the run, Finish, and Cancel
// answered Yes, end it with 0.
TEST(WizardFlow, CancelAndFinish)
{
    const std::string question = "Install|Do you want to abort this installation ?";
    {
        Wizard w({0, 0, 0});
        w.Press(IDC_NEXT);
        BoxAnswer::s_seen.clear();
        g_app.m_nExitCode = 0;
        BoxAnswer::Arm(IDNO);
        w.Press(IDCANCEL);
        EXPECT_TRUE(::IsWindow(w.dlg->m_hWnd));
        EXPECT_EQ(w.Page(), KvPageDestination);
        EXPECT_EQ(w.QuitCode(), -1);
        EXPECT_EQ(g_app.m_nExitCode, 0);
        BoxAnswer::Arm(IDYES);
        w.Press(IDCANCEL);
        EXPECT_FALSE(::IsWindow(w.dlg->m_hWnd));
        EXPECT_EQ(w.QuitCode(), 0);
        EXPECT_EQ(g_app.m_nExitCode, 2);
        g_app.m_nExitCode = 0;
        EXPECT_EQ(BoxAnswer::s_seen, std::vector<std::string>(2, question));
    }
    {
        std::string destination = kFolder + "\\finish";
        Wizard w({0, 0, 0});
        g_app.m_nExitCode = 0;
        w.SetText(KvPageDestination, IDC_DESTINATION, destination.c_str());
        w.NextUntil(KvPageReady);
        w.Press(IDC_NEXT);
        EXPECT_EQ(w.Page(), KvPageCompleted);
        EXPECT_TRUE(::IsWindowVisible(w.dlg->m_hWnd));
        EXPECT_FALSE(w.BackEnabled());
        char text[32] = "";
        ::GetDlgItemTextA(w.dlg->m_hWnd, IDC_NEXT, text, sizeof(text));
        EXPECT_STREQ(text, "&Finish");
        EXPECT_TRUE(FileExists(destination + "\\install.log"));
        EXPECT_EQ(ReadBytes(destination + "\\zorva.ini").size(), 2277u);
        EXPECT_EQ(w.QuitCode(), -1);
        w.Press(IDC_NEXT);
        EXPECT_EQ(w.QuitCode(), 0);
        EXPECT_EQ(g_app.m_nExitCode, 0);
    }
    {
        // Cancel answered Yes on the last page ends it as Finish does.
        Wizard w({0, 0, 0});
        g_app.m_nExitCode = 0;
        w.SetText(KvPageDestination, IDC_DESTINATION, (kFolder + "\\cancel-late").c_str());
        w.NextUntil(KvPageCompleted);
        BoxAnswer::Arm(IDYES);
        w.Press(IDCANCEL);
        EXPECT_EQ(w.QuitCode(), 0);
        EXPECT_EQ(g_app.m_nExitCode, 0);
    }
}

// The destination page takes only a full path: from a drive's root or a
// network share. Anything else would be resolved against the current
// folder (an empty one against the drive's root).
TEST(WizardFlow, DestinationMustBeAFullPath)
{
    const std::string notFull =
        "Install|Please enter the full path of the destination directory: a drive letter and a backslash "
        "(C:\\...), or a network share (\\\\server\\share\\...).";
    struct Case {
        const char* typed;
        bool accepted;
    } cases[] = {
        {"", false},        {"Zorva Rel", false}, {"\\Zorva", false},
        {"C:Zorva", false}, {"kvwiz\\dest", false}, {"C:\\Zorva", true},
        {"c:\\", true},     {"\\\\server\\share\\Zorva", true},
    };
    Wizard w({0, 0, 0});
    w.Press(IDC_NEXT);
    for (const Case& c : cases) {
        ASSERT_EQ(w.Page(), KvPageDestination);
        w.SetText(KvPageDestination, IDC_DESTINATION, c.typed);
        BoxAnswer::s_seen.clear();
        if (!c.accepted)
            BoxAnswer::Arm(IDOK);
        w.Press(IDC_NEXT);
        EXPECT_EQ(w.Page(), c.accepted ? KvPageServices : KvPageDestination) << c.typed;
        EXPECT_EQ(BoxAnswer::s_seen, c.accepted ? std::vector<std::string>{} : std::vector<std::string>{notFull})
            << c.typed;
        EXPECT_EQ(w.Text(KvPageDestination, IDC_DESTINATION), c.typed);
        if (w.Page() == KvPageServices)
            w.Press(IDC_BACK);
    }
}

// A destination that cannot be made stops the setup before anything is
// written: the reason in a message, the wizard gone, exit code 6.
TEST(WizardFlow, StopsWhenTheDestinationCannotBeMade)
{
    Wizard w({0, 0, 0});
    g_app.m_nExitCode = 0;
    w.SetText(KvPageDestination, IDC_DESTINATION, "Q:\\Zorva");
    w.NextUntil(KvPageReady);
    BoxAnswer::s_seen.clear();
    BoxAnswer::Arm(IDOK);
    w.Press(IDC_NEXT);
    EXPECT_EQ(BoxAnswer::s_seen, std::vector<std::string>{
        "Install|The destination directory Q:\\Zorva cannot be created. Nothing has been installed."});
    EXPECT_FALSE(::IsWindow(w.dlg->m_hWnd));
    EXPECT_EQ(w.QuitCode(), 6);
    EXPECT_EQ(g_app.m_nExitCode, 6);
    g_app.m_nExitCode = 0;
}

// The texts of the pages with the project's product, version, company and
// copyright; the caption's first %PRODUCT% only; the title font.
TEST(WizardPages, TextsAndTitleFont)
{
    Wizard w({0, 0, 0}, "%PRODUCT% Pro");
    char caption[256] = "";
    ::GetWindowTextA(w.dlg->m_hWnd, caption, sizeof(caption));
    EXPECT_STREQ(caption, "%PRODUCT% Pro Installation");
    struct Row {
        int page, id;
        std::string text;
    } rows[] = {
        {KvPageWelcome, IDC_TEXT1, "This installation program will install %PRODUCT% Pro"},
        {KvPageWelcome, IDC_TEXT2, "Press the Next button to start the installation. You can press the Cancel "
                                   "button now if you don't want to install %PRODUCT% Pro at this time."},
        {KvPageWelcome, IDC_TEXT3, "%PRODUCT% Pro 2.4"},
        {KvPageWelcome, IDC_TEXT4, "Kelvane Demo Software"},
        {KvPageWelcome, IDC_TEXT5, "(C) 2026 Kelvane"},
        {KvPageDestination, IDC_DESTINATION, kFolder + "\\dest"},
        {KvPageReady, IDC_TEXT1, "You are now ready to install %PRODUCT% Pro."},
        {KvPageCompleted, IDC_TEXT1, "%PRODUCT% Pro 2.4 has been successfully installed."},
        {KvPageNews, IDC_NEWS_PORT, "119"},
        {KvPageNews, IDC_IRC_PORT, "6667"},
        {KvPageCache, IDC_CACHE_SIZE, "10"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(w.Text(r.page, r.id), r.text) << "page " << r.page << " control " << r.id;
    for (int id = IDC_HTTP; id <= IDC_VDOLIVE; ++id)
        EXPECT_EQ(::SendMessageA(w.Item(KvPageServices, id), BM_GETCHECK, 0, 0), BST_CHECKED) << id;

    for (int page = 0; page < KV_PAGE_COUNT; ++page) {
        HFONT font = (HFONT)::SendMessageA(w.Item(page, IDC_TITLE), WM_GETFONT, 0, 0);
        LOGFONTA lf;
        memset(&lf, 0, sizeof(lf));
        ASSERT_TRUE(font && ::GetObjectA(font, sizeof(lf), &lf)) << "page " << page;
        EXPECT_EQ(lf.lfHeight, 26) << "page " << page;
        EXPECT_EQ(lf.lfWeight, FW_BOLD) << "page " << page;
        EXPECT_STREQ(lf.lfFaceName, "Times New Roman") << "page " << page;
    }
}

// The page stands at pixel 135,5 of the client area, also after the wizard
// was resized; the side picture is painted at 5,5, 275 pixels high.
TEST(WizardPages, PlacesPageAndSidePicture)
{
    Wizard w({0, 0, 0});
    RECT r;
    ::GetWindowRect(w.dlg->m_hWnd, &r);
    ::SetWindowPos(w.dlg->m_hWnd, 0, 0, 0, r.right - r.left + 60, r.bottom - r.top + 40,
                   SWP_NOMOVE | SWP_NOZORDER);
    w.Press(IDC_NEXT);
    for (int pass = 0; pass < 2; ++pass) {
        RECT page;
        ::GetWindowRect(w.dlg->m_pPages[w.Page()]->m_hWnd, &page);
        POINT at = {page.left, page.top};
        ::ScreenToClient(w.dlg->m_hWnd, &at);
        EXPECT_EQ(at.x, 135) << "pass " << pass;
        EXPECT_EQ(at.y, 5) << "pass " << pass;
        ::SetWindowPos(w.dlg->m_hWnd, 0, 0, 0, r.right - r.left, r.bottom - r.top, SWP_NOMOVE | SWP_NOZORDER);
    }

    BITMAP bm;
    ASSERT_TRUE(w.dlg->m_bmpSide.GetBitmap(&bm));
    EXPECT_GE(bm.bmHeight, 275);
    ::UpdateWindow(w.dlg->m_hWnd);
    HDC screen = ::GetDC(0);
    HDC memory = ::CreateCompatibleDC(screen);
    ::ReleaseDC(0, screen);
    HGDIOBJ old = ::SelectObject(memory, w.dlg->m_bmpSide.m_hObject);
    HDC dc = ::GetDC(w.dlg->m_hWnd);
    for (int y : {0, 100, 274}) {
        for (int x : {0, (int)bm.bmWidth - 1}) {
            EXPECT_EQ(::GetPixel(dc, 5 + x, 5 + y), ::GetPixel(memory, x, y)) << x << "," << y;
        }
    }
    // Below the 275 rows the dialog's own background shows.
    EXPECT_EQ(::GetPixel(dc, 5, 5 + 275), ::GetPixel(dc, 2, 2));
    ::ReleaseDC(w.dlg->m_hWnd, dc);
    ::SelectObject(memory, old);
    ::DeleteDC(memory);
}

// What the run could not do is listed in one warning before the completed
// page; the wizard still finishes, and the exit code says that something
// failed.
TEST(WizardFlow, WarnsOfFailuresBeforeTheEnd)
{
    // An earlier log that cannot be read: a folder of its name.
    std::string destination = kFolder + "\\unread";
    CreateDirectoryA(kFolder.c_str(), 0);
    CreateDirectoryA(destination.c_str(), 0);
    CreateDirectoryA((destination + "\\install.log").c_str(), 0);
    Wizard w({0, 0, 0});
    g_app.m_nExitCode = 0;
    w.SetText(KvPageDestination, IDC_DESTINATION, destination.c_str());
    w.NextUntil(KvPageReady);
    BoxAnswer::s_seen.clear();
    BoxAnswer::Arm(IDOK);
    w.Press(IDC_NEXT);
    EXPECT_EQ(w.Page(), KvPageCompleted);
    ASSERT_EQ(BoxAnswer::s_seen.size(), 1u);
    EXPECT_EQ(BoxAnswer::s_seen[0],
              "Install|Setup could not do everything the installation asks for:\n\n"
              "- the installation log " + destination + "\\install.log of an earlier installation could not "
              "be read, so it was left as it is; this installation was not logged and cannot be uninstalled"
              "\n\nThe rest of the product has been installed.");
    EXPECT_EQ(g_app.m_nExitCode, 5);
    w.Press(IDC_NEXT);
    EXPECT_EQ(w.QuitCode(), 0);
    EXPECT_EQ(g_app.m_nExitCode, 5);
    g_app.m_nExitCode = 0;
}

// A compressed text block: the text's length, the stream's length and a
// zlib stream. The text shown ends after the bytes the stream produced, and
// never runs past its stated length; the stream is left behind the block.
TEST(WizardPages, CompressedText)
{
    const std::string text = "Compressed readme\r\nsecond line";
    const std::string packed = PackageBuilder::Compress(text);
    struct Case {
        const char* what;
        unsigned long size;     // the stated text length
        std::string stream;     // the block's zlib stream
        std::string shown;
    } cases[] = {
        {"whole", (unsigned long)text.size(), packed, text},
        {"stated longer than the stream gives", (unsigned long)text.size() + 40, packed, text},
        {"stated shorter: cut there", 10, packed, text.substr(0, 10)},
        {"a stream cut short shows what it gave", (unsigned long)text.size(), packed.substr(0, 12), ""},
        {"an empty block", 0, "", ""},
    };
    for (const Case& c : cases) {
        PackageBuilder b;
        RecordHead(b, "Zorva").Int(0).Int(0);
        RecordTail(b);
        b.Raw(c.size).Raw((unsigned long)c.stream.size()).Bytes(c.stream).Raw(0x5EED);
        WriteBytes("install.1", b.bytes);
        CWizardDlg* dlg = new CWizardDlg(0);
        ASSERT_TRUE(dlg->Create(IDD_WIZARD, 0)) << c.what;
        dlg->DisplayCompressedFile(dlg->m_pPages[KvPageReadme], IDC_TEXTVIEW);
        char shown[256] = "";
        ::GetDlgItemTextA(dlg->m_pPages[KvPageReadme]->m_hWnd, IDC_TEXTVIEW, shown, sizeof(shown));
        if (std::string(c.what) == "a stream cut short shows what it gave") {
            EXPECT_EQ(text.compare(0, strlen(shown), shown), 0) << c.what;
        } else {
            EXPECT_EQ(std::string(shown), c.shown) << c.what;
        }
        int marker = 0;
        ReadInt(&dlg->m_package, &marker, 0);
        EXPECT_EQ(marker, 0x5EED) << c.what;
        ::DestroyWindow(dlg->m_hWnd);
        delete dlg;
        DeleteFileA("install.1");
    }
}

// A compressed text block stating 2^32 - 1 text bytes over a stream of more
// than 4 MB (about a thousand times which is more than 32 bits count): no
// buffer is sized from a length that wrapped, and the stream is left behind
// the block.
TEST(WizardPages, CompressedTextOfImpossibleLength)
{
    std::string big(4300000, '\0');
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (char)(i * 2654435761u >> 24);
    uLongf size = compressBound((uLong)big.size());
    std::string stream(size, '\0');
    compress2((Bytef*)&stream[0], &size, (const Bytef*)big.data(), (uLong)big.size(), 0);
    stream.resize(size);
    PackageBuilder b;
    RecordHead(b, "Zorva").Int(0).Int(0);
    RecordTail(b);
    b.Raw(0xFFFFFFFFUL).Raw((unsigned long)stream.size()).Bytes(stream).Raw(0x5EED);
    WriteBytes("install.1", b.bytes);
    CWizardDlg* dlg = new CWizardDlg(0);
    dlg->DisplayCompressedFile(0, IDC_TEXTVIEW);
    int marker = 0;
    ReadInt(&dlg->m_package, &marker, 0);
    EXPECT_EQ(marker, 0x5EED);
    delete dlg;
    DeleteFileA("install.1");
}

// The wizard takes over the package the setup opened and checked: it reads
// that file, positioned at its record, and looks for no package by name
// (there is no install.1 here, and this program carries none).
TEST(WizardPackage, TakesOverTheOpenPackage)
{
    DeleteFileA("install.1");
    PackageBuilder b;
    RecordHead(b, "Adopted").Int(0).Int(0);
    RecordTail(b);
    WriteBytes("adopted.pkg", b.bytes);
    CPackageStream package;
    ASSERT_TRUE(package.OpenPackageFile("adopted.pkg"));
    CWizardDlg* dlg = new CWizardDlg(0, &package);
    EXPECT_TRUE(dlg->HasPackage());
    EXPECT_FALSE(package.IsOpen());
    EXPECT_STREQ(dlg->m_strProduct.GetBuffer(0), "Adopted");
    EXPECT_TRUE(dlg->RecordChecksumMatches());
    delete dlg;
    EXPECT_TRUE(DeleteFileA("adopted.pkg"));
}

namespace {

// Lets a held check go once the run waits for it.
struct Release {
    HANDLE waiting;
    HANDLE hold;
};

DWORD WINAPI LetGoWhenWaited(LPVOID parameter)
{
    Release* release = (Release*)parameter;
    WaitForSingleObject(release->waiting, INFINITE);
    SetEvent(release->hold);
    return 0;
}

}  // namespace

// The package check runs beside the pages and is held there by the test:
// the run, started from the Ready page, waits for it (the test lets the
// check go only once the run waits), and the check's verdict decides: a
// sound package is installed, a damaged one is refused with its message
// and exit code 1 before anything is written.
TEST(WizardCheck, RunWaitsForTheCheckAndTakesItsVerdict)
{
    std::string text = "checked beside the pages";
    std::string stream = PackageBuilder::Compress(text);
    std::string damaged = stream;
    damaged[damaged.size() - 1] ^= 0x01;
    struct Case {
        const char* what;
        std::string stream;
        int sound;
        const char* folder;  // a fresh one each
    } cases[] = {
        {"sound", stream, 1, "checked-sound"},
        {"an entry's Adler-32 changed", damaged, 0, "checked-damaged"},
    };
    for (const Case& c : cases) {
        DeleteFileA("install.1");
        PackageBuilder b;
        RecordHead(b, "Checked", kFolder + "\\" + c.folder).Int(1).Int(1).Str("%MAINDIR%\\CHECKED.TXT").Int(0).Int(0);
        RecordTail(b);
        b.RawEntry(c.stream, 0x5C21, 0);
        WriteBytes("checked.pkg", b.bytes);

        CPackageStream package;
        ASSERT_TRUE(package.OpenPackageFile("checked.pkg")) << c.what;
        HANDLE hold = CreateEventA(0, TRUE, FALSE, 0);
        HANDLE waiting = CreateEventA(0, TRUE, FALSE, 0);
        CCheckThread* check = new CCheckThread;
        check->SetHold(hold);
        check->SetWaitingSignal(waiting);
        ASSERT_TRUE(check->CheckRecord(package.GetHandle(), "checked.pkg", package.GetStart(), package.GetSize()));
        ASSERT_TRUE(check->Start());
        Release release = {waiting, hold};
        std::string folder = kFolder + "\\" + c.folder;
        std::string target = folder + "\\CHECKED.TXT";
        // What an earlier run of the test left is gone before this one.
        // (The settings file's backups are zorva.bak, zorva.b01 and on.)
        for (const char* name : {"\\CHECKED.TXT", "\\install.log", "\\zorva.ini", "\\install.jnl", "\\zorva.bak"})
            DeleteFileA((folder + name).c_str());
        for (int i = 1; i <= 99; ++i) {
            char backup[16];
            snprintf(backup, sizeof(backup), "\\zorva.b%02d", i);
            DeleteFileA((folder + backup).c_str());
        }
        RemoveDirectoryA(folder.c_str());
        ASSERT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << folder;
        HANDLE helper = CreateThread(0, 0, LetGoWhenWaited, &release, 0, 0);
        ASSERT_NE(helper, (HANDLE)0);

        {
            CWizardDlg* dlg = new CWizardDlg(0, &package);
            Wizard w(dlg);
            ASSERT_TRUE(dlg->HasPackage()) << c.what;
            dlg->SetCheck(check);
            ASSERT_TRUE(dlg->Create(IDD_WIZARD, 0));
            w.NextUntil(KvPageReady);
            // Every page has been shown while the check is held.
            EXPECT_FALSE(check->IsDone()) << c.what;
            EXPECT_EQ(WaitForSingleObject(waiting, 0), (DWORD)WAIT_TIMEOUT) << c.what;
            g_app.m_nExitCode = 0;
            BoxAnswer::s_seen.clear();
            if (!c.sound)
                BoxAnswer::Arm(IDOK);
            w.Press(IDC_NEXT);
            BoxAnswer::Disarm();
            EXPECT_TRUE(check->IsDone()) << c.what;
            if (c.sound) {
                EXPECT_EQ(w.Page(), KvPageCompleted) << c.what;
                EXPECT_EQ(ReadBytes(target), text) << c.what;
                EXPECT_EQ(g_app.m_nExitCode, 0) << c.what;
            } else {
                ASSERT_EQ(BoxAnswer::s_seen.size(), 1u) << c.what;
                EXPECT_EQ(BoxAnswer::s_seen[0].find("Install|This setup cannot install the product: its "
                                                    "installation data is damaged or incomplete (the data of a "
                                                    "file to install is damaged)"),
                          0u)
                    << BoxAnswer::s_seen[0];
                EXPECT_EQ(w.QuitCode(), 1) << c.what;
                EXPECT_EQ(g_app.m_nExitCode, 1) << c.what;
                EXPECT_EQ(GetFileAttributesA(folder.c_str()), INVALID_FILE_ATTRIBUTES) << c.what;
            }
            // The check ends before the wizard's handle closes.
            delete check;
        }
        WaitForSingleObject(helper, INFINITE);
        CloseHandle(helper);
        CloseHandle(hold);
        CloseHandle(waiting);
        g_app.m_nExitCode = 0;
        EXPECT_TRUE(DeleteFileA("checked.pkg")) << c.what;
    }
}

// Window objects and message maps: binding at creation, the seven signature
// kinds, notification codes and identifier ranges, the base-map chain,
// reflection, subclassing, placement and the child wrappers.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>
#include <string>

#include "classlib/controls.h"
#include "classlib/framewnd.h"
#include "classlib/window.h"
#include "ui_support.h"

// Private message numbers above WM_USER, each used by one map entry under test.
#define WM_PROBE_VOID (WM_USER + 1)
#define WM_PROBE_LONG (WM_USER + 3)
#define WM_PROBE_POINTER (WM_USER + 4)
#define WM_PROBE_PARAMS (WM_USER + 5)
#define WM_PROBE_INT (WM_USER + 6)
#define WM_PROBE_BRUSH (WM_USER + 7)
#define WM_PROBE_ODDKIND (WM_USER + 8)
#define WM_PROBE_SHADOWED (WM_USER + 9)
#define WM_PROBE_BASEONLY (WM_USER + 10)

// Each handler writes its arguments, or the fact that it ran, to a field or to m_log, so a test
// can tell which map entry answered.
class CProbeWnd : public CWnd
{
public:
    CProbeWnd() : m_word(0), m_pointer(0), m_params(0), m_dc(0), m_id(0) {}
    virtual void OnPlain() { m_log += "plain;"; }
    virtual void OnWord(unsigned w) { m_word = w; }
    // Returns w * 1000 + l, so the reply shows that both parameters arrived: 3 and 4 give 3004.
    virtual long OnLong(int w, long l) { return (long)w * 1000 + l; }
    virtual void OnPointer(void* p) { m_pointer = p; }
    virtual void OnParams(unsigned w, long l) { m_params = (long)w * 1000 + l; }
    virtual int OnInt() { return 7; }
    // The brush kind passes the DC and the control identifier; the returned value is compared as
    // it is by the test.
    virtual void* OnBrush(CDC* dc, unsigned id)
    {
        m_dc = dc->GetSafeHdc();
        m_id = id;
        return (void*)0x1234;
    }
    virtual void OnBack() { m_log += "back;"; }
    virtual void OnChanged() { m_log += "changed;"; }
    virtual void OnRange() { m_log += "range;"; }
    virtual void OnNotified(unsigned, long) { m_log += "notified;"; }
    virtual void OnShadowed() { m_log += "base-shadowed;"; }
    virtual void OnBaseOnly() { m_log += "base-only;"; }

    std::string m_log;
    unsigned m_word;
    void* m_pointer;
    long m_params;
    void* m_dc;
    unsigned m_id;

    VEK_DECLARE_MESSAGE_MAP(CProbeWnd)
};

// Covers each signature kind once, plus an entry of unknown kind 99, command, notification, range
// and WM_NOTIFY entries, and two entries for the base-map chain.
VEK_BEGIN_MESSAGE_MAP(CProbeWnd, CWnd)
    VEK_ON_MESSAGE_VOID(WM_PROBE_VOID, OnPlain)
    VEK_ON_MESSAGE_WORD(WM_TIMER, OnWord)
    VEK_ON_MESSAGE_LONG(WM_PROBE_LONG, OnLong)
    VEK_ON_MESSAGE_POINTER(WM_PROBE_POINTER, OnPointer)
    VEK_ON_MESSAGE_PARAMS(WM_PROBE_PARAMS, OnParams)
    VEK_ON_MESSAGE_INT(WM_PROBE_INT, OnInt)
    VEK_ON_MESSAGE_BRUSH(WM_PROBE_BRUSH, OnBrush)
    {WM_PROBE_ODDKIND, 0, 0, 0, 99, static_cast<VEK_PMSG>(&CProbeWnd::OnPlain)},
    VEK_ON_COMMAND(101, OnBack)
    VEK_ON_NOTIFICATION(3, 102, OnChanged)
    VEK_ON_COMMAND_RANGE(200, 210, OnRange)
    VEK_ON_NOTIFY(-2, 103, OnNotified)
    VEK_ON_MESSAGE_VOID(WM_PROBE_SHADOWED, OnShadowed)
    VEK_ON_MESSAGE_VOID(WM_PROBE_BASEONLY, OnBaseOnly)
VEK_END_MESSAGE_MAP()

class CDerivedProbe : public CProbeWnd
{
public:
    // OnPlain is overridden without an entry here; the base map's entry still reaches it through
    // the virtual call.
    virtual void OnDerived() { m_log += "derived;"; }
    virtual void OnPlain() { m_log += "override;"; }
    VEK_DECLARE_MESSAGE_MAP(CDerivedProbe)
};

// Only WM_PROBE_SHADOWED is mapped here, so it shadows the base entry while every other message
// falls through to CProbeWnd's map.
VEK_BEGIN_MESSAGE_MAP(CDerivedProbe, CProbeWnd)
    VEK_ON_MESSAGE_VOID(WM_PROBE_SHADOWED, OnDerived)
VEK_END_MESSAGE_MAP()


TEST(Window, BindingAtCreation)
{
    CProbeWnd probe;
    Keeper keep;  // destroys the windows before their objects go
    ASSERT_EQ(CreateBound(&probe, 0), 1);
    keep.Add(probe.m_hWnd);
    // Binding stores the object in GWLP_USERDATA, installs VekWindowProc and uses the VEK_WINDOW
    // class.
    EXPECT_EQ((CWnd*)::GetWindowLongPtrA(probe.m_hWnd, GWLP_USERDATA), &probe);
    EXPECT_EQ(probe.m_bDialog, 0);
    EXPECT_EQ((WNDPROC)::GetWindowLongPtrA(probe.m_hWnd, GWLP_WNDPROC), (WNDPROC)VekWindowProc);
    char cls[32];
    ::GetClassNameA(probe.m_hWnd, cls, sizeof(cls));
    EXPECT_STREQ(cls, "VEK_WINDOW");
    // The record is a 2-byte size followed directly by the object pointer, with no padding between
    // them.
    EXPECT_EQ(sizeof(VEK_CREATE_RECORD), 2 + sizeof(void*));

    // Without a creation record the window is not bound.
    CWnd loose;
    // No record is passed, so creation succeeds but the user data stays 0.
    ASSERT_EQ(loose.Create(0, T("loose"), WS_POPUP, 0, 0, 10, 10, 0, 0, 0), 1);
    keep.Add(loose.m_hWnd);
    EXPECT_EQ(::GetWindowLongPtrA(loose.m_hWnd, GWLP_USERDATA), 0);
}

class CRefuser : public CWnd
{
public:
    // onCreate and preCreate are the answers the overrides give; the counters show whether, and
    // how often, each was asked.
    CRefuser(int onCreate, int preCreate)
        : m_onCreate(onCreate), m_preCreate(preCreate), m_calls(0), m_preCalls(0)
    {
    }
    // OnCreate is asked first; a nonzero answer refuses the window before PreCreateWindow is
    // reached.
    virtual int OnCreate(CREATESTRUCTA*)
    {
        ++m_calls;
        return m_onCreate;
    }
    virtual int PreCreateWindow()
    {
        ++m_preCalls;
        return m_preCreate;
    }
    int m_onCreate, m_preCreate, m_calls, m_preCalls;
};

TEST(Window, OnCreateAndPreCreateWindowDecideTheCreation)
{
    // created is Create's expected return; preCalls is how often PreCreateWindow must have run.
    struct Case {
        int onCreate, preCreate;
        int created;
        int preCalls;
    } cases[] = {
        {1, 1, 0, 0},   // OnCreate refuses; PreCreateWindow is not asked
        {0, 1, 1, 1},
        {0, 0, 1, 1},   // WM_CREATE answered 0 goes on too
        {0, -1, 0, 1},  // PreCreateWindow's answer is WM_CREATE's: -1 abandons it
    };
    for (const Case& c : cases) {
        CRefuser w(c.onCreate, c.preCreate);
        Keeper keep;  // destroys the window before its object goes
        EXPECT_EQ(CreateBound(&w, 0), c.created) << c.onCreate << " " << c.preCreate;
        if (w.m_hWnd)
            keep.Add(w.m_hWnd);
        EXPECT_EQ(w.m_hWnd != 0, c.created != 0) << c.onCreate << " " << c.preCreate;
        // OnCreate runs exactly once in every case, including those that end without a window.
        EXPECT_EQ(w.m_calls, 1) << c.onCreate << " " << c.preCreate;
        EXPECT_EQ(w.m_preCalls, c.preCalls) << c.onCreate << " " << c.preCreate;
    }
}

TEST(Window, SignatureKinds)
{
    CProbeWnd probe;
    Keeper keep;  // destroys the windows before their objects go
    ASSERT_EQ(CreateBound(&probe, 0), 1);
    // Add returns the handle, so a window can be registered for cleanup and used in one step.
    HWND h = keep.Add(probe.m_hWnd);
    // The child with identifier 55 lets the brush kind show which identifier it takes from lParam.
    HWND child = keep.Add(::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, h, (HMENU)55, 0, 0));
    int marker;

    EXPECT_EQ(::SendMessageA(h, WM_PROBE_VOID, 0, 0), 0);
    EXPECT_EQ(probe.m_log, "plain;");
    // wParam 0x00010001 has 1 in both words; m_word of 1 rather than 65537 shows that only the low
    // word is passed.
    EXPECT_EQ(::SendMessageA(h, WM_TIMER, 0x00010001, 0), 0);
    EXPECT_EQ(probe.m_word, 1u) << "the kind-12 handler receives the low word";
    EXPECT_EQ(::SendMessageA(h, WM_PROBE_LONG, 3, 4), 3004);
    // The pointer and params kinds reply 1 although their handlers return nothing, while the void
    // kind replies 0.
    EXPECT_EQ(::SendMessageA(h, WM_PROBE_POINTER, 0, (LPARAM)&marker), 1);
    EXPECT_EQ(probe.m_pointer, (void*)&marker);
    EXPECT_EQ(::SendMessageA(h, WM_PROBE_PARAMS, 5, 6), 1);
    EXPECT_EQ(probe.m_params, 5006);
    EXPECT_EQ(::SendMessageA(h, WM_PROBE_INT, 0, 0), 7);
    HDC dc = ::GetDC(h);
    // wParam carries the DC and lParam the child's handle, from which identifier 55 is taken.
    EXPECT_EQ(::SendMessageA(h, WM_PROBE_BRUSH, (WPARAM)dc, (LPARAM)child), 0x1234);
    EXPECT_EQ(probe.m_dc, (void*)dc);
    EXPECT_EQ(probe.m_id, 55u);
    ::ReleaseDC(h, dc);
    probe.m_log.clear();
    EXPECT_EQ(::SendMessageA(h, WM_PROBE_ODDKIND, 0, 0), 0);
    EXPECT_EQ(probe.m_log, "") << "an entry of an unknown kind is passed over";
}

TEST(Window, CommandsNotificationsAndRanges)
{
    CProbeWnd probe;
    Keeper keep;  // destroys the windows before their objects go
    ASSERT_EQ(CreateBound(&probe, 0), 1);
    HWND h = keep.Add(probe.m_hWnd);
    // nmCode is the NMHDR code and matters only for WM_NOTIFY; log is what the matching handler
    // must have written.
    struct Case {
        UINT message;
        WPARAM wParam;
        UINT nmCode;
        const char* log;
    } cases[] = {
        {WM_COMMAND, Command(101, 0), 0, "back;"},
        {WM_COMMAND, Command(101, 5), 0, "back;"},  // code 0 answers every notification
        {WM_COMMAND, Command(102, 3), 0, "changed;"},
        {WM_COMMAND, Command(102, 4), 0, ""},
        {WM_COMMAND, Command(199, 0), 0, ""},
        {WM_COMMAND, Command(200, 0), 0, "range;"},
        {WM_COMMAND, Command(210, 9), 0, "range;"},
        {WM_COMMAND, Command(211, 0), 0, ""},
        {WM_NOTIFY, 103, (UINT)-2, "notified;"},
        {WM_NOTIFY, 103, (UINT)-3, ""},
        {WM_NOTIFY, 104, (UINT)-2, ""},
    };
    // The range 200 to 210 includes both ends. Notification entries must match both identifier and
    // code, while the code-0 command entry takes any code.
    for (const Case& c : cases) {
        probe.m_log.clear();
        // idFrom takes the low word of wParam, so the WM_NOTIFY cases carry the control identifier
        // in wParam too.
        NMHDR hdr = {h, (UINT_PTR)LOWORD(c.wParam), c.nmCode};
        ::SendMessageA(h, c.message, c.wParam, c.message == WM_NOTIFY ? (LPARAM)&hdr : 0);
        EXPECT_EQ(probe.m_log, c.log) << std::hex << c.message << " " << c.wParam << " " << c.nmCode;
    }
}

TEST(Window, DerivedEntriesShadowTheBaseAndOverridesRunThroughTheBaseMap)
{
    CDerivedProbe probe;
    Keeper keep;  // destroys the windows before their objects go
    ASSERT_EQ(CreateBound(&probe, 0), 1);
    HWND h = keep.Add(probe.m_hWnd);
    ::SendMessageA(h, WM_PROBE_SHADOWED, 0, 0);
    // Only the derived entry runs; the base's entry for the same message is not reached.
    EXPECT_EQ(probe.m_log, "derived;");
    probe.m_log.clear();
    ::SendMessageA(h, WM_PROBE_BASEONLY, 0, 0);
    ::SendMessageA(h, WM_PROBE_VOID, 0, 0);
    // The base-only message falls through to CProbeWnd's map, and WM_PROBE_VOID, mapped to OnPlain
    // there, runs the derived override.
    EXPECT_EQ(probe.m_log, "base-only;override;");
    // CProbeWnd's map chains to CWnd's static map, and the derived map chains to CProbeWnd's.
    EXPECT_EQ(probe.CProbeWnd::GetMessageMap()->pBaseMap, &CWnd::_messageMap);
    EXPECT_EQ(probe.GetMessageMap()->pBaseMap, &CProbeWnd::_messageMap);
    CWnd plain;
    // A plain CWnd has no map, so GetMessageMap returns null.
    EXPECT_EQ(plain.GetMessageMap(), (const VEK_MSGMAP*)0);
}

TEST(Window, ColourRequestsAreReflectedOnlyByWindowsWithAMap)
{
    CProbeWnd withMap;
    CFrameWnd frame;
    CWnd plain;
    Keeper keep;  // destroys the windows before their objects go
    ASSERT_EQ(CreateBound(&withMap, 0), 1);
    ASSERT_EQ(frame.Create(0, 0, 200, 150, T("frame"), 1), 1);
    ASSERT_EQ(CreateBound(&plain, 0), 1);
    keep.Add(withMap.m_hWnd);
    keep.Add(frame.m_hWnd);
    keep.Add(plain.m_hWnd);
    // Three parents are tried in turn: a window with a map, a frame window and a plain bound CWnd.
    CWnd* parents[] = {&withMap, &frame, &plain};

    for (CWnd* parent : parents) {
        CStatic bound;
        RECT r = {0, 0, 49, 19};
        // Made through CStatic::Create, this static can answer the reflected colour request with
        // its own brush and colours.
        ASSERT_EQ(bound.Create(T("bound"), WS_CHILD | WS_VISIBLE, r, parent, 60), 1);
        bound.SetBkColor(RGB(1, 2, 3));
        bound.SetTextColor(RGB(4, 5, 6));
        CStatic attached;
        // This static is only attached, so it has no way to answer a reflected request.
        attached.Attach(::CreateWindowExA(0, "STATIC", "a", WS_CHILD, 0, 30, 50, 20, parent->m_hWnd, (HMENU)61, 0, 0));

        Surface s(4, 4, 0);
        LRESULT fromBound = ::SendMessageA(parent->m_hWnd, WM_CTLCOLORSTATIC, (WPARAM)s.m_dc, (LPARAM)bound.m_hWnd);
        LRESULT fromAttached =
            ::SendMessageA(parent->m_hWnd, WM_CTLCOLORSTATIC, (WPARAM)s.m_dc, (LPARAM)attached.m_hWnd);
        // Only the parent with a message map is expected to reflect the request; the frame and the
        // plain window are not.
        if (parent == &withMap) {
            EXPECT_EQ((HGDIOBJ)fromBound, bound.m_colours.m_brBk.m_hObject);
            EXPECT_EQ(::GetBkColor(s.m_dc), RGB(1, 2, 3));
            EXPECT_EQ(::GetTextColor(s.m_dc), RGB(4, 5, 6));
            EXPECT_EQ(fromAttached, 0) << "an attached control does not know the request";
        } else {
            EXPECT_NE((HGDIOBJ)fromBound, bound.m_colours.m_brBk.m_hObject) << "no map, no reflection";
            EXPECT_NE(::GetBkColor(s.m_dc), RGB(1, 2, 3));
        }
        ::DestroyWindow(bound.m_hWnd);
        ::DestroyWindow(attached.m_hWnd);
    }
}

TEST(Window, SubclassingAndItsUndoing)
{
    CProbeWnd parent;
    Keeper keep;  // destroys the windows before their objects go
    ASSERT_EQ(CreateBound(&parent, 0), 1);
    keep.Add(parent.m_hWnd);
    HWND edit = keep.Add(::CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 50, 20, parent.m_hWnd, (HMENU)5, 0, 0));
    // The edit's own procedure is captured first so that its restoration can be checked.
    WNDPROC own = (WNDPROC)::GetWindowLongPtrA(edit, GWLP_WNDPROC);
    CProbeWnd wrapper;
    wrapper.SubclassWindow(edit);
    EXPECT_EQ(wrapper.m_hWnd, edit);
    // SubclassWindow saves the edit's procedure in m_pfnSuper and puts VekWindowProc in its place.
    EXPECT_EQ(wrapper.m_pfnSuper, own);
    EXPECT_EQ((WNDPROC)::GetWindowLongPtrA(edit, GWLP_WNDPROC), (WNDPROC)VekWindowProc);
    ::SendMessageA(edit, WM_PROBE_VOID, 0, 0);
    EXPECT_EQ(wrapper.m_log, "plain;");
    // Unanswered messages reach the control's own procedure.
    ::SendMessageA(edit, WM_SETTEXT, 0, (LPARAM) "typed");
    char text[16];
    ::GetWindowTextA(edit, text, sizeof(text));
    // WM_SETTEXT has no map entry, yet the text arrives, because the message went on to the saved
    // procedure.
    EXPECT_STREQ(text, "typed");
    // UnsubclassWindow returns the handle, puts back the saved procedure and clears the user data,
    // but keeps m_pfnSuper and m_hWnd.
    EXPECT_EQ(wrapper.UnsubclassWindow(), (void*)edit);
    EXPECT_EQ((WNDPROC)::GetWindowLongPtrA(edit, GWLP_WNDPROC), own);
    EXPECT_EQ(::GetWindowLongPtrA(edit, GWLP_USERDATA), 0);
    EXPECT_EQ(wrapper.m_pfnSuper, own);
    wrapper.m_log.clear();
    ::SendMessageA(edit, WM_PROBE_VOID, 0, 0);
    // After the undoing, the map no longer sees the edit's messages.
    EXPECT_EQ(wrapper.m_log, "");
    EXPECT_EQ(wrapper.Detach(), (void*)edit);
    // Detach is what finally drops the handle.
    EXPECT_EQ(wrapper.m_hWnd, (HWND)0);
}

TEST(Window, PlacementUnderATabControlAndMeasuredFromTheBottom)
{
    CProbeWnd top;
    Keeper keep;  // destroys the windows before their objects go
    // Position 0, 0 and size 400 by 300.
    ASSERT_EQ(CreateBound(&top, 0, 0, 0, 400, 300), 1);
    keep.Add(top.m_hWnd);
    RECT client;
    ::GetClientRect(top.m_hWnd, &client);
    CTabCtrl tab;
    ASSERT_EQ(tab.Create(0, 0, 0, 300, 250, &top, 70), 1);
    keep.Add(tab.m_hWnd);
    RECT tabClient;
    ::GetClientRect(tab.m_hWnd, &tabClient);

    // Under a tab control, MoveWindow offsets by the tab's display area: 10, 20 becomes 14, 44.
    // SetWindowPos measures y from the bottom of the client area, so a 300-high client gives 300 -
    // 50 - 20 = 230, and under the tab a further 4 is taken off.
    struct Case {
        bool underTab;
        int x, y;
        int wantX, wantY;  // MoveWindow(x, y, 100, 50)
        int posX, posY;    // SetWindowPos(x, y = 20 from the bottom, 100, 50)
    } cases[] = {
        {false, 10, 20, 10, 20, 10, (int)(client.bottom - client.top) - 50 - 20},
        {true, 10, 20, 14, 44, 14, (int)(tabClient.bottom - tabClient.top) - 50 - 20 - 4},
    };
    for (const Case& c : cases) {
        CWnd child;
        HWND parent = c.underTab ? tab.m_hWnd : top.m_hWnd;
        // Attached rather than created by the library, so only the CWnd placement methods are
        // under test.
        child.Attach(::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, parent, 0, 0, 0));
        child.MoveWindow(c.x, c.y, 100, 50);
        RECT r;
        ::GetWindowRect(child.m_hWnd, &r);
        POINT p = {r.left, r.top};
        ::ScreenToClient(parent, &p);
        EXPECT_EQ(p.x, c.wantX) << c.underTab;
        EXPECT_EQ(p.y, c.wantY) << c.underTab;
        EXPECT_EQ(r.right - r.left, 100);
        child.SetWindowPos(0, c.x, 20, 100, 50, SWP_NOZORDER);
        ::GetWindowRect(child.m_hWnd, &r);
        p.x = r.left;
        p.y = r.top;
        ::ScreenToClient(parent, &p);
        EXPECT_EQ(p.x, c.posX) << c.underTab;
        EXPECT_EQ(p.y, c.posY) << c.underTab;
        // CRect is inclusive here: width 104 - 5 + 1 = 100, height 55 - 6 + 1 = 50.
        CRect rect(5, 6, 104, 55);
        child.MoveWindow(rect);
        ::GetWindowRect(child.m_hWnd, &r);
        EXPECT_EQ(r.right - r.left, 100) << "inclusive width";
        EXPECT_EQ(r.bottom - r.top, 50);
        ::DestroyWindow(child.m_hWnd);
    }
}

TEST(Window, RectanglesTextsFontsAndWrappers)
{
    CProbeWnd top;
    Keeper keep;  // destroys the windows before their objects go
    ASSERT_EQ(CreateBound(&top, 0, 30, 40, 200, 150), 1);
    keep.Add(top.m_hWnd);
    CRect wr, cr;
    // Created at 30, 40 with a size of 200 by 150, so the right edge is at 230.
    top.GetWindowRect(wr);
    top.GetClientRect(cr);
    EXPECT_EQ(wr.left, 30);
    EXPECT_EQ(wr.top, 40);
    EXPECT_EQ(wr.right, 230);
    EXPECT_EQ(cr.left, wr.left) << "a plain window's client rectangle is its window rectangle";
    EXPECT_EQ(cr.bottom, wr.bottom);

    CDC* dc = top.GetWindowDC();
    ASSERT_NE(dc, (CDC*)0);
    EXPECT_NE(dc->GetSafeHdc(), (void*)0);
    EXPECT_EQ(dc->GetWindow(), (void*)top.m_hWnd);
    EXPECT_EQ(dc->m_bOwns, 1) << "deleting the object releases the device context";
    delete dc;

    top.SetWindowTextA(T("Title text"));
    EXPECT_STREQ((char*)top.GetWindowTextA(), "Title text");
    EXPECT_EQ(top.GetWindowTextLengthA(), 10);
    char buffer[6];
    // A 6-byte buffer holds 5 characters and the terminator, so "Title text" comes back as
    // "Title".
    top.GetWindowTextA(buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "Title");

    // A static control keeps the font it is given and answers WM_GETFONT.
    CWnd fonted;
    fonted.Attach(keep.Add(::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 50, 20, top.m_hWnd, 0, 0, 0)));
    // The height of 13 is expected as lfHeight -13, which in GDI means a character height rather
    // than a cell height.
    fonted.SetFont(T("Arial"), 13);
    HFONT font = (HFONT)::SendMessageA(fonted.m_hWnd, WM_GETFONT, 0, 0);
    ASSERT_NE(font, (HFONT)0);
    LOGFONTA lf;
    ASSERT_EQ(::GetObjectA(font, sizeof(lf), &lf), (int)sizeof(lf));
    EXPECT_EQ(lf.lfHeight, -13);
    EXPECT_EQ(lf.lfWeight, FW_NORMAL);
    EXPECT_EQ(lf.lfOutPrecision, OUT_STROKE_PRECIS);
    EXPECT_EQ(lf.lfClipPrecision, CLIP_STROKE_PRECIS);
    EXPECT_EQ(lf.lfQuality, DRAFT_QUALITY);
    EXPECT_EQ(lf.lfPitchAndFamily, VARIABLE_PITCH | FF_SWISS);
    EXPECT_STREQ(lf.lfFaceName, "Arial");

    // sample is an object of the wrapper class expected for cls, or null where GetDlgItem on a
    // plain window should give no wrapper.
    struct Case {
        const char* cls;
        DWORD style;
        CWnd* sample;
    };
    CButton button;
    CEdit edit;
    CListBox list;
    CStatic label;
    Case cases[] = {
        {"BUTTON", BS_PUSHBUTTON, &button},
        {"EDIT", 0, &edit},
        {"LISTBOX", 0, &list},
        {"STATIC", 0, &label},
        {"SysTabControl32", 0, 0},  // the plain window knows no tab wrapper
        {"COMBOBOX", 0, 0},
    };
    int id = 80;
    for (const Case& c : cases) {
        // Each control gets its own identifier from 80 upward, so GetDlgItem finds exactly the one
        // just made.
        HWND child = ::CreateWindowExA(0, c.cls, "", WS_CHILD | c.style, 0, 0, 50, 50, top.m_hWnd, (HMENU)(INT_PTR)id, 0, 0);
        if (!child) {
            ADD_FAILURE() << "no " << c.cls << " control";
            ++id;
            continue;
        }
        CWnd* first = top.GetDlgItem(id);
        CWnd* second = top.GetDlgItem(id);
        if (c.sample) {
            ASSERT_NE(first, (CWnd*)0) << c.cls;
            EXPECT_TRUE(SameClass(first, *c.sample)) << c.cls;
            EXPECT_NE(first, second) << "a new wrapper at every call";
            EXPECT_EQ(first->m_hWnd, child);
            EXPECT_EQ(first->m_pfnSuper, (WNDPROC)0) << "attached, not subclassed";
            EXPECT_EQ(first->GetDlgCtrlID(), id);
        } else {
            EXPECT_EQ(first, (CWnd*)0) << c.cls;
        }
        // Wrappers from a plain window are not cached, so the caller deletes them; deleting null
        // does nothing.
        delete first;
        delete second;
        ++id;
    }
    EXPECT_EQ(top.GetDlgItem(999), (CWnd*)0);

    HWND kid = keep.Add(::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, top.m_hWnd, 0, 0, 0));
    CWnd child;
    child.Attach(kid);
    CWnd* parent = child.GetParent();
    ASSERT_NE(parent, (CWnd*)0);
    EXPECT_EQ(parent->m_hWnd, top.m_hWnd);
    // The second call returns the same object, so the wrapper is deleted only once.
    EXPECT_EQ(child.GetParent(), parent);
    delete parent;
}

TEST(Window, TooltipTextsComeFromTheStringResources)
{
    CWnd plain;
    Keeper keep;  // destroys the windows before their objects go
    ASSERT_EQ(CreateBound(&plain, 0), 1);
    keep.Add(plain.m_hWnd);
    // TTN_NEEDTEXTA with idFrom 300 asks a plain bound window for a tooltip, and the text comes
    // from string resource 300.
    TOOLTIPTEXTA tip;
    memset(&tip, 0, sizeof(tip));
    tip.hdr.hwndFrom = plain.m_hWnd;
    tip.hdr.idFrom = 300;
    tip.hdr.code = TTN_NEEDTEXTA;
    // WM_NOTIFY answers 0 and delivers the text through lpszText rather than in the reply.
    EXPECT_EQ(::SendMessageA(plain.m_hWnd, WM_NOTIFY, 0, (LPARAM)&tip), 0);
    ASSERT_NE(tip.lpszText, (char*)0);
    EXPECT_STREQ(tip.lpszText, "Open the file");
    char* shared = tip.lpszText;
    tip.hdr.idFrom = 301;
    ::SendMessageA(plain.m_hWnd, WM_NOTIFY, 0, (LPARAM)&tip);
    EXPECT_EQ(tip.lpszText, shared) << "one buffer for the whole program";
    // The first pointer now shows resource 301's text, because the same buffer was overwritten.
    EXPECT_STREQ(shared, "Ready");
}

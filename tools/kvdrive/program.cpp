// The driven program as another process sees it. Messages that may start
// something long go with SendMessageCallback, so that kvdrive goes on
// looking (and photographing) while the program works; questions go with
// SendMessageTimeout, so that a busy program cannot hang kvdrive.
#include "program.h"

#include <algorithm>

namespace {

// The sequence numbers of delivered messages the program has handled.
std::vector<ULONG_PTR> s_handled;
ULONG_PTR s_lastSent;

VOID CALLBACK Handled(HWND, UINT, ULONG_PTR sequence, LRESULT)
{
    s_handled.push_back(sequence);
}

int TakeHandled(ULONG_PTR sequence)
{
    std::vector<ULONG_PTR>::iterator i = std::find(s_handled.begin(), s_handled.end(), sequence);
    if (i == s_handled.end())
        return 0;
    s_handled.erase(i);
    return 1;
}

// A wait of the usual length for a question: the program is known to wait
// for input when it is asked one, and an emulated CPU is slow.
const DWORD kAskMs = 5000;

struct TopLevelSearch {
    DWORD process;
    std::vector<HWND>* windows;
};

BOOL CALLBACK AddTopLevel(HWND window, LPARAM data)
{
    TopLevelSearch* search = (TopLevelSearch*)data;
    DWORD process = 0;
    GetWindowThreadProcessId(window, &process);
    if (process == search->process && (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE))
        search->windows->push_back(window);
    return TRUE;
}

int IsVisible(HWND window)
{
    return (GetWindowLongA(window, GWL_STYLE) & WS_VISIBLE) != 0;
}

int WaitsToBePainted(HWND window)
{
    if (!IsWindowVisible(window))
        return 0;
    RECT r;
    if (GetUpdateRect(window, &r, FALSE))
        return 1;
    for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (WaitsToBePainted(c))
            return 1;
    return 0;
}

}  // namespace

std::string WindowClass(HWND window)
{
    char name[256];
    int n = GetClassNameA(window, name, sizeof(name));
    return std::string(name, n > 0 ? n : 0);
}

std::string WindowCaption(HWND window)
{
    // Of another process's window, GetWindowText reads the text the
    // system keeps, without sending a message: it never waits.
    char text[1024];
    int n = GetWindowTextA(window, text, sizeof(text));
    return std::string(text, n > 0 ? n : 0);
}

CDrivenProgram::CDrivenProgram() : m_bStarted(0), m_pLook(0), m_pLookContext(0)
{
    ZeroMemory(&m_info, sizeof(m_info));
}

CDrivenProgram::~CDrivenProgram()
{
    if (m_bStarted) {
        CloseHandle(m_info.hThread);
        CloseHandle(m_info.hProcess);
    }
}

int CDrivenProgram::Start(const std::string& commandLine, DWORD* error)
{
    STARTUPINFOA startup;
    ZeroMemory(&startup, sizeof(startup));
    startup.cb = sizeof(startup);
    std::vector<char> line(commandLine.begin(), commandLine.end());
    line.push_back(0);
    if (!CreateProcessA(0, &line[0], 0, 0, FALSE, 0, 0, 0, &startup, &m_info)) {
        *error = GetLastError();
        return 0;
    }
    m_bStarted = 1;
    // The program's start-up: it has a message queue and has waited on it
    // once. Later waits for input are watched through its windows.
    WaitForInputIdle(m_info.hProcess, 10000);
    return 1;
}

void CDrivenProgram::SetLook(LookFn look, void* context)
{
    m_pLook = look;
    m_pLookContext = context;
}

int CDrivenProgram::HasExited()
{
    return WaitForSingleObject(m_info.hProcess, 0) == WAIT_OBJECT_0;
}

DWORD CDrivenProgram::ExitCode()
{
    WaitForSingleObject(m_info.hProcess, INFINITE);
    DWORD code = 0;
    GetExitCodeProcess(m_info.hProcess, &code);
    return code;
}

void CDrivenProgram::Terminate(UINT code)
{
    TerminateProcess(m_info.hProcess, code);
    WaitForSingleObject(m_info.hProcess, 5000);
}

void CDrivenProgram::TopLevels(std::vector<HWND>* windows)
{
    TopLevelSearch search = {m_info.dwProcessId, windows};
    EnumWindows(AddTopLevel, (LPARAM)&search);
}

HWND CDrivenProgram::Active()
{
    std::vector<HWND> tops;
    TopLevels(&tops);
    HWND foreground = GetForegroundWindow();
    for (size_t i = 0; i < tops.size(); ++i)
        if (tops[i] == foreground && IsWindowEnabled(tops[i]))
            return tops[i];
    for (size_t i = 0; i < tops.size(); ++i)
        if (IsWindowEnabled(tops[i]))
            return tops[i];
    return tops.empty() ? 0 : tops[0];
}

void CDrivenProgram::Controls(HWND top, std::vector<HWND>* controls)
{
    // The controls of a window first, then those of its child dialogs (a
    // wizard's pages), as the scripted user inside the program finds them.
    for (HWND c = GetWindow(top, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsVisible(c))
            controls->push_back(c);
    for (HWND c = GetWindow(top, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
        if (IsVisible(c) && WindowClass(c) == "#32770")
            Controls(c, controls);
}

int CDrivenProgram::Pause(DWORD ms)
{
    DWORD start = GetTickCount();
    for (;;) {
        // Answers to delivered messages arrive through kvdrive's own queue.
        MSG msg;
        while (PeekMessageA(&msg, 0, 0, 0, PM_REMOVE))
            DispatchMessageA(&msg);
        Look();
        if (HasExited())
            return 0;
        DWORD spent = GetTickCount() - start;
        if (spent >= ms)
            return 1;
        DWORD step = ms - spent < 5 ? ms - spent : 5;
        MsgWaitForMultipleObjects(1, &m_info.hProcess, FALSE, step, QS_ALLINPUT);
    }
}

int CDrivenProgram::Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD ms)
{
    ULONG_PTR sequence = ++s_lastSent;
    if (!SendMessageCallbackA(window, message, wParam, lParam, Handled, sequence))
        return 0;
    DWORD start = GetTickCount();
    for (;;) {
        if (!Pause(0))
            return 0;
        if (TakeHandled(sequence))
            return 1;
        if (GetTickCount() - start >= ms || !IsWindow(window))
            return 0;
        MsgWaitForMultipleObjects(1, &m_info.hProcess, FALSE, 2, QS_ALLINPUT);
    }
}

int CDrivenProgram::Answered(HWND window, DWORD ms)
{
    return Deliver(window, WM_NULL, 0, 0, ms);
}

int CDrivenProgram::Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result)
{
    DWORD_PTR r = 0;
    if (!SendMessageTimeoutA(window, message, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG, kAskMs, &r))
        return 0;
    if (result)
        *result = r;
    return 1;
}

int CDrivenProgram::Text(HWND window, std::string* text)
{
    DWORD_PTR length = 0;
    if (!Ask(window, WM_GETTEXTLENGTH, 0, 0, &length))
        return 0;
    std::vector<char> buffer(length + 2, 0);
    DWORD_PTR got = 0;
    if (!Ask(window, WM_GETTEXT, buffer.size(), (LPARAM)&buffer[0], &got))
        return 0;
    text->assign(&buffer[0], got < buffer.size() ? got : buffer.size() - 1);
    return 1;
}

int CDrivenProgram::PaintPending()
{
    std::vector<HWND> tops;
    TopLevels(&tops);
    for (size_t i = 0; i < tops.size(); ++i)
        if (WaitsToBePainted(tops[i]))
            return 1;
    return 0;
}

int CDrivenProgram::IsWaiting()
{
    HWND active = Active();
    return active && Answered(active, 250) && !PaintPending();
}

int CDrivenProgram::WaitForInput(int pings, DWORD limit)
{
    // A message sent to a window is handled when its thread next looks at
    // its queue: after what was posted to it before, or inside a modal
    // loop. Answered in turn, PINGS of them show that the program took up
    // what it was given and came back to wait. Painting comes last, when
    // nothing else is queued.
    DWORD start = GetTickCount();
    DWORD paintingSince = 0;
    for (;;) {
        if (HasExited())
            return 0;
        if (GetTickCount() - start > limit)
            return -1;
        HWND active = Active();
        if (!active) {
            if (!Pause(10))
                return 0;
            continue;
        }
        int answered = 1;
        for (int i = 0; i < pings && answered; ++i)
            answered = Answered(active, 250);
        if (!answered)
            continue;
        // A window that keeps asking to be painted does not hold up the
        // script for ever.
        if (PaintPending()) {
            if (!paintingSince)
                paintingSince = GetTickCount();
            if (GetTickCount() - paintingSince < 2000) {
                if (!Pause(5))
                    return 0;
                continue;
            }
        }
        return 1;
    }
}

void CDrivenProgram::Look()
{
    if (m_pLook)
        m_pLook(m_pLookContext);
}

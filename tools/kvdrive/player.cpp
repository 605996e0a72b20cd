// The lines of a scripted user performed from outside the program: the
// window a user works in is found among the program's top-level windows,
// controls by their identifiers, and each line is performed when the
// program waits for input. What the program takes a moment to show (a
// message box, the next page) is looked for again for a few seconds.
#include "player.h"

#include <stdio.h>
#include <stdlib.h>

#include "picture.h"

namespace {

// How long a line looks for what it needs once the program waits for
// input: a message box appears when its loop first runs idle, and an
// emulated CPU is slow.
const DWORD kPatienceMs = 5000;
// `wait` waits for its window this long.
const DWORD kWaitMs = 10000;
// A program that never comes back to wait for input fails the line.
const DWORD kBusyMs = 300000;
// The program's own handling of a click is awaited this long before the
// next line looks for what it brought (a modal loop never ends by itself).
const DWORD kClickMs = 1000;
// With the script used up, the program waits for input this long before
// kvdrive gives up on it.
const DWORD kGraceMs = 5000;
// The screen shows what was painted a moment later.
const DWORD kScreenMs = 150;
// A watch looks for the screen to catch up with its control this long.
const DWORD kWatchMs = 2000;

int IsPushButton(HWND control)
{
    switch (GetWindowLongA(control, GWL_STYLE) & BS_TYPEMASK) {
    case BS_PUSHBUTTON:
    case BS_DEFPUSHBUTTON:
    case BS_USERBUTTON:
    case BS_PUSHBOX:
    case BS_OWNERDRAW:
        return 1;
    }
    return 0;
}

int ParseId(const std::string& word, long* id)
{
    char* end = 0;
    *id = strtol(word.c_str(), &end, 0);
    return !word.empty() && !*end;
}

}  // namespace

CScriptPlayer::CScriptPlayer(CDrivenProgram* program) : m_pProgram(program), m_nPings(2)
{
    m_pProgram->SetLook(LookOn, this);
}

CScriptPlayer::~CScriptPlayer()
{
    m_pProgram->SetLook(0, 0);
}

int CScriptPlayer::Load(const char* path)
{
    return KvScriptRead(path, &m_lines);
}

int CScriptPlayer::Play()
{
    for (size_t i = 0; i < m_lines.size(); ++i) {
        int waiting = m_pProgram->WaitForInput(m_nPings, kBusyMs);
        if (waiting == 0)
            break;
        if (waiting < 0) {
            char busy[64];
            snprintf(busy, sizeof(busy), "busy for %lu s", (unsigned long)(kBusyMs / 1000));
            Fail(m_lines[i].number, "the program to wait for input", busy);
        }
        m_nPings = 2;
        Perform(m_lines[i]);
    }
    // The script is used up: the program ends by itself, or waits for a
    // user who will not come.
    DWORD waitingSince = 0;
    while (!m_pProgram->HasExited()) {
        if (!m_pProgram->IsWaiting()) {
            waitingSince = 0;
        } else if (!waitingSince) {
            waitingSince = GetTickCount();
        } else if (GetTickCount() - waitingSince >= kGraceMs) {
            fprintf(stderr, "KV_SCRIPT is used up and the program waits for input: there is no user to wait for\n");
            fflush(stderr);
            m_pProgram->Terminate(4);
            return 4;
        }
        m_pProgram->Pause(50);
    }
    return (int)m_pProgram->ExitCode();
}

void CScriptPlayer::Fail(int line, const std::string& wanted, const std::string& found)
{
    fprintf(stderr, "KV_SCRIPT line %d: %s / %s\n", line, wanted.c_str(), found.c_str());
    fflush(stderr);
    m_pProgram->Terminate(3);
    exit(3);
}

// The program ended while a line waited for it: as with the scripted user
// inside it, its exit code is the answer.
void CScriptPlayer::Ended()
{
    exit((int)m_pProgram->ExitCode());
}

void CScriptPlayer::Retry(DWORD ms)
{
    if (!m_pProgram->Pause(ms))
        Ended();
    int waiting = m_pProgram->WaitForInput(1, kBusyMs);
    if (waiting == 0)
        Ended();
}

int CScriptPlayer::TimeIsUp(DWORD start, DWORD ms)
{
    return GetTickCount() - start >= ms;
}

std::string CScriptPlayer::Captions()
{
    std::vector<HWND> tops;
    m_pProgram->TopLevels(&tops);
    std::string found;
    for (size_t i = 0; i < tops.size(); ++i) {
        if (!found.empty())
            found += ", ";
        found += KvScriptQuote(WindowCaption(tops[i]));
    }
    return found.empty() ? "no visible window" : "windows " + found;
}

std::string CScriptPlayer::ActiveName()
{
    HWND active = m_pProgram->Active();
    return active ? "the window " + KvScriptQuote(WindowCaption(active)) : "no active window";
}

HWND CScriptPlayer::Control(int line, const std::string& word)
{
    long id = 0;
    if (!ParseId(word, &id))
        Fail(line, "a control identifier", KvScriptQuote(word));
    DWORD start = GetTickCount();
    for (;;) {
        HWND top = m_pProgram->Active();
        if (top) {
            std::vector<HWND> controls;
            m_pProgram->Controls(top, &controls);
            for (size_t i = 0; i < controls.size(); ++i)
                if (GetWindowLongA(controls[i], GWL_ID) == id)
                    return controls[i];
        }
        if (TimeIsUp(start, kPatienceMs)) {
            char wanted[64];
            snprintf(wanted, sizeof(wanted), "a visible control %ld", id);
            Fail(line, wanted, "none in " + ActiveName());
        }
        Retry(50);
    }
}

// A message box: a dialog of static texts and buttons only, enabled; the
// active window first. TEXT gets the text of its first static text.
HWND CScriptPlayer::MessageBoxWindow(std::string* text)
{
    std::vector<HWND> tops;
    m_pProgram->TopLevels(&tops);
    HWND active = m_pProgram->Active();
    if (active)
        tops.insert(tops.begin(), active);
    for (size_t i = 0; i < tops.size(); ++i) {
        if (WindowClass(tops[i]) != "#32770" || !IsWindowEnabled(tops[i]))
            continue;
        int box = 1;
        text->clear();
        for (HWND c = GetWindow(tops[i], GW_CHILD); c && box; c = GetWindow(c, GW_HWNDNEXT)) {
            std::string cls = WindowClass(c);
            if (cls == "Button")
                continue;
            if (cls != "Static") {
                box = 0;
                continue;
            }
            LONG type = GetWindowLongA(c, GWL_STYLE) & SS_TYPEMASK;
            if (type == SS_ICON || type == SS_BITMAP || !text->empty())
                continue;
            *text = WindowCaption(c);
        }
        if (box && !text->empty())
            return tops[i];
    }
    return 0;
}

void CScriptPlayer::Click(HWND control)
{
    if (!IsWindowEnabled(control))  // a disabled control takes no clicks
        return;
    // A push button's click is its notification to the dialog; anything
    // the dialog does then (a modal box, the whole installation) runs
    // while kvdrive goes on. A check box clicks itself and notifies.
    if (WindowClass(control) == "Button") {
        if (IsPushButton(control)) {
            WPARAM command = MAKEWPARAM(GetWindowLongA(control, GWL_ID), BN_CLICKED);
            m_pProgram->Deliver(GetParent(control), WM_COMMAND, command, (LPARAM)control, kClickMs);
        } else {
            m_pProgram->Deliver(control, BM_CLICK, 0, 0, kClickMs);
        }
        return;
    }
    RECT r;
    GetClientRect(control, &r);
    LPARAM at = MAKELPARAM(r.right / 2, r.bottom / 2);
    PostMessageA(control, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageA(control, WM_LBUTTONUP, 0, at);
    m_nPings += 2;
}

void CScriptPlayer::PostKey(HWND window, int vk)
{
    PostMessageA(window, WM_KEYDOWN, vk, 1);
    PostMessageA(window, WM_KEYUP, vk, (LPARAM)0xC0000001u);
    m_nPings += 3;  // and the character TranslateMessage makes of it
}

void CScriptPlayer::Perform(const KvScriptLine& l)
{
    std::vector<std::string> w;
    std::vector<int> q;
    if (!KvScriptSplit(l.text, &w, &q) || w.empty())
        Fail(l.number, "a script line", KvScriptQuote(l.text));
    const std::string& verb = w[0];
    size_t n = w.size();

    if (verb == "wait" && n == 2 && q[1]) {
        DWORD start = GetTickCount();
        for (;;) {
            std::vector<HWND> tops;
            m_pProgram->TopLevels(&tops);
            for (size_t i = 0; i < tops.size(); ++i)
                if (WindowCaption(tops[i]) == w[1])
                    return;
            if (TimeIsUp(start, kWaitMs))
                Fail(l.number, "a window " + KvScriptQuote(w[1]), Captions());
            Retry(50);
        }
    }
    if ((verb == "click" || verb == "check" || verb == "uncheck") && n == 2 && !q[1]) {
        HWND c = Control(l.number, w[1]);
        if (verb == "click") {
            Click(c);
            return;
        }
        DWORD_PTR state = 0;
        if (!m_pProgram->Ask(c, BM_GETCHECK, 0, 0, &state))
            Fail(l.number, "the state of control " + w[1], "no answer from the program");
        if ((int)(state & 1) != (verb == "check"))
            Click(c);
        return;
    }
    if (verb == "type" && n == 3 && !q[1] && q[2]) {
        HWND c = Control(l.number, w[1]);
        // The focus moves as a user's click would move it; the text goes
        // after what the control holds.
        HWND parent = GetParent(c);
        if (parent && WindowClass(parent) == "#32770")
            m_pProgram->Ask(parent, WM_NEXTDLGCTL, (WPARAM)c, TRUE, 0);
        DWORD_PTR length = 0;
        m_pProgram->Ask(c, WM_GETTEXTLENGTH, 0, 0, &length);
        m_pProgram->Ask(c, EM_SETSEL, length, length, 0);
        for (size_t i = 0; i < w[2].size(); ++i) {
            char ch = w[2][i];
            if (ch == '\n') {
                PostKey(c, VK_RETURN);
            } else if (ch == '\t') {
                PostKey(c, VK_TAB);
            } else {
                PostMessageA(c, WM_CHAR, (unsigned char)ch, 1);
                m_nPings++;
            }
        }
        return;
    }
    if (verb == "settext" && n == 3 && !q[1] && q[2]) {
        HWND c = Control(l.number, w[1]);
        if (!m_pProgram->Ask(c, WM_SETTEXT, 0, (LPARAM)w[2].c_str(), 0))
            Fail(l.number, "text set in control " + w[1], "no answer from the program");
        return;
    }
    if (verb == "key" && n == 2 && !q[1]) {
        int vk = w[1] == "ENTER" ? VK_RETURN : w[1] == "ESCAPE" ? VK_ESCAPE : w[1] == "TAB" ? VK_TAB : 0;
        if (!vk)
            Fail(l.number, "ENTER, ESCAPE or TAB", KvScriptQuote(w[1]));
        HWND active = m_pProgram->Active();
        if (!active)
            Fail(l.number, "a window to take the key", Captions());
        // The key goes where the program's focus is.
        GUITHREADINFO info;
        ZeroMemory(&info, sizeof(info));
        info.cbSize = sizeof(info);
        HWND target = active;
        if (GetGUIThreadInfo(GetWindowThreadProcessId(active, 0), &info) && info.hwndFocus)
            target = info.hwndFocus;
        PostKey(target, vk);
        return;
    }
    if (verb == "expect" && n == 3 && !q[1] && q[2]) {
        DWORD start = GetTickCount();
        for (;;) {
            HWND c = Control(l.number, w[1]);
            std::string text;
            int answered = m_pProgram->Text(c, &text);
            if (answered && text == w[2])
                return;
            if (TimeIsUp(start, kPatienceMs))
                Fail(l.number, "text " + KvScriptQuote(w[2]) + " in control " + w[1],
                     answered ? "found " + KvScriptQuote(text) : "no answer from the program");
            Retry(50);
        }
    }
    // `answer OK "TEXT" ...` wants the box's text to begin with TEXT.
    int prefix = n == 4 && q[2] && !q[3] && w[3] == "...";
    if (verb == "answer" && (n == 2 || (n == 3 && q[2]) || (n == 4 && q[2] && q[3]) || prefix) && !q[1]) {
        int id = KvScriptAnswerId(w[1]);
        if (!id)
            Fail(l.number, KvScriptAnswerWords, KvScriptQuote(w[1]));
        DWORD start = GetTickCount();
        for (;;) {
            std::string text;
            HWND box = MessageBoxWindow(&text);
            std::string caption = box ? WindowCaption(box) : "";
            int late = TimeIsUp(start, kPatienceMs);
            if (!box) {
                if (late)
                    Fail(l.number, "a message box to answer " + w[1], "no message box; " + ActiveName());
            } else if (n >= 3 && !prefix && w[2] != text) {
                if (late)
                    Fail(l.number, "a message box " + KvScriptQuote(w[2]), "message box " + KvScriptQuote(text));
            } else if (prefix && text.compare(0, w[2].size(), w[2]) != 0) {
                if (late)
                    Fail(l.number, "a message box beginning " + KvScriptQuote(w[2]),
                         "message box " + KvScriptQuote(text));
            } else if (n == 4 && !prefix && w[3] != caption) {
                if (late)
                    Fail(l.number, "a message box captioned " + KvScriptQuote(w[3]),
                         "message box captioned " + KvScriptQuote(caption));
            } else {
                HWND button = GetDlgItem(box, id);
                if (!button || !(GetWindowLongA(button, GWL_STYLE) & WS_VISIBLE))
                    Fail(l.number, "a " + w[1] + " button", "message box " + KvScriptQuote(text) + " without it");
                Click(button);
                return;
            }
            Retry(50);
        }
    }
    if (verb == "snapshot" && n == 2 && q[1]) {
        HWND top = m_pProgram->Active();
        if (!top) {
            fprintf(stderr, "KV_SCRIPT line %d: a window to snapshot / %s\n", l.number, Captions().c_str());
            return;
        }
        if (!m_pProgram->Pause(kScreenMs))
            Ended();
        if (!SaveWindowPicture(top, w[1].c_str()))
            fprintf(stderr, "KV_SCRIPT line %d: cannot write %s\n", l.number, w[1].c_str());
        return;
    }
    if (verb == "watch" && n == 5 && q[1] && !q[2] && q[3] && q[4]) {
        long id = 0;
        if (!ParseId(w[2], &id))
            Fail(l.number, "a control identifier", KvScriptQuote(w[2]));
        KvScriptWatch watch = {l.number, w[1], (int)id, w[3], w[4]};
        m_watches.push_back(watch);
        return;
    }
    Fail(l.number, KvScriptAnyLine, KvScriptQuote(l.text));
}

void CScriptPlayer::LookOn(void* player)
{
    ((CScriptPlayer*)player)->LookAtWatches();
}

// The control's text is read without a message, so a program busy with a
// long job is seen as it goes. The screen shows the control's drawing a
// moment after its text changes (on Wine, when the program's window
// surface is next flushed): the window is photographed at the match and
// again while the text stays, and the first picture that shows a change
// since the match is the one saved, else the one at the match.
void CScriptPlayer::LookAtWatches()
{
    if (m_watches.empty())
        return;
    std::vector<HWND> tops;
    m_pProgram->TopLevels(&tops);
    for (size_t i = 0; i < m_watches.size(); ++i) {
        KvScriptWatch watch = m_watches[i];
        for (size_t t = 0; t < tops.size(); ++t) {
            if (WindowCaption(tops[t]) != watch.caption)
                continue;
            HWND control = GetDlgItem(tops[t], watch.id);
            if (!control || WindowCaption(control) != watch.text)
                continue;
            m_watches.erase(m_watches.begin() + (long)i);
            CWindowPicture atMatch, later;
            int grabbed = GrabWindow(tops[t], &atMatch);
            const CWindowPicture* saved = &atMatch;
            DWORD start = GetTickCount();
            while (grabbed && GetTickCount() - start < kWatchMs && WindowCaption(control) == watch.text &&
                   GrabWindow(tops[t], &later)) {
                if (later.rgb != atMatch.rgb) {
                    saved = &later;
                    break;
                }
            }
            if (!grabbed || !WritePng(watch.file.c_str(), saved->width, saved->height, &saved->rgb[0]))
                fprintf(stderr, "KV_SCRIPT line %d: cannot write %s\n", watch.line, watch.file.c_str());
            return;
        }
    }
}

// The program kvdrive drives: its process, its windows as another process
// sees them, and whether it waits for input.
#ifndef KV_TOOLS_KVDRIVE_PROGRAM_H
#define KV_TOOLS_KVDRIVE_PROGRAM_H

#include <windows.h>

#include <string>
#include <vector>

class CDrivenProgram
{
public:
    // Called on every turn of every wait, so that watches see the program
    // while it works.
    typedef void (*LookFn)(void* context);

    CDrivenProgram();
    virtual ~CDrivenProgram();

    // Starts COMMANDLINE; 1, or 0 with the system's error code in *error.
    virtual int Start(const std::string& commandLine, DWORD* error);
    virtual void SetLook(LookFn look, void* context);

    virtual int HasExited();
    virtual DWORD ExitCode();
    virtual void Terminate(UINT code);

    // Visible top-level windows, topmost first.
    virtual void TopLevels(std::vector<HWND>* windows);
    // The window a user works in: the foreground window when it is ours
    // and enabled, else the topmost enabled one (a modal box disables its
    // owner), else the topmost.
    virtual HWND Active();
    // Visible controls of TOP, with those of its visible child dialogs.
    virtual void Controls(HWND top, std::vector<HWND>* controls);

    // Waits until the program waits for input: its active window answers
    // PINGS messages in turn and none of its windows waits to be painted.
    // 1; 0 when the program has ended; -1 when it was busy for LIMIT ms.
    virtual int WaitForInput(int pings, DWORD limit);
    // Whether the program waits for input now, within a short wait.
    virtual int IsWaiting();

    // Sends MESSAGE without waiting for its end: 1 when the program has
    // handled it within MS, 0 when it still works on it (a modal loop, a
    // long job) or has ended.
    virtual int Deliver(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD ms);
    // SendMessageTimeout within the usual limit; 0 when it did not answer.
    virtual int Ask(HWND window, UINT message, WPARAM wParam, LPARAM lParam, DWORD_PTR* result);
    // The text of a window, through WM_GETTEXT; 0 when it did not answer.
    virtual int Text(HWND window, std::string* text);

    // Waits MS, looking on meanwhile; 0 when the program ended.
    virtual int Pause(DWORD ms);

protected:
    int Answered(HWND window, DWORD ms);
    int PaintPending();
    void Look();

    PROCESS_INFORMATION m_info;
    int m_bStarted;
    LookFn m_pLook;
    void* m_pLookContext;
};

// Window class and text, the way the script's messages show them.
std::string WindowClass(HWND window);
std::string WindowCaption(HWND window);

#endif

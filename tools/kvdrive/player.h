// Plays a scripted user's lines against a running program from outside.
#ifndef KV_TOOLS_KVDRIVE_PLAYER_H
#define KV_TOOLS_KVDRIVE_PLAYER_H

#include <windows.h>

#include <string>
#include <vector>

#include "platform/user/scriptlines.h"
#include "program.h"

class CScriptPlayer
{
public:
    explicit CScriptPlayer(CDrivenProgram* program);
    virtual ~CScriptPlayer();

    // Reads the script; 1, or 0 when it cannot be read.
    virtual int Load(const char* path);
    // Performs every line whenever the program waits for input, and
    // returns kvdrive's exit code: the program's own, 3 for a line that
    // cannot be satisfied, 4 when the script is used up and the program
    // still waits for input.
    virtual int Play();

protected:
    void Perform(const KvScriptLine& line);
    void Fail(int line, const std::string& wanted, const std::string& found);
    void Ended();
    void Retry(DWORD ms);
    int TimeIsUp(DWORD start, DWORD ms);

    HWND Control(int line, const std::string& word);
    HWND MessageBoxWindow(std::string* text);
    void Click(HWND control);
    void PostKey(HWND window, int vk);
    std::string Captions();
    std::string ActiveName();

    static void LookOn(void* player);
    void LookAtWatches();

    CDrivenProgram* m_pProgram;
    std::vector<KvScriptLine> m_lines;
    std::vector<KvScriptWatch> m_watches;
    int m_nPings;  // messages in turn that show the last action taken up
};

#endif

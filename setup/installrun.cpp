// The installation run: every step from the confirmed destination to the
// written log, in a fixed order, each attempted whatever happened before.
#include <windows.h>

#include "engine.h"

#include <stdio.h>
#include <string.h>

#include "package/macros.h"
#include "programobject.h"

// Paths and object texts are expanded in buffers of this size.
#define KV_RUN_BUFFER 256
// Pause after every file-list entry and at the end of the run.
#define KV_RUN_PAUSE 50

#define KV_UNINSTALL_KEY "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Uninstall"

// Copies text into a run buffer and expands its path macros there. 0 when
// the text or its expansion does not fit.
static int Expand(CProject* project, char* buffer, CString& text)
{
    char* source = text.GetBuffer(0);
    if (!source)
        source = (char*)"";
    if (strlen(source) >= KV_RUN_BUFFER)
        return 0;
    strcpy(buffer, source);
    return project->ReplaceMacro(buffer, KV_RUN_BUFFER);
}

static int SetValue(HKEY key, const char* name, const char* text)
{
    return RegSetValueExA(key, name, 0, REG_SZ, (const BYTE*)text, (DWORD)strlen(text) + 1) ==
           ERROR_SUCCESS;
}

void CInstallEngine::RegisterUninstaller()
{
    char text[KV_LOG_LINE];
    snprintf(text, sizeof(text), "%s\\UNKV2.EXE", m_strWindowsDir.GetBuffer(0));
    if (!CopyFileA(text))
        NoteFailure("the uninstaller %s could not be written", text);

    HKEY key = 0;
    if (RegCreateKeyA(HKEY_LOCAL_MACHINE, KV_UNINSTALL_KEY, &key) == ERROR_SUCCESS)
        RegCloseKey(key);
    char name[KV_LOG_LINE];
    // A name this long cannot be logged, so it is not registered.
    if (snprintf(name, sizeof(name), KV_UNINSTALL_KEY "\\%s", m_strProduct.GetBuffer(0)) >=
        (int)sizeof(name)) {
        NoteFailure("the product could not be registered for uninstalling: its name is too long");
        return;
    }
    key = 0;
    LONG created = RegCreateKeyA(HKEY_LOCAL_MACHINE, name, &key);
    AppendLog("CreateKey %s", name);
    if (created != ERROR_SUCCESS) {
        NoteFailure("the registry key HKEY_LOCAL_MACHINE\\%s could not be created", name);
        return;
    }
    snprintf(text, sizeof(text), "%s %s", m_strProduct.GetBuffer(0), m_strVersion.GetBuffer(0));
    int set = SetValue(key, "DisplayName", text);
    snprintf(text, sizeof(text), "%s\\unkv2.exe %s\\install.log", m_strWindowsDir.GetBuffer(0),
             m_strMainDir.GetBuffer(0));
    set &= SetValue(key, "UninstallString", text);
    RegCloseKey(key);
    if (!set)
        NoteFailure("the values of the registry key HKEY_LOCAL_MACHINE\\%s could not be set", name);
}

void CInstallEngine::Install(char* destination, CInstallMonitor* monitor)
{
    CInstallMonitor quiet;
    if (!monitor)
        monitor = &quiet;
    if (!m_strStartRun.IsEmpty())
        AppendLog("Run %s", m_strStartRun.GetBuffer(0));

    char buffer[KV_RUN_BUFFER];
    strncpy(buffer, destination ? destination : "", KV_RUN_BUFFER - 1);
    buffer[KV_RUN_BUFFER - 1] = 0;
    m_strMainDir.CopyFrom(buffer);
    OpenJournal();

    int count = m_fileList.GetSize();
    // Room for the lines the run appends in the usual case (one per entry
    // and object, and a few more), made at once, and a larger step beyond:
    // grown four slots at a time the list would copy every line each time.
    m_logList.SetSize(m_logList.GetSize() + count + m_kindList.GetSize() + 8, 256);
    monitor->SetPosition(0, count + 1);
    AppendLog("CreateFolder %s", m_strMainDir.GetBuffer(0));
    monitor->SetAction((char*)"Copying file:");
    for (int i = 0; i < count; ++i) {
        monitor->SetPosition(i + 1, count + 1);
        int expanded = Expand(this, buffer, m_fileList[i]);
        char kind = m_fileList[i].GetAt(0);
        if (kind == '0') {
            // An entry whose target cannot be named still owns its
            // compressed entry: it is passed over to keep the stream in step.
            if (expanded) {
                monitor->SetItem(buffer + 2);
                CopyCompressedFile(buffer);
            } else {
                NoteFailure("%s was not installed: its path is too long", m_fileList[i].GetBuffer(0) + 2);
                SkipCompressedFile();
            }
        } else if (kind == '1') {
            if (expanded)
                AppendLog("CreateFolder %s", buffer + 2);
            else
                NoteFailure("%s was not installed: its path is too long", m_fileList[i].GetBuffer(0) + 2);
        }
        Sleep(KV_RUN_PAUSE);
    }

    if (m_nUninstaller == 1)
        RegisterUninstaller();
    monitor->SetPosition(count + 1, count + 1);
    monitor->SetAction((char*)"Creating program objects...");
    monitor->SetItem((char*)"");

    CString folderKind((char*)"WPFolder");
    for (int j = 0; j < m_kindList.GetSize(); ++j) {
        char target[KV_RUN_BUFFER];
        char arguments[KV_RUN_BUFFER];
        char workDir[KV_RUN_BUFFER];
        // An object whose texts do not fit is neither made nor logged: its
        // log line would name something the installation never made.
        if (!Expand(this, target, m_targetList[j]) || !Expand(this, arguments, m_keyList[j]) ||
            !Expand(this, workDir, m_workDirList[j])) {
            NoteFailure("the Start-menu entry %s was not made: its texts are too long",
                        m_titleList[j].GetBuffer(0));
            continue;
        }
        if (!CreateProgramObject(m_kindList[j].GetBuffer(0), m_titleList[j].GetBuffer(0), target,
                                 arguments, workDir, m_folderList[j].GetBuffer(0)))
            NoteFailure("the Start-menu entry %s could not be made", m_titleList[j].GetBuffer(0));
        if (m_kindList[j].EqualsIgnoreCase(folderKind))
            AppendLog("CreateFolder %s", m_titleList[j].GetBuffer(0));
        else
            AppendLog("CreateObject %s\\%s.lnk", m_folderList[j].GetBuffer(0),
                      m_titleList[j].GetBuffer(0));
    }

    if (!m_strEndRun.IsEmpty())
        AppendLog("Run %s", m_strEndRun.GetBuffer(0));
    AppendLog("Application %s %s", m_strProduct.GetBuffer(0), m_strVersion.GetBuffer(0));
    if (!WriteLog())
        NoteFailure("the installation log %s\\install.log could not be written, so the product "
                    "cannot be uninstalled", m_strMainDir.GetBuffer(0));
    m_journal.End();
    Sleep(KV_RUN_PAUSE);
}

// The installation run: every step from the confirmed destination to the
// written log, in a fixed order, each attempted whatever happened before.
#include <windows.h>

#include "engine.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "package/bytes.h"
#include "package/macros.h"
#include "package/pathnames.h"
#include "programobject.h"
#include "progress/warning.h"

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

// A string of the model as text: an empty one may have no buffer.
static const char* Text(CString& text)
{
    return text.GetBuffer(0) ? text.GetBuffer(0) : "";
}

static int SetNumber(HKEY key, const char* name, DWORD value)
{
    unsigned char data[4];
    KvPutLe32(data, value);
    return RegSetValueExA(key, name, 0, REG_DWORD, data, 4) == ERROR_SUCCESS;
}

// Kilobytes, rounded up, as far as a 32-bit value reaches.
static DWORD Kilobytes(unsigned long long bytes)
{
    unsigned long long kb = bytes / 1024 + (bytes % 1024 != 0);
    return kb > 0xFFFFFFFFULL ? 0xFFFFFFFFUL : (DWORD)kb;
}

void CInstallEngine::UninstallIcon(char* icon, int size)
{
    CString folderKind((char*)"WPFolder");
    for (int j = 0; j < m_kindList.GetSize(); ++j) {
        char target[KV_RUN_BUFFER];
        // The shortcut of a program object takes its icon from its target
        // when that names a program; an object whose target does not fit
        // gets no shortcut at all.
        if (m_kindList[j].EqualsIgnoreCase(folderKind) || !Expand(this, target, m_targetList[j]) ||
            !StrFindNoCase(target, ".exe"))
            continue;
        if (snprintf(icon, size, "%s,0", target) < size)
            return;
    }
    snprintf(icon, size, "%s\\unkv2.exe,0", Text(m_strWindowsDir));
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
    const char* windows = Text(m_strWindowsDir);
    const char* main = Text(m_strMainDir);
    snprintf(text, sizeof(text), "%s %s", m_strProduct.GetBuffer(0), m_strVersion.GetBuffer(0));
    int set = SetValue(key, "DisplayName", text);
    snprintf(text, sizeof(text), "%s\\unkv2.exe %s\\install.log", windows, main);
    set &= SetValue(key, "UninstallString", text);
    // The same command with the uninstaller's switch for a run without
    // window or question, before the log's path, which takes the rest of
    // the line.
    snprintf(text, sizeof(text), "%s\\unkv2.exe /S %s\\install.log", windows, main);
    set &= SetValue(key, "QuietUninstallString", text);
    set &= SetValue(key, "DisplayVersion", Text(m_strVersion));
    set &= SetValue(key, "Publisher", Text(m_strCompany));
    set &= SetValue(key, "InstallLocation", main);
    UninstallIcon(text, sizeof(text));
    set &= SetValue(key, "DisplayIcon", text);
    set &= SetNumber(key, "EstimatedSize", Kilobytes(m_nWrittenBytes));
    // The product has one way to change it, which is to install it again.
    set &= SetNumber(key, "NoModify", 1);
    set &= SetNumber(key, "NoRepair", 1);
    RegCloseKey(key);
    if (!set)
        NoteFailure("the values of the registry key HKEY_LOCAL_MACHINE\\%s could not be set", name);
}

void CInstallEngine::SetSpaceNeeded(unsigned long long files, unsigned long long uninstaller)
{
    m_nFilesSize = files;
    m_nUninstallerSize = uninstaller;
}

void CInstallEngine::Stop(const char* format, ...)
{
    char text[KV_FAILURE_TEXT];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    m_strStopped.CopyFrom(text);
}

// Where a path's root ends: "C:\" or "\\server\share\"; 0 for a path that
// has none.
static size_t RootLength(const char* path)
{
    if (!KvIsFullPath(path))
        return 0;
    if (path[0] != '\\')
        return 3;
    const char* share = strchr(path + 2, '\\');
    const char* end = share ? strchr(share + 1, '\\') : 0;
    return end ? (size_t)(end - path) + 1 : strlen(path);
}

// Cuts path back to its nearest folder that exists. 0 when none does (a
// drive that is not there) or a part of the path is a file.
static int NearestFolder(char* path)
{
    size_t root = RootLength(path);
    if (root == 0)
        return 0;
    for (;;) {
        DWORD attributes = GetFileAttributesA(path);
        if (attributes != INVALID_FILE_ATTRIBUTES)
            return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
        size_t length = strlen(path);
        if (length <= root)
            return 0;
        char* cut = strrchr(path, '\\');
        if (!cut || (size_t)(cut - path) < root)
            cut = path + root;
        *cut = 0;
    }
}

// The free bytes of the disk that holds path (a full path), asked of its
// nearest existing folder. 0 when no folder of the path exists; when the
// system cannot tell, free is the most there can be, so nothing is refused
// for want of an answer.
static int FreeSpace(const char* path, unsigned long long* free)
{
    char folder[KV_LOG_LINE];
    snprintf(folder, sizeof(folder), "%s", path);
    if (!NearestFolder(folder))
        return 0;
    size_t length = strlen(folder);
    if (length > 0 && folder[length - 1] != '\\')
        strcat(folder, "\\");
    ULARGE_INTEGER available, total, totalFree;
    *free = ~0ULL;
    if (GetDiskFreeSpaceExA(folder, &available, &total, &totalFree))
        *free = available.QuadPart;
    return 1;
}

static int FoldAscii(int c)
{
    return c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c;
}

// Two full paths on one drive or share take their space from one disk.
static int SameDisk(const char* a, const char* b)
{
    size_t root = RootLength(a);
    if (root == 0 || root != RootLength(b))
        return 0;
    for (size_t i = 0; i < root; ++i)
        if (FoldAscii((unsigned char)a[i]) != FoldAscii((unsigned char)b[i]))
            return 0;
    return 1;
}

// Kilobytes, needed ones rounded up and free ones down, so that a shortfall
// never reads as enough.
static unsigned long long KiloUp(unsigned long long n)
{
    return n / 1024 + (n % 1024 != 0);
}

int CInstallEngine::CheckDestination()
{
    char* main = m_strMainDir.GetBuffer(0);
    // A folder the run could not name exactly would put the product, and the
    // uninstaller's log, wherever the current folder happens to be.
    if (!main || !KvIsFullPath(main)) {
        Stop("The destination directory \"%s\" is not a full path. Nothing has been installed.",
             main ? main : "");
        return 0;
    }
    char folder[KV_LOG_LINE];
    snprintf(folder, sizeof(folder), "%s", main);
    if (KvNamesDevice(main) || !NearestFolder(folder)) {
        Stop("The destination directory %s cannot be created. Nothing has been installed.", main);
        return 0;
    }
    return 1;
}

int CInstallEngine::CheckSpace()
{
    char* main = m_strMainDir.GetBuffer(0);
    char* windows = m_strWindowsDir.GetBuffer(0);
    unsigned long long uninstaller = m_nUninstaller == 1 ? m_nUninstallerSize : 0;
    unsigned long long needed = m_nFilesSize;
    if (uninstaller > 0 && windows && SameDisk(main, windows)) {
        needed += uninstaller;
        uninstaller = 0;
    }
    unsigned long long free = 0;
    if (FreeSpace(main, &free) && needed > free) {
        Stop("There is not enough free space on the disk of %s: the installation needs %llu KB, "
             "and %llu KB are free. Nothing has been installed.",
             main, KiloUp(needed), free / 1024);
        return 0;
    }
    if (uninstaller > 0 && windows && FreeSpace(windows, &free) && uninstaller > free) {
        Stop("There is not enough free space on the disk of %s: the uninstaller UNKV2.EXE needs "
             "%llu KB, and %llu KB are free. Nothing has been installed.",
             windows, KiloUp(uninstaller), free / 1024);
        return 0;
    }
    return 1;
}

// The destination and every folder on the way to it are made before the
// first file, so that the log always has its folder.
static int MakeDestination(CProject* project, const char* main)
{
    char path[KV_RUN_BUFFER + 2];
    snprintf(path, sizeof(path), "%s\\", main);
    project->BuildPath(path);
    DWORD attributes = GetFileAttributesA(main);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Why a file-list target cannot be written as a file of the product, or 0:
// a path that is not full is resolved against whatever folder is current,
// and a device name opens the device instead of a file.
static const char* UnusableTarget(const char* target)
{
    if (!KvIsFullPath(target))
        return "it is not a full path";
    if (KvNamesDevice(target))
        return "it names a device";
    return 0;
}

void CInstallEngine::InstallFiles(CInstallMonitor* monitor)
{
    char buffer[KV_RUN_BUFFER];
    int count = m_fileList.GetSize();
    monitor->SetAction((char*)"Copying file:");
    for (int i = 0; i < count; ++i) {
        monitor->SetPosition(i + 1, count + 1);
        int expanded = Expand(this, buffer, m_fileList[i]);
        char kind = m_fileList[i].GetAt(0);
        const char* unusable = expanded ? UnusableTarget(buffer + 2) : "its path is too long";
        if (kind == '0') {
            // An entry whose target cannot be used still owns its
            // compressed entry: it is passed over to keep the stream in step.
            if (!unusable) {
                monitor->SetItem(buffer + 2);
                CopyCompressedFile(buffer);
            } else {
                NoteFailure("%s was not installed: %s", expanded ? buffer + 2 : m_fileList[i].GetBuffer(0) + 2,
                            unusable);
                SkipCompressedFile();
            }
        } else if (kind == '1') {
            if (!unusable)
                AppendLog("CreateFolder %s", buffer + 2);
            else
                NoteFailure("%s was not installed: %s", expanded ? buffer + 2 : m_fileList[i].GetBuffer(0) + 2,
                            unusable);
        }
        if (!m_bNoPauses)
            Sleep(KV_RUN_PAUSE);
    }
}

// Why a Start-menu object's name cannot be used below the Programs folder,
// or 0: a name that climbs out with ".." would put it anywhere, a device
// name opens the device.
static const char* UnusableName(const char* name)
{
    if (KvClimbsOut(name))
        return "its name leaves the Programs folder";
    if (KvNamesDevice(name))
        return "its name names a device";
    return 0;
}

void CInstallEngine::MakeProgramObjects()
{
    CString folderKind((char*)"WPFolder");
    for (int j = 0; j < m_kindList.GetSize(); ++j) {
        char target[KV_RUN_BUFFER];
        char arguments[KV_RUN_BUFFER];
        char workDir[KV_RUN_BUFFER];
        char* title = m_titleList[j].GetBuffer(0);
        char* folder = m_folderList[j].GetBuffer(0);
        int isFolder = m_kindList[j].EqualsIgnoreCase(folderKind);
        const char* unusable = UnusableName(title ? title : "");
        if (!unusable && !isFolder)
            unusable = UnusableName(folder ? folder : "");
        if (unusable) {
            NoteFailure("the Start-menu entry %s was not made: %s", title ? title : "", unusable);
            continue;
        }
        // An object whose texts do not fit is neither made nor logged: its
        // log line would name something the installation never made.
        if (!Expand(this, target, m_targetList[j]) || !Expand(this, arguments, m_keyList[j]) ||
            !Expand(this, workDir, m_workDirList[j])) {
            NoteFailure("the Start-menu entry %s was not made: its texts are too long", title);
            continue;
        }
        if (!CreateProgramObject(m_kindList[j].GetBuffer(0), title, target, arguments, workDir, folder))
            NoteFailure("the Start-menu entry %s could not be made", title);
        if (isFolder)
            AppendLog("CreateFolder %s", title);
        else
            AppendLog("CreateObject %s\\%s.lnk", folder, title);
    }
}

int CInstallEngine::Install(char* destination, CInstallMonitor* monitor)
{
    CInstallMonitor quiet;
    if (!monitor)
        monitor = &quiet;
    char buffer[KV_RUN_BUFFER];
    strncpy(buffer, destination ? destination : "", KV_RUN_BUFFER - 1);
    buffer[KV_RUN_BUFFER - 1] = 0;
    m_strMainDir.CopyFrom(buffer);

    // Nothing is written before the destination and the space allow it.
    if (!CheckDestination() || !CheckSpace())
        return 0;
    if (!MakeDestination(this, m_strMainDir.GetBuffer(0))) {
        Stop("The destination directory %s cannot be created. Nothing has been installed.",
             m_strMainDir.GetBuffer(0));
        return 0;
    }
    // An interrupted run is undone before this one reads the earlier log
    // or writes anything.
    OpenJournal();
    ReadEarlierLog();

    if (!m_strStartRun.IsEmpty())
        AppendLog("Run %s", m_strStartRun.GetBuffer(0));
    int count = m_fileList.GetSize();
    // Room for the lines the run appends in the usual case (one per entry
    // and object, and a few more), made at once, and a larger step beyond:
    // grown four slots at a time the list would copy every line each time.
    m_logList.SetSize(m_logList.GetSize() + count + m_kindList.GetSize() + 8, 256);
    monitor->SetPosition(0, count + 1);
    AppendLog("CreateFolder %s", m_strMainDir.GetBuffer(0));
    InstallFiles(monitor);

    if (m_nUninstaller == 1)
        RegisterUninstaller();
    monitor->SetPosition(count + 1, count + 1);
    monitor->SetAction((char*)"Creating program objects...");
    monitor->SetItem((char*)"");
    MakeProgramObjects();

    if (!m_strEndRun.IsEmpty())
        AppendLog("Run %s", m_strEndRun.GetBuffer(0));
    AppendLog("Application %s %s", m_strProduct.GetBuffer(0), m_strVersion.GetBuffer(0));
    if (m_bEarlierLogUnread)
        NoteFailure("the installation log %s\\install.log of an earlier installation could not be read, "
                    "so it was left as it is; this installation was not logged and cannot be uninstalled",
                    m_strMainDir.GetBuffer(0));
    else {
        CarryEarlierLog();
        if (!WriteLog())
            NoteFailure("the installation log %s\\install.log could not be written, so the product "
                        "cannot be uninstalled", m_strMainDir.GetBuffer(0));
    }
    m_journal.End();
    if (!m_bNoPauses)
        Sleep(KV_RUN_PAUSE);
    return 1;
}

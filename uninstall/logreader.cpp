// Reading the command line and the installation log: where the log is, its
// title and its lines; and the run log that /LOG=FILE asks for.
#include <windows.h>

#include "engine.h"

#include <new>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include "package/macros.h"
#include "package/pathnames.h"

// Title of the message boxes when the log names no application.
#define KV_DEFAULT_TITLE "Kelvane"
#define KV_TITLE_KEYWORD "Application "

CUninstallEngine::CUninstallEngine()
    : m_bSilent(0), m_pLines(0), m_nLines(0), m_pRunLog(0), m_bRunLogFailed(0)
{
    m_strTitle.CopyFrom((char*)KV_DEFAULT_TITLE);
}

CUninstallEngine::~CUninstallEngine()
{
    delete[] m_pLines;
    if (m_pRunLog)
        fclose(m_pRunLog);
}

static int IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// A switch at text: its name (without regard to ASCII letter case) ends
// at a blank or at the end of the line, or at "=" when it takes a value.
static int IsSwitch(const char* text, const char* name)
{
    if (!StrStartsNoCase(text, name))
        return 0;
    size_t length = strlen(name);
    return name[length - 1] == '=' || text[length] == 0 || IsBlank(text[length]);
}

int CUninstallEngine::SetCommandLine(char* commandLine)
{
    const char* p = commandLine ? commandLine : "";
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (IsSwitch(p, "/S")) {
            m_bSilent = 1;
            p += 2;
            continue;
        }
        if (!IsSwitch(p, "/LOG="))
            break;
        p += 5;
        const char* end;
        if (*p == '"') {
            ++p;
            end = strchr(p, '"');
            if (!end || (end[1] && !IsBlank(end[1]))) {
                m_strError.CopyFrom((char*)"the /LOG= switch has no closing double quote after its file");
                return 0;
            }
        } else {
            end = p;
            while (*end && !IsBlank(*end))
                ++end;
        }
        if (end == p) {
            m_strError.CopyFrom((char*)"the /LOG= switch names no file");
            return 0;
        }
        m_strRunLogPath.AssignExact(p, (int)(end - p));
        p = *end == '"' ? end + 1 : end;
    }
    int length = (int)strlen(p);
    if (length >= 2 && p[0] == '"' && p[length - 1] == '"')
        m_strLogPath.AssignExact(p + 1, length - 2);
    else
        m_strLogPath.CopyFrom((char*)p);
    return 1;
}

// Reads the open file whole into a new block, at most KV_LOG_SIZE + 1
// bytes: 0 when it cannot, or when there are more than KV_LOG_SIZE (a file
// that grows while it is read counts as the bytes read), with *problem
// set. expected (the size the file claims) sizes the first block.
static char* ReadWhole(FILE* file, size_t expected, size_t* size, int* problem)
{
    const size_t most = (size_t)KV_LOG_SIZE + 1;
    size_t capacity = expected + 1 < most ? expected + 1 : most;
    char* block = new (std::nothrow) char[capacity];
    size_t used = 0;
    while (block && used < most) {
        if (used == capacity) {
            size_t larger = capacity * 2 < most ? capacity * 2 : most;
            char* grown = new (std::nothrow) char[larger];
            if (grown)
                memcpy(grown, block, used);
            delete[] block;
            block = grown;
            capacity = larger;
            continue;
        }
        size_t got = fread(block + used, 1, capacity - used, file);
        if (got == 0)
            break;
        used += got;
    }
    if (!block) {
        *problem = KvLogNoMemory;
        return 0;
    }
    if (used > KV_LOG_SIZE || ferror(file)) {
        *problem = used > KV_LOG_SIZE ? KvLogTooLarge : KvLogUnreadable;
        delete[] block;
        return 0;
    }
    *size = used;
    return block;
}

int CUninstallEngine::ReadLog()
{
    char* name = m_strLogPath.GetBuffer(0);
    if (!name || !*name)
        return KvLogNotNamed;
    // A device name opens the device wherever it stands (and a port may
    // never answer): it is refused before it is opened.
    if (KvNamesDevice(name))
        return KvLogDevice;
    DWORD attributes = GetFileAttributesA(name);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return KvLogMissing;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return KvLogFolder;
    // Read as bytes: the reader itself takes CR LF and LF as line ends, the
    // same in both builds.
    FILE* file = fopen(name, "rb");
    if (!file)
        return KvLogUnreadable;
    // Only a regular file is read: a device (a character device, a pipe)
    // may never end. Both C runtimes tell the kind of an open file.
    struct stat status;
    if (fstat(fileno(file), &status) != 0) {
        fclose(file);
        return KvLogUnreadable;
    }
    if (!S_ISREG(status.st_mode)) {
        fclose(file);
        return KvLogDevice;
    }
    // The size the file claims only sizes the first block: what counts is
    // what can be read.
    size_t expected = status.st_size > 0 && status.st_size <= KV_LOG_SIZE ? (size_t)status.st_size : 0;
    int problem = KvLogUsable;
    size_t size = 0;
    char* block = ReadWhole(file, expected, &size, &problem);
    fclose(file);
    if (!block)
        return problem;
    delete[] m_pLines;
    m_pLines = block;
    SplitLines(size);
    // The keyword is matched exactly here, with its blank, unlike the
    // keywords of the lines to undo.
    int keyword = (int)strlen(KV_TITLE_KEYWORD);
    if (m_nLines > 0 && strncmp(m_pLines, KV_TITLE_KEYWORD, keyword) == 0)
        m_strTitle.CopyFrom(m_pLines + keyword);
    return KvLogUsable;
}

// Turns the size bytes of m_pLines into m_nLines lines in place, each
// ending in a NUL. A line ends at LF, with the CR before it taken off. A
// line the setup cannot have written becomes an empty line (it still
// counts, and is ignored): longer than KV_LOG_LINE, holding a NUL, or the
// last one without its line end (cut short: its path could name another
// file).
void CUninstallEngine::SplitLines(size_t size)
{
    char* in = m_pLines;
    char* end = m_pLines + size;
    char* out = m_pLines;
    m_nLines = 0;
    while (in < end) {
        char* lineEnd = (char*)memchr(in, '\n', (size_t)(end - in));
        int cut = lineEnd == 0;
        if (cut)
            lineEnd = end;
        size_t length = (size_t)(lineEnd - in);
        if (length > 0 && in[length - 1] == '\r' && !cut)
            --length;
        ++m_nLines;
        char number[16];
        snprintf(number, sizeof(number), "%d", m_nLines);
        const char* why = 0;
        if (cut)
            why = "it has no line end";
        else if (length > KV_LOG_LINE)
            why = "it is longer than 511 characters";
        else if (memchr(in, 0, length))
            why = "it holds a NUL character";
        if (why) {
            Step("Line %s ignored: %s", number, why);
            *out++ = 0;
        } else {
            // The line moves towards the front: out never passes in.
            memmove(out, in, length);
            out += length;
            *out++ = 0;
        }
        in = lineEnd + 1;
    }
}

char* CUninstallEngine::GetLine(int index)
{
    if (index < 0 || index >= m_nLines)
        return 0;
    char* line = m_pLines;
    for (int i = 0; i < index; ++i)
        line += strlen(line) + 1;
    return line;
}

void CUninstallEngine::DeleteLog()
{
    char* name = m_strLogPath.GetBuffer(0);
    if (!name || !*name)
        return;
    Step("Deleting the installation log: %s", name);
    if (!DeleteFileA(name) && GetFileAttributesA(name) != INVALID_FILE_ATTRIBUTES)
        NoteFailure("the installation log %s could not be deleted", name);
}

int CUninstallEngine::OpenRunLog()
{
    char* name = m_strRunLogPath.GetBuffer(0);
    if (!name || !*name)
        return 1;
    char* log = m_strLogPath.GetBuffer(0);
    if (log && lstrcmpiA(name, log) == 0) {
        m_strError.CopyFrom((char*)"the /LOG= file is the installation log itself");
        return 0;
    }
    m_pRunLog = fopen(name, "ab");
    if (!m_pRunLog) {
        m_strError.CopyFrom((char*)"the /LOG= file ");
        m_strError.Append(name);
        m_strError.Append((char*)" cannot be written");
        return 0;
    }
    return 1;
}

void CUninstallEngine::Step(const char* format, const char* a, const char* b)
{
    if (!m_pRunLog)
        return;
    // Two log lines and the words around them.
    char text[2 * KV_UNDO_LINE + 128];
    snprintf(text, sizeof(text), format, a, b);
    // Each step is on the disk before the next begins: a run that is
    // stopped leaves the steps it took.
    if (fprintf(m_pRunLog, "%s\r\n", text) < 0 || fflush(m_pRunLog) != 0)
        m_bRunLogFailed = 1;
}

int CUninstallEngine::CloseRunLog()
{
    if (!m_pRunLog)
        return 1;
    int failed = m_bRunLogFailed || ferror(m_pRunLog);
    if (fclose(m_pRunLog) != 0)
        failed = 1;
    m_pRunLog = 0;
    return !failed;
}

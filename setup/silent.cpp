// The setup program's switches and its installation without a window.
#include <windows.h>

#include "silent.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>

#include "package/crc.h"
#include "package/pathnames.h"
#include "package/record.h"
#include "progress/exitcodes.h"
#include "settings.h"

// Lines of the report are formatted into a buffer of this size: room for
// a failure with two paths.
#define KV_REPORT_LINE 1536

// A string of the model as text: an empty one may have no buffer.
static const char* Text(CString& text)
{
    return text.GetBuffer(0) ? text.GetBuffer(0) : "";
}

static int IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// 1 when text starts with prefix, without regard to ASCII case.
static int StartsWithNoCase(const char* text, const char* prefix)
{
    for (; *prefix; ++text, ++prefix) {
        char a = *text, b = *prefix;
        if (a >= 'a' && a <= 'z')
            a = (char)(a - 0x20);
        if (b >= 'a' && b <= 'z')
            b = (char)(b - 0x20);
        if (a != b)
            return 0;
    }
    return 1;
}

CSetupCommandLine::CSetupCommandLine() : m_bSilent(0), m_bDestination(0), m_bPassword(0), m_bLog(0)
{
    m_szDestination[0] = 0;
    m_szPassword[0] = 0;
    m_szLog[0] = 0;
    m_szError[0] = 0;
}

// Only the first problem is told; the arguments after it are still read,
// so that a /S anywhere on the line keeps the run silent.
int CSetupCommandLine::Fail(const char* what, const char* text, int length)
{
    if (length > 60)
        length = 60;
    if (!m_szError[0])
        snprintf(m_szError, sizeof(m_szError), "%s: %.*s", what, length, text);
    return 0;
}

// Copies a switch's value (after its "NAME="), length characters, into out.
static int TakeValue(char* out, const char* value, int length)
{
    if (length >= KV_SWITCH_TEXT)
        return 0;
    memcpy(out, value, (size_t)length);
    out[length] = 0;
    return 1;
}

int CSetupCommandLine::Parse(const char* line)
{
    const char* p = line ? line : "";
    for (;;) {
        while (IsBlank(*p))
            ++p;
        if (!*p)
            return !m_szError[0];
        int quoted = *p == '"';
        const char* start = p + quoted;
        if (StartsWithNoCase(start, "/D=")) {
            // The rest of the line, blanks and all; only blanks at its end
            // are dropped (a folder name cannot end in one).
            const char* value = start + 3;
            int length = (int)strlen(value);
            while (length > 0 && IsBlank(value[length - 1]))
                --length;
            if (quoted) {
                if (length == 0 || value[length - 1] != '"')
                    return Fail("the quote before /D= is not closed", start, length + 3);
                --length;
            } else if (length >= 2 && value[0] == '"' && value[length - 1] == '"') {
                ++value;
                length -= 2;
            }
            if (!TakeValue(m_szDestination, value, length))
                return Fail("the destination is too long", value, length);
            m_bDestination = 1;
            return !m_szError[0];
        }
        // One argument: up to a blank outside double quotes, the quotes
        // themselves left out.
        char argument[KV_SWITCH_TEXT];
        int length = 0;
        int inQuotes = 0;
        const char* from = p;
        for (; *p && (inQuotes || !IsBlank(*p)); ++p) {
            if (*p == '"') {
                inQuotes = !inQuotes;
                continue;
            }
            if (length + 1 < (int)sizeof(argument))
                argument[length] = *p;
            ++length;
        }
        if (length >= (int)sizeof(argument)) {
            Fail("an argument is too long", from, (int)(p - from));
            continue;
        }
        argument[length] = 0;
        if (inQuotes) {
            Fail("a quote is not closed", from, (int)(p - from));
            continue;
        }
        if (StartsWithNoCase(argument, "/S") && length == 2) {
            m_bSilent = 1;
        } else if (StartsWithNoCase(argument, "/PASSWORD=")) {
            TakeValue(m_szPassword, argument + 10, length - 10);
            m_bPassword = 1;
        } else if (StartsWithNoCase(argument, "/LOG=")) {
            TakeValue(m_szLog, argument + 5, length - 5);
            m_bLog = 1;
        } else {
            Fail("the setup does not know the argument", from, (int)(p - from));
        }
    }
}

CSilentReport::CSilentReport() : m_hFile(INVALID_HANDLE_VALUE)
{
}

CSilentReport::~CSilentReport()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        CloseHandle(m_hFile);
}

int CSilentReport::Open(const char* path)
{
    m_hFile = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    return m_hFile != INVALID_HANDLE_VALUE;
}

void CSilentReport::Write(const char* text)
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return;
    DWORD written = 0;
    WriteFile(m_hFile, text, (DWORD)strlen(text), &written, 0);
    WriteFile(m_hFile, "\r\n", 2, &written, 0);
}

void CSilentReport::Line(const char* format, ...)
{
    char text[KV_REPORT_LINE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Write(text);
}

void CSilentReport::Problem(const char* format, ...)
{
    char text[KV_REPORT_LINE];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    Write(text);
    fprintf(stderr, "%s\n", text);
    fflush(stderr);
}

void CSilentReport::SetAction(char* text)
{
    m_strAction = text ? text : (char*)"";
    if (text && *text)
        Write(text);
}

// An item is shown under its action: in the log they make one line.
void CSilentReport::SetItem(char* text)
{
    if (text && *text)
        Line("%s %s", Text(m_strAction), text);
}

CSilentSetup::CSilentSetup()
{
    // Nobody watches the progress of a silent run.
    m_bNoPauses = 1;
}

CSilentSetup::~CSilentSetup()
{
    m_package.Close();
}

int CSilentSetup::OpenPackage(CPackageStream* package)
{
    m_package.Adopt(package);
    if (!m_package.IsOpen())
        return 0;
    ReadDirectories();
    LoadProject();
    return 1;
}

void CSilentSetup::SkipTextBlock()
{
    unsigned long n = ReadLength(&m_package);
    if (n > m_package.GetRemaining()) {
        m_package.Skip(m_package.GetRemaining());
        m_package.SetFailed();
        return;
    }
    m_package.Skip(n);
}

int CSilentSetup::Run(CSetupCommandLine& options, CSilentReport& report)
{
    const char* product = Text(m_strProduct);
    const char* version = Text(m_strVersion);
    report.Line("Setup of %s %s, silent", product, version);

    // The questions the pages would ask, answered from the command line or
    // not at all: then nothing is written.
    if (m_nPassword != 0) {
        if (!options.m_bPassword) {
            report.Problem("Stopped: the setup is protected by a password; give it with /PASSWORD=");
            return KV_EXIT_STOPPED;
        }
        char password[KV_PASSWORD_MOST + 1];
        size_t n = strlen(options.m_szPassword);
        if (n > KV_PASSWORD_MOST)
            n = KV_PASSWORD_MOST;
        memcpy(password, options.m_szPassword, n);
        password[n] = 0;
        if (StringCrc32(password, KV_PASSWORD_CRC_START) != (unsigned long)(unsigned)m_nPasswordCrc) {
            report.Problem("Stopped: the password given with /PASSWORD= is not the setup's password");
            return KV_EXIT_STOPPED;
        }
        report.Line("Password: accepted");
    }
    if (m_nLicence != 0)
        report.Line("Licence agreement: accepted by /S");

    char destination[KV_SWITCH_TEXT];
    snprintf(destination, sizeof(destination), "%s",
             options.m_bDestination ? options.m_szDestination : Text(m_strMainDir));
    if (strlen(destination) > KV_DESTINATION_MOST) {
        report.Problem("Stopped: the destination %s is longer than %d characters", destination,
                       KV_DESTINATION_MOST);
        return KV_EXIT_STOPPED;
    }
    if (!KvIsFullPath(destination)) {
        report.Problem("Stopped: the destination \"%s\" is not a full path (a drive and a backslash, or "
                       "\\\\server\\share)", destination);
        return KV_EXIT_STOPPED;
    }
    report.Line("Destination: %s", destination);

    // The text blocks of the readme and licence pages come before the
    // files, in the order the wizard reads them.
    if (m_nReadme == 1)
        SkipTextBlock();
    if (m_nLicence == 1)
        SkipTextBlock();

    // A destination that cannot be made, or too little space, stops the
    // run before its first write.
    if (!Install(destination, &report)) {
        report.Problem("Stopped: %s", Text(m_strStopped));
        return KV_EXIT_STOPPED;
    }

    CProductSettings settings;
    settings.SetPageDefaults();
    if (settings.Write(destination))
        report.Line("Settings: %s%szorva.ini", destination,
                    destination[strlen(destination) - 1] == '\\' ? "" : "\\");
    else
        NoteFailure("the settings file zorva.ini could not be written in %s", destination);

    // What install.log records, in the order it was done.
    for (int i = 0; i < m_logList.GetSize(); ++i)
        report.Line("Done: %s", Text(m_logList[i]));
    int failures = m_failures.GetSize();
    for (int i = 0; i < failures; ++i)
        report.Problem("Failed: %s", Text(m_failures[i]));
    if (failures) {
        report.Problem("Installed with %d failure%s: exit code %d", failures, failures == 1 ? "" : "s",
                       KV_EXIT_FAILURES);
        return KV_EXIT_FAILURES;
    }
    report.Line("Installed: exit code %d", KV_EXIT_DONE);
    return KV_EXIT_DONE;
}

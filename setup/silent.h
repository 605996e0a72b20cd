// The setup program's command line, and the installation without a window
// and without a question that its /S switch asks for: what deployment tools
// and scripts start.
//
//   /S              install silently
//   /PASSWORD=TEXT  the password of a protected setup
//   /LOG=FILE       every step and every failure, as plain text
//   /D=PATH         the destination: the rest of the line, blanks and all
#ifndef KV_SETUP_SILENT_H
#define KV_SETUP_SILENT_H

#include <windows.h>

#include "classlib/strings.h"
#include "engine.h"

// The longest text of one switch, and of what the setup says about it.
#define KV_SWITCH_TEXT 512
// The longest destination, as the destination page lets a person type it.
#define KV_DESTINATION_MOST 128
// The characters of a password that count, as on the password page.
#define KV_PASSWORD_MOST 127

class CSetupCommandLine
{
public:
    CSetupCommandLine();
    virtual ~CSetupCommandLine() {}

    // Reads the arguments of line (null or empty: none). Switches are
    // told apart without regard to case. A value with blanks is written
    // in double quotes, around the value or around the whole switch.
    // /D= takes the whole rest of the line as it stands (one pair of
    // quotes around it is dropped), so it comes last. 0 when the line
    // holds an argument the setup does not know, or a value too long:
    // m_szError says which (the first), and the rest is read all the same.
    int Parse(const char* line);

    int m_bSilent;
    int m_bDestination;
    char m_szDestination[KV_SWITCH_TEXT];
    int m_bPassword;
    char m_szPassword[KV_SWITCH_TEXT];
    int m_bLog;
    char m_szLog[KV_SWITCH_TEXT];
    char m_szError[KV_SWITCH_TEXT + 64];

private:
    int Fail(const char* what, const char* text, int length);
};

// What a silent run tells: every step and every failure as a line of the
// /LOG file (CR LF, written as it happens, so that the file shows how far a
// run came), and what went wrong also on the standard error stream.
class CSilentReport : public CInstallMonitor
{
public:
    CSilentReport();
    virtual ~CSilentReport();

    // Creates (or empties) the log file. 0 when it cannot be created.
    int Open(const char* path);
    // A line of the log.
    void Line(const char* format, ...)
#ifdef __GNUC__
        __attribute__((format(printf, 2, 3)))
#endif
        ;
    // A line of the log that is also written to the standard error stream.
    void Problem(const char* format, ...)
#ifdef __GNUC__
        __attribute__((format(printf, 2, 3)))
#endif
        ;

    virtual void SetAction(char* text);
    virtual void SetItem(char* text);

private:
    CSilentReport(const CSilentReport&);
    void Write(const char* text);
    HANDLE m_hFile;
    CString m_strAction;
};

// The installation of a silent run: the package's project into the
// destination of the command line or the project's own, with the product
// settings the settings pages show when nobody changes them. The same
// engine and settings writer as the wizard's, without any window.
class CSilentSetup : public CInstallEngine
{
public:
    CSilentSetup();
    virtual ~CSilentSetup();

    // Takes over the package the setup opened and checked, as it is (its
    // file is never looked for again by name), and loads its project. 0
    // when there is no package (GetPackageError says why).
    int OpenPackage(CPackageStream* package);
    const char* GetPackageError() { return m_package.GetErrorText(); }

    // The whole run; the program's exit code: 0 done, 5 done with failures
    // (each reported), 6 stopped before anything was written (the
    // destination or the password did not allow the run).
    int Run(CSetupCommandLine& options, CSilentReport& report);

private:
    CSilentSetup(const CSilentSetup&);
    // Passes over the next text block of the package (readme, licence).
    void SkipTextBlock();
};

#endif

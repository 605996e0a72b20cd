// CPackageStream: the one open package, read strictly forward. Readers use
// two operations only: read the next n bytes and skip the next n bytes.
//
// The package is found in "install.1" in the current directory, or else at
// the end of the setup program's own file, whose last 4 bytes give the
// offset of the project record. A short read marks the stream as failed;
// from then on every read yields zero bytes, so no reader runs past the
// data it was given.
#ifndef KV_PACKAGE_STREAM_H
#define KV_PACKAGE_STREAM_H

#include <stdio.h>

#include "classlib/strings.h"

class CPackageStream
{
public:
    CPackageStream();
    virtual ~CPackageStream();

    // Finds and opens the package: "install.1" in the current directory
    // when there is such a file, otherwise the program's own file, named by
    // the module path (the program path without ".exe") with ".exe"
    // appended; if that name does not exist, the module path itself. An
    // install.1 that carries no package is not passed over: GetPath() then
    // names it. A program that carries none has no package to be found.
    // 1 when a package stands ready at its project record; 0 with
    // GetErrorText() telling the user what is wrong.
    int Open(const char* modulePath);
    // The file the package was found in; empty when none was found.
    const char* GetPath() { return m_strPath.IsEmpty() ? "" : m_strPath.GetBuffer(0); }

    // Opens one file: a bare package, or a program with a package appended.
    int OpenPackageFile(const char* path);

    void Close();
    int IsOpen() { return m_pFile != 0; }

    // Reads n bytes; returns how many arrived. Fewer than n marks the
    // stream failed and clears the rest of the buffer.
    unsigned Read(void* buffer, unsigned n);
    // Passes over n bytes without reading them.
    int Skip(unsigned long n);

    int Failed() { return m_bFailed; }
    void SetFailed() { m_bFailed = 1; }
    // Offset of the next byte from the start of the package.
    unsigned long GetPosition() { return m_nPosition; }
    // Bytes left between the position and the end of the package.
    unsigned long GetRemaining() { return m_nPosition < m_nSize ? m_nSize - m_nPosition : 0; }
    const char* GetErrorText() { return m_message.GetBuffer(0); }

private:
    CPackageStream(const CPackageStream&);
    int IsExecutable(const unsigned char* signature);
    int Use(const char* path);
    int UseProgram(const char* path);

    FILE* m_pFile;
    int m_bFailed;
    unsigned long m_nPosition;
    unsigned long m_nSize;  // the package's length: up to the start offset or the file's end
    CString m_message;
    CString m_strPath;
};

#endif

// CPackageStream: the one open package, read strictly forward. Readers use
// two operations only: read the next n bytes and skip the next n bytes.
//
// The package is the one the setup program carries at the end of its own
// file, whose last 4 bytes give the offset of the project record (before
// the certificate table of a signed program). Only a setup program that
// carries none reads "install.1" in the current directory. The file stays
// open, shared for reading only, from the check before the wizard to the
// end of the run: nobody can write, rename or delete it meanwhile, and the
// check and the run read the same file. A short read marks the stream as
// failed; from then on every read yields zero bytes, so no reader runs past
// the data it was given.
#ifndef KV_PACKAGE_STREAM_H
#define KV_PACKAGE_STREAM_H

#include <windows.h>

#include <stdio.h>

#include "classlib/strings.h"
#include "image.h"

// Reads up to n bytes at offset of an open file, without using or needing
// its file pointer (a positioned read): threads may read one handle at
// offsets of their own. How many bytes arrived; fewer at the end of the
// file or on an error.
unsigned long KvReadFileAt(HANDLE file, unsigned long long offset, void* buffer, unsigned long n);

class CPackageStream : public CPackageSource
{
public:
    CPackageStream();
    virtual ~CPackageStream();

    // Finds and opens the package: the program's own file, named by the
    // module path (the program path without ".exe") with ".exe" appended,
    // or the module path itself when that name does not exist; when the
    // program carries no package, "install.1" in the current directory.
    // An install.1 that carries no package is not passed over: GetPath()
    // then names it. 1 when a package stands ready at its project record;
    // 0 with GetErrorText() telling the user what is wrong.
    int Open(const char* modulePath);
    // The file the package was found in; empty when none was found.
    const char* GetPath() { return m_strPath.IsEmpty() ? "" : m_strPath.GetBuffer(0); }

    // Opens one file: a bare package, or a program with a package appended.
    int OpenPackageFile(const char* path);
    // Takes over the package other has open, at other's position; other is
    // left closed.
    void Adopt(CPackageStream* other);

    void Close();
    int IsOpen() { return m_hFile != INVALID_HANDLE_VALUE; }
    // The open file's handle, for a reader beside the stream (the package
    // check); it stays the stream's to close.
    HANDLE GetHandle() { return m_hFile; }

    // Reads n bytes; returns how many arrived. Fewer than n marks the
    // stream failed and clears the rest of the buffer. Nothing is read past
    // the end of the package.
    unsigned Read(void* buffer, unsigned n);
    // Passes over n bytes without reading them.
    int Skip(unsigned long n);

    int Failed() { return m_bFailed; }
    void SetFailed() { m_bFailed = 1; }
    // Offset of the next byte from the start of the package.
    unsigned long GetPosition() { return m_nPosition; }
    // Bytes left between the position and the end of the package.
    unsigned long GetRemaining() { return m_nPosition < m_nSize ? m_nSize - m_nPosition : 0; }
    // The package's offset in its file, and its length.
    unsigned long GetStart() { return m_nStart; }
    unsigned long GetSize() { return m_nSize; }
    const char* GetErrorText() { return m_message.GetBuffer(0); }

    // The open file, read at any offset without moving the stream. Reads
    // are positioned: another thread may read the same handle meanwhile.
    virtual unsigned long long GetFileLength();
    virtual unsigned long ReadAt(unsigned long long offset, void* buffer, unsigned long n);

private:
    CPackageStream(const CPackageStream&);
    HANDLE OpenShared(const char* path);
    int UseProgram(const char* path, int* carriesNone);
    int UseInstallFile(const char* path);
    void Damaged(const char* path, const char* problem);

    HANDLE m_hFile;
    unsigned char* m_pBuffer;     // bytes of the package from m_nBufferAt on
    unsigned long m_nBufferAt;    // package offset of the buffer's first byte
    unsigned long m_nBuffered;
    int m_bFailed;
    unsigned long m_nStart;       // file offset of the project record
    unsigned long m_nPosition;
    unsigned long m_nSize;        // the package's length
    CString m_message;
    CString m_strPath;
};

#endif

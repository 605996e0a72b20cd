// Finding the package and reading it forward.
#include <windows.h>

#include "stream.h"

#include <new>
#include <stdio.h>
#include <string.h>

// Entries are fed to the decompressor in small pieces; a large buffer keeps
// that from turning into one system call per piece.
#define KV_STREAM_BUFFER (64 * 1024)

CPackageStream::CPackageStream()
    : m_hFile(INVALID_HANDLE_VALUE), m_pBuffer(0), m_nBufferAt(0), m_nBuffered(0), m_bFailed(0), m_nStart(0),
      m_nPosition(0), m_nSize(0)
{
}

CPackageStream::~CPackageStream()
{
    Close();
}

void CPackageStream::Close()
{
    if (m_hFile != INVALID_HANDLE_VALUE)
        ::CloseHandle(m_hFile);
    m_hFile = INVALID_HANDLE_VALUE;
    delete[] m_pBuffer;
    m_pBuffer = 0;
    m_nBuffered = 0;
}

// Open for reading, shared for reading only: while the handle is open
// nobody can write, rename or delete the file.
HANDLE CPackageStream::OpenShared(const char* path)
{
    return ::CreateFileA(path, GENERIC_READ, FILE_SHARE_READ, 0, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, 0);
}

unsigned long long CPackageStream::GetFileLength()
{
    DWORD high = 0;
    DWORD low = ::GetFileSize(m_hFile, &high);
    if (low == INVALID_FILE_SIZE && ::GetLastError() != NO_ERROR)
        return 0;
    return ((unsigned long long)high << 32) | low;
}

unsigned long KvReadFileAt(HANDLE file, unsigned long long offset, void* buffer, unsigned long n)
{
    unsigned long done = 0;
    while (done < n) {
        OVERLAPPED at;
        memset(&at, 0, sizeof(at));
        at.Offset = (DWORD)(offset + done);
        at.OffsetHigh = (DWORD)((offset + done) >> 32);
        DWORD got = 0;
        if (!::ReadFile(file, (char*)buffer + done, n - done, &got, &at) || got == 0)
            break;
        done += got;
    }
    return done;
}

unsigned long CPackageStream::ReadAt(unsigned long long offset, void* buffer, unsigned long n)
{
    if (m_hFile == INVALID_HANDLE_VALUE)
        return 0;
    return KvReadFileAt(m_hFile, offset, buffer, n);
}

int CPackageStream::OpenPackageFile(const char* path)
{
    Close();
    m_bFailed = 0;
    m_nStart = 0;
    m_nPosition = 0;
    m_nSize = 0;
    m_nBufferAt = 0;
    m_hFile = OpenShared(path);
    if (m_hFile == INVALID_HANDLE_VALUE) {
        Damaged(path, "the file cannot be opened");
        return 0;
    }
    m_pBuffer = new (std::nothrow) unsigned char[KV_STREAM_BUFFER];
    char problem[200];
    if (!m_pBuffer)
        snprintf(problem, sizeof(problem), "there is not enough memory to read it");
    if (!m_pBuffer || KvFindPackage(this, &m_nStart, &m_nSize, problem, sizeof(problem)) != KvPlaceFound) {
        Damaged(path, problem);
        Close();
        return 0;
    }
    return 1;
}

void CPackageStream::Adopt(CPackageStream* other)
{
    Close();
    m_hFile = other->m_hFile;
    m_pBuffer = other->m_pBuffer;
    m_nBufferAt = other->m_nBufferAt;
    m_nBuffered = other->m_nBuffered;
    m_bFailed = other->m_bFailed;
    m_nStart = other->m_nStart;
    m_nPosition = other->m_nPosition;
    m_nSize = other->m_nSize;
    m_strPath.CopyFrom(other->m_strPath.IsEmpty() ? (char*)"" : other->m_strPath.GetBuffer(0));
    other->m_hFile = INVALID_HANDLE_VALUE;
    other->m_pBuffer = 0;
    other->m_nBuffered = 0;
}

void CPackageStream::Damaged(const char* path, const char* problem)
{
    char text[900];
    snprintf(text, sizeof(text),
             "This setup cannot install the product: its installation data is damaged or incomplete (%s)."
             "\n\nNothing has been installed. Please obtain a new copy of the setup.\n\nDetails: %s: %s.",
             problem, path, problem);
    m_message.CopyFrom(text);
}

// The package appended to the program's own file. A program that carries
// none says so through carriesNone; one whose certificate table is out of
// place is damaged, and nothing else is looked for.
int CPackageStream::UseProgram(const char* path, int* carriesNone)
{
    *carriesNone = 0;
    Close();
    m_bFailed = 0;
    m_nPosition = 0;
    m_hFile = OpenShared(path);
    m_pBuffer = new (std::nothrow) unsigned char[KV_STREAM_BUFFER];
    if (m_hFile == INVALID_HANDLE_VALUE || !m_pBuffer) {
        Damaged(path, "the setup program cannot read its own file");
        Close();
        return 0;
    }
    char problem[200];
    KvPlace place = KvFindPackage(this, &m_nStart, &m_nSize, problem, sizeof(problem));
    if (place == KvPlaceFound) {
        m_strPath.CopyFrom((char*)path);
        return 1;
    }
    Close();
    if (place == KvPlaceNone)
        *carriesNone = 1;
    else
        Damaged(path, problem);
    return 0;
}

// The package in install.1, for a program that carries none: a file there
// that carries none is not passed over.
int CPackageStream::UseInstallFile(const char* path)
{
    m_strPath.CopyFrom((char*)path);
    return OpenPackageFile(path);
}

static int Exists(const char* path)
{
    return ::GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

int CPackageStream::Open(const char* modulePath)
{
    m_strPath.CopyFrom((char*)"");
    char text[512];
    if (modulePath && strlen(modulePath) + 5 <= sizeof(text)) {
        strcpy(text, modulePath);
        strcat(text, ".exe");
        // A program whose name does not end in ".exe" keeps its whole name.
        const char* own = Exists(text) ? text : Exists(modulePath) ? modulePath : 0;
        int carriesNone = 1;
        if (own && UseProgram(own, &carriesNone))
            return 1;
        if (!carriesNone)
            return 0;
    }
    // Only a setup program without a package of its own takes the one
    // beside it.
    if (Exists("install.1"))
        return UseInstallFile("install.1");
    m_message.CopyFrom((char*)"The installation data of this setup cannot be found: it is neither part of "
                              "the setup program nor beside it as install.1.\n\n"
                              "Nothing has been installed. Please obtain a new copy of the setup.");
    return 0;
}

unsigned CPackageStream::Read(void* buffer, unsigned n)
{
    unsigned got = 0;
    while (m_hFile != INVALID_HANDLE_VALUE && !m_bFailed && got < n && m_nPosition < m_nSize) {
        unsigned long want = n - got;
        if (want > m_nSize - m_nPosition)
            want = m_nSize - m_nPosition;
        if (m_nPosition >= m_nBufferAt && m_nPosition - m_nBufferAt < m_nBuffered) {
            unsigned long have = m_nBuffered - (m_nPosition - m_nBufferAt);
            unsigned long take = want < have ? want : have;
            memcpy((char*)buffer + got, m_pBuffer + (m_nPosition - m_nBufferAt), take);
            got += (unsigned)take;
            m_nPosition += take;
            continue;
        }
        if (want >= KV_STREAM_BUFFER) {
            // A large read goes straight to its buffer.
            unsigned long arrived = ReadAt((unsigned long long)m_nStart + m_nPosition, (char*)buffer + got, want);
            got += (unsigned)arrived;
            m_nPosition += arrived;
            if (arrived < want)
                break;
            continue;
        }
        unsigned long fill = m_nSize - m_nPosition < KV_STREAM_BUFFER ? m_nSize - m_nPosition : KV_STREAM_BUFFER;
        m_nBufferAt = m_nPosition;
        m_nBuffered = ReadAt((unsigned long long)m_nStart + m_nPosition, m_pBuffer, fill);
        if (m_nBuffered == 0)
            break;
    }
    if (got < n) {
        memset((char*)buffer + got, 0, n - got);
        m_bFailed = 1;
    }
    return got;
}

int CPackageStream::Skip(unsigned long n)
{
    if (m_hFile == INVALID_HANDLE_VALUE || m_bFailed)
        return 0;
    if (n > m_nSize - m_nPosition || m_nPosition > m_nSize) {
        m_nPosition = m_nSize;
        m_bFailed = 1;
        return 0;
    }
    m_nPosition += n;
    return 1;
}

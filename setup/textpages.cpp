// The readme and licence pages: a text block of the package into an edit
// control, plain or compressed.
#include <windows.h>

#include "wizard.h"

#include <new>
#include <string.h>
#include <zlib.h>

#include "package/record.h"

// The longest text a page takes.
#define KV_TEXT_MOST 0x7FFFFFFEUL

static void ShowText(CDialog* page, int controlId, char* text)
{
    CWnd* control = page ? page->GetDlgItem(controlId) : 0;
    if (control)
        control->SetWindowTextA(text);
}

// A text longer than the rest of the package cannot be there: such a length
// consumes what is left, and the page stays empty.
void CWizardDlg::DisplayFile(CDialog* page, int controlId)
{
    unsigned long n = ReadLength(&m_package);
    if (n > m_package.GetRemaining()) {
        m_package.Skip(m_package.GetRemaining());
        m_package.SetFailed();
        return;
    }
    char* text = new (std::nothrow) char[n + 1];
    if (!text) {
        m_package.Skip(n);  // the block is consumed in any case
        return;
    }
    unsigned got = m_package.Read(text, (unsigned)n);
    text[got] = 0;
    ShowText(page, controlId, text);
    delete[] text;
}

// The text ends after the bytes the stream actually produced.
void CWizardDlg::DisplayCompressedFile(CDialog* page, int controlId)
{
    unsigned long size = ReadLength(&m_package);
    unsigned long packed = ReadLength(&m_package);
    if (packed > m_package.GetRemaining()) {
        m_package.Skip(m_package.GetRemaining());
        m_package.SetFailed();
        return;
    }
    // No zlib stream inflates to more than about a thousand times its own
    // size; a larger stated length is not believed. Nor is a text of 2 GB
    // or more: its buffer, with the NUL, would not fit a 32-bit size.
    unsigned long long most = (unsigned long long)packed * 1032 + 64;
    if (most > KV_TEXT_MOST)
        most = KV_TEXT_MOST;
    if (size > most)
        size = (unsigned long)most;
    char* input = new (std::nothrow) char[packed ? packed : 1];
    char* text = input ? new (std::nothrow) char[size + 1] : 0;
    if (!input || !text) {
        delete[] input;
        m_package.Skip(packed);
        return;
    }
    m_package.Read(input, (unsigned)packed);
    z_stream zs;
    memset(&zs, 0, sizeof(zs));
    unsigned long produced = 0;
    if (inflateInit_(&zs, "1.1.2", (int)sizeof(z_stream)) == Z_OK) {
        zs.next_in = (Bytef*)input;
        zs.avail_in = (uInt)packed;
        zs.next_out = (Bytef*)text;
        zs.avail_out = (uInt)size;
        inflate(&zs, Z_FULL_FLUSH);
        produced = size - zs.avail_out;
        inflateEnd(&zs);
    }
    text[produced] = 0;
    ShowText(page, controlId, text);
    delete[] text;
    delete[] input;
}

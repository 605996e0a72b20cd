// The single-byte Windows code pages kvpack writes package text in: the
// setup program reads its strings, target names and texts as 8-bit text of
// the machine's ANSI code page, while a project is written in UTF-8.
#ifndef KVPACK_CODEPAGE_H
#define KVPACK_CODEPAGE_H

#include <stddef.h>

#include <string>

namespace kvpack {

// The code page a project names when it names none: Windows' ANSI code
// page for the western European languages, and the one the native
// platform layer reads.
const int kDefaultCodePage = 1252;

struct CodePage {
    int number;
    const char* name;
    const unsigned short* high;  // the characters of bytes 0x80-0xFF; 0: none
};

// The code page of a number, or null when kvpack has no table for it.
const CodePage* FindCodePage(int number);

// The numbers of the code pages kvpack knows, as a list for a message.
std::string KnownCodePages();

// Where a conversion stopped, and why.
struct ConversionError {
    size_t offset = 0;    // of the first byte of the offending sequence
    std::string problem;  // e.g. "the character "ő" (U+0151) is not in code page 1252"
};

// UTF-8 text in the code page. A byte sequence that is not UTF-8 (stray or
// missing continuation bytes, overlong forms, surrogates, code points
// above U+10FFFF) and a character the code page cannot hold are refused:
// 0 and *error say where and what. 1 on success.
int FromUtf8(const CodePage& page, const std::string& utf8, std::string* out, ConversionError* error);

// Text of the code page in UTF-8; a byte without a character in the code
// page becomes U+FFFD.
std::string ToUtf8(const CodePage& page, const std::string& text);

// The 1-based line of a byte offset in a text.
long LineOf(const std::string& text, size_t offset);

}  // namespace kvpack

#endif

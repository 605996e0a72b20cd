// Case-insensitive find and replace-first, and the expansion of the path
// macros of a project.
#include "macros.h"

#include <new>
#include <string.h>

#include "project.h"

static unsigned char FoldLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? (unsigned char)(c + 0x20) : c;
}

int StrStartsNoCase(const char* text, const char* prefix)
{
    int i = 0;
    while (prefix[i] && FoldLower((unsigned char)text[i]) == FoldLower((unsigned char)prefix[i]))
        ++i;
    return !prefix[i];
}

char* StrFindNoCase(char* text, const char* pattern)
{
    if (!pattern[0])
        return 0;
    for (char* p = text; *p; ++p)
        if (StrStartsNoCase(p, pattern))
            return p;
    return 0;
}

void StrReplaceAt(char* p, int patternLength, const char* replacement)
{
    int rest = (int)strlen(p + patternLength) + 1;  // tail and its NUL
    int length = (int)strlen(replacement);
    // The tail moves first, with memmove because source and target overlap; copying the
    // replacement first would overwrite a tail that has to shift right.
    memmove(p + length, p + patternLength, rest);
    memcpy(p, replacement, length);
}

char* StrReplaceNoCase(char* text, const char* pattern, const char* replacement, int size)
{
    char* p = StrFindNoCase(text, pattern);
    if (!p)
        return 0;
    int patternLength = (int)strlen(pattern);
    // Grown is the length after the swap, so with its NUL it needs grown + 1 bytes: a text of 8 in
    // a 10-byte buffer, with a 4-character pattern and a 6-character replacement, gives 10 and is
    // refused.
    long grown = (long)strlen(text) - patternLength + (long)strlen(replacement);
    if (grown >= size)
        return 0;
    StrReplaceAt(p, patternLength, replacement);
    return p;
}

int StrReplaceAllNoCase(char* text, int size, const char* pattern, const char* replacement)
{
    if (!replacement)
        replacement = "";
    int length = (int)strlen(text);
    int patternLength = (int)strlen(pattern);
    int valueLength = (int)strlen(replacement);
    char* p = text;
    while ((p = StrFindNoCase(p, pattern)) != 0) {
        // Same fit test as the single replace, on the running length that each earlier swap has
        // already changed.
        if (length - patternLength + valueLength >= size)
            return 0;
        StrReplaceAt(p, patternLength, replacement);
        length += valueLength - patternLength;
        // Skipping the inserted value keeps the search from finding the pattern inside it.
        p += valueLength;
    }
    return 1;
}

int CProject::ReplaceMacro(char* text, int size)
{
    struct Macro {
        const char* name;
        const char* value;
    } macros[] = {
        {"%MAINDIR%", m_strMainDir.GetBuffer(0)},
        {"%PROGRAM%", m_strProgramDir.GetBuffer(0)},
        {"%OS%", m_strWindowsDir.GetBuffer(0)},
        {"%WINDOWS%", m_strWindowsDir.GetBuffer(0)},
        {"%SYSTEM%", m_strSystemDir.GetBuffer(0)},
        {"%JRE%", "jre.exe"},
        {"%JREW%", "jrew.exe"},
    };
    int length = (int)strlen(text);
    // A text already too long for its buffer is refused before any expansion.
    if (length >= size)
        return 0;
    // The copy lets a partial expansion be undone, since StrReplaceAllNoCase leaves its earlier
    // replacements in place when one fails.
    char* original = new (std::nothrow) char[length + 1];
    if (!original)
        return 0;
    memcpy(original, text, length + 1);

    // Each macro in turn, all of its occurrences; a text that would
    // overflow is left as it was.
    int fits = 1;
    // Macros expand in table order, so a value holding a name listed after it is expanded again,
    // while a name listed before it stays.
    for (unsigned m = 0; m < sizeof(macros) / sizeof(macros[0]) && fits; ++m)
        fits = StrReplaceAllNoCase(text, size, macros[m].name, macros[m].value);
    if (!fits)
        memcpy(text, original, length + 1);
    delete[] original;
    return fits;
}

// Telling the lines of an installation log apart by their keywords.
#include "logline.h"

#include <string.h>

#include "package/macros.h"

// Each keyword ends in its blank, so a line matches only when the keyword is followed by a space;
// the first matching entry wins.
static const struct {
    const char* keyword;
    int kind;
} s_keywords[] = {
    {"CopyFile ", KvLineCopyFile},
    {"CreateFolder ", KvLineCreateFolder},
    {"CreateObject ", KvLineCreateObject},
    {"CreateKey ", KvLineCreateKey},
    {"Rename ", KvLineRename},
};

int ClassifyLogLine(const char* line, const char** argument)
{
    *argument = line;
    for (unsigned i = 0; i < sizeof(s_keywords) / sizeof(s_keywords[0]); ++i) {
        if (StrStartsNoCase(line, s_keywords[i].keyword)) {
            *argument = line + strlen(s_keywords[i].keyword);
            return s_keywords[i].kind;
        }
    }
    // An unknown keyword keeps *argument at the whole line, as set on entry.
    return KvLineIgnored;
}

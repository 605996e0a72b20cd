// Telling full paths, device names and climbing names apart.
#include "pathnames.h"

#include <string.h>

static int IsLetter(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

static int IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

int KvIsFullPath(const char* path)
{
    if (!path)
        return 0;
    if (IsLetter(path[0]) && path[1] == ':' && path[2] == '\\')
        return 1;
    // \\server\share: both names present.
    if (path[0] != '\\' || path[1] != '\\')
        return 0;
    const char* server = path + 2;
    const char* end = strchr(server, '\\');
    return end && end > server && end[1] && end[1] != '\\';
}

static char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? (char)(c - 'a' + 'A') : c;
}

// One part of a path, length characters from part: its name before the
// first dot, and whether that name is a device's.
static int IsDevicePart(const char* part, size_t length)
{
    size_t name = 0;
    while (name < length && part[name] != '.')
        ++name;
    // Windows also drops blanks at the end of the name.
    while (name > 0 && part[name - 1] == ' ')
        --name;
    char upper[5];
    if (name < 3 || name > 4)
        return 0;
    for (size_t i = 0; i < name; ++i)
        upper[i] = Upper(part[i]);
    upper[name] = 0;
    static const char* const s_plain[] = {"CON", "PRN", "AUX", "NUL"};
    if (name == 3) {
        for (unsigned i = 0; i < sizeof(s_plain) / sizeof(s_plain[0]); ++i)
            if (strcmp(upper, s_plain[i]) == 0)
                return 1;
        return 0;
    }
    return (strncmp(upper, "COM", 3) == 0 || strncmp(upper, "LPT", 3) == 0) && upper[3] >= '1' &&
           upper[3] <= '9';
}

int KvNamesDevice(const char* path)
{
    if (!path)
        return 0;
    const char* part = path;
    for (const char* p = path;; ++p) {
        if (*p == 0 || IsSeparator(*p)) {
            if (IsDevicePart(part, (size_t)(p - part)))
                return 1;
            if (*p == 0)
                return 0;
            part = p + 1;
        }
    }
}

int KvClimbsOut(const char* path)
{
    if (!path)
        return 0;
    const char* part = path;
    for (const char* p = path;; ++p) {
        if (*p == 0 || IsSeparator(*p)) {
            if (p - part == 2 && part[0] == '.' && part[1] == '.')
                return 1;
            if (*p == 0)
                return 0;
            part = p + 1;
        }
    }
}

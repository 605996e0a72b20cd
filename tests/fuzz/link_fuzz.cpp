// The shell link reader over any bytes. A link it accepts must survive a
// round trip through the writer: written again and read back, every field
// is the same (texts as their UTF-16 form gives them back).
#include <stdlib.h>
#include <string.h>

#include "platform/kernel/machine.h"
#include "platform/shell/linkfile.h"

namespace {

int SameLink(const KvLinkData& a, const KvLinkData& b)
{
    return !strcmp(a.target, b.target) && !strcmp(a.arguments, b.arguments) &&
           !strcmp(a.workingDirectory, b.workingDirectory) && !strcmp(a.description, b.description) &&
           !strcmp(a.iconLocation, b.iconLocation) && a.iconIndex == b.iconIndex &&
           a.showCommand == b.showCommand && a.hotkey == b.hotkey && a.attributes == b.attributes &&
           !memcmp(&a.creation, &b.creation, sizeof(FILETIME)) && !memcmp(&a.access, &b.access, sizeof(FILETIME)) &&
           !memcmp(&a.write, &b.write, sizeof(FILETIME)) && a.size == b.size;
}

// The string data is written in UTF-16: a character of code page 1252
// without a UTF-16 form reads back as '?'.
void AsWritten(char* text)
{
    for (; *text; ++text)
        if (!KvAnsiToWide((unsigned char)*text))
            *text = '?';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static KvLinkData link, again;
    if (!KvDecodeLink(data, size, &link))
        return 0;
    // Room for every text at its longest, in UTF-16, with the headers.
    static unsigned char bytes[16 * KV_LINK_TEXT_MAX];
    size_t n = KvEncodeLink(&link, bytes, sizeof(bytes));
    if (!n || !KvDecodeLink(bytes, n, &again))
        abort();
    AsWritten(link.description);
    AsWritten(link.workingDirectory);
    AsWritten(link.arguments);
    AsWritten(link.iconLocation);
    if (!SameLink(link, again))
        abort();
    return 0;
}

// The package check over any bytes, as a bare package or a program that
// carries one. Every text the walk hands its visitor is read, and a package
// the check passes must load in the project loader with a matching record
// checksum: the setup program trusts the loader on what the check passed.
#include <stdlib.h>
#include <string.h>

#include "fuzz_support.h"
#include "package/check.h"
#include "package/project.h"

namespace {

class CReadingVisitor : public CPackageVisitor
{
public:
    CReadingVisitor() : m_nRead(0) {}
    virtual void OnString(int, const char* text) { m_nRead += strlen(text); }
    virtual void OnFile(long, long, long, const char* target) { m_nRead += strlen(target); }
    virtual void OnObject(long, long, char** strings, int count)
    {
        for (int i = 0; i < count; ++i)
            m_nRead += strlen(strings[i]);
    }
    virtual void OnSpare(long, const char* text) { m_nRead += strlen(text); }
    virtual void OnEntry(long, unsigned long, unsigned long long, unsigned, unsigned, const char* target)
    {
        m_nRead += strlen(target);
    }
    size_t m_nRead;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const char* path = KvFuzzFile(data, size);
    CReadingVisitor visitor;
    CPackageCheck check(&visitor);
    if (!check.Check(path)) {
        char text[2048];
        check.UserMessage(text, sizeof(text));
        return 0;
    }
    CProject project;
    if (!project.m_package.OpenPackageFile(path) || !project.LoadProject() || !project.RecordChecksumMatches())
        abort();
    return 0;
}

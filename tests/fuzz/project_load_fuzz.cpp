// The project loader over a package stream opened on any bytes, with this
// machine's directories read first as the wizard does; then every path the
// installation expands (main directory, file targets, object fields) goes
// through the macros in a buffer of the engine's size.
#include <string.h>

#include "fuzz_support.h"
#include "package/project.h"

namespace {

void Expand(CProject& project, CString& text)
{
    char buffer[KV_PROJECT_STRING];
    const char* from = text.GetBuffer(0);
    strncpy(buffer, from ? from : "", sizeof(buffer) - 1);
    buffer[sizeof(buffer) - 1] = 0;
    project.ReplaceMacro(buffer, sizeof(buffer));
}

void ExpandAll(CProject& project, CStringArray& list, int skip)
{
    for (int i = 0; i < list.GetSize(); ++i) {
        char* text = list[i].GetBuffer(0);
        if (text && (int)strlen(text) >= skip) {
            CString rest;
            rest.CopyFrom(text + skip);
            Expand(project, rest);
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KvFuzzPrefix();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CProject project;
    project.ReadDirectories();
    if (!project.m_package.OpenPackageFile(KvFuzzFile(data, size)))
        return 0;
    project.LoadProject();
    Expand(project, project.m_strMainDir);
    // Two characters of kind and replace mode stand before each target.
    ExpandAll(project, project.m_fileList, 2);
    ExpandAll(project, project.m_titleList, 0);
    ExpandAll(project, project.m_folderList, 0);
    ExpandAll(project, project.m_workDirList, 0);
    ExpandAll(project, project.m_targetList, 0);
    return 0;
}

// The archive loader over any bytes. The file drives the reads itself: each
// operation byte picks what is loaded next (a string, a string array or one
// of the scalars), until the file ends.
#include "classlib/archive.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CFile file;
    if (!file.Open(KvFuzzFile(data, size), CFile::modeRead))
        return 0;
    CArchive ar(&file, CArchive::load);
    unsigned char op = 0;
    while (ar.Read(&op, 1) == 1) {
        switch (op % 9) {
        case 0: {
            CString s;
            ar >> s;
            s.GetLength();
            break;
        }
        case 1: {
            CStringArray a;
            ar >> a;
            for (int i = 0; i < a.GetSize(); ++i)
                a[i].GetLength();
            break;
        }
        case 2: { unsigned char v; ar >> v; break; }
        case 3: { unsigned short v; ar >> v; break; }
        case 4: { long v; ar >> v; break; }
        case 5: { unsigned long v; ar >> v; break; }
        case 6: { float v; ar >> v; break; }
        case 7: { double v; ar >> v; break; }
        default: { int v; ar >> v; break; }
        }
    }
    return 0;
}

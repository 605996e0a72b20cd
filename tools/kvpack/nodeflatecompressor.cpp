// kvpack built without libdeflate (the win32 build: there is no libdeflate
// for the cross compiler): every stream comes from zlib.
#include "compressor.h"

namespace kvpack {

bool HaveLibdeflate()
{
    return false;
}

std::unique_ptr<Compressor> MakeLibdeflateCompressor(int)
{
    return nullptr;
}

}  // namespace kvpack

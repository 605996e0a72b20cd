// Compressing with zlib: streams of whole files, and pieces that take the
// end of the piece before them as their dictionary.
#include "compressor.h"

#include <string.h>
#include <zlib.h>

#include <stdexcept>

namespace kvpack {

void ZlibHeader(int level, unsigned char header[2])
{
    // The level field says how hard the compressor tried, as zlib writes it.
    unsigned flevel = level < 2 ? 0 : level < 6 ? 1 : level == 6 ? 2 : 3;
    unsigned value = 0x7800 | (flevel << 6);
    value += 31 - value % 31;
    header[0] = (unsigned char)(value >> 8);
    header[1] = (unsigned char)value;
}

namespace {

class ZlibCompressor : public Compressor {
public:
    explicit ZlibCompressor(int level) : m_level(level) {}

    void Whole(const unsigned char* data, size_t n, std::string& out) override
    {
        Run(15, 0, 0, data, n, Z_FINISH, out);
    }

    void Piece(const unsigned char* history, size_t historyLength, const unsigned char* data, size_t n,
               bool final, std::string& out) override
    {
        // A sync flush ends the piece with an empty stored block, on a byte
        // boundary and without the final flag.
        Run(-15, history, historyLength, data, n, final ? Z_FINISH : Z_SYNC_FLUSH, out);
    }

private:
    void Run(int windowBits, const unsigned char* history, size_t historyLength, const unsigned char* data,
             size_t n, int flush, std::string& out)
    {
        z_stream zs;
        memset(&zs, 0, sizeof(zs));
        if (deflateInit2(&zs, m_level, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw std::runtime_error("zlib cannot start compressing");
        if (historyLength > 0)
            deflateSetDictionary(&zs, history, (uInt)historyLength);
        out.resize(deflateBound(&zs, (uLong)n) + 16);
        zs.next_in = (Bytef*)data;
        zs.avail_in = (uInt)n;
        zs.next_out = (Bytef*)&out[0];
        zs.avail_out = (uInt)out.size();
        int result = deflate(&zs, flush);
        size_t length = out.size() - zs.avail_out;
        deflateEnd(&zs);
        if (result != (flush == Z_FINISH ? Z_STREAM_END : Z_OK))
            throw std::runtime_error("zlib cannot compress");
        out.resize(length);
    }

    int m_level;
};

}  // namespace

std::unique_ptr<Compressor> MakeZlibCompressor(int level)
{
    return std::unique_ptr<Compressor>(new ZlibCompressor(level));
}

}  // namespace kvpack

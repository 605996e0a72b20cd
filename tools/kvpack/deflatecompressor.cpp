// Compressing with libdeflate, which compresses whole buffers only: a file
// of one piece is one call. A piece of a larger file is compressed as a
// deflate stream of its own, which libdeflate always ends with a final
// block; that block's final flag is cleared and an empty stored block put
// behind it, so the next piece's blocks follow on a byte boundary. zlib's
// inflate, stopping at every block boundary, finds where the last block
// begins.
#include "compressor.h"

#include <libdeflate.h>
#include <string.h>
#include <zlib.h>

#include <stdexcept>
#include <vector>

namespace kvpack {

namespace {

// The bit offset in data at which its last deflate block begins, and the
// number of bits left over in the last byte behind that block's end.
void FindLastBlock(const unsigned char* data, size_t n, size_t* last, unsigned* spare)
{
    z_stream zs;
    memset(&zs, 0, sizeof(zs));
    if (inflateInit2(&zs, -15) != Z_OK)
        throw std::runtime_error("zlib cannot start decompressing");
    std::vector<unsigned char> sink(256 * 1024);
    zs.next_in = (Bytef*)data;
    zs.avail_in = (uInt)n;
    *last = 0;
    *spare = 0;
    int result = Z_OK;
    while (result == Z_OK) {
        zs.next_out = sink.data();
        zs.avail_out = (uInt)sink.size();
        result = inflate(&zs, Z_BLOCK);
        // Stopped behind a block's end: when that block was not the last,
        // the next block begins here; behind the last, the bits left over
        // are padding.
        if (result == Z_OK && (zs.data_type & 128)) {
            if (zs.data_type & 64)
                *spare = (unsigned)(zs.data_type & 7);
            else
                *last = (size_t)zs.total_in * 8 - (size_t)(zs.data_type & 7);
        }
    }
    inflateEnd(&zs);
    if (result != Z_STREAM_END || zs.avail_in != 0)
        throw std::runtime_error("libdeflate wrote a deflate stream that zlib cannot read");
}

class LibdeflateCompressor : public Compressor {
public:
    explicit LibdeflateCompressor(libdeflate_compressor* c) : m_c(c) {}
    ~LibdeflateCompressor() override { libdeflate_free_compressor(m_c); }

    void Whole(const unsigned char* data, size_t n, std::string& out) override
    {
        out.resize(libdeflate_zlib_compress_bound(m_c, n));
        size_t length = libdeflate_zlib_compress(m_c, data, n, &out[0], out.size());
        if (length == 0)
            throw std::runtime_error("libdeflate cannot compress");
        out.resize(length);
    }

    void Piece(const unsigned char*, size_t, const unsigned char* data, size_t n, bool final,
               std::string& out) override
    {
        out.resize(libdeflate_deflate_compress_bound(m_c, n) + 5);
        unsigned char* bytes = (unsigned char*)&out[0];
        size_t length = libdeflate_deflate_compress(m_c, data, n, bytes, out.size());
        if (length == 0)
            throw std::runtime_error("libdeflate cannot compress");
        if (!final) {
            size_t last = 0;
            unsigned spare = 0;
            FindLastBlock(bytes, length, &last, &spare);
            bytes[last / 8] &= (unsigned char)~(1u << (last % 8));
            // The bits behind the last block's end are zero: they begin the
            // empty stored block (final flag 0, type 00), whose length
            // fields follow on the next byte boundary. With fewer than three
            // such bits its header takes one byte more.
            bytes[length - 1] &= (unsigned char)(0xFFu >> spare);
            if (spare < 3)
                bytes[length++] = 0;
            static const unsigned char stored[4] = {0x00, 0x00, 0xFF, 0xFF};
            memcpy(bytes + length, stored, 4);
            length += 4;
        }
        out.resize(length);
    }

private:
    libdeflate_compressor* m_c;
};

}  // namespace

bool HaveLibdeflate()
{
    return true;
}

std::unique_ptr<Compressor> MakeLibdeflateCompressor(int level)
{
    libdeflate_compressor* c = libdeflate_alloc_compressor(level);
    if (!c)
        return nullptr;
    return std::unique_ptr<Compressor>(new LibdeflateCompressor(c));
}

}  // namespace kvpack

// The compressors of the package builder. A file's zlib stream is made of
// pieces that threads compress independently: a file of up to one piece's
// size is one complete zlib stream; a larger one is a zlib header, one raw
// deflate piece per KV_PIECE bytes of the file (each ending on a byte
// boundary, all but the last without the final-block flag), and the
// Adler-32 of the whole file. Where the pieces fall depends on the file's
// size alone, so the package is the same for any number of threads.
#ifndef KVPACK_COMPRESSOR_H
#define KVPACK_COMPRESSOR_H

#include <stddef.h>

#include <memory>
#include <string>

namespace kvpack {

// Bytes of a file per piece.
const size_t kPiece = 4u << 20;
// The window of deflate: a zlib piece may look back this far into the
// piece before it.
const size_t kWindow = 32u << 10;

class Compressor {
public:
    virtual ~Compressor() {}
    // One complete zlib stream of data.
    virtual void Whole(const unsigned char* data, size_t n, std::string& out) = 0;
    // Raw deflate data of one piece, byte-aligned: a final piece ends the
    // deflate stream, any other leaves it open for the next piece. history
    // is the window of the file before data (may be empty).
    virtual void Piece(const unsigned char* history, size_t historyLength, const unsigned char* data,
                       size_t n, bool final, std::string& out) = 0;
};

// zlib at level 0-9.
std::unique_ptr<Compressor> MakeZlibCompressor(int level);
// libdeflate at level 0-9 (zlib's scale); null when kvpack is built without
// it, or when libdeflate cannot start.
std::unique_ptr<Compressor> MakeLibdeflateCompressor(int level);
bool HaveLibdeflate();

// The two bytes of a zlib header for a stream compressed at level.
void ZlibHeader(int level, unsigned char header[2]);

}  // namespace kvpack

#endif

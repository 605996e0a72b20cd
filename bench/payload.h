// The benchmark's payloads, by name: "mixed" (a product of 200 MB in about
// 2,000 files in nested folders), "single" (one file of 500 MB) and "small"
// (20,000 files of 1 to 8 KB); "tiny" (200 files, about 6 MB) tries the
// benchmark itself.
#ifndef KV_BENCH_PAYLOAD_H
#define KV_BENCH_PAYLOAD_H

#include <stddef.h>

#include <string>
#include <vector>

// Text compresses about 3:1, code about 2.5:1, media not at all, empty
// space (zeros) to nothing; an image is a file of all four in turn. Prose
// is documentation: words, set phrases and markup, as real text repeats
// itself.
enum PayloadKind { KvText, KvCode, KvMedia, KvEmpty, KvImage, KvProse };

struct PayloadFile
{
    PayloadFile(const std::string& path, PayloadKind kind, size_t size);
    std::string path;  // relative, with '/'
    PayloadKind kind;
    size_t size;
};

// The files of a payload; empty for an unknown name. "text" is a product's
// documentation: about 250 text files, web pages and XML files of 100 to
// 400 KB, 76 MB.
std::vector<PayloadFile> PlanPayload(const char* name);

// Writes the files below dir. 1/0.
int WritePayload(const std::vector<PayloadFile>& files, const std::string& dir);

#endif

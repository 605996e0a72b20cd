// kvpack build: the project record, the text blocks, one zlib stream per file
// entry (compressed on several threads, written in list order) and the
// uninstaller item; for a setup, the stub first and the start offset last.
#include "package.h"

#include <stdio.h>
#include <string.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

#include "compressor.h"
#include "package/bytes.h"
#include "package/crc.h"
#include "package/image.h"

namespace fs = std::filesystem;

namespace kvpack {

namespace {

struct RecordWriter {
    std::string bytes;
    unsigned long crc = 0xFFAABBCCUL;

    void Raw(unsigned long v)
    {
        char b[4] = {(char)(v & 0xFF), (char)((v >> 8) & 0xFF), (char)((v >> 16) & 0xFF),
                     (char)((v >> 24) & 0xFF)};
        bytes.append(b, 4);
    }
    void Int(long v)
    {
        size_t at = bytes.size();
        Raw((unsigned long)v & 0xFFFFFFFFUL);
        crc = BufferCrc32(bytes.data() + at, 4, crc);
    }
    void Str(const std::string& s)
    {
        Raw((unsigned long)s.size());
        bytes += s;
        bytes += '\0';
        crc = BufferCrc32(s.data(), (int)s.size(), crc);
    }
};

// An image held in memory, read as the setup's check reads a file.
class MemorySource : public CPackageSource
{
public:
    explicit MemorySource(const std::string& bytes) : m_bytes(bytes) {}
    unsigned long long GetFileLength() override { return m_bytes.size(); }
    unsigned long ReadAt(unsigned long long offset, void* buffer, unsigned long n) override
    {
        if (offset >= m_bytes.size())
            return 0;
        unsigned long long left = m_bytes.size() - offset;
        unsigned long take = n < left ? n : (unsigned long)left;
        memcpy(buffer, m_bytes.data() + offset, take);
        return take;
    }

private:
    const std::string& m_bytes;
};

// The uninstaller program as the package stores it: a Windows program gets
// the checksum of its bytes in its optional header (the field Windows' own
// tools fill), which the setup's check compares before it writes the
// program. A program the check would refuse is refused here.
void SealUninstaller(std::string& image, const std::string& name, bool installed)
{
    MemorySource source(image);
    CProgramImage program;
    if (!program.ReadHeaders(&source, 0, (unsigned long)image.size())) {
        if (installed)
            throw std::runtime_error(name + ": not an uninstaller program the setup can install: " +
                                     program.GetProblem());
        return;
    }
    if (!program.IsWindowsProgram())
        return;
    program.Add((const unsigned char*)image.data(), (unsigned long)image.size());
    KvPutLe32((unsigned char*)&image[program.GetChecksumOffset()], program.GetChecksum());
}

std::string ReadWhole(const std::string& path)
{
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Bare LF line ends become CR LF: the text pages break lines only there.
std::string WithCrLf(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

// One piece of work: a whole file of at most kPiece bytes, or one piece of
// a larger file.
struct Item {
    size_t file;        // index into the files to pack
    size_t piece;       // 0, 1, ... within the file
    size_t pieces;      // pieces of the file; 1: the item is the whole file
    unsigned long long offset;
    size_t length;
    int level;          // of the compression
};

// What a worker made of an item.
struct Result {
    std::string data;
    unsigned long adler = 1;  // of the piece's source bytes
};

// Reads length bytes at offset of path into buffer (after up to kWindow
// bytes before them, which go in front); the count of bytes in front.
size_t ReadPiece(const std::string& path, unsigned long long offset, size_t length,
                 std::vector<unsigned char>& buffer)
{
    size_t history = offset < kWindow ? (size_t)offset : kWindow;
    buffer.resize(history + length);
    FILE* in = OpenHostFile(path, "rb");
    if (!in)
        throw std::runtime_error("cannot read " + path);
    bool ok = fseeko(in, (off_t)(offset - history), SEEK_SET) == 0 &&
              fread(buffer.data(), 1, buffer.size(), in) == buffer.size();
    // A file that grew since it was measured would not match its pieces.
    ok = ok && (length == kPiece || fgetc(in) == EOF);
    fclose(in);
    if (!ok)
        throw std::runtime_error("cannot read " + path + " (did it change while it was packed?)");
    return history;
}

// The compressors of one worker, one for each level, made when first
// needed.
class Compressors {
public:
    Compressors(bool zlib) : m_zlib(zlib) {}
    Compressor& At(int level)
    {
        std::unique_ptr<Compressor>& c = m_at[level];
        if (!c)
            c = m_zlib ? MakeZlibCompressor(level) : MakeLibdeflateCompressor(level);
        if (!c)
            throw std::runtime_error("libdeflate cannot start compressing");
        return *c;
    }

private:
    bool m_zlib;
    std::unique_ptr<Compressor> m_at[13];
};

// Whether data looks incompressible, as media and archives are: eight
// samples of 4 KiB spread over it all come out of the fastest level no
// smaller than they went in. Such data is stored: the stronger levels
// would spend their time to store it all the same.
bool Incompressible(Compressors& c, const unsigned char* data, size_t n, std::string& scratch)
{
    const size_t sample = 4096, samples = 8;
    if (n < sample * samples * 2)
        return false;
    for (size_t k = 0; k < samples; ++k) {
        c.At(1).Whole(data + (n - sample) / (samples - 1) * k, sample, scratch);
        if (scratch.size() < sample)
            return false;
    }
    return true;
}

void Compress(Compressors& c, const std::string& path, const Item& item, std::vector<unsigned char>& buffer,
              Result& result)
{
    size_t history = ReadPiece(path, item.offset, item.length, buffer);
    const unsigned char* data = buffer.data() + history;
    int level = item.level > 1 && Incompressible(c, data, item.length, result.data) ? 0 : item.level;
    if (item.pieces == 1) {
        c.At(level).Whole(data, item.length, result.data);
        return;
    }
    c.At(level).Piece(buffer.data(), history, data, item.length, item.piece + 1 == item.pieces, result.data);
    result.adler = adler32(1, data, (uInt)item.length);
}

void Put(FILE* out, const void* data, size_t n, const std::string& name)
{
    if (n && fwrite(data, 1, n, out) != n)
        throw std::runtime_error("cannot write " + name);
}

void PutInt(FILE* out, unsigned long v, const std::string& name)
{
    unsigned char b[4] = {(unsigned char)(v & 0xFF), (unsigned char)((v >> 8) & 0xFF),
                          (unsigned char)((v >> 16) & 0xFF), (unsigned char)((v >> 24) & 0xFF)};
    Put(out, b, 4, name);
}

}  // namespace

std::string EncodeRecord(const Project& p)
{
    RecordWriter w;
    w.Int(100);
    w.Str(p.name);
    w.Str(p.version);
    w.Str(p.company);
    w.Str(p.copyright);
    w.Int(p.readme.empty() ? 0 : 1);
    w.Str(p.readmeName);
    w.Int(p.licence.empty() ? 0 : 1);
    w.Str(p.licenceName);
    w.Str(p.maindir);
    w.Int((long)p.entries.size());
    for (const Entry& e : p.entries) {
        w.Int(e.kind);
        w.Str(e.target);
        if (e.kind == 1)
            w.Int(e.mode);
    }
    w.Int((long)p.objects.size());
    for (const Object& o : p.objects) {
        w.Int(o.kind);
        w.Str(o.parent);
        w.Str(o.title);
        if (o.kind == 4) {
            w.Str(o.id);
        } else {
            w.Str("");  // program type
            w.Str(o.target);
            w.Str(o.arguments);
            w.Str(o.workdir);
            w.Str("");
            w.Str("");
        }
    }
    w.Int(p.uninstaller ? 1 : 0);
    w.Int(p.hasPassword ? 1 : 0);
    std::string password = p.password;
    w.Int(p.hasPassword ? (long)StringCrc32(&password[0], 0x5A3C9E71UL) : 0);
    for (const std::string& s : p.spareTexts)
        w.Str(s);
    w.Int((long)p.spareList.size());
    for (const std::string& s : p.spareList)
        w.Str(s);
    w.Str(p.text5);
    w.Str(p.text6);
    w.Str(p.endRun);
    w.Str(p.startRun);
    w.Int(p.reserved);
    w.Raw(w.crc);
    return w.bytes;
}

void BuildPackage(const Project& p, const BuildOptions& o)
{
    std::string uninstaller;
    if (!o.uninstaller.empty()) {
        uninstaller = ReadWhole(o.uninstaller);
        if ((unsigned long long)uninstaller.size() >= 0xFFFFFFFFULL)
            throw std::runtime_error(o.uninstaller + " is too large");
        SealUninstaller(uninstaller, o.uninstaller, p.uninstaller);
    }
    else if (p.uninstaller)
        throw std::runtime_error(p.file + ": the project installs the uninstaller, but no "
                                 "uninstaller program was found (use --uninstaller IMAGE)");

    std::string temp = o.output + ".part";
    FILE* out = OpenHostFile(temp, "wb");
    if (!out)
        throw std::runtime_error("cannot create " + temp);
    std::vector<char> outBuffer(1 << 20);
    setvbuf(out, outBuffer.data(), _IOFBF, outBuffer.size());

    // The pieces of the files of the list, compressed ahead of the one
    // being written by the workers as far as a budget of source bytes
    // allows, so memory stays bounded while a large file does not hold up
    // the small ones after it.
    std::vector<size_t> files;
    std::vector<Item> items;
    std::vector<unsigned long long> before(1, 0);  // source bytes before item i
    for (size_t i = 0; i < p.entries.size(); ++i) {
        if (p.entries[i].kind != 1)
            continue;
        std::error_code sizeError;
        unsigned long long size = fs::file_size(fs::u8path(p.entries[i].source), sizeError);
        if (sizeError)
            throw std::runtime_error("cannot read " + p.entries[i].source);
        size_t pieces = size <= kPiece ? 1 : (size_t)((size + kPiece - 1) / kPiece);
        for (size_t k = 0; k < pieces; ++k) {
            Item item;
            item.file = files.size();
            item.piece = k;
            item.pieces = pieces;
            item.offset = (unsigned long long)k * kPiece;
            item.length = (size_t)(k + 1 < pieces ? kPiece : size - item.offset);
            item.level = size <= kSmallFile ? o.smallLevel : o.level;
            items.push_back(item);
            before.push_back(before.back() + item.length);
        }
        files.push_back(i);
    }
    const unsigned long long budget = 256ull << 20;
    std::vector<Result> results(items.size());
    std::vector<char> ready(items.size(), 0);
    std::string failure;
    std::mutex lock;
    std::condition_variable changed;
    std::atomic<size_t> next(0);
    size_t written = 0;
    bool stop = false;
    auto mayStart = [&](size_t i) {
        return i == written || (i < written + 64 * (size_t)o.jobs &&
                                before[i + 1] - before[written] <= budget);
    };

    auto work = [&]() {
        Compressors compressors(o.zlib);
        std::vector<unsigned char> buffer;
        std::vector<Result> batch;
        for (;;) {
            // Consecutive small items go in one batch of up to 256 KiB, so
            // that the threads hand over work and results once a batch
            // rather than once a file.
            size_t first, end;
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return stop || next >= items.size() || mayStart(next); });
                if (stop || next >= items.size())
                    return;
                first = next;
                end = first + 1;
                while (end < items.size() && end - first < 32 &&
                       before[end + 1] - before[first] <= (256u << 10) && mayStart(end))
                    ++end;
                next = end;
            }
            batch.clear();
            batch.resize(end - first);
            std::string error;
            try {
                for (size_t i = first; i < end; ++i)
                    Compress(compressors, p.entries[files[items[i].file]].source, items[i], buffer,
                             batch[i - first]);
            } catch (const std::exception& e) {
                error = e.what();
            }
            std::lock_guard<std::mutex> guard(lock);
            if (!error.empty() && failure.empty()) {
                failure = error;
                stop = true;
            }
            for (size_t i = first; i < end; ++i) {
                results[i] = std::move(batch[i - first]);
                ready[i] = 1;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> workers;
    for (int j = 0; j < o.jobs; ++j)
        workers.emplace_back(work);

    auto started = std::chrono::steady_clock::now();
    auto shown = started;
    unsigned long long bytesOut = 0;
    bool progressShown = false;
    std::string error;
    try {
        long long stubSize = 0;
        if (!o.setupStub.empty()) {
            std::string stub = ReadWhole(o.setupStub);
            stubSize = (long long)stub.size();
            Put(out, stub.data(), stub.size(), temp);
        }
        std::string record = EncodeRecord(p);
        Put(out, record.data(), record.size(), temp);
        // The readme and licence texts, already in the code page.
        const struct {
            const std::string& path;
            const std::string& text;
        } blocks[] = {{p.readme, p.readmeText}, {p.licence, p.licenceText}};
        for (const auto& block : blocks) {
            if (block.path.empty())
                continue;
            std::string text = block.text;
            if (!o.keepLineEnds)
                text = WithCrLf(text);
            PutInt(out, (unsigned long)text.size(), temp);
            Put(out, text.data(), text.size(), temp);
        }
        off_t lengthAt = 0;           // where the entry's length goes
        unsigned long long stored = 0;  // bytes of the entry's stream so far
        unsigned long adler = 1;
        for (size_t i = 0; i < items.size(); ++i) {
            Result result;
            {
                std::unique_lock<std::mutex> guard(lock);
                changed.wait(guard, [&] { return ready[i] || stop; });
                // A piece that failed is ready too, with nothing in it.
                if (!ready[i] || !failure.empty())
                    throw std::runtime_error(failure);
                result = std::move(results[i]);
                ++written;
                changed.notify_all();
            }
            const Item& item = items[i];
            const Entry& e = p.entries[files[item.file]];
            if (item.piece == 0) {
                // A stream of pieces gets its length once its last piece is
                // written.
                lengthAt = ftello(out);
                PutInt(out, item.pieces == 1 ? (unsigned long)result.data.size() : 0, temp);
                unsigned char when[4] = {(unsigned char)(e.date & 0xFF), (unsigned char)(e.date >> 8),
                                         (unsigned char)(e.time & 0xFF), (unsigned char)(e.time >> 8)};
                Put(out, when, 4, temp);
                stored = 0;
                adler = 1;
                if (item.pieces > 1) {
                    unsigned char header[2];
                    ZlibHeader(item.level, header);
                    Put(out, header, 2, temp);
                    stored = 2;
                }
            }
            Put(out, result.data.data(), result.data.size(), temp);
            stored += result.data.size();
            bytesOut += result.data.size();
            if (item.pieces > 1) {
                adler = adler32_combine(adler, result.adler, (z_off_t)item.length);
                if (item.piece + 1 == item.pieces) {
                    unsigned char trailer[4] = {(unsigned char)(adler >> 24), (unsigned char)(adler >> 16),
                                                (unsigned char)(adler >> 8), (unsigned char)adler};
                    Put(out, trailer, 4, temp);
                    stored += 4;
                    if (stored > 0xFFFFFFFFULL)
                        throw std::runtime_error(e.source + " is too large for a package entry");
                    off_t end = ftello(out);
                    if (fseeko(out, lengthAt, SEEK_SET) != 0)
                        throw std::runtime_error("cannot write " + temp);
                    PutInt(out, (unsigned long)stored, temp);
                    if (fseeko(out, end, SEEK_SET) != 0)
                        throw std::runtime_error("cannot write " + temp);
                }
            }
            auto now = std::chrono::steady_clock::now();
            if (o.progress && now - started > std::chrono::seconds(1) &&
                now - shown > std::chrono::milliseconds(200)) {
                fprintf(stderr, "\rkvpack: %zu/%zu files, %.1f MB written ", item.file + 1, files.size(),
                        bytesOut / 1048576.0);
                shown = now;
                progressShown = true;
            }
        }
        PutInt(out, (unsigned long)uninstaller.size(), temp);
        Put(out, uninstaller.data(), uninstaller.size(), temp);
        if (!o.setupStub.empty()) {
            if (stubSize > 0xFFFFFFFFLL)
                throw std::runtime_error(o.setupStub + " is too large");
            PutInt(out, (unsigned long)stubSize, temp);
        }
    } catch (const std::exception& e) {
        error = e.what();
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        stop = true;
        changed.notify_all();
    }
    for (std::thread& t : workers)
        t.join();
    if (progressShown)
        fprintf(stderr, "\r%60s\r", "");
    if (fclose(out) != 0 && error.empty())
        error = "cannot write " + temp;
    std::error_code ec;
    // A setup is the setup program with more behind it: it may run as the
    // program could.
    if (error.empty() && !o.setupStub.empty()) {
        fs::permissions(fs::u8path(temp), fs::status(fs::u8path(o.setupStub)).permissions(), ec);
        if (ec)
            error = "cannot set the permissions of " + temp + ": " + ec.message();
    }
    if (error.empty()) {
        fs::rename(fs::u8path(temp), fs::u8path(o.output), ec);
        if (ec)
            error = "cannot create " + o.output + ": " + ec.message();
    }
    if (!error.empty()) {
        fs::remove(fs::u8path(temp), ec);
        throw std::runtime_error(error);
    }
}

}  // namespace kvpack

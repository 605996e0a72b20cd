// The benchmark's payloads: products made of text-like, code-like and
// media-like (incompressible) data, generated from fixed seeds so that every
// run packs and installs the same bytes.
#include "payload.h"

#include <ctype.h>
#include <errno.h>
#include <math.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <string>
#include <vector>

namespace {

// xorshift64*: fast, and good enough that media-like data does not compress.
struct Random
{
    unsigned long long state;
    explicit Random(unsigned long long seed) : state(seed * 0x9E3779B97F4A7C15ULL + 1) {}
    unsigned long long Next()
    {
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        return state * 0x2545F4914F6CDD1DULL;
    }
    unsigned Below(unsigned n) { return (unsigned)((Next() >> 32) % n); }
};

// A vocabulary of made-up words, drawn with a skew towards the first ones
// (as words of a language are), so text compresses about as well as prose
// or source code does (about 3:1).
const std::vector<std::string>& Words()
{
    static std::vector<std::string> words;
    if (words.empty()) {
        static const char* const syllables[] = {
            "ka", "ve", "lo", "ri", "zan", "mor", "tel", "si", "qua", "de", "nu", "pro",
            "xy", "bel", "ost", "ar", "in", "cet", "ul", "fo", "gra", "hi", "um", "spe",
            "ben", "dor", "ga", "lis", "mu", "no", "pe", "ru", "sta", "tor", "va", "wen",
            "yo", "zi", "che", "ith", "ong", "ple", "que", "ram", "sul", "tiv", "und", "ver"};
        Random r(7);
        for (int i = 0; i < 4096; ++i) {
            std::string w;
            for (unsigned n = 1 + r.Below(4); n > 0; --n)
                w += syllables[r.Below(48)];
            words.push_back(w);
        }
    }
    return words;
}

void Text(Random& r, std::string& out, size_t size)
{
    const std::vector<std::string>& words = Words();
    size_t line = 0;
    while (out.size() < size) {
        unsigned a = r.Below(64), b = r.Below(64);
        const std::string& w = words[a * b];
        out += w;
        line += w.size() + 1;
        unsigned x = r.Below(40);
        if (x == 0)
            out += ", ";
        else if (x == 1)
            out += ". ";
        else if (x == 2) {
            char number[16];
            snprintf(number, sizeof(number), " %u ", r.Below(100000));
            out += number;
        } else
            out += ' ';
        if (line > 60 + r.Below(20)) {
            out += "\r\n";
            line = 0;
        }
    }
    out.resize(size);
}

// Prose as documentation and help pages hold it: sentences of words drawn
// with Zipf's skew (a word's share falls as one over its rank) from a
// vocabulary of 16,384, set phrases that recur as a language's do, a few
// words each file dwells on, numbers, lines wrapped at about 72 columns,
// paragraphs; in a web page or an XML file, paragraphs in their markup. It
// compresses as English prose and markup do (gzip about 3:1), and gives a
// compressor's longer searches the repeats they find in real text.
class Prose
{
public:
    Prose(Random& r, unsigned markup) : m_r(r), m_markup(markup)
    {
        for (unsigned& w : m_topic)
            w = Zipf(16384);
    }

    void Write(std::string& out, size_t size)
    {
        static const char* const open[3] = {"", "<p>", "  <para>"};
        static const char* const close[3] = {"", "</p>", "</para>"};
        if (m_markup == 1) {
            out += "<!DOCTYPE html>\r\n<html>\r\n<head>\r\n<meta charset=\"windows-1252\">\r\n"
                   "<link rel=\"stylesheet\" href=\"../help.css\">\r\n<title>";
            Sentence(out, 2 + m_r.Below(5), false);
            out += "</title>\r\n</head>\r\n<body>\r\n";
        } else if (m_markup == 2)
            out += "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n<document>\r\n";
        unsigned section = 0;
        while (out.size() < size) {
            if (m_r.Below(6) == 0) {
                // A heading: a few words, capitalised.
                std::string title;
                Sentence(title, 2 + m_r.Below(5), false);
                ++section;
                char number[96];
                if (m_markup == 1)
                    snprintf(number, sizeof(number), "<h2 id=\"s%u\"><a href=\"#s%u\">%u.</a> ", section, section,
                             section);
                else if (m_markup == 2)
                    snprintf(number, sizeof(number), "  <section id=\"%u\" level=\"2\">\r\n  <title>", section);
                else
                    snprintf(number, sizeof(number), "%u. ", section);
                out += number;
                out += title;
                out += m_markup == 1 ? "</h2>\r\n" : m_markup == 2 ? "</title>\r\n" : "\r\n\r\n";
            }
            out += open[m_markup];
            size_t line = out.size();
            for (unsigned n = 2 + m_r.Below(7); n > 0; --n) {
                std::string sentence;
                Sentence(sentence, 6 + m_r.Below(22), true);
                // Lines wrapped at word boundaries, about 72 columns.
                size_t at = 0;
                while (at < sentence.size()) {
                    size_t end = sentence.find(' ', at);
                    end = end == std::string::npos ? sentence.size() : end + 1;
                    if (out.size() - line + (end - at) > 74) {
                        if (out.back() == ' ')
                            out.pop_back();
                        out += "\r\n";
                        line = out.size();
                    }
                    out.append(sentence, at, end - at);
                    at = end;
                }
            }
            if (out.back() == ' ')
                out.pop_back();
            out += close[m_markup];
            out += m_markup == 0 ? "\r\n\r\n" : "\r\n";
            if (m_markup == 2 && m_r.Below(4) == 0)
                out += "  </section>\r\n";
        }
        out.resize(size);
    }

private:
    // A rank below n, one over the rank likely.
    unsigned Zipf(unsigned n)
    {
        double u = (m_r.Next() >> 11) * (1.0 / 9007199254740992.0);
        unsigned rank = (unsigned)exp(u * log((double)n + 1)) - 1;
        return rank < n ? rank : n - 1;
    }

    static const std::string& Word(unsigned rank)
    {
        static std::vector<std::string> words;
        if (words.empty()) {
            // Short words are the common ones.
            static const char* const syllables[] = {
                "a", "the", "in", "to", "of", "is", "on", "or", "an", "it", "be", "as", "at", "by",
                "ka", "ve", "lo", "ri", "zan", "mor", "tel", "si", "qua", "de", "nu", "pro",
                "ex", "bel", "ost", "ar", "ing", "cet", "ul", "fo", "gra", "hi", "um", "spe",
                "ben", "dor", "ga", "lis", "mu", "no", "pe", "ru", "sta", "tor", "va", "wen",
                "yo", "zi", "che", "ith", "ong", "ple", "que", "ram", "sul", "tiv", "und", "ver",
                "tion", "ment", "ly", "er", "ed", "es", "con", "com", "re", "dis"};
            const unsigned count = sizeof(syllables) / sizeof(syllables[0]);
            Random r(13);
            for (unsigned i = 0; i < 16384; ++i) {
                std::string w = i < 14 ? syllables[i] : "";
                for (unsigned n = i < 14 ? 0 : 1 + (i > 200) + r.Below(i < 2000 ? 2 : 3); n > 0; --n)
                    w += syllables[14 + r.Below(count - 14)];
                words.push_back(w);
            }
        }
        return words[rank];
    }

    // Set phrases: runs of 2 to 6 common words that recur as they are.
    const std::string& Phrase(unsigned rank)
    {
        static std::vector<std::string> phrases;
        if (phrases.empty()) {
            Random r(17);
            for (unsigned i = 0; i < 4096; ++i) {
                std::string p;
                for (unsigned n = 2 + r.Below(5); n > 0; --n) {
                    double u = (r.Next() >> 11) * (1.0 / 9007199254740992.0);
                    unsigned w = (unsigned)exp(u * log(2049.0)) - 1;
                    p += Word(w < 2048 ? w : 2047);
                    if (n > 1)
                        p += ' ';
                }
                phrases.push_back(p);
            }
        }
        return phrases[rank];
    }

    void Sentence(std::string& out, unsigned words, bool full)
    {
        size_t start = out.size();
        for (unsigned i = 0; i < words; ++i) {
            unsigned pick = m_r.Below(100);
            if (pick < 22)
                out += Phrase(Zipf(4096));
            else if (pick < 30)
                out += Word(m_topic[m_r.Below(48)]);
            else if (pick < 31) {
                char number[16];
                snprintf(number, sizeof(number), "%u", m_r.Below(10000));
                out += number;
            } else if (full && m_markup == 1 && pick < 32) {
                char link[48];
                unsigned page = m_r.Below(300);
                snprintf(link, sizeof(link), "<a href=\"page%03u.html\">", page);
                out += link;
                out += Word(Zipf(16384));
                out += "</a>";
            } else
                out += Word(Zipf(16384));
            if (full && i + 1 < words && m_r.Below(12) == 0)
                out += ',';
            out += ' ';
        }
        out[start] = (char)toupper((unsigned char)out[start]);
        out.pop_back();
        if (full)
            out += m_r.Below(10) == 0 ? "? " : ". ";
    }

    Random& m_r;
    unsigned m_markup;  // 0 plain text, 1 a web page, 2 XML
    unsigned m_topic[48];
};

// One instruction sequence of 4 to 23 bytes, a quarter of them zero.
std::string Snippet(Random& r)
{
    std::string snippet;
    for (unsigned n = 4 + r.Below(20); n > 0; --n)
        snippet += (char)(r.Below(4) == 0 ? 0 : r.Below(256));
    return snippet;
}

// Code-like bytes: functions strung together from a few thousand
// instruction sequences, a quarter of them the same in every program (its
// runtime), the rest its own; immediates and addresses between them.
void Code(Random& r, std::string& out, size_t size)
{
    static std::vector<std::string> shared;
    if (shared.empty()) {
        Random s(11);
        for (int i = 0; i < 1024; ++i)
            shared.push_back(Snippet(s));
    }
    std::vector<std::string> own;
    for (int i = 0; i < 3072; ++i)
        own.push_back(Snippet(r));
    unsigned addresses[64];
    for (unsigned& a : addresses)
        a = (unsigned)r.Next() & 0x00FFFFF0u;
    while (out.size() < size) {
        // Skewed towards the first sequences, which are the runtime's.
        unsigned pick = r.Below(64) * r.Below(64);
        out += pick < 1024 ? shared[pick] : own[pick - 1024];
        unsigned kind = r.Below(6);
        if (kind < 3) {
            unsigned value = kind == 0 ? (unsigned)r.Next() : kind == 1 ? r.Below(256) : addresses[r.Below(64)];
            char bytes[4] = {(char)value, (char)(value >> 8), (char)(value >> 16), (char)(value >> 24)};
            out.append(bytes, 4);
        }
    }
    out.resize(size);
}

void Media(Random& r, std::string& out, size_t size)
{
    out.resize(size);
    size_t i = 0;
    for (; i + 8 <= size; i += 8) {
        unsigned long long v = r.Next();
        memcpy(&out[i], &v, 8);
    }
    for (; i < size; ++i)
        out[i] = (char)r.Next();
}

void Fill(PayloadKind kind, Random& r, std::string& out, size_t size)
{
    out.clear();
    out.reserve(size + 128);
    if (kind == KvText)
        Text(r, out, size);
    else if (kind == KvCode)
        Code(r, out, size);
    else if (kind == KvEmpty)
        out.assign(size, '\0');
    else
        Media(r, out, size);
}

int MakeFolders(const std::string& path)
{
    for (size_t at = path.find('/', 1); ; at = path.find('/', at + 1)) {
        std::string part = path.substr(0, at);
        if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
            return 0;
        if (at == std::string::npos)
            return 1;
    }
}

// Every file gets the same modification time, so the packages do too.
int WriteFile(const std::string& path, const std::string& data)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return 0;
    int ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    ok &= fclose(f) == 0;
    struct timeval times[2] = {{1704110400, 0}, {1704110400, 0}};
    utimes(path.c_str(), times);
    return ok;
}

const char* Extension(PayloadKind kind, unsigned pick)
{
    static const char* const names[3][4] = {{"txt", "html", "xml", "ini"},
                                            {"dll", "exe", "ocx", "sys"},
                                            {"png", "jpg", "cab", "ogg"}};
    int row = kind == KvText ? 0 : kind == KvCode ? 1 : 2;
    return names[row][pick % 4];
}

}  // namespace

PayloadFile::PayloadFile(const std::string& p, PayloadKind k, size_t s) : path(p), kind(k), size(s) {}

std::vector<PayloadFile> PlanPayload(const char* name)
{
    std::vector<PayloadFile> files;
    Random r(42);
    char path[128];
    if (!strcmp(name, "mixed")) {
        // About 2,000 files of 200 MB in nested folders: many small ones,
        // some large; a third of the bytes each text, code and media.
        const unsigned count = 2000;
        const unsigned long long goal = 200ull << 20;
        std::vector<double> weights;
        double sum = 0;
        for (unsigned i = 0; i < count; ++i) {
            // Sizes spread evenly on a log scale over a range of 1 to 4096,
            // scaled to the goal: 200 bytes to 850 KB.
            double w = exp2(12.0 * r.Below(1 << 20) / (1 << 20));
            weights.push_back(w);
            sum += w;
        }
        unsigned long long total = 0;
        for (unsigned i = 0; i < count; ++i) {
            size_t size = i + 1 == count ? (size_t)(goal - total) : (size_t)(weights[i] / sum * goal);
            total += size;
            PayloadKind kind = (PayloadKind)(i % 3);
            snprintf(path, sizeof(path), "app/part%u/%s%u/file%04u.%s", i % 8,
                     i % 2 ? "lib" : "res", (i / 8) % 6, i, Extension(kind, i / 3));
            files.push_back(PayloadFile(path, kind, size));
        }
    } else if (!strcmp(name, "single")) {
        files.push_back(PayloadFile("disk.img", KvImage, 500u << 20));
    } else if (!strcmp(name, "text")) {
        // About 250 documents of 100 to 400 KB (most of them large), 76 MB
        // in all: plain text, web pages and XML in turn.
        static const char* const types[3] = {"txt", "html", "xml"};
        for (unsigned i = 0; i < 252; ++i) {
            unsigned a = r.Below(300 * 1024 + 1), b = r.Below(300 * 1024 + 1);
            snprintf(path, sizeof(path), "help/%s/topic%03u.%s", types[i % 3], i, types[i % 3]);
            files.push_back(PayloadFile(path, KvProse, 100 * 1024 + (a > b ? a : b)));
        }
    } else if (!strcmp(name, "small")) {
        // 20,000 files of 1 to 8 KB: mostly text, some code and media.
        for (unsigned i = 0; i < 20000; ++i) {
            unsigned pick = r.Below(10);
            PayloadKind kind = pick < 6 ? KvText : pick < 9 ? KvCode : KvMedia;
            snprintf(path, sizeof(path), "docs/section%03u/page%05u.%s", i / 100, i,
                     Extension(kind, i));
            files.push_back(PayloadFile(path, kind, 1024 + r.Below(7 * 1024 + 1)));
        }
    } else if (!strcmp(name, "tiny")) {
        // 200 files of 100 bytes to 64 KB in a few folders, one of each
        // kind in turn: for trying the benchmark itself, not for its figures.
        for (unsigned i = 0; i < 200; ++i) {
            PayloadKind kind = (PayloadKind)(i % 3);
            snprintf(path, sizeof(path), "tiny/dir%u/item%03u.%s", i % 4, i, Extension(kind, i));
            files.push_back(PayloadFile(path, kind, 100 + r.Below(64 * 1024)));
        }
    }
    return files;
}

int WritePayload(const std::vector<PayloadFile>& files, const std::string& dir)
{
    std::string data, piece;
    for (size_t i = 0; i < files.size(); ++i) {
        const PayloadFile& f = files[i];
        std::string path = dir + "/" + f.path;
        if (!MakeFolders(path.substr(0, path.rfind('/'))))
            return 0;
        Random r(1000 + i);
        if (f.kind == KvImage) {
            // A disk image: pieces of 1 to 8 MB, half of them media (files
            // compressed already), the rest code, text and empty space.
            static const PayloadKind pieces[10] = {KvMedia, KvCode, KvMedia, KvEmpty, KvMedia,
                                                   KvText, KvMedia, KvCode, KvMedia, KvEmpty};
            data.clear();
            data.reserve(f.size);
            for (unsigned k = 0; data.size() < f.size; ++k) {
                size_t n = ((size_t)1 + r.Below(8)) << 20;
                if (n > f.size - data.size())
                    n = f.size - data.size();
                Fill(pieces[k % 10], r, piece, n);
                data += piece;
            }
        } else if (f.kind == KvProse) {
            // Plain text, a web page or an XML file, as its name says.
            size_t dot = f.path.rfind('.');
            std::string type = dot == std::string::npos ? "" : f.path.substr(dot + 1);
            data.clear();
            data.reserve(f.size + 128);
            Prose(r, type == "html" ? 1 : type == "xml" ? 2 : 0).Write(data, f.size);
        } else {
            Fill(f.kind, r, data, f.size);
        }
        if (!WriteFile(path, data))
            return 0;
    }
    return 1;
}

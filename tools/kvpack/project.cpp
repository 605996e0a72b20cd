// Reading a kvpack project file (TOML) into a Project.
#include "project.h"

#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <toml++/toml.h>

#include "codepage.h"

namespace fs = std::filesystem;

namespace kvpack {

ProjectError::ProjectError(const std::string& file, long line, const std::string& message)
    : std::runtime_error(line > 0 ? file + ":" + std::to_string(line) + ": " + message
                                  : file + ": " + message)
{
}

namespace {

// Limits of the setup program's readers: strings are read into 512-byte
// buffers, object ids behind the 9 characters of "OBJECTID=".
const size_t kMaxString = 511;
// The 511 characters of a buffer, less the 9 of "OBJECTID=", leave 502.
const size_t kMaxId = 502;

// The reader is the context shared by all of the project's checks: the file named in errors, the
// folder that relative paths resolve against, and the code page. The page must be set before
// Encode or Stored runs; LoadProjectFile sets it right after reading [product].
struct Reader {
    std::string file;
    fs::path base;
    const CodePage* page = nullptr;

    [[noreturn]] void Fail(const toml::node* node, const std::string& message) const
    {
        throw ProjectError(file, node ? (long)node->source().begin.line : 0, message);
    }

    // A text of the project as it is written (UTF-8).
    std::string Text(const toml::table& table, const char* key, const std::string& fallback,
                     bool required) const
    {
        const toml::node* node = table.get(key);
        // A missing key yields the fallback unless it is required. A key that is present must be a
        // string without NUL, whether it is required or not.
        if (!node) {
            if (required)
                Fail(&table, std::string("missing \"") + key + "\"");
            return fallback;
        }
        const auto* value = node->as_string();
        if (!value)
            Fail(node, std::string("\"") + key + "\" must be a string");
        const std::string& s = value->get();
        if (s.find('\0') != std::string::npos)
            Fail(node, std::string("\"") + key + "\" holds a NUL character");
        return s;
    }

    // UTF-8 text of the project in the code page, as the package stores
    // it, of at most limit characters there.
    std::string Encode(const toml::node* node, const std::string& what, const std::string& utf8,
                       size_t limit = kMaxString) const
    {
        // The limit is checked on the converted text, not on the UTF-8 text. For example, 300 'é'
        // are 600 bytes of UTF-8 but 300 characters in code page 1252, so they pass.
        std::string text;
        ConversionError error;
        if (!FromUtf8(*page, utf8, &text, &error))
            Fail(node, what + ": " + error.problem);
        if (text.size() > limit)
            Fail(node, what + " is longer than " + std::to_string(limit) + " characters");
        return text;
    }

    // A text of the project that the package stores.
    std::string Stored(const toml::table& table, const char* key, const std::string& fallback,
                       bool required, size_t limit = kMaxString) const
    {
        std::string s = Text(table, key, fallback, required);
        // The key is looked up again so that an error points at the key's own line, or at the
        // table's line when the fallback was used.
        const toml::node* node = table.get(key);
        return Encode(node ? node : &table, std::string("\"") + key + "\"", s, limit);
    }

    bool Flag(const toml::table& table, const char* key, bool fallback) const
    {
        const toml::node* node = table.get(key);
        if (!node)
            return fallback;
        if (!node->is_boolean())
            Fail(node, std::string("\"") + key + "\" must be true or false");
        return node->as_boolean()->get();
    }

    const toml::table& Section(const toml::table& root, const char* key, bool required) const
    {
        // An absent optional section yields this shared empty table, so every key read from it
        // falls back to its default.
        static const toml::table empty;
        const toml::node* node = root.get(key);
        if (!node) {
            if (required)
                Fail(&root, std::string("missing section [") + key + "]");
            return empty;
        }
        if (!node->is_table())
            Fail(node, std::string("[") + key + "] must be a table");
        return *node->as_table();
    }

    int Mode(const toml::table& table) const
    {
        std::string mode = Text(table, "mode", "always", false);
        // The numbers 0 to 3 are what the package stores and what the listing's mode table reads
        // back. A missing key means "always".
        if (mode == "always") return 0;
        if (mode == "newer") return 1;
        if (mode == "unless-newer") return 2;
        if (mode == "backup") return 3;
        // Fail never returns, so no return is needed after it.
        Fail(table.get("mode"), "mode must be \"always\", \"newer\", \"unless-newer\" or \"backup\"");
    }

    std::string Resolve(const std::string& relative) const
    {
        // An absolute path on the right of / replaces base, so absolute paths in the project stay
        // as written. lexically_normal folds steps such as "a/../b" without touching the disk.
        return (base / fs::u8path(relative)).lexically_normal().u8string();
    }
};

void CheckTarget(const Reader& r, const toml::table& table, const std::string& target)
{
    // The limit applies to the already encoded target, which counts characters in the code page.
    if (target.size() > kMaxString)
        r.Fail(&table, "target is longer than 511 characters");
}

// Every file below a folder, sorted by name, with a folder entry for each
// subfolder before its own files.
void AddTree(const Reader& r, const toml::table& table, const fs::path& folder,
             const std::string& target, int mode, std::vector<Entry>& out)
{
    std::vector<fs::directory_entry> items;
    std::error_code ec;
    // The increment that takes an error_code turns an unreadable folder into a project error
    // instead of an exception from the iterator.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        items.push_back(*it);
    if (ec)
        r.Fail(&table, "cannot read folder " + folder.u8string() + ": " + ec.message());
    // Sorting by the bytes of the UTF-8 name makes the package order independent of the file
    // system's listing order; "B" sorts before "a".
    std::sort(items.begin(), items.end(), [](const fs::directory_entry& a, const fs::directory_entry& b) {
        return a.path().filename().u8string() < b.path().filename().u8string();
    });
    for (const auto& item : items) {
        // The name as the package stores it: a name the code page cannot
        // hold is refused with the file's own path.
        std::string name;
        ConversionError error;
        if (!FromUtf8(*r.page, item.path().filename().u8string(), &name, &error))
            throw ProjectError(item.path().u8string(), 0, "the name cannot be stored: " + error.problem);
        // Targets in the package are joined with backslashes, so target "app" and file "x.dll"
        // give "app\x.dll".
        std::string sub = target + "\\" + name;
        CheckTarget(r, table, sub);
        // The folder's entry is pushed before its contents are recursed into, so it always comes
        // before its files. Items that are neither folders nor regular files are skipped.
        if (item.is_directory()) {
            Entry e;
            e.kind = 0;
            e.target = sub;
            out.push_back(e);
            AddTree(r, table, item.path(), sub, mode, out);
        } else if (item.is_regular_file()) {
            Entry e;
            e.kind = 1;
            e.source = item.path().u8string();
            e.target = sub;
            // Every file of a tree gets the single mode of its [[entry]]; folder entries get none.
            e.mode = mode;
            out.push_back(e);
        }
    }
}

// A readme or licence file in the code page: UTF-8 (a byte order mark in
// front is left out), refused naming its line where it is not UTF-8 or
// holds a character the code page lacks.
std::string ReadText(const Reader& r, const std::string& path)
{
    // The text is read in binary so its bytes reach the converter unchanged; line ends are left
    // for the build.
    std::ifstream in(fs::u8path(path), std::ios::binary);
    if (!in)
        throw ProjectError(path, 0, "cannot read the text");
    std::string utf8((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad())
        throw ProjectError(path, 0, "cannot read the text");
    size_t skip = utf8.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    std::string text;
    ConversionError error;
    if (!FromUtf8(*r.page, utf8.substr(skip), &text, &error))
        throw ProjectError(path, LineOf(utf8, error.offset + skip), error.problem);
    return text;
}

}  // namespace

// Paths are held as UTF-8. On Windows they are widened for _wfopen, and the mode's ASCII letters
// are widened one by one.
FILE* OpenHostFile(const std::string& path, const char* mode)
{
#ifdef _WIN32
    std::wstring wideMode(mode, mode + strlen(mode));
    return _wfopen(fs::u8path(path).c_str(), wideMode.c_str());
#else
    return fopen(path.c_str(), mode);
#endif
}

// A file whose time cannot be read, or whose time lies before 1980, keeps 1980-01-01 00:00. Years
// are capped at 127, the most the 7 year bits hold, and seconds are halved. For example,
// 2000-01-01 00:00:07 local time gives date (20<<9)|(1<<5)|1 = 10273 and time 3.
void DosTimeOf(const std::string& path, unsigned short* date, unsigned short* time)
{
    *date = (1 << 5) | 1;  // 1980-01-01, the first DOS date
    *time = 0;
#ifdef _WIN32
    struct _stat64 st;
    if (_wstat64(fs::u8path(path).c_str(), &st) != 0)
        return;
#else
    struct stat st;
    if (stat(path.c_str(), &st) != 0)
        return;
#endif
    time_t t = (time_t)st.st_mtime;
    struct tm* local = localtime(&t);
    if (!local || local->tm_year < 80)
        return;
    int year = local->tm_year - 80;
    if (year > 127)
        year = 127;
    *date = (unsigned short)((year << 9) | ((local->tm_mon + 1) << 5) | local->tm_mday);
    *time = (unsigned short)((local->tm_hour << 11) | (local->tm_min << 5) | (local->tm_sec / 2));
}

Project LoadProjectFile(const std::string& path)
{
    Reader r;
    r.file = path;
    r.base = fs::u8path(path).parent_path();
    toml::table root;
    try {
        // A TOML syntax error keeps the line where the parser stopped.
        root = toml::parse_file(path);
    } catch (const toml::parse_error& e) {
        throw ProjectError(path, (long)e.source().begin.line, std::string(e.description()));
    }

    Project p;
    p.file = path;
    const toml::table& product = r.Section(root, "product", true);
    // The range test runs before the cast so that a huge number cannot wrap into a known page.
    // Without the key, the default page is used.
    if (const toml::node* node = product.get("codepage")) {
        if (!node->is_integer())
            r.Fail(node, "codepage must be a number, one of " + KnownCodePages());
        long long number = node->as_integer()->get();
        r.page = number > 0 && number < 65536 ? FindCodePage((int)number) : nullptr;
        if (!r.page)
            r.Fail(node, "code page " + std::to_string(number) + " is not one of " + KnownCodePages());
    } else {
        r.page = FindCodePage(kDefaultCodePage);
    }
    p.name = r.Stored(product, "name", "", true);
    p.version = r.Stored(product, "version", "", true);
    p.company = r.Stored(product, "company", "", false);
    p.copyright = r.Stored(product, "copyright", "", false);

    const toml::table& texts = r.Section(root, "texts", false);
    // The same key is read twice. The raw UTF-8 names the host file to read, and the encoded copy
    // is the name the package stores, so that copy must also fit the code page and 511 characters.
    std::string readme = r.Text(texts, "readme", "", false);
    std::string licence = r.Text(texts, "licence", "", false);
    p.readmeName = r.Stored(texts, "readme", "", false);
    p.licenceName = r.Stored(texts, "licence", "", false);
    if (!readme.empty())
        p.readme = r.Resolve(readme);
    if (!licence.empty())
        p.licence = r.Resolve(licence);
    // Both files are checked for existence before either is read, and the error points at the
    // [texts] table with the resolved path.
    for (const std::string* text : {&p.readme, &p.licence})
        if (!text->empty() && !fs::is_regular_file(fs::u8path(*text)))
            r.Fail(&texts, "text file not found: " + *text);
    if (!p.readme.empty())
        p.readmeText = ReadText(r, p.readme);
    if (!p.licence.empty())
        p.licenceText = ReadText(r, p.licence);

    const toml::table& install = r.Section(root, "install", true);
    p.maindir = r.Stored(install, "maindir", "", true);
    p.uninstaller = r.Flag(install, "uninstaller", true);
    // Any password key, even an empty string, sets hasPassword. Its limit is 127 characters, not
    // 511.
    if (install.get("password")) {
        p.hasPassword = true;
        p.password = r.Stored(install, "password", "", true, 127);
    }
    p.startRun = r.Stored(install, "start_run", "", false);
    p.endRun = r.Stored(install, "end_run", "", false);

    // Entries keep the order in which they are written; a tree expands in place to its sorted
    // folders and files.
    if (const toml::node* node = root.get("entry")) {
        const toml::array* list = node->as_array();
        if (!list)
            r.Fail(node, "[[entry]] must be an array of tables");
        for (const toml::node& item : *list) {
            const toml::table* t = item.as_table();
            if (!t)
                r.Fail(&item, "an entry must be a table");
            std::string kind = r.Text(*t, "kind", "", true);
            // The target is encoded and limited for every kind, before the kind itself is checked.
            std::string target = r.Stored(*t, "target", "", true);
            if (kind == "file") {
                Entry e;
                e.source = r.Resolve(r.Text(*t, "source", "", true));
                e.target = target;
                e.mode = r.Mode(*t);
                // A file's source must exist now; its time is read only after all entries have
                // been gathered.
                if (!fs::is_regular_file(fs::u8path(e.source)))
                    r.Fail(t, "source file not found: " + e.source);
                p.entries.push_back(e);
            } else if (kind == "folder") {
                Entry e;
                e.kind = 0;
                e.target = target;
                p.entries.push_back(e);
            } else if (kind == "tree") {
                std::string source = r.Resolve(r.Text(*t, "source", "", true));
                if (!fs::is_directory(fs::u8path(source)))
                    r.Fail(t, "source folder not found: " + source);
                AddTree(r, *t, fs::u8path(source), target, r.Mode(*t), p.entries);
            } else {
                // The kind key is known to be present here, because Text above required it, so the
                // error gets its line.
                r.Fail(t->get("kind"), "entry kind must be \"file\", \"folder\" or \"tree\"");
            }
        }
    }

    if (const toml::node* node = root.get("object")) {
        const toml::array* list = node->as_array();
        if (!list)
            r.Fail(node, "[[object]] must be an array of tables");
        for (const toml::node& item : *list) {
            const toml::table* t = item.as_table();
            if (!t)
                r.Fail(&item, "an object must be a table");
            std::string kind = r.Text(*t, "kind", "", true);
            Object o;
            // Parent is optional for both kinds and limited like an id; title is required for
            // both.
            o.parent = r.Stored(*t, "parent", "", false, kMaxId);
            o.title = r.Stored(*t, "title", "", true);
            if (kind == "folder") {
                o.kind = 4;
                o.id = r.Stored(*t, "id", "", true, kMaxId);
            } else if (kind == "program") {
                o.kind = 5;
                o.target = r.Stored(*t, "target", "", true);
                o.arguments = r.Stored(*t, "arguments", "", false);
                o.workdir = r.Stored(*t, "workdir", "", false);
            } else {
                r.Fail(t->get("kind"), "object kind must be \"folder\" or \"program\"");
            }
            p.objects.push_back(o);
        }
    }

    const toml::table& spare = r.Section(root, "spare", false);
    if (const toml::node* node = spare.get("texts")) {
        const toml::array* list = node->as_array();
        // No more than four spare texts are allowed, so each index i below 4 is a valid slot of
        // spareTexts.
        if (!list || list->size() > 4)
            r.Fail(node, "spare texts must be an array of at most 4 strings");
        for (size_t i = 0; i < list->size(); ++i) {
            const auto* s = (*list)[i].as_string();
            if (!s)
                r.Fail(&(*list)[i], "spare texts must be strings");
            p.spareTexts[i] = r.Encode(&(*list)[i], "a spare text", s->get());
        }
    }
    if (const toml::node* node = spare.get("list")) {
        const toml::array* list = node->as_array();
        if (!list)
            r.Fail(node, "spare list must be an array of strings");
        for (const toml::node& item : *list) {
            const auto* s = item.as_string();
            if (!s)
                r.Fail(&item, "spare list must hold strings");
            // The spare list may hold any number of strings, each encoded and limited to 511
            // characters.
            p.spareList.push_back(r.Encode(&item, "a spare list text", s->get()));
        }
    }
    p.text5 = r.Stored(spare, "text5", "", false);
    p.text6 = r.Stored(spare, "text6", "", false);
    if (const toml::node* node = spare.get("reserved")) {
        if (!node->is_integer())
            r.Fail(node, "reserved must be an integer");
        // The integer is stored as an int.
        p.reserved = (int)node->as_integer()->get();
    }

    // Only file entries (kind 1) get a timestamp, including those a tree added; folders keep the
    // Entry's own values.
    for (Entry& e : p.entries)
        if (e.kind == 1)
            DosTimeOf(e.source, &e.date, &e.time);
    return p;
}

}  // namespace kvpack

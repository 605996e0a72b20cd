// Zorva's settings file: the header, the service records with their
// carried-over fields, the trailer, and the backup of an earlier file.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "setup/settings.h"
#include "tests/package/package_builder.h"

namespace {

// Reads four bytes starting at `at` as a little-endian int: the loop runs from the highest byte
// down and shifts each earlier one up by eight bits, so the bytes 0x32 0 0 0 give 50. The caller
// must keep at+3 inside the string.
int IntAt(const std::string& bytes, size_t at)
{
    unsigned v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | (unsigned char)bytes[at + i];
    return (int)v;
}

// The buffer fits the largest record count, and Encode returns the bytes it used; building the
// string with that length keeps the embedded NULs that a C-string copy would cut off.
std::string Encode(CProductSettings& s)
{
    unsigned char out[KV_SETTINGS_SIZE(KV_SERVICES_MAX)];
    int n = s.Encode(out);
    return std::string((const char*)out, n);
}

// One service record as the file must hold it.
struct Record {
    // These are the ints at record offsets 0, 8, 16 and 68.
    int kind, port, timeout, secondPort;
    // The name starts at record offset 72.
    std::string name;  // the text up to its NUL
    // pop3Mark is the single byte at offset 200; dnsFlag is the int at offset 201, which is not
    // aligned.
    int pop3Mark, dnsFlag;
};

// The choices of the pages as they open: what the wizard shows and a
// silent run writes.
CProductSettings Defaults()
{
    CProductSettings s;
    s.SetPageDefaults();
    return s;
}

// A file holds a 61-byte header and then one 365-byte record per service, so record r starts at 61
// + 365*r; the second record, for example, starts at 426. The size and the count at offset 57 are
// asserted first, so a short file stops the check before the loop reads past its end.
void ExpectRecords(const std::string& file, const std::vector<Record>& want, const std::string& what)
{
    ASSERT_EQ(file.size(), (size_t)KV_SETTINGS_SIZE(want.size())) << what;
    ASSERT_EQ(IntAt(file, 57), (int)want.size()) << what;
    for (size_t r = 0; r < want.size(); ++r) {
        std::string at = what + ", record " + std::to_string(r);
        size_t base = 61 + 365 * r;
        const Record& w = want[r];
        EXPECT_EQ(IntAt(file, base + 0), w.kind) << at;
        EXPECT_EQ(IntAt(file, base + 8), w.port) << at;
        EXPECT_EQ(IntAt(file, base + 16), w.timeout) << at;
        EXPECT_EQ(IntAt(file, base + 68), w.secondPort) << at;
        // c_str() stops at the first NUL, so only the visible name is compared, not whatever bytes
        // follow it in the field.
        EXPECT_EQ(std::string(file.c_str() + base + 72), w.name) << at;
        EXPECT_EQ((int)(unsigned char)file[base + 200], w.pop3Mark) << at;
        EXPECT_EQ(IntAt(file, base + 201), w.dnsFlag) << at;
        // The constant fields, and the 4-byte 0 after the record.
        const int ones[] = {4, 12, 24, 32, 36, 52, 56, 60, 205, 209, 213, 217};
        for (int o : ones)
            EXPECT_EQ(IntAt(file, base + o), 1) << at << " offset " << o;
        const int zeros[] = {20, 28, 40, 44, 48, 64};
        for (int o : zeros)
            EXPECT_EQ(IntAt(file, base + o), 0) << at << " offset " << o;
        // Bytes 221 to 360 must be zero, and the int at 361 closes the record at 365 bytes.
        EXPECT_EQ(std::string(file.data() + base + 221, 140), std::string(140, '\0')) << at;
        EXPECT_EQ(IntAt(file, base + 361), 0) << at;
    }
}

}  // namespace

TEST(ProductSettings, HeaderAndTrailer)
{
    CProductSettings s = Defaults();
    std::string file = Encode(s);
    // Six default records give 61 + 6*365 = 2251 bytes, and the 26-byte trailer brings the total
    // to 2277.
    ASSERT_EQ(file.size(), 2277u);
    // There are eleven ints at offsets 0 to 40, then a byte at 44 and ints at 45, 49 and 53, so
    // the record count falls at 57.
    const int header[] = {50, 50, 427, 306, 1, 0, 10, 1, 7, 0, 1};
    for (size_t i = 0; i < sizeof(header) / sizeof(header[0]); ++i)
        EXPECT_EQ(IntAt(file, 4 * i), header[i]) << "offset " << 4 * i;
    EXPECT_EQ(file[44], 0);
    EXPECT_EQ(IntAt(file, 45), 2);
    EXPECT_EQ(IntAt(file, 49), 1);
    EXPECT_EQ(IntAt(file, 53), 2);
    // The trailer starts at 2251. It holds five ints, then a byte at +20, an int at +21 and a byte
    // at +25.
    size_t t = 61 + 365 * 6;
    const int trailer[] = {0, 1, 1, 1, 1};
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(IntAt(file, t + 4 * i), trailer[i]);
    EXPECT_EQ(file[t + 20], 0);
    EXPECT_EQ(IntAt(file, t + 21), 1);
    EXPECT_EQ(file[t + 25], 0);
}

TEST(ProductSettings, ServiceRecords)
{
    const std::string longName(200, 'n');
    const std::string cut(127, 'n');
    struct Case {
        std::string what;
        int services[KvServiceCount];
        const char* smtp;
        std::string news, irc;
        const char* ircPort;
        const char* dns;
        std::vector<Record> want;
    } cases[] = {
        {"defaults", {1, 1, 1, 1, 1, 1}, "", "", "", "6667", "",
         {{1, 80, 120, 80, "", 0, 0}, {4, 21, 120, 21, "", 0, 0}, {6, 1080, 120, 21, "", 0, 0},
          {3, 23, 240, 21, "", 0, 0}, {8, 1090, 120, 21, "", 0, 0}, {9, 7000, 120, 21, "", 0, 0}}},
        {"SMTP only, no service", {0, 0, 0, 0, 0, 0}, "mail.isp", "", "", "6667", "",
         {{5, 25, 120, 25, "mail.isp", 0, 0}, {2, 110, 120, 25, "mail.isp", '#', 0}}},
        {"SOCKS as the first record", {0, 0, 1, 0, 0, 0}, "", "", "", "", "", {{6, 1080, 120, 0, "", 0, 0}}},
        {"IRC with an empty port", {0, 0, 0, 0, 0, 0}, "", "", "irc.net", "", "",
         {{5, 0, 120, 0, "irc.net", 0, 0}}},
        {"IRC port with trailing text", {0, 0, 0, 0, 0, 0}, "", "", "irc.net", " 6668x", "",
         {{5, 6668, 120, 6668, "irc.net", 0, 0}}},
        {"the mark and flag do not carry over; News after POP3", {0, 0, 0, 0, 0, 0}, "a", "news.isp", "",
         "", "10.0.0.1",
         {{5, 25, 120, 25, "a", 0, 0}, {2, 110, 120, 25, "a", '#', 0}, {5, 119, 120, 119, "news.isp", 0, 0},
          {7, 53, 120, 53, "10.0.0.1", 0, 1}}},
        {"a 200-character name is cut to 127", {0, 0, 0, 0, 0, 0}, "", longName, "", "", "",
         {{5, 119, 120, 119, cut, 0, 0}}},
        {"a long name's tail stays behind a shorter one", {0, 0, 0, 0, 0, 0}, "", "news.example.org", "x",
         "194", "", {{5, 119, 120, 119, "news.example.org", 0, 0}, {5, 194, 120, 194, "x", 0, 0}}},
    };
    // Each case starts from a bare CProductSettings without the page defaults, so only the fields
    // set here shape the records.
    for (Case& c : cases) {
        CProductSettings s;
        for (int i = 0; i < KvServiceCount; ++i)
            s.m_nService[i] = c.services[i];
        strcpy(s.m_szSmtpServer, c.smtp);
        strcpy(s.m_szNewsServer, c.news.c_str());
        strcpy(s.m_szIrcServer, c.irc.c_str());
        strcpy(s.m_szIrcPort, c.ircPort);
        strcpy(s.m_szDnsServer, c.dns);
        std::string file = Encode(s);
        ExpectRecords(file, c.want, c.what);
        // The name field is overwritten in place. "x" and its NUL take the first two bytes, so
        // from offset 2 the earlier "news.example.org" still reads "ws.example.org".
        if (c.what == "a long name's tail stays behind a shorter one") {
            size_t second = 61 + 365 + 72;
            EXPECT_EQ(std::string(file.c_str() + second + 2), "ws.example.org") << c.what;
        }
    }
}

// The cases expect leading whitespace to be skipped and a sign to be accepted. Parsing stops at
// the first non-digit, text with no digits gives 0, and a value out of range is clamped to INT_MAX
// or INT_MIN.
TEST(ProductSettings, Numbers)
{
    struct Case {
        const char* text;
        int value;
    } cases[] = {{"10", 10},          {"  12abc", 12},       {"-5", -5}, {"+7", 7},
                 {"abc", 0},          {"", 0},               {"\t42", 42},
                 {"99999999999", 2147483647}, {"-99999999999", (int)0x80000000u}};
    for (const Case& c : cases)
        EXPECT_EQ(KvDecimal(c.text), c.value) << c.text;
}

// The new file is written whole before the earlier one moves; a backup
// name that is taken (an older zorva.bak, or a product file of that name)
// is never overwritten: the next free one is used.
TEST(ProductSettings, WritesBesideABackup)
{
    // The cases' directories sit below "kvs" in the working directory; CreateDirectoryA makes only
    // the last level, so "kvs" must exist first.
    CreateDirectoryA("kvs", 0);
    struct Case {
        const char* directory;  // as typed on the destination page
        bool earlier;           // a zorva.ini is there already
        bool olderBackup;       // a zorva.bak is there already
        const char* backup;     // where the earlier file goes
    } cases[] = {
        {"kvs\\one", false, false, 0},
        {"kvs\\two\\", true, false, "zorva.bak"},
        {"kvs\\three", true, true, "zorva.b01"},
        {"kvs\\four", false, true, 0},
    };
    for (const Case& c : cases) {
        std::string dir = c.directory;
        // The trailing backslash is dropped only to build the paths checked here; Write gets the
        // directory as typed.
        if (dir.back() == '\\')
            dir.pop_back();
        CreateDirectoryA(dir.c_str(), 0);
        // Files left by an earlier run are removed so each case starts from a known state.
        for (const char* name : {"zorva.ini", "zorva.bak", "zorva.b01"})
            DeleteFileA((dir + "\\" + name).c_str());
        // On Windows file names match without regard to case by default, so ZORVA.bak takes the
        // name zorva.bak.
        if (c.olderBackup)
            WriteBytes(dir + "\\ZORVA.bak", "the user's ZORVA.CFG");
        if (c.earlier)
            WriteBytes(dir + "\\zorva.ini", "earlier");
        CProductSettings s = Defaults();
        EXPECT_TRUE(s.Write(c.directory)) << c.directory;
        EXPECT_EQ(ReadBytes(dir + "\\zorva.ini").size(), 2277u) << c.directory;
        if (c.backup) {
            EXPECT_EQ(ReadBytes(dir + "\\" + c.backup), "earlier") << c.directory;
        }
        // "<missing>" is what the check expects when no zorva.bak should exist at all.
        EXPECT_EQ(ReadBytes(dir + "\\zorva.bak"),
                  c.olderBackup ? "the user's ZORVA.CFG" : c.earlier ? "earlier" : "<missing>")
            << c.directory;
        // The temporary name must not be left behind once the write succeeds.
        EXPECT_FALSE(FileExists(dir + "\\~kvsetup.tmp")) << c.directory;
    }
    CProductSettings s = Defaults();
    // Write must fail when the destination folder does not exist, because these parent folders
    // were never made.
    EXPECT_FALSE(s.Write("kvs\\missing\\folder"));
}

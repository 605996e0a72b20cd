// Zorva's settings file, byte for byte.
#include <windows.h>

#include "settings.h"

#include "journal.h"

#include "package/bytes.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>

// Service kinds as Zorva numbers them.
#define KV_KIND_HTTP 1
#define KV_KIND_POP3 2
#define KV_KIND_TELNET 3
#define KV_KIND_FTP 4
#define KV_KIND_RELAY 5
#define KV_KIND_SOCKS 6
#define KV_KIND_DNS 7
#define KV_KIND_REALMEDIA 8
#define KV_KIND_VDOLIVE 9

// Offsets inside a service record.
#define KV_REC_KIND 0
#define KV_REC_PORT 8
#define KV_REC_TIMEOUT 16
#define KV_REC_SECOND_PORT 68
#define KV_REC_NAME 72
#define KV_REC_NAME_SIZE 128
#define KV_REC_POP3_MARK 200
#define KV_REC_DNS_FLAG 201

int KvDecimal(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    int negative = 0;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > (long long)INT_MAX + 1)
            value = (long long)INT_MAX + 1;
    }
    if (negative)
        return value > INT_MAX ? INT_MIN : -(int)value;
    return value > INT_MAX ? INT_MAX : (int)value;
}

CProductSettings::CProductSettings() : m_nCacheOption(0)
{
    for (int i = 0; i < KvServiceCount; ++i)
        m_nService[i] = 0;
    m_szSmtpServer[0] = 0;
    m_szNewsServer[0] = 0;
    m_szIrcServer[0] = 0;
    m_szIrcPort[0] = 0;
    m_szDnsServer[0] = 0;
    m_szCacheSize[0] = 0;
}

void CProductSettings::SetPageDefaults()
{
    for (int i = 0; i < KvServiceCount; ++i)
        m_nService[i] = 1;
    m_nCacheOption = 0;
    m_szSmtpServer[0] = 0;
    m_szNewsServer[0] = 0;
    m_szIrcServer[0] = 0;
    strcpy(m_szIrcPort, KV_DEFAULT_IRC_PORT);
    m_szDnsServer[0] = 0;
    strcpy(m_szCacheSize, KV_DEFAULT_CACHE_SIZE);
}

static void PutInt(unsigned char* at, int value)
{
    KvPutLe32(at, (unsigned long)(unsigned)value);
}

// Appends 4 bytes to the file being built.
static unsigned char* AddInt(unsigned char* out, int value)
{
    PutInt(out, value);
    return out + 4;
}

// A server name goes over the previous record's name with its NUL; what
// stood behind that NUL stays. Names longer than the field are cut so that
// the fields behind it stay untouched.
static void PutName(unsigned char* record, const char* name)
{
    size_t n = strlen(name);
    if (n > KV_REC_NAME_SIZE - 1)
        n = KV_REC_NAME_SIZE - 1;
    memcpy(record + KV_REC_NAME, name, n);
    record[KV_REC_NAME + n] = 0;
}

int CProductSettings::CountServices()
{
    int n = 0;
    for (int i = 0; i < KvServiceCount; ++i)
        if (m_nService[i] == 1)
            ++n;
    if (m_szSmtpServer[0])
        n += 2;  // the relay and the POP3 record
    if (m_szNewsServer[0])
        ++n;
    if (m_szIrcServer[0])
        ++n;
    if (m_szDnsServer[0])
        ++n;
    return n;
}

int CProductSettings::Encode(unsigned char* out)
{
    static const int header[] = {50, 50, 427, 306, 1};
    unsigned char* p = out;
    for (unsigned i = 0; i < sizeof(header) / sizeof(header[0]); ++i)
        p = AddInt(p, header[i]);
    p = AddInt(p, m_nCacheOption);
    p = AddInt(p, KvDecimal(m_szCacheSize));
    p = AddInt(p, 1);
    p = AddInt(p, 7);
    p = AddInt(p, 0);
    p = AddInt(p, 1);
    *p++ = 0;
    p = AddInt(p, 2);
    p = AddInt(p, 1);
    p = AddInt(p, 2);
    p = AddInt(p, CountServices());

    // One buffer serves every record: the constant fields are set once, and
    // each record sets only its own fields over what the one before left.
    unsigned char record[KV_SERVICE_RECORD];
    memset(record, 0, sizeof(record));
    static const int ones[] = {4, 12, 24, 32, 36, 52, 56, 60, 205, 209, 213, 217};
    for (unsigned i = 0; i < sizeof(ones) / sizeof(ones[0]); ++i)
        PutInt(record + ones[i], 1);

    struct Service {
        int kind;
        int port;
        int timeout;
        int setSecondPort;
    };
    static const Service boxes[KvServiceCount] = {
        {KV_KIND_HTTP, 80, 120, 1},       {KV_KIND_FTP, 21, 120, 1},
        {KV_KIND_SOCKS, 1080, 120, 0},    {KV_KIND_TELNET, 23, 240, 0},
        {KV_KIND_REALMEDIA, 1090, 120, 0}, {KV_KIND_VDOLIVE, 7000, 120, 0},
    };
    for (int i = 0; i < KvServiceCount; ++i) {
        if (m_nService[i] != 1)
            continue;
        PutInt(record + KV_REC_KIND, boxes[i].kind);
        PutInt(record + KV_REC_PORT, boxes[i].port);
        PutInt(record + KV_REC_TIMEOUT, boxes[i].timeout);
        if (boxes[i].setSecondPort)
            PutInt(record + KV_REC_SECOND_PORT, boxes[i].port);
        memcpy(p, record, sizeof(record));
        p = AddInt(p + sizeof(record), 0);
    }

    // The servers typed on the later pages: relay and POP3 share the SMTP
    // name, the IRC port is typed, DNS carries its flag.
    struct Server {
        const char* name;
        int kind;
        int port;
        int setSecondPort;
        int mark;  // offset of a one-byte mark, 0 for none
        int markValue;
    };
    const Server servers[] = {
        {m_szSmtpServer, KV_KIND_RELAY, 25, 1, 0, 0},
        {m_szSmtpServer, KV_KIND_POP3, 110, 0, KV_REC_POP3_MARK, '#'},
        {m_szNewsServer, KV_KIND_RELAY, 119, 1, 0, 0},
        {m_szIrcServer, KV_KIND_RELAY, KvDecimal(m_szIrcPort), 1, 0, 0},
        {m_szDnsServer, KV_KIND_DNS, 53, 1, KV_REC_DNS_FLAG, 1},
    };
    for (unsigned i = 0; i < sizeof(servers) / sizeof(servers[0]); ++i) {
        const Server& s = servers[i];
        if (!s.name[0])
            continue;
        PutInt(record + KV_REC_KIND, s.kind);
        PutInt(record + KV_REC_PORT, s.port);
        PutInt(record + KV_REC_TIMEOUT, 120);
        if (s.setSecondPort)
            PutInt(record + KV_REC_SECOND_PORT, s.port);
        PutName(record, s.name);
        if (s.mark == KV_REC_DNS_FLAG)
            PutInt(record + s.mark, s.markValue);
        else if (s.mark)
            record[s.mark] = (unsigned char)s.markValue;
        memcpy(p, record, sizeof(record));
        p = AddInt(p + sizeof(record), 0);
        if (s.mark == KV_REC_DNS_FLAG)
            PutInt(record + s.mark, 0);
        else if (s.mark)
            record[s.mark] = 0;
    }

    static const int trailer[] = {0, 1, 1, 1, 1};
    for (unsigned i = 0; i < sizeof(trailer) / sizeof(trailer[0]); ++i)
        p = AddInt(p, trailer[i]);
    *p++ = 0;
    p = AddInt(p, 1);
    *p++ = 0;
    return (int)(p - out);
}

int CProductSettings::Write(const char* directory)
{
    char base[KV_SETTINGS_TEXT + 2];
    size_t n = strlen(directory);
    if (n >= KV_SETTINGS_TEXT)
        return 0;
    strcpy(base, directory);
    if (n == 0 || base[n - 1] != '\\')
        strcat(base, "\\");
    char settings[KV_SETTINGS_TEXT + 16];
    char stem[KV_SETTINGS_TEXT + 16];
    char backup[KV_SETTINGS_TEXT + 16];
    char temp[KV_SETTINGS_TEXT + 16];
    snprintf(settings, sizeof(settings), "%szorva.ini", base);
    snprintf(stem, sizeof(stem), "%szorva", base);
    if (!KvTempPath(settings, temp, sizeof(temp)))
        return 0;

    // The new file is written whole under a temporary name first; only
    // then does an earlier one move to the first free backup name (an
    // older zorva.bak, or a product file of that name, stays), and the new
    // one take its place.
    unsigned char bytes[KV_SETTINGS_SIZE(KV_SERVICES_MAX)];
    int size = Encode(bytes);
    HANDLE file = CreateFileA(temp, GENERIC_WRITE, 0, 0, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, 0);
    if (file == INVALID_HANDLE_VALUE)
        return 0;
    DWORD written = 0;
    int ok = WriteFile(file, bytes, (DWORD)size, &written, 0) && written == (DWORD)size;
    if (!FlushFileBuffers(file))
        ok = 0;
    if (!CloseHandle(file))
        ok = 0;
    if (!ok) {
        DeleteFileA(temp);
        return 0;
    }
    int earlier = KvNameTaken(settings);
    if (earlier && (!KvFreeBackupName(stem, backup, sizeof(backup)) || !MoveFileA(settings, backup))) {
        DeleteFileA(temp);
        return 0;
    }
    if (!MoveFileA(temp, settings)) {
        if (earlier)
            MoveFileA(backup, settings);
        DeleteFileA(temp);
        return 0;
    }
    return 1;
}

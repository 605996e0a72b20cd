// CProductSettings: the choices of Zorva's five settings pages and the
// binary settings file "zorva.ini" they become: a fixed header, one
// service record per chosen service, a fixed trailer. An earlier file is
// kept as "zorva.bak", or as the first free of zorva.b01 to zorva.b99
// when that name is taken.
#ifndef KV_SETUP_SETTINGS_H
#define KV_SETUP_SETTINGS_H

// Texts are read from the pages into buffers of this size.
#define KV_SETTINGS_TEXT 256
// Size of one service record, and the most records a file can have.
#define KV_SERVICE_RECORD 361
#define KV_SERVICES_MAX 11
// The file's size for n service records.
#define KV_SETTINGS_SIZE(n) (87 + 365 * (n))

// The six services of the first settings page, in the order of its boxes.
enum KvService { KvHttp, KvFtp, KvSocks, KvTelnet, KvRealMedia, KvVdoLive, KvServiceCount };

// What the settings pages show before anyone changes them: every service
// ticked, the standard News and IRC ports, a cache of 10 MB.
#define KV_DEFAULT_NEWS_PORT "119"
#define KV_DEFAULT_IRC_PORT "6667"
#define KV_DEFAULT_CACHE_SIZE "10"

class CProductSettings
{
public:
    CProductSettings();
    virtual ~CProductSettings() {}

    // The choices of the settings pages as they open, what an installation
    // writes when nobody changes them (the wizard shows these, a silent
    // run writes them). The cache page has no box for the cache option:
    // it stays 0.
    void SetPageDefaults();

    // Encodes the file into out (room for KV_SETTINGS_SIZE(KV_SERVICES_MAX)
    // bytes); returns its length.
    int Encode(unsigned char* out);

    // Writes "zorva.ini" into directory (a backslash is put in between
    // unless directory ends with one): the whole file under a temporary
    // name, then an earlier one moved to its backup name, then the new one
    // renamed into place. 1 when the whole file is in place; else every
    // file stays as it was.
    int Write(const char* directory);

    // The number of service records the choices give.
    int CountServices();

    // Check-box states (1 = ticked) of the services and of the cache
    // option, and the texts of the edits as typed.
    int m_nService[KvServiceCount];
    int m_nCacheOption;
    char m_szSmtpServer[KV_SETTINGS_TEXT];
    char m_szNewsServer[KV_SETTINGS_TEXT];
    char m_szIrcServer[KV_SETTINGS_TEXT];
    char m_szIrcPort[KV_SETTINGS_TEXT];
    char m_szDnsServer[KV_SETTINGS_TEXT];
    char m_szCacheSize[KV_SETTINGS_TEXT];
};

// A decimal number at the start of text: white space skipped, an optional
// sign, the digits up to the first other character; no digits give 0, and a
// number beyond the range of int gives the nearest limit.
int KvDecimal(const char* text);

#endif

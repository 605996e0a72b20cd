// Little-endian numbers.
#include "bytes.h"

unsigned KvLe16(const unsigned char* bytes)
{
    // The low byte comes first: the bytes 0x34, 0x12 give 0x1234.
    return bytes[0] | ((unsigned)bytes[1] << 8);
}

unsigned long KvLe32(const unsigned char* bytes)
{
    // Each byte is widened before shifting, so byte 3 shifted by 24 never lands in a signed int.
    return bytes[0] | ((unsigned long)bytes[1] << 8) | ((unsigned long)bytes[2] << 16) |
           ((unsigned long)bytes[3] << 24);
}

void KvPutLe32(unsigned char* bytes, unsigned long value)
{
    // The low byte is stored first, and any bits above 32 are dropped.
    for (int i = 0; i < 4; ++i)
        bytes[i] = (unsigned char)(value >> (8 * i));
}

// Little-endian numbers: every number of the package and of the files the
// system writes is decoded and encoded here.
#ifndef KV_PACKAGE_BYTES_H
#define KV_PACKAGE_BYTES_H

// The unsigned integers of 2 and 4 bytes at bytes.
unsigned KvLe16(const unsigned char* bytes);
unsigned long KvLe32(const unsigned char* bytes);

// Stores the low 32 bits of value at bytes.
void KvPutLe32(unsigned char* bytes, unsigned long value);

#endif

/* Basic Win32 types and macros for the POSIX build of our platform layer.
 * Sizes follow Windows, not the host: LONG and DWORD are 32 bits also where
 * the host's long is 64 bits; handles and message parameters are pointer
 * sized. */
#ifndef KV_PLATFORM_WINDEF_H
#define KV_PLATFORM_WINDEF_H

#include <stddef.h>
#include <stdint.h>

#define WINAPI
#define CALLBACK
#define APIENTRY
#define WINAPIV
/* Plain aliases of the C keywords: CONST int is const int and VOID is void. */
#define CONST const
#define VOID void

#ifndef FALSE
/* Each of these is guarded, so a definition the host headers already made is kept. */
#define FALSE 0
#endif
#ifndef TRUE
#define TRUE 1
#endif
#ifndef NULL
#define NULL 0
#endif
/* folders.cpp sizes a UTF-8 name buffer from it as MAX_PATH * 3 + 1 bytes. */
#define MAX_PATH 260

typedef int BOOL;
typedef unsigned char BYTE;
typedef unsigned short WORD;
typedef uint32_t DWORD;
typedef int32_t LONG;
typedef uint32_t ULONG;
typedef int INT;
typedef unsigned int UINT;
typedef short SHORT;
typedef unsigned short USHORT;
typedef char CHAR;
typedef unsigned char UCHAR;
/* Fixed at 16 bits, so it is a different type from wchar_t wherever that is wider. */
typedef uint16_t WCHAR;
typedef float FLOAT;
typedef int64_t LONGLONG;
typedef uint64_t ULONGLONG;
typedef intptr_t INT_PTR;
typedef uintptr_t UINT_PTR;
typedef intptr_t LONG_PTR;
typedef uintptr_t ULONG_PTR;
typedef ULONG_PTR DWORD_PTR;
typedef ULONG_PTR SIZE_T;
typedef UINT_PTR WPARAM;
/* Signed, unlike WPARAM, and pointer sized, so a pointer fits in either without loss. */
typedef LONG_PTR LPARAM;
typedef LONG_PTR LRESULT;
typedef LONG HRESULT;
typedef WORD ATOM;
typedef BOOL* LPBOOL;
typedef BYTE* LPBYTE;
typedef BYTE* PBYTE;
typedef WORD* LPWORD;
typedef DWORD* LPDWORD;
typedef DWORD* PDWORD;
typedef LONG* LPLONG;
typedef LONG* PLONG;
typedef void* LPVOID;
typedef void* PVOID;
typedef const void* LPCVOID;
typedef CHAR* LPSTR;
typedef CHAR* PSTR;
typedef const CHAR* LPCSTR;
typedef const CHAR* PCSTR;
typedef WCHAR* LPWSTR;
typedef const WCHAR* LPCWSTR;
typedef UINT* LPUINT;
typedef INT* LPINT;

typedef void* HANDLE;
typedef HANDLE* PHANDLE;
typedef HANDLE* LPHANDLE;
/* Each handle becomes a pointer to its own struct, so passing an HPEN where an HBRUSH is declared
   fails to compile; the int member only gives the struct a member, and code here never reads it. */
#define KV_DECLARE_HANDLE(name) struct name##__ { int unused; }; typedef struct name##__* name
KV_DECLARE_HANDLE(HWND);
KV_DECLARE_HANDLE(HINSTANCE);
KV_DECLARE_HANDLE(HKEY);
KV_DECLARE_HANDLE(HDC);
/* HGDIOBJ itself is a plain void pointer below, which every handle type converts to without a
   cast. */
KV_DECLARE_HANDLE(HGDIOBJ__unused);
KV_DECLARE_HANDLE(HBRUSH);
KV_DECLARE_HANDLE(HPEN);
KV_DECLARE_HANDLE(HFONT);
KV_DECLARE_HANDLE(HBITMAP);
KV_DECLARE_HANDLE(HRGN);
KV_DECLARE_HANDLE(HPALETTE);
KV_DECLARE_HANDLE(HICON);
KV_DECLARE_HANDLE(HMENU);
KV_DECLARE_HANDLE(HRSRC);
KV_DECLARE_HANDLE(HGLOBAL__unused);
/* These are aliases, not new types: an HMODULE is an HINSTANCE and an HCURSOR is an HICON. */
typedef HINSTANCE HMODULE;
typedef HICON HCURSOR;
typedef HANDLE HGDIOBJ;
typedef HANDLE HGLOBAL;
typedef HANDLE HLOCAL;
typedef HKEY* PHKEY;
typedef DWORD COLORREF;
typedef DWORD* LPCOLORREF;

/* Takes the low byte of each argument: MAKEWORD(0x34, 0x12) is 0x1234. */
#define MAKEWORD(a, b) ((WORD)(((BYTE)((DWORD_PTR)(a) & 0xff)) | ((WORD)((BYTE)((DWORD_PTR)(b) & 0xff))) << 8))
/* The low word comes from a and the high word from b, so MAKELONG(1, 2) is 0x00020001; a high word
   of 0x8000 or more gives a negative LONG. */
#define MAKELONG(a, b) ((LONG)(((WORD)((DWORD_PTR)(a) & 0xffff)) | ((DWORD)((WORD)((DWORD_PTR)(b) & 0xffff))) << 16))
#define MAKEWPARAM(l, h) ((WPARAM)(DWORD)MAKELONG(l, h))
/* Both macros read only bits 0 to 31, so the upper half of a 64-bit LPARAM is ignored. */
#define LOWORD(l) ((WORD)((DWORD_PTR)(l) & 0xffff))
#define HIWORD(l) ((WORD)(((DWORD_PTR)(l) >> 16) & 0xffff))
#define LOBYTE(w) ((BYTE)((DWORD_PTR)(w) & 0xff))
#define HIBYTE(w) ((BYTE)(((DWORD_PTR)(w) >> 8) & 0xff))
/* Puts a 16-bit ID in the low bits of a pointer; IS_INTRESOURCE treats any pointer value below
   0x10000 as such an ID. */
#define MAKEINTRESOURCEA(i) ((LPSTR)((ULONG_PTR)((WORD)(i))))
#define MAKEINTRESOURCE MAKEINTRESOURCEA
#define IS_INTRESOURCE(p) (((ULONG_PTR)(p) >> 16) == 0)
/* Red goes in the low byte: RGB(0x12, 0x34, 0x56) is 0x00563412, and the top byte stays zero. */
#define RGB(r, g, b) ((COLORREF)(((BYTE)(r) | ((WORD)((BYTE)(g)) << 8)) | (((DWORD)(BYTE)(b)) << 16)))
#define GetRValue(rgb) (LOBYTE(rgb))
#define GetGValue(rgb) (LOBYTE(((WORD)(rgb)) >> 8))
#define GetBValue(rgb) (LOBYTE((rgb) >> 16))

typedef struct tagPOINT { LONG x; LONG y; } POINT, *PPOINT, *LPPOINT;
typedef struct tagSIZE { LONG cx; LONG cy; } SIZE, *PSIZE, *LPSIZE;
typedef struct tagRECT { LONG left; LONG top; LONG right; LONG bottom; } RECT, *PRECT, *LPRECT;
typedef const RECT* LPCRECT;

/* The 64-bit time is split into two 32-bit halves, low half first. */
typedef struct _FILETIME { DWORD dwLowDateTime; DWORD dwHighDateTime; } FILETIME, *PFILETIME, *LPFILETIME;

#endif

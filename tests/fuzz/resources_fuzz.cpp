// The platform layer's resource reader over any bytes taken as a program's
// compiled resources (.res): every resource the walk registers is used the
// way a program uses it. Dialogs are made from their templates (controls,
// fonts, menus, painting) and destroyed; strings, bitmaps and menus are
// loaded and freed. The block is taken back after each input.
#include <windows.h>

#include <vector>

#include "fuzz_support.h"
#include "platform/user/user_internal.h"

namespace {

INT_PTR CALLBACK DialogProc(HWND, UINT msg, WPARAM, LPARAM)
{
    return msg == WM_INITDIALOG;
}

// Dispatches what the creation posted; a bounded number, so an input that
// keeps posting cannot hold the run.
void Drain()
{
    MSG m;
    for (int i = 0; i < 256 && PeekMessageA(&m, 0, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

// The bitmaps that static controls loaded from their templates: as on
// Windows, they outlive the controls, and the program deletes them. Going
// from one window to the next takes a search of the siblings here, so the
// walk looks at the first 1024 windows only (more than any input of the
// fuzzer's length holds).
void CollectImages(HWND parent, std::vector<HGDIOBJ>* images, int* budget)
{
    for (HWND child = GetWindow(parent, GW_CHILD); child && (*budget)-- > 0; child = GetWindow(child, GW_HWNDNEXT)) {
        char name[16];
        if (GetClassNameA(child, name, sizeof(name)) && lstrcmpiA(name, "STATIC") == 0)
            images->push_back((HGDIOBJ)SendMessageA(child, STM_GETIMAGE, IMAGE_BITMAP, 0));
        CollectImages(child, images, budget);
    }
}

BOOL CALLBACK UseDialog(HMODULE module, LPCSTR, LPSTR name, LONG_PTR)
{
    HWND dialog = CreateDialogParamA(module, name, 0, DialogProc, 0);
    if (dialog) {
        Drain();
        std::vector<HGDIOBJ> images;
        int budget = 1024;
        CollectImages(dialog, &images, &budget);
        DestroyWindow(dialog);
        for (size_t i = 0; i < images.size(); ++i)
            DeleteObject(images[i]);
    }
    return TRUE;
}

// A string block holds the strings (block - 1) * 16 to (block - 1) * 16 + 15.
BOOL CALLBACK UseStrings(HMODULE module, LPCSTR, LPSTR name, LONG_PTR)
{
    if (!IS_INTRESOURCE(name))
        return TRUE;
    UINT first = ((UINT)(uintptr_t)name - 1) * 16;
    for (UINT i = 0; i < 16; ++i) {
        char text[300];
        LoadStringA(module, first + i, text, sizeof(text));
        LoadStringA(module, first + i, text, 2);
    }
    return TRUE;
}

BOOL CALLBACK UseBitmap(HMODULE module, LPCSTR, LPSTR name, LONG_PTR)
{
    HBITMAP bitmap = LoadBitmapA(module, name);
    if (bitmap) {
        BITMAP bm;
        GetObjectA(bitmap, sizeof(bm), &bm);
        HDC dc = CreateCompatibleDC(0);
        HGDIOBJ old = SelectObject(dc, bitmap);
        GetPixel(dc, 0, 0);
        GetPixel(dc, bm.bmWidth - 1, bm.bmHeight - 1);
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bitmap);
    }
    return TRUE;
}

BOOL CALLBACK UseMenu(HMODULE module, LPCSTR, LPSTR name, LONG_PTR)
{
    HMENU menu = LoadMenuA(module, name);
    if (menu) {
        GetMenuState(menu, 0, MF_BYPOSITION);
        DestroyMenu(menu);
    }
    return TRUE;
}

BOOL CALLBACK UseIcon(HMODULE module, LPCSTR type, LPSTR name, LONG_PTR)
{
    if (type == RT_GROUP_ICON)
        DestroyIcon(LoadIconA(module, name));
    else
        LoadCursorA(module, name);
    return TRUE;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    KvFuzzPrefix();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    HMODULE module = GetModuleHandleA(0);
    KvRegisterResources(data, size);
    EnumResourceNamesA(module, RT_STRING, UseStrings, 0);
    EnumResourceNamesA(module, RT_BITMAP, UseBitmap, 0);
    EnumResourceNamesA(module, RT_MENU, UseMenu, 0);
    EnumResourceNamesA(module, RT_GROUP_ICON, UseIcon, 0);
    EnumResourceNamesA(module, RT_GROUP_CURSOR, UseIcon, 0);
    EnumResourceNamesA(module, RT_DIALOG, UseDialog, 0);
    KvUnregisterResources(data, size);
    return 0;
}

// The C++ allocation functions of the Windows programs. System code
// allocates with new (std::nothrow) and tests for null; the C++ runtime's
// own nothrow operator new calls its throwing one inside a try block, which
// links the whole exception machinery (unwinder, type information, the
// verbose terminate handler with its demangler and printf) into a program
// that never throws. These replacements go straight to the C heap, which the
// runtime's operator new uses as well, so memory from either is freed by
// either.
#include <new>
#include <stdlib.h>

void* operator new(size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size ? size : 1);
}

void* operator new[](size_t size, const std::nothrow_t&) noexcept
{
    return malloc(size ? size : 1);
}

void operator delete(void* block) noexcept
{
    free(block);
}

void operator delete[](void* block) noexcept
{
    free(block);
}

void operator delete(void* block, size_t) noexcept
{
    free(block);
}

void operator delete[](void* block, size_t) noexcept
{
    free(block);
}

void operator delete(void* block, const std::nothrow_t&) noexcept
{
    free(block);
}

void operator delete[](void* block, const std::nothrow_t&) noexcept
{
    free(block);
}

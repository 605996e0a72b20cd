// Entry point of every test program, the allocation-failure switch that
// tests use to make the system's nothrow allocations fail on purpose, and a
// bound on the memory a test program holds.
#include <gtest/gtest.h>

#include <malloc.h>
#include <stdio.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "alloc_failure.h"

namespace {
int g_failAfter = -1;  // allocations still granted; -1: never fail
int g_failed = 0;

// A bound on what a test program holds through new at once: a reader that
// runs away (a count or a length it believes beyond what its data holds)
// ends the program here, at once and with a message, instead of filling
// the machine until the kernel steps in. One request larger than the bound
// is refused as a machine without that much memory would refuse it.
const std::size_t kHeldLimit = (std::size_t)1 << 30;
std::atomic<std::size_t> g_held(0);

std::size_t BlockSize(void* p)
{
#ifdef _WIN32
    return _msize(p);
#else
    return malloc_usable_size(p);
#endif
}

void* Allocate(std::size_t size)
{
    if (size > kHeldLimit)
        return nullptr;
    void* p = std::malloc(size ? size : 1);
    if (!p)
        return nullptr;
    if ((g_held += BlockSize(p)) > kHeldLimit) {
        fprintf(stderr, "test program: more than %lu MiB held at once; a reader or a loop ran away\n",
                (unsigned long)(kHeldLimit >> 20));
        fflush(stderr);
        std::abort();
    }
    return p;
}

void Release(void* p)
{
    if (!p)
        return;
    g_held -= BlockSize(p);
    std::free(p);
}

void* Grant(std::size_t size)
{
    if (g_failAfter == 0) {
        ++g_failed;
        return nullptr;
    }
    if (g_failAfter > 0)
        --g_failAfter;
    return Allocate(size);
}

void* GrantOrDie(std::size_t size)
{
    void* p = Allocate(size);
    if (!p)
        std::abort();
    return p;
}
}  // namespace

// Every form of new and delete of a test program goes through malloc and
// free: nothrow allocations may be refused on purpose, and one that fails
// for real gives null as the system code expects; the other forms pair
// with them (which the sanitized build checks).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Grant(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Grant(size); }
void* operator new(std::size_t size) { return GrantOrDie(size); }
void* operator new[](std::size_t size) { return GrantOrDie(size); }
void operator delete(void* p) noexcept { Release(p); }
void operator delete[](void* p) noexcept { Release(p); }
void operator delete(void* p, std::size_t) noexcept { Release(p); }
void operator delete[](void* p, std::size_t) noexcept { Release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Release(p); }

AllocFailure::AllocFailure(int grantFirst)
{
    g_failAfter = grantFirst;
    g_failed = 0;
}

AllocFailure::~AllocFailure()
{
    g_failAfter = -1;
}

int AllocFailure::Failed() const
{
    return g_failed;
}

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

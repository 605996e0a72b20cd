// Entry point of every test program, and the allocation-failure switch that
// tests use to make the system's nothrow allocations fail on purpose.
#include <gtest/gtest.h>

#include <new>

#include "alloc_failure.h"

namespace {
int g_failAfter = -1;  // allocations still granted; -1: never fail
int g_failed = 0;

int Refused()
{
    if (g_failAfter == 0) {
        ++g_failed;
        return 1;
    }
    if (g_failAfter > 0)
        --g_failAfter;
    return 0;
}
}  // namespace

// A granted allocation comes from the ordinary operator of its kind, so
// that it pairs with the delete the system code uses (which the sanitized
// build checks).
void* operator new(std::size_t size, const std::nothrow_t&) noexcept
{
    return Refused() ? nullptr : ::operator new(size);
}
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept
{
    return Refused() ? nullptr : ::operator new[](size);
}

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

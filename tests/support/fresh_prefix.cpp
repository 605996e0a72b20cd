// Gives a native test program a Windows machine of its own: a fresh prefix
// folder, set before anything asks for it and removed when the program
// ends, so tests never touch the user's machine or each other's.
#include <stdlib.h>
#include <unistd.h>

#include <string>

namespace {

std::string MakePrefix()
{
    char dir[] = "/tmp/kv_test_prefix_XXXXXX";
    if (!mkdtemp(dir))
        abort();
    setenv("KV_PREFIX", dir, 1);
    return dir;
}

const std::string g_prefix = MakePrefix();

// Removes the prefix when the test program ends (not in its children).
struct PrefixCleanup {
    pid_t owner = getpid();
    ~PrefixCleanup()
    {
        if (getpid() == owner)
            (void)system(("rm -rf '" + g_prefix + "'").c_str());
    }
} g_cleanup;

}  // namespace

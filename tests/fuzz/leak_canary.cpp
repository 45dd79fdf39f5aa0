// Leaks on purpose: the sanitizer build's test suite expects LeakSanitizer to report this, so
// that leak checking cannot be switched off (by ASAN_OPTIONS, say) without a test failing.
#include <cstdio>
#include <cstdlib>

int main() {
    // The only pointer to the block is overwritten, so nothing reaches it at exit.
    void* volatile block = std::malloc(48);
    std::printf("allocated %p\n", block);
    block = nullptr;
    return 0;
}

/*
 * Asks Linux to populate a large buffer's pages for writing; elsewhere it does nothing.
 */
#include "platform/data/Pages.h"

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace zd {

void prefaultPages(char* data, qsizetype size)
{
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    constexpr qsizetype kLarge = qsizetype(4) << 20;
    if (size < kLarge)
        return;
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const auto start = reinterpret_cast<std::uintptr_t>(data);
    // Rounds inward to whole pages: with 4096-byte pages, a start of 5000 gives 8192.
    const std::uintptr_t from = (start + page - 1) & ~(page - 1);
    const std::uintptr_t to = (start + std::uintptr_t(size)) & ~(page - 1);
    // The result is ignored: if the call fails, pages are faulted in when written.
    if (to > from)
        ::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE);
#else
    Q_UNUSED(data);
    Q_UNUSED(size);
#endif
}

} // namespace zd

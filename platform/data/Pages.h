#pragma once

#include <QtGlobal>

namespace zd {

// Has the system make the memory pages of a large buffer ready for writing in one call, before
// it is filled: one page fault at a time, filling a hundred megabytes costs more than the copy.
// Smaller buffers, and systems that do not know the advice, are left as they are.
void prefaultPages(char* data, qsizetype size);

} // namespace zd

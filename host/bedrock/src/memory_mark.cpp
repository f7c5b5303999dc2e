// Marks of scratch memory.
#include "bedrock/memory_mark.h"

namespace {
int g_depth = 0;
}

int SM_set_mark() { return ++g_depth; }

// Releasing mark 2 at depth 5 leaves depth 1, dropping later marks too.
void SM_release_to_mark(int mark) {
    if (mark >= 1 && mark <= g_depth) g_depth = mark - 1;
}

int SM_ask_mark_depth() { return g_depth; }

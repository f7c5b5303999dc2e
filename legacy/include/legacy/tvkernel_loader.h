// The kernel on first use. `figur_legacy` has no link dependency on the kernel
// library `tvkernel`: every kernel call of the library goes to a trampoline of
// its own (hidden, so that it never interposes on the kernel that the host's
// other libraries link), which on the first call loads the kernel and finds the
// function. The kernel is the library named by the environment variable
// FIGUR_TVKERNEL when it is set, else libtvkernel.so beside libfigur_legacy.so.
// A kernel that cannot be loaded, or lacks a function, raises
// LEGACY_ERR_KERNEL_NOT_LOADED naming the file and the loader's reason; nothing
// is called, so the operation that asked fails as its own errors do (a creator
// leaves nothing behind, an update keeps the object's value). A later call tries
// again.
#pragma once

// Whether the kernel is loaded (no attempt is made).
bool LEGACY_is_kernel_loaded();

// Loads the kernel now, raising as a first call would; answers nothing.
void LEGACY_load_kernel();

// The names (mangled) of the kernel functions that the library's trampolines
// serve, in a fixed order; `count` receives their number.
const char* const* LEGACY_ask_kernel_functions(int* count);

// Reference LAPACK libraries for benchmarks, each loaded explicitly so that a
// figure names the library it measured:
//  - the reference (netlib) LAPACK and BLAS, loaded by path into a link-map
//    namespace of their own (dlmopen), so that they are measured whatever
//    library the system's LAPACK alternative points to;
//  - OpenBLAS (libopenblas.so.0), whose thread count can be set; when the
//    system's LAPACK is OpenBLAS this is the same loaded object that the code
//    under test calls, so the thread count applies to both.
// The files reported are those the dynamic linker actually loaded (dlinfo),
// not the names asked for. Linux and glibc only.
#pragma once

#include <dlfcn.h>
#include <link.h>

#include <climits>
#include <cstdlib>
#include <string>

namespace testsupport {

struct LapackLibrary {
    std::string name;         // "netlib" or "openblas"
    std::string lapack_file;  // the file that defines the LAPACK symbols
    std::string blas_file;    // the file that defines the BLAS symbols
    std::string error;        // why the library is missing, when it is
    void* handle = nullptr;
    void (*set_threads)(int) = nullptr;  // OpenBLAS only

    bool Available() const { return handle != nullptr; }
    // A symbol of the library (null when missing).
    template <class F>
    F* Symbol(const char* symbol) const {
        return handle ? reinterpret_cast<F*>(dlsym(handle, symbol)) : nullptr;
    }
    void SetThreads(int threads) const {
        if (set_threads) set_threads(threads);
    }
};

namespace detail {

inline std::string RealPath(const char* path) {
    if (!path || !*path) return "";
    char resolved[PATH_MAX];
    return realpath(path, resolved) ? std::string(resolved) : std::string(path);
}

// The file of the loaded object that defines `symbol` for `handle` (a library,
// or RTLD_DEFAULT for the process's global scope).
inline std::string DefiningFile(void* handle, const char* symbol) {
    void* address = dlsym(handle, symbol);
    Dl_info info{};
    if (!address || !dladdr(address, &info)) return "";
    return RealPath(info.dli_fname);
}

}  // namespace detail

// The reference LAPACK and BLAS of the distribution, loaded once.
inline const LapackLibrary& NetlibLapack() {
    static const LapackLibrary library = [] {
        LapackLibrary l;
        l.name = "netlib";
        const char* blas = "/usr/lib/x86_64-linux-gnu/blas/libblas.so.3";
        const char* lapack = "/usr/lib/x86_64-linux-gnu/lapack/liblapack.so.3";
        // The BLAS first: the LAPACK's need of libblas.so.3 is then met by it
        // within the namespace, not by the system's alternative.
        void* b = dlmopen(LM_ID_NEWLM, blas, RTLD_NOW | RTLD_LOCAL);
        if (!b) {
            l.error = dlerror();
            return l;
        }
        Lmid_t namespace_id = 0;
        dlinfo(b, RTLD_DI_LMID, &namespace_id);
        void* h = dlmopen(namespace_id, lapack, RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            l.error = dlerror();
            return l;
        }
        l.lapack_file = detail::DefiningFile(h, "dgetrf_");
        l.blas_file = detail::DefiningFile(h, "dgemm_");
        if (l.lapack_file != detail::RealPath(lapack) || l.blas_file != detail::RealPath(blas)) {
            l.error = "the reference libraries resolved to " + l.lapack_file + " and " + l.blas_file;
            return l;
        }
        l.handle = h;
        return l;
    }();
    return library;
}

// OpenBLAS, loaded once (missing when it is not installed).
inline const LapackLibrary& OpenBlas() {
    static const LapackLibrary library = [] {
        LapackLibrary l;
        l.name = "openblas";
        void* h = dlopen("libopenblas.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!h) {
            l.error = dlerror();
            return l;
        }
        l.lapack_file = detail::DefiningFile(h, "dgetrf_");
        l.blas_file = detail::DefiningFile(h, "dgemm_");
        l.set_threads = reinterpret_cast<void (*)(int)>(dlsym(h, "openblas_set_num_threads"));
        if (!l.set_threads) {
            l.error = "libopenblas.so.0 has no openblas_set_num_threads";
            return l;
        }
        l.handle = h;
        return l;
    }();
    return library;
}

// The file that serves the LAPACK routine `symbol` to the code under test (the
// process's default namespace).
inline std::string SystemLapackFile(const char* symbol = "dgetrf_") {
    return detail::DefiningFile(RTLD_DEFAULT, symbol);
}

}  // namespace testsupport

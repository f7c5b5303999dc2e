// The kernel loaded on first use: one trampoline per kernel function that the
// library's objects call, and the loader behind them.
//
// The trampolines define the kernel's own functions (same names, same
// signatures) with hidden visibility: the linker binds every call of the
// library's objects to them, so libfigur_legacy.so needs no kernel library
// (linked with --as-needed, it names none), and being hidden they are never
// seen from outside, where the host's other libraries call the kernel they link.
// The list is the one of `nm -u` over the library's objects (a test compares
// them): a kernel function newly called by a family needs its line here.
#include "legacy/tvkernel_loader.h"

#include <dlfcn.h>

#include <atomic>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <string>

#include "bedrock/error.h"
#include "legacy/legacy.h"

#pragma GCC visibility push(hidden)
#include "tvkernel/tvkernel.h"
#pragma GCC visibility pop

namespace {

// Loaded once and kept for the rest of the process (never closed: its functions
// may be referenced from anywhere).
std::atomic<void*> g_kernel{nullptr};
// Held while the kernel is being loaded, so that threads arriving together run one dlopen between
// them. Once g_kernel is set, Kernel() returns before reaching this lock.
std::mutex g_loading;

// Where this library lies, to find the kernel beside it.
std::string DirectoryOfThisLibrary() {
    // Asks the dynamic linker which loaded object contains this very function, which is the
    // library it was linked into. Without an answer the current directory is used.
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&DirectoryOfThisLibrary), &info) || !info.dli_fname) return ".";
    const std::string path = info.dli_fname;
    // For "/a/lib/libfigur_legacy.so" the last slash is at index 6, which leaves "/a/lib". A file
    // in the root directory leaves an empty string, and KernelFile then still builds a valid
    // "/libtvkernel.so". A name with no slash gives ".".
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string(".") : path.substr(0, slash);
}

// The environment variable wins over the file beside this library, and an empty value counts as
// not set. Its text is passed on unchanged, so a bare name without a slash is searched for by
// dlopen along its usual paths. The function is evaluated anew on each call, including when an
// error message is being built.
std::string KernelFile() {
    if (const char* named = std::getenv("FIGUR_TVKERNEL"); named && *named) return named;
    return DirectoryOfThisLibrary() + "/libtvkernel.so";
}

// Returns the kernel's handle, loading it if this is the first request, or raises
// LEGACY_ERR_KERNEL_NOT_LOADED. Both the trampolines, through KernelFunction::Get, and
// LEGACY_load_kernel come here, so the load happens the same way whichever is first.
void* Kernel() {
    // Fast path without the lock. The acquire pairs with the release store below, so a thread that
    // sees the handle also sees the finished load.
    if (void* handle = g_kernel.load(std::memory_order_acquire)) return handle;
    std::lock_guard<std::mutex> lock(g_loading);
    // Looks again under the lock: another thread may have finished loading while this one waited.
    // Relaxed order is enough here because the mutex already orders the two threads.
    if (void* handle = g_kernel.load(std::memory_order_relaxed)) return handle;
    const std::string file = KernelFile();
    // RTLD_NOW resolves the kernel's own undefined symbols at once, so a missing dependency shows
    // up here and not in the middle of a later call. RTLD_LOCAL keeps the kernel's symbols out of
    // the global scope, where they could serve the lookups of libraries loaded later; the
    // functions are reached through this handle instead.
    void* handle = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        // Read straight after the failure, since a further dl call could replace the text, and
        // checked because dlerror may return null. On this path g_kernel stays null, so a later
        // request tries the load again.
        const char* reason = dlerror();
        ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_KERNEL_NOT_LOADED, "Cannot load the kernel library %s: %s",
                    file.c_str(), reason ? reason : "unknown reason");
    }
    // Publishes the handle only when the load is complete; from here on no thread needs the lock.
    g_kernel.store(handle, std::memory_order_release);
    return handle;
}

// One kernel function: found in the kernel on its first call and kept.
class KernelFunction {
public:
    // Keeps the pointer and does not copy the text, so the symbol has to outlive the object. The
    // trampolines pass string literals, which last for the whole process.
    explicit KernelFunction(const char* symbol) : m_symbol(symbol) {}

    // Returns the address as the function type asked for. The cast is unchecked: a type that
    // differs from the kernel's real signature would compile and then misbehave when called. The
    // trampolines avoid this by deriving the type from the declared function itself.
    template <typename Function>
    Function Get() {
        // Lock-free once the address is known. Two threads making the first call together may both
        // do the lookup, but they find and store the same address.
        void* address = m_address.load(std::memory_order_acquire);
        if (!address) {
            // Comes before the dlerror below, because loading the kernel may itself leave an error
            // text behind.
            void* kernel = Kernel();
            // Drops any older error, so that the text read after a failed lookup belongs to this
            // dlsym.
            dlerror();
            // Looks in the kernel's handle and not in the global scope. The name has to match
            // exactly, which is why the list carries mangled C++ symbols. This library defines
            // functions with the same names, so the handle is what leads to the kernel's own
            // definition.
            address = dlsym(kernel, m_symbol);
            if (!address) {
                const char* reason = dlerror();
                ERROR_raise(__FILE__, __LINE__, LEGACY_ERR_KERNEL_NOT_LOADED,
                            "The kernel library %s has no function %s: %s", KernelFile().c_str(), m_symbol,
                            reason ? reason : "not found");
            }
            // Only a found address is stored. After a failed lookup the field stays null and the
            // next call searches again.
            m_address.store(address, std::memory_order_release);
        }
        // Turns dlsym's object pointer into a function pointer, a conversion that POSIX systems
        // support.
        return reinterpret_cast<Function>(address);
    }

private:
    const char* m_symbol;
    // Null until the first successful lookup, and never reset afterwards, in keeping with a kernel
    // that is never closed.
    std::atomic<void*> m_address{nullptr};
};

}  // namespace

// The kernel functions the library calls: name, symbol, parameters, arguments.
#define FIGUR_TK_KERNEL_FUNCTIONS(F)                                                                                \
    F(TK_BCURVE_extend, "_Z16TK_BCURVE_extendiPK20TK_BCURVE_extend_o_sP20TK_BCURVE_extend_r_s",                     \
      (int a0, const TK_BCURVE_extend_o_s* a1, TK_BCURVE_extend_r_s* a2), (a0, a1, a2))                             \
    F(TK_BCURVE_extend_r_f, "_Z20TK_BCURVE_extend_r_fP20TK_BCURVE_extend_r_s", (TK_BCURVE_extend_r_s * a0), (a0))   \
    F(TK_BCURVE_reparameterise, "_Z24TK_BCURVE_reparameteriseidd", (int a0, double a1, double a2), (a0, a1, a2))    \
    F(TK_BLENDSF_ask, "_Z14TK_BLENDSF_askiP15TK_BLENDSF_sf_s", (int a0, TK_BLENDSF_sf_s* a1), (a0, a1))             \
    F(TK_BODY_ask_faces, "_Z17TK_BODY_ask_facesiPiPS_", (int a0, int* a1, int** a2), (a0, a1, a2))                  \
    F(TK_BODY_imprint_plane, "_Z21TK_BODY_imprint_planeiiPiPS_", (int a0, int a1, int* a2, int** a3),               \
      (a0, a1, a2, a3))                                                                                             \
    F(TK_CONE_ask, "_Z11TK_CONE_askiP12TK_CONE_sf_s", (int a0, TK_CONE_sf_s* a1), (a0, a1))                         \
    F(TK_CURVE_ask_interval, "_Z21TK_CURVE_ask_intervaliP13TK_INTERVAL_s", (int a0, TK_INTERVAL_s* a1), (a0, a1))   \
    F(TK_CURVE_ask_param, "_Z18TK_CURVE_ask_paramiP16TK_CURVE_param_s", (int a0, TK_CURVE_param_s* a1), (a0, a1))   \
    F(TK_CURVE_convert_parm_to_ki, "_Z27TK_CURVE_convert_parm_to_kiidPd", (int a0, double a1, double* a2),          \
      (a0, a1, a2))                                                                                                 \
    F(TK_CURVE_eval, "_Z13TK_CURVE_evalidiP11TK_VECTOR_s", (int a0, double a1, int a2, TK_VECTOR_s* a3),            \
      (a0, a1, a2, a3))                                                                                             \
    F(TK_CURVE_find_length, "_Z20TK_CURVE_find_lengthiPK13TK_INTERVAL_sPdPS_",                                      \
      (int a0, const TK_INTERVAL_s* a1, double* a2, TK_INTERVAL_s* a3), (a0, a1, a2, a3))                           \
    F(TK_CYL_ask, "_Z10TK_CYL_askiP11TK_CYL_sf_s", (int a0, TK_CYL_sf_s* a1), (a0, a1))                             \
    F(TK_EDGE_ask_curve, "_Z17TK_EDGE_ask_curveiPi", (int a0, int* a1), (a0, a1))                                   \
    F(TK_EDGE_ask_faces, "_Z17TK_EDGE_ask_facesiPiPS_", (int a0, int* a1, int** a2), (a0, a1, a2))                  \
    F(TK_EDGE_ask_fins, "_Z16TK_EDGE_ask_finsiPiPS_", (int a0, int* a1, int** a2), (a0, a1, a2))                    \
    F(TK_EDGE_ask_geometry, "_Z20TK_EDGE_ask_geometryiPiP11TK_VECTOR_sP13TK_INTERVAL_sS_",                          \
      (int a0, int* a1, TK_VECTOR_s* a2, TK_INTERVAL_s* a3, int* a4), (a0, a1, a2, a3, a4))                         \
    F(TK_EDGE_ask_vertices, "_Z20TK_EDGE_ask_verticesiPi", (int a0, int* a1), (a0, a1))                             \
    F(TK_EDGE_is_smooth, "_Z17TK_EDGE_is_smoothidPi", (int a0, double a1, int* a2), (a0, a1, a2))                   \
    F(TK_ENTITY_ask_class, "_Z19TK_ENTITY_ask_classiPi", (int a0, int* a1), (a0, a1))                               \
    F(TK_ENTITY_delete, "_Z16TK_ENTITY_deleteiPKi", (int a0, const int* a1), (a0, a1))                              \
    F(TK_CIRCLE_create, "_Z16TK_CIRCLE_createPK14TK_CIRCLE_sf_sPi", (const TK_CIRCLE_sf_s* a0, int* a1), (a0, a1))  \
    F(TK_ENTITY_copy, "_Z14TK_ENTITY_copyiPi", (int a0, int* a1), (a0, a1))                                         \
    F(TK_PLANE_create, "_Z15TK_PLANE_createPK13TK_PLANE_sf_sPi", (const TK_PLANE_sf_s* a0, int* a1), (a0, a1))      \
    F(TK_PLANE_ask, "_Z12TK_PLANE_askiP13TK_PLANE_sf_s", (int a0, TK_PLANE_sf_s* a1), (a0, a1))                     \
    F(TK_SURF_make_sheet_body, "_Z23TK_SURF_make_sheet_bodyi10TK_UVBOX_sPi", (int a0, TK_UVBOX_s a1, int* a2),      \
      (a0, a1, a2))                                                                                                 \
    F(TK_SURF_offset, "_Z14TK_SURF_offsetid", (int a0, double a1), (a0, a1))                                        \
    F(TK_VECTOR_perpendicular, "_Z23TK_VECTOR_perpendicularPK11TK_VECTOR_sS1_PS_",                                  \
      (const TK_VECTOR_s* a0, const TK_VECTOR_s* a1, TK_VECTOR_s* a2), (a0, a1, a2))                                \
    F(TK_ENTITY_is, "_Z12TK_ENTITY_isiPi", (int a0, int* a1), (a0, a1))                                             \
    F(TK_FACE_ask_body, "_Z16TK_FACE_ask_bodyiPi", (int a0, int* a1), (a0, a1))                                     \
    F(TK_FACE_ask_edges, "_Z17TK_FACE_ask_edgesiPiPS_", (int a0, int* a1, int** a2), (a0, a1, a2))                  \
    F(TK_FACE_ask_loops, "_Z17TK_FACE_ask_loopsiPiPS_", (int a0, int* a1, int** a2), (a0, a1, a2))                  \
    F(TK_FACE_ask_surf, "_Z16TK_FACE_ask_surfiPi", (int a0, int* a1), (a0, a1))                                     \
    F(TK_FACE_find_blend_unders,                                                                                    \
      "_Z25TK_FACE_find_blend_undersiPK29TK_FACE_find_blend_unders_o_sP29TK_FACE_find_blend_unders_r_s",            \
      (int a0, const TK_FACE_find_blend_unders_o_s* a1, TK_FACE_find_blend_unders_r_s* a2), (a0, a1, a2))           \
    F(TK_FACE_find_blend_unders_r_f, "_Z29TK_FACE_find_blend_unders_r_fP29TK_FACE_find_blend_unders_r_s",           \
      (TK_FACE_find_blend_unders_r_s * a0), (a0))                                                                   \
    F(TK_FACE_find_extreme, "_Z20TK_FACE_find_extremeiPK11TK_VECTOR_sS1_S1_PS_",                                    \
      (int a0, const TK_VECTOR_s* a1, const TK_VECTOR_s* a2, const TK_VECTOR_s* a3, TK_VECTOR_s* a4),               \
      (a0, a1, a2, a3, a4))                                                                                         \
    F(TK_FACE_find_uvbox, "_Z18TK_FACE_find_uvboxiP10TK_UVBOX_s", (int a0, TK_UVBOX_s* a1), (a0, a1))               \
    F(TK_FACE_intersect_face, "_Z22TK_FACE_intersect_faceiiPiPS_PP13TK_INTERVAL_s",                                 \
      (int a0, int a1, int* a2, int** a3, TK_INTERVAL_s** a4), (a0, a1, a2, a3, a4))                                \
    F(TK_GEOM_range_local, "_Z19TK_GEOM_range_localiiPK12TK_range_o_sPiPP14TK_range_2_r_s",                         \
      (int a0, int a1, const TK_range_o_s* a2, int* a3, TK_range_2_r_s** a4), (a0, a1, a2, a3, a4))                 \
    F(TK_GEOM_range_local_vector,                                                                                   \
      "_Z26TK_GEOM_range_local_vectoriPK11TK_VECTOR_sPK12TK_range_o_sPiPP14TK_range_1_r_s",                         \
      (int a0, const TK_VECTOR_s* a1, const TK_range_o_s* a2, int* a3, TK_range_1_r_s** a4), (a0, a1, a2, a3, a4))  \
    F(TK_LOOP_ask_edges, "_Z17TK_LOOP_ask_edgesiPiPS_", (int a0, int* a1, int** a2), (a0, a1, a2))                  \
    F(TK_LOOP_ask_type, "_Z16TK_LOOP_ask_typeiPi", (int a0, int* a1), (a0, a1))                                     \
    F(TK_MEMORY_free, "_Z14TK_MEMORY_freePv", (void* a0), (a0))                                                     \
    F(TK_POINT_create, "_Z15TK_POINT_createPK13TK_POINT_sf_sPi", (const TK_POINT_sf_s* a0, int* a1), (a0, a1))      \
    F(TK_SPHERE_ask, "_Z13TK_SPHERE_askiP14TK_SPHERE_sf_s", (int a0, TK_SPHERE_sf_s* a1), (a0, a1))                 \
    F(TK_SPCURVE_ask, "_Z14TK_SPCURVE_askiP15TK_SPCURVE_sf_s", (int a0, TK_SPCURVE_sf_s* a1), (a0, a1))             \
    F(TK_SPUN_ask, "_Z11TK_SPUN_askiP12TK_SPUN_sf_s", (int a0, TK_SPUN_sf_s* a1), (a0, a1))                         \
    F(TK_SURF_ask_params, "_Z18TK_SURF_ask_paramsiP16TK_SURF_params_s", (int a0, TK_SURF_params_s* a1), (a0, a1))   \
    F(TK_SURF_intersect_surf, "_Z22TK_SURF_intersect_surfiiPK26TK_SURF_intersect_surf_o_sPiPP11TK_VECTOR_sS2_PS2_", \
      (int a0, int a1, const TK_SURF_intersect_surf_o_s* a2, int* a3, TK_VECTOR_s** a4, int* a5, int** a6),         \
      (a0, a1, a2, a3, a4, a5, a6))                                                                                 \
    F(TK_TOPOL_ask_body, "_Z17TK_TOPOL_ask_bodyiPi", (int a0, int* a1), (a0, a1))                                   \
    F(TK_TOPOL_find_box, "_Z17TK_TOPOL_find_boxiP8TK_BOX_s", (int a0, TK_BOX_s* a1), (a0, a1))                      \
    F(TK_TOPOL_range_geom, "_Z19TK_TOPOL_range_geomiiPK12TK_range_o_sPiP14TK_range_2_r_s",                          \
      (int a0, int a1, const TK_range_o_s* a2, int* a3, TK_range_2_r_s* a4), (a0, a1, a2, a3, a4))                  \
    F(TK_TOPOL_range_vector, "_Z21TK_TOPOL_range_vectoriPK11TK_VECTOR_sPK12TK_range_o_sPiP14TK_range_1_r_s",        \
      (int a0, const TK_VECTOR_s* a1, const TK_range_o_s* a2, int* a3, TK_range_1_r_s* a4), (a0, a1, a2, a3, a4))   \
    F(TK_TORUS_ask, "_Z12TK_TORUS_askiP13TK_TORUS_sf_s", (int a0, TK_TORUS_sf_s* a1), (a0, a1))                     \
    F(TK_CIRCLE_ask, "_Z13TK_CIRCLE_askiP14TK_CIRCLE_sf_s", (int a0, TK_CIRCLE_sf_s* a1), (a0, a1))                 \
    F(TK_GEOM_range, "_Z13TK_GEOM_rangeiiPK12TK_range_o_sPiP14TK_range_2_r_s",                                      \
      (int a0, int a1, const TK_range_o_s* a2, int* a3, TK_range_2_r_s* a4), (a0, a1, a2, a3, a4))                  \
    F(TK_ELLIPSE_ask, "_Z14TK_ELLIPSE_askiP15TK_ELLIPSE_sf_s", (int a0, TK_ELLIPSE_sf_s* a1), (a0, a1))             \
    F(TK_LINE_create, "_Z14TK_LINE_createPK12TK_LINE_sf_sPi", (const TK_LINE_sf_s* a0, int* a1), (a0, a1))          \
    F(TK_FIN_ask_loop, "_Z15TK_FIN_ask_loopiPi", (int a0, int* a1), (a0, a1))                                       \
    F(TK_FACE_is_uvbox, "_Z16TK_FACE_is_uvboxiPi", (int a0, int* a1), (a0, a1))                                     \
    F(TK_LOOP_ask_face, "_Z16TK_LOOP_ask_faceiPi", (int a0, int* a1), (a0, a1))                                     \
    F(TK_TOPOL_ask_length, "_Z19TK_TOPOL_ask_lengthiPKiPd", (int a0, const int* a1, double* a2), (a0, a1, a2))      \
    F(TK_GEOM_range_vector, "_Z20TK_GEOM_range_vectoriPK11TK_VECTOR_sPK12TK_range_o_sPiP14TK_range_1_r_s",          \
      (int a0, const TK_VECTOR_s* a1, const TK_range_o_s* a2, int* a3, TK_range_1_r_s* a4), (a0, a1, a2, a3, a4))   \
    F(TK_SURF_intersect_curve,                                                                                      \
      "_Z23TK_SURF_intersect_curveiiPK27TK_SURF_intersect_curve_o_sPiPP11TK_VECTOR_sPP7TK_UV_sPPdPS2_",             \
      (int a0, int a1, const TK_SURF_intersect_curve_o_s* a2, int* a3, TK_VECTOR_s** a4, TK_UV_s** a5, double** a6, \
       int** a7),                                                                                                   \
      (a0, a1, a2, a3, a4, a5, a6, a7))                                                                             \
    F(TK_FACE_contains_vectors, "_Z24TK_FACE_contains_vectorsiPK28TK_FACE_contains_vectors_o_sPPi",                 \
      (int a0, const TK_FACE_contains_vectors_o_s* a1, int** a2), (a0, a1, a2))                                     \
    F(TK_SURF_eval_with_normal, "_Z24TK_SURF_eval_with_normali7TK_UV_siiP11TK_VECTOR_sS1_",                         \
      (int a0, TK_UV_s a1, int a2, int a3, TK_VECTOR_s* a4, TK_VECTOR_s* a5), (a0, a1, a2, a3, a4, a5))             \
    F(TK_FACE_ask_oriented_surf, "_Z25TK_FACE_ask_oriented_surfiPiS_", (int a0, int* a1, int* a2), (a0, a1, a2))    \
    F(TK_SURF_parameterise_vector, "_Z27TK_SURF_parameterise_vectoriPK11TK_VECTOR_sP7TK_UV_s",                      \
      (int a0, const TK_VECTOR_s* a1, TK_UV_s* a2), (a0, a1, a2))                                                   \
    F(TK_TOPOL_range_array_vector,                                                                                  \
      "_Z27TK_TOPOL_range_array_vectoriPKiPK11TK_VECTOR_sPK12TK_range_o_sPiP14TK_range_1_r_s",                      \
      (int a0, const int* a1, const TK_VECTOR_s* a2, const TK_range_o_s* a3, int* a4, TK_range_1_r_s* a5),          \
      (a0, a1, a2, a3, a4, a5))                                                                                     \
    F(TK_SURF_eval, "_Z12TK_SURF_evali7TK_UV_siiP11TK_VECTOR_s",                                                    \
      (int a0, TK_UV_s a1, int a2, int a3, TK_VECTOR_s* a4), (a0, a1, a2, a3, a4))                                  \
    F(TK_SURF_ask_uvbox, "_Z17TK_SURF_ask_uvboxiP10TK_UVBOX_s", (int a0, TK_UVBOX_s* a1), (a0, a1))

// A trampoline: the kernel function `Name` (its mangled `Symbol`), forwarding its
// parameters to the one the kernel defines.
#define FIGUR_TK_TRAMPOLINE(Name, Symbol, Parameters, Arguments)       \
    __attribute__((visibility("hidden"))) TK_ERROR_t Name Parameters { \
        static KernelFunction function(Symbol);                        \
        return function.Get<decltype(&Name)>() Arguments;              \
    }
// Turns each entry of the list into a function definition. TK_EDGE_ask_curve, for instance, takes
// (int a0, int* a1) and returns function.Get<...>()(a0, a1): the parentheses around the arguments
// form the call and also keep their commas inside one macro argument. The definitions stand
// outside the unnamed namespace, since calls from the library's other objects must link to them.
// Each has its own static KernelFunction, built once on the first call even when several threads
// arrive together.
FIGUR_TK_KERNEL_FUNCTIONS(FIGUR_TK_TRAMPOLINE)
#undef FIGUR_TK_TRAMPOLINE

namespace {

// Second use of the same list, keeping only the symbol of each entry. The comma after it separates
// the array elements, and C++ accepts the one left after the last.
#define FIGUR_TK_SYMBOL(Name, Symbol, Parameters, Arguments) Symbol,
// Built from the list that also makes the trampolines, so a function added or removed there
// changes both together, in the same order.
const char* const kKernelFunctions[] = {FIGUR_TK_KERNEL_FUNCTIONS(FIGUR_TK_SYMBOL)};
#undef FIGUR_TK_SYMBOL

}  // namespace

// Only looks at the handle and never starts a load. It stays false after a failed attempt and
// becomes true whether the load came from LEGACY_load_kernel or from a first kernel call.
bool LEGACY_is_kernel_loaded() { return g_kernel.load(std::memory_order_acquire) != nullptr; }

// Brings the load forward, so a missing kernel raises here and not inside the first operation that
// needs it. The individual functions are still looked up on their own first calls, so a symbol
// missing from the kernel is not noticed here. Calling it again once the kernel is loaded costs
// one atomic read.
void LEGACY_load_kernel() { Kernel(); }

// Works without loading the kernel, since the names are compiled in. The array is static and stays
// owned by this library, so the caller must not free it.
const char* const* LEGACY_ask_kernel_functions(int* count) {
    // The count may be left out by passing null, but the array has no terminating null entry, so a
    // caller that walks it needs this number.
    if (count) *count = static_cast<int>(std::size(kKernelFunctions));
    return kKernelFunctions;
}

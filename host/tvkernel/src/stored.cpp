// Stored bodies: a body's shape to and from OpenCASCADE's binary boundary
// representation, and the body of a topology entity.
#include "internal.h"

#include <BinTools.hxx>

#include <climits>
#include <cstring>
#include <sstream>
#include <string>

using namespace tk;

TK_ERROR_t TK_TOPOL_ask_body(TK_ENTITY_t topol, TK_ENTITY_t* body) {
    if (!body) return TK_ERROR_null_argument;
    *body = 0;
    TK_ERROR_t err;
    Entity* e = get(topol, err);
    if (!e) return err;
    if (!is_topology_class(e->cls)) return TK_ERROR_wrong_class;
    *body = e->body;
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_BODY_write_to_memory(TK_ENTITY_t body, int* n_bytes, char** bytes) {
    if (n_bytes) *n_bytes = 0;
    if (bytes) *bytes = nullptr;
    if (!n_bytes || !bytes) return TK_ERROR_null_argument;
    TK_ERROR_t err;
    Entity* b = get_class(body, TK_CLASS_body, err);
    if (!b) return err;
    TK_GUARD_BEGIN
    std::ostringstream out(std::ios::out | std::ios::binary);
    // Geometry and topology only: no meshes, no normals.
    BinTools::Write(b->shape, out, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
    if (!out) return TK_ERROR_failed;
    const std::string form = std::move(out).str();
    if (form.size() > static_cast<std::size_t>(INT_MAX)) return TK_ERROR_failed;
    char* block = alloc_array<char>(form.size());
    std::memcpy(block, form.data(), form.size());
    *bytes = block;
    *n_bytes = static_cast<int>(form.size());
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_BODY_read_from_memory(int n_bytes, const char* bytes, TK_ENTITY_t* body) {
    if (!body) return TK_ERROR_null_argument;
    *body = 0;
    if (!bytes) return TK_ERROR_null_argument;
    if (n_bytes <= 0) return TK_ERROR_bad_value;
    TopoDS_Shape shape;
    try {
        std::istringstream in(std::string(bytes, static_cast<std::size_t>(n_bytes)), std::ios::in | std::ios::binary);
        BinTools::Read(shape, in);
        // Reading past the end leaves the stream failed; a shape made of part of
        // the form is no body.
        if (!in) return TK_ERROR_bad_value;
    } catch (const Standard_Failure&) {
        return TK_ERROR_bad_value;
    } catch (const std::bad_alloc&) {
        return TK_ERROR_bad_value;
    } catch (const std::exception&) {
        return TK_ERROR_bad_value;
    }
    if (shape.IsNull()) return TK_ERROR_bad_value;
    TK_GUARD_BEGIN
    // The same shape gives the same indexed maps: build_topology lists faces,
    // edges and vertices in the order TopExp::MapShapes meets them.
    *body = add_body(shape);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

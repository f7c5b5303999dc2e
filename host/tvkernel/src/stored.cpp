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
    if (!body) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "body null");
    *body = 0;
    TK_ERROR_t err;
    Entity* e = get(topol, err);
    if (!e) return err;
    if (!is_topology_class(e->cls))
        return RDEBUG_REFUSE(TK_ERROR_wrong_class, __func__, "entity %d of class %d is no topology", topol, e->cls);
    *body = e->body;
    return TK_ERROR_no_errors;
}

TK_ERROR_t TK_BODY_write_to_memory(TK_ENTITY_t body, int* n_bytes, char** bytes) {
    if (n_bytes) *n_bytes = 0;
    if (bytes) *bytes = nullptr;
    if (!n_bytes || !bytes) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "n_bytes or bytes null");
    TK_ERROR_t err;
    Entity* b = get_class(body, TK_CLASS_body, err);
    if (!b) return err;
    TK_GUARD_BEGIN
    std::ostringstream out(std::ios::out | std::ios::binary);
    // Geometry and topology only: no meshes, no normals.
    BinTools::Write(b->shape, out, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
    if (!out) return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "writing the stored form failed");
    const std::string form = std::move(out).str();
    if (form.size() > static_cast<std::size_t>(INT_MAX))
        return RDEBUG_REFUSE(TK_ERROR_failed, __func__, "stored form of %zu bytes beyond the int range", form.size());
    char* block = alloc_array<char>(form.size());
    std::memcpy(block, form.data(), form.size());
    *bytes = block;
    *n_bytes = static_cast<int>(form.size());
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

TK_ERROR_t TK_BODY_read_from_memory(int n_bytes, const char* bytes, TK_ENTITY_t* body) {
    if (!body) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "body null");
    *body = 0;
    if (!bytes) return RDEBUG_REFUSE(TK_ERROR_null_argument, __func__, "bytes null");
    if (n_bytes <= 0) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "%d bytes", n_bytes);
    // The reader trusts its input; a form it is not certain to read safely is
    // refused before it sees it, and what it makes is checked before any use.
    if (const std::string fault = stored_form_fault(bytes, static_cast<std::size_t>(n_bytes)); !fault.empty())
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "stored form of %d bytes refused: %s", n_bytes,
                             fault.c_str());
    TopoDS_Shape shape;
    try {
        std::istringstream in(std::string(bytes, static_cast<std::size_t>(n_bytes)), std::ios::in | std::ios::binary);
        BinTools::Read(shape, in);
        // Reading past the end leaves the stream failed; a shape made of part of
        // the form is no body.
        if (!in) return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "stored form of %d bytes ends early", n_bytes);
        if (const std::string fault = read_shape_fault(shape); !fault.empty())
            return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "stored form of %d bytes holds no body: %s", n_bytes,
                                 fault.c_str());
    } catch (const Standard_Failure& failure) {
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "stored form unreadable: %s %s",
                             failure.DynamicType()->Name(), failure.GetMessageString());
    } catch (const std::bad_alloc&) {
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "out of memory reading %d bytes", n_bytes);
    } catch (const std::exception& failure) {
        return RDEBUG_REFUSE(TK_ERROR_bad_value, __func__, "stored form unreadable: %s", failure.what());
    }
    TK_GUARD_BEGIN
    // The same shape gives the same indexed maps: build_topology lists faces,
    // edges and vertices in the order TopExp::MapShapes meets them.
    *body = add_body(shape);
    return TK_ERROR_no_errors;
    TK_GUARD_END
}

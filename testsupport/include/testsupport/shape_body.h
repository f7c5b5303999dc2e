// A kernel body made from an OpenCASCADE shape: the shape written in the binary
// form the kernel stores bodies in and read back through the kernel's own
// reader, with every check it applies to a stored body. Lets tests and
// benchmarks build models (extrusions, booleans) the kernel cannot make itself.
// The other way, the OpenCASCADE shape of a kernel body read from the kernel's
// stored form, gives references the very faces the kernel holds.
// Needs `testsupport_kernel` and OpenCASCADE's TKBRep.
#pragma once

#include <BinTools.hxx>
#include <TopoDS_Shape.hxx>

#include <sstream>
#include <string>

#include "tvkernel/tvkernel.h"

namespace testsupport {

// The kernel body of the shape; 0 when the kernel refuses its stored form.
inline int BodyOfShape(const TopoDS_Shape& shape) {
    std::ostringstream out(std::ios::out | std::ios::binary);
    BinTools::Write(shape, out, Standard_False, Standard_False, BinTools_FormatVersion_CURRENT);
    const std::string form = std::move(out).str();
    int body = 0;
    if (TK_BODY_read_from_memory(static_cast<int>(form.size()), form.data(), &body) != TK_ERROR_no_errors) return 0;
    return body;
}

// The OpenCASCADE shape of a kernel body, read from the body's stored form; a
// null shape when the kernel cannot write it.
inline TopoDS_Shape ShapeOfBody(int body) {
    int n = 0;
    char* bytes = nullptr;
    TopoDS_Shape shape;
    if (TK_BODY_write_to_memory(body, &n, &bytes) != TK_ERROR_no_errors) return shape;
    std::istringstream in(std::string(bytes, bytes + n), std::ios::in | std::ios::binary);
    TK_MEMORY_free(bytes);
    BinTools::Read(shape, in);
    return shape;
}

}  // namespace testsupport

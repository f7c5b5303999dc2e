// The demo: the library's classes are registered when it loads; the demo builds a
// part (a root object group) of orientation matrices, saves it to a file in a fresh
// temporary directory, loads the file back as a second part, and prints what each
// part holds. It fails (exit status 1) when the reloaded part differs. It then
// builds a block, a cylinder and a loft in the solid-modelling kernel (sizes in
// millimetres, scaled to the kernel's metres) and prints their topology and boxes.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_persist.h"
#include "core/MATRIX.h"
#include "core/figur_register_schemas.h"
#include "numera/tol.h"
#include "tvkernel/tvkernel.h"

namespace {

struct Axes {
    const char* label;
    double values[6];  // X axis, then Y axis
};

// Unit X and Y axes of a rotation by `degrees` about Z, then about X.
Axes Rotated(const char* label, double aboutZ, double aboutX) {
    const double kRadians = 3.14159265358979323846 / 180.0;
    const double cz = std::cos(aboutZ * kRadians), sz = std::sin(aboutZ * kRadians);
    const double cx = std::cos(aboutX * kRadians), sx = std::sin(aboutX * kRadians);
    // Rows of Rx * Rz: X = (cz, sz, 0) turned about X; Y = (-sz, cz, 0) turned about X.
    return {label, {cz, sz * cx, sz * sx, -sz, cz * cx, cz * sx}};
}

// Adding 0.0 turns a negative zero into zero, so that printed values read plainly.
double Plain(double v) { return v + 0.0; }

void PrintPart(OM_rog_t part) {
    std::printf("part \"%s\": %d object(s)\n", OM_ask_root_object_group_name(part), OM_ask_root_object_group_size(part));
    for (tag_t tag = OM_cycle_root_object_group(part, 0); tag != 0; tag = OM_cycle_root_object_group(part, tag)) {
        Orvo::OM::Object* object = TAG_ask_pointer_of_tag(tag);
        std::printf("  tag %-6u class %s", tag, OM_ask_class_name(object->GetClassId()));
        if (auto* matrix = Orvo::OM::TagToPointer<Orvo::MATRIX>(tag)) {
            double e[6];
            matrix->GetElems(e);
            // Z is not stored: it is X x Y.
            const double z[3] = {e[1] * e[5] - e[2] * e[4], e[2] * e[3] - e[0] * e[5], e[0] * e[4] - e[1] * e[3]};
            std::printf("\n    X (%9.6f %9.6f %9.6f)  Y (%9.6f %9.6f %9.6f)  Z (%9.6f %9.6f %9.6f)",
                        Plain(e[0]), Plain(e[1]), Plain(e[2]), Plain(e[3]), Plain(e[4]), Plain(e[5]),
                        Plain(z[0]), Plain(z[1]), Plain(z[2]));
        }
        std::printf("\n");
    }
}

bool SameMatrices(OM_rog_t a, OM_rog_t b) {
    if (OM_ask_root_object_group_size(a) != OM_ask_root_object_group_size(b)) return false;
    tag_t ta = OM_cycle_root_object_group(a, 0);
    tag_t tb = OM_cycle_root_object_group(b, 0);
    for (; ta != 0 && tb != 0; ta = OM_cycle_root_object_group(a, ta), tb = OM_cycle_root_object_group(b, tb)) {
        auto* ma = Orvo::OM::TagToPointer<Orvo::MATRIX>(ta);
        auto* mb = Orvo::OM::TagToPointer<Orvo::MATRIX>(tb);
        if (ma == nullptr || mb == nullptr) return false;
        double ea[6], eb[6];
        ma->GetElems(ea);
        mb->GetElems(eb);
        for (int i = 0; i < 6; ++i) {
            if (ea[i] != eb[i]) return false;  // stored doubles come back bit for bit
        }
    }
    return ta == 0 && tb == 0;
}

// Faces, edges and vertices of a kernel body and its box in part units.
struct BodyCounts {
    int faces = 0, edges = 0, vertices = 0;
};

BodyCounts PrintBody(const char* label, int body) {
    BodyCounts c;
    int* list = nullptr;
    TK_BODY_ask_faces(body, &c.faces, &list);
    TK_MEMORY_free(list);
    TK_BODY_ask_edges(body, &c.edges, &list);
    TK_MEMORY_free(list);
    TK_BODY_ask_vertices(body, &c.vertices, &list);
    TK_MEMORY_free(list);
    TK_BOX_s box{};
    TK_TOPOL_find_box(body, &box);
    double mm[6];
    for (int i = 0; i < 6; ++i) {
        mm[i] = box.coord[i] * pxsfac.kernel_to_part;
        if (std::fabs(mm[i]) < 0.005) mm[i] = 0.0;  // prints as 0.00, not -0.00
    }
    std::printf("%-9s %d faces, %2d edges, %d vertices; box (%6.2f %6.2f %6.2f) to (%6.2f %6.2f %6.2f) mm\n", label, c.faces, c.edges,
                c.vertices, mm[0], mm[1], mm[2], mm[3], mm[4], mm[5]);
    return c;
}

// A block, a cylinder and a loft between two circles; true when each has the
// topology it should.
bool KernelBodies() {
    PXSFAC_set_part_to_kernel(0.001);  // millimetre part, metre kernel
    const double k = pxsfac.part_to_kernel;
    const TK_AXIS2_sf_s frame{{{0, 0, 0}}, {{0, 0, 1}}, {{1, 0, 0}}};
    int block = 0, cylinder = 0, loft = 0;
    bool ok = TK_BODY_create_solid_block(20 * k, 10 * k, 5 * k, &frame, &block) == TK_ERROR_no_errors;
    ok = ok && TK_BODY_create_solid_cyl(5 * k, 20 * k, &frame, &cylinder) == TK_ERROR_no_errors;
    int circles[2] = {0, 0};
    for (int i = 0; i < 2 && ok; ++i) {
        const TK_CIRCLE_sf_s c{{{{0, 0, 30 * k * i}}, {{0, 0, 1}}, {{1, 0, 0}}}, (10 - 4 * i) * k};
        ok = TK_CIRCLE_create(&c, &circles[i]) == TK_ERROR_no_errors;
    }
    ok = ok && TK_BODY_make_lofted(2, circles, &loft) == TK_ERROR_no_errors;
    if (!ok) {
        std::printf("kernel bodies could not be made\n");
        return false;
    }
    const BodyCounts b = PrintBody("block", block), c = PrintBody("cylinder", cylinder), l = PrintBody("loft", loft);
    int all[5] = {block, cylinder, loft, circles[0], circles[1]};
    TK_ENTITY_delete(5, all);
    // No seam or pole edges: a cylinder and a frustum have three faces and two ring edges.
    return b.faces == 6 && b.edges == 12 && b.vertices == 8 && c.faces == 3 && c.edges == 2 && l.faces == 3 && l.edges == 2;
}

}  // namespace

int main() {
    try {
        std::printf("schemas registered at load: %s; class Orvo::MATRIX has id %d, number %u\n",
                    FIGUR_ask_schemas_registered() ? "yes" : "no", Orvo::MATRIXClassId,
                    OM_ask_class_number(Orvo::MATRIXClassId));
        if (!FIGUR_ask_schemas_registered()) return 1;

        OM_rog_t part = OM_create_root_object_group("demo_part");
        const Axes axes[] = {Rotated("identity", 0, 0), Rotated("30 degrees about Z", 30, 0),
                             Rotated("45 about Z, then 60 about X", 45, 60)};
        for (const Axes& a : axes) {
            Orvo::MATRIX* matrix = Orvo::MATRIXFactory::Create();
            matrix->SetElems(a.values);
            OM_add_to_root_object_group(part, matrix);
            std::printf("created matrix %u: %s\n", OM_ask_object_tag(matrix), a.label);
        }
        PrintPart(part);

        // A fresh directory of our own: no other process can have placed a file there.
        std::string dir = (std::filesystem::temp_directory_path() / "figur_demo_XXXXXX").string();
        if (::mkdtemp(dir.data()) == nullptr) {
            std::perror("figur_demo: cannot create a temporary directory");
            return 1;
        }
        const std::string file = dir + "/demo_part.prt";
        OM_save_root_object_group(part, file.c_str());
        std::printf("saved to %s (%ju bytes)\n", file.c_str(),
                    static_cast<std::uintmax_t>(std::filesystem::file_size(file)));

        OM_rog_t reloaded = OM_load_root_object_group(file.c_str(), "demo_part_reloaded");
        PrintPart(reloaded);
        const bool same = SameMatrices(part, reloaded);
        std::printf("reloaded part %s the saved one\n", same ? "matches" : "DIFFERS FROM");

        OM_delete_root_object_group(reloaded);
        OM_delete_root_object_group(part);
        std::filesystem::remove_all(dir);
        const bool bodies = KernelBodies();
        return same && bodies ? 0 : 1;
    } catch (const Orvo::Error::Severe& e) {
        std::fprintf(stderr, "figur_demo: error %d: %s\n", e.Code(), e.what());
        return 1;
    }
}

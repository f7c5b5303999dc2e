// The demo: the library's classes are registered when it loads; the demo builds a
// part (a root object group) of orientation matrices, saves it to a file in a fresh
// temporary directory, loads the file back as a second part, and prints what each
// part holds. It fails (exit status 1) when the reloaded part differs.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "MATRIX.h"
#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om.h"
#include "bedrock/om_persist.h"
#include "figur_register_schemas.h"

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
        return same ? 0 : 1;
    } catch (const Orvo::Error::Severe& e) {
        std::fprintf(stderr, "figur_demo: error %d: %s\n", e.Code(), e.what());
        return 1;
    }
}

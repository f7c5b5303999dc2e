// The builder of a datum plane: an object of the part that holds the plane it
// builds.
#include "solidshape/dplane_builder.h"

#include "docu/om_table.h"

// Registers a builder class that carries one reference to a plane, then offers a call to create
// such an object in a part and a query that reads the plane back. The registrant ties the class id
// to the attribute table, the creation function and the size function. Both calls rely on that
// class id and on planeAttId, so the class has to be registered before either is used.
int DPLANE_BUILDER1ClassId = 0;

namespace {

namespace OM = Orvo::OM;

class DatumPlaneBuilder : public OM::TaggedObject {
public:
    static OM::AttributeId planeAttId;
    tag_t m_plane;

protected:
    friend struct Orvo::Docu::ClassAccess;
    DatumPlaneBuilder(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
};

OM::AttributeId DatumPlaneBuilder::planeAttId;

const char* const kSchemaNames[] = {"SOLIDSHAPE", "Orvo::SOLIDSHAPE"};

OM::ClassAttributeStruct g_atts[] = {
    Orvo::Docu::AttributeEntry(&DPLANE_BUILDER1ClassId, &DatumPlaneBuilder::planeAttId, "plane", 1101,
                               OM_FIELD_OFFSET(DatumPlaneBuilder, m_plane), OM::kTypeTag, OM::kAttReference),
};

OM::ClassRegistrant g_builder("Orvo::DPLANE_BUILDER1", 0, nullptr, &DPLANE_BUILDER1ClassId, 1100, 0, 1, g_atts,
                              "Orvo::OM::TaggedObject", "Orvo::SOLIDSHAPE", 2, kSchemaNames, 1,
                              Orvo::Docu::ClassAccess::Create<DatumPlaneBuilder>,
                              Orvo::Docu::ClassAccess::Size<DatumPlaneBuilder>, nullptr, nullptr);

}  // namespace

tag_t DPLANE_BUILDER1_create(tag_t part, tag_t plane) {
    OM::Object* builder = OM_create_object(DPLANE_BUILDER1ClassId);
    // The builder joins the root object group of the part's own object, so the part tag must
    // resolve to a live object here.
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), builder);
    OM_set_tag(builder, DatumPlaneBuilder::planeAttId, plane);
    return OM_ask_object_tag(builder);
}

tag_t DPLANE_BUILDER1_ask_plane(tag_t builder) {
    const OM::Object* o = TAG_ask_pointer_of_tag(builder);
    // The order matters: a null pointer or a stub is turned away before its class id is asked for.
    // Objects of derived classes pass as well.
    if (!o || OM_is_stub(o) || !OM::IsSubClass(o->GetClassId(), DPLANE_BUILDER1ClassId)) return NULL_TAG;
    return OM_ask_tag(o, DatumPlaneBuilder::planeAttId);
}

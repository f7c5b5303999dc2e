// The constraint records of datum-plane features: the parameters class that
// names the datum plane, and the reader and writer the datum planes install.
#include "solidshape/datum_constr.h"

#include "bedrock/debug.h"
#include "docu/om_table.h"
#include "timeline/refs.h"

// Ties the parameters of a datum-plane feature to its datum plane and carries constraint records
// between the two. The parameters object stores only the tag of the plane; the record is read and
// written through two installed functions. Each get or replace call first resolves parameters to
// plane, then checks that its service is installed, then calls it. The services have to be
// installed before the first such call, or it is refused.
int DATUM_PLANE_PARMSClassId = 0;
int ABS_DPLANE_PARMSClassId = 0;

namespace {

namespace OM = Orvo::OM;

// Its single stored attribute is the datum plane, registered through dplaneAttId and the offset of
// m_dplane. The constructor is protected, so objects are made through ClassAccess.
class DatumPlaneParms : public Orvo::FEATURE_PARMS {
public:
    static OM::AttributeId dplaneAttId;
    tag_t m_dplane;

protected:
    friend struct Orvo::Docu::ClassAccess;
    DatumPlaneParms(int classId, void* omData) : Orvo::FEATURE_PARMS(classId, omData) {}
};

// Adds no attribute of its own; the inherited one holds the plane, which lets the create and ask
// functions treat both classes alike.
class AbsoluteDatumPlaneParms : public DatumPlaneParms {
protected:
    friend struct Orvo::Docu::ClassAccess;
    AbsoluteDatumPlaneParms(int classId, void* omData) : DatumPlaneParms(classId, omData) {}
};

OM::AttributeId DatumPlaneParms::dplaneAttId;

const char* const kSchemaNames[] = {"SOLIDSHAPE", "Orvo::SOLIDSHAPE"};

// Statics of one source file are initialised in the order written, so this table has to stay above
// the registrant that takes it.
OM::ClassAttributeStruct g_atts[] = {
    Orvo::Docu::AttributeEntry(&DATUM_PLANE_PARMSClassId, &DatumPlaneParms::dplaneAttId, "dplane", 301,
                               OM_FIELD_OFFSET(DatumPlaneParms, m_dplane), OM::kTypeTag, OM::kAttReference),
};

OM::ClassRegistrant g_datumPlane("Orvo::DATUM_PLANE_PARMS", 0, nullptr, &DATUM_PLANE_PARMSClassId, 300, 0, 1, g_atts,
                                 "Orvo::FEATURE_PARMS", "Orvo::SOLIDSHAPE", 2, kSchemaNames, 1,
                                 Orvo::Docu::ClassAccess::Create<DatumPlaneParms>,
                                 Orvo::Docu::ClassAccess::Size<DatumPlaneParms>, nullptr, nullptr);
// Names DATUM_PLANE_PARMS as its parent, so it follows that class's registrant. It has no
// attribute table, hence the 0 and the null pointer.
OM::ClassRegistrant g_absoluteDatumPlane("Orvo::ABS_DPLANE_PARMS", 0, nullptr, &ABS_DPLANE_PARMSClassId, 310, 0, 0,
                                         nullptr, "Orvo::DATUM_PLANE_PARMS", "Orvo::SOLIDSHAPE", 2, kSchemaNames, 1,
                                         Orvo::Docu::ClassAccess::Create<AbsoluteDatumPlaneParms>,
                                         Orvo::Docu::ClassAccess::Size<AbsoluteDatumPlaneParms>, nullptr, nullptr);

DATUM_CONSTR_record_reader_fn_t g_reader = nullptr;
DATUM_CONSTR_record_writer_fn_t g_writer = nullptr;

// Null for a tag without an object, for a stub and for an object of another class. Parameters of
// the absolute class pass, being a subclass. The null test has to come first, as the later ones
// use the object.
OM::Object* LiveParms(tag_t parms) {
    OM::Object* o = TAG_ask_pointer_of_tag(parms);
    if (!o || OM_is_stub(o) || !OM::IsSubClass(o->GetClassId(), DATUM_PLANE_PARMSClassId)) return nullptr;
    return o;
}

}  // namespace

namespace {

// The object joins the root object group of the part before its plane is set. dplaneAttId serves
// either class id, since the absolute class inherits the attribute.
tag_t CreateParms(int classId, tag_t part, tag_t dplane) {
    OM::Object* parms = OM_create_object(classId);
    OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), parms);
    OM_set_tag(parms, DatumPlaneParms::dplaneAttId, dplane);
    return OM_ask_object_tag(parms);
}

}  // namespace

tag_t DATUM_PLANE_PARMS_create(tag_t part, tag_t dplane) { return CreateParms(DATUM_PLANE_PARMSClassId, part, dplane); }

tag_t ABS_DPLANE_PARMS_create(tag_t part, tag_t dplane) { return CreateParms(ABS_DPLANE_PARMSClassId, part, dplane); }

// NULL_TAG has two causes here: the tag names no loaded datum-plane parameters, or they hold no
// plane. The callers below refuse both with the same error.
tag_t DATUM_PLANE_PARMS_ask_dplane(tag_t parms) {
    const OM::Object* o = LiveParms(parms);
    return o ? OM_ask_tag(o, DatumPlaneParms::dplaneAttId) : NULL_TAG;
}

// Both services are replaced together; passing null for one makes the calls that need it refuse
// with the no-services error.
void DATUM_CONSTR_set_record_services(DATUM_CONSTR_record_reader_fn_t reader, DATUM_CONSTR_record_writer_fn_t writer) {
    g_reader = reader;
    g_writer = writer;
}

void DATUM_CONSTR_ask_record_services(DATUM_CONSTR_record_reader_fn_t* reader,
                                      DATUM_CONSTR_record_writer_fn_t* writer) {
    *reader = g_reader;
    *writer = g_writer;
}

// The record is initialised before anything can fail, so every refusal leaves the caller an empty
// record and not its old content.
int DATUM_CONSTR_get_constraint_data(tag_t parms, bool /*asReferences*/, CONSTR_MNGMT_data_t* record) {
    CONSTR_MNGMT_init_data(record);
    const tag_t dplane = DATUM_PLANE_PARMS_ask_dplane(parms);
    if (dplane == NULL_TAG)
        return RDEBUG_REFUSE(DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE, "DATUM_CONSTR_get_constraint_data",
                             "parameters %u name no datum plane", parms);
    if (!g_reader)
        return RDEBUG_REFUSE(DATUM_CONSTR_ERR_NO_SERVICES, "DATUM_CONSTR_get_constraint_data",
                             "no record reader installed");
    const int error = g_reader(dplane, record);
    if (error != 0) {
        // The reader may have filled part of the record before failing; it is reset so that no
        // half-read constraints reach the caller.
        CONSTR_MNGMT_init_data(record);
        return RDEBUG_REFUSE(error, "DATUM_CONSTR_get_constraint_data", "datum plane %u: reader answered %d", dplane,
                             error);
    }
    return 0;
}

int DATUM_CONSTR_replace_constraint_data(tag_t parms, const CONSTR_MNGMT_data_t* record) {
    const tag_t dplane = DATUM_PLANE_PARMS_ask_dplane(parms);
    if (dplane == NULL_TAG || !record)
        return RDEBUG_REFUSE(DATUM_CONSTR_ERR_NOT_A_DATUM_PLANE, "DATUM_CONSTR_replace_constraint_data",
                             "parameters %u name no datum plane, or no record", parms);
    if (!g_writer)
        return RDEBUG_REFUSE(DATUM_CONSTR_ERR_NO_SERVICES, "DATUM_CONSTR_replace_constraint_data",
                             "no record writer installed");
    // An error of the writer goes back to the caller unchanged, as the reader's does.
    const int error = g_writer(dplane, record);
    return error == 0 ? 0
                      : RDEBUG_REFUSE(error, "DATUM_CONSTR_replace_constraint_data",
                                      "datum plane %u: writer answered %d", dplane, error);
}

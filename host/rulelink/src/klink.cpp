// The link base, rule-language attribute tables, rule values of instances, the
// registry of link classes and host-pointer rule texts.
#include "rulelink/klink.h"

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "bedrock/error.h"
#include "bedrock/memory.h"
#include "bedrock/om_copy.h"
#include "docu/part.h"
#include "numera/mtx.h"
#include "numera/tol.h"
#include "display_rule_attributes.h"

using namespace Orvo;

namespace {

// Drawn entities answer their display attributes once this library is loaded.
const bool g_displayAttributesInstalled = (KLINK_install_display_attributes(), true);

// The instances' class is fetched once per session: tokens never change.
constexpr int kTokenVersion = 1;

// Null for a tag without an object, for a stub and for an object of another class, so callers may
// read the attributes of what they get.
IM::Instance* LiveInstance(tag_t tag) {
    OM::Object* o = TAG_ask_pointer_of_tag(tag);
    if (!o || OM_is_stub(o) || !OM::IsSubClass(o->GetClassId(), IM_InstanceClassId)) return nullptr;
    return static_cast<IM::Instance*>(o);
}

// The rows point at token variables that are filled on demand, so they must be filled before the
// comparison.
const KLINK_attribute_s* RowOf(KLINK_class_t* table, int token) {
    KLINK_ask_tokens(table);
    for (int i = 0; i < table->count; ++i)
        if (*table->rows[i].token == token) return &table->rows[i];
    return nullptr;
}

// Reads or writes through a row: the shared checks of both directions.
int Access(KLINK_class_t* table, OM::Object* hostObject, int token, IM::InstanceValue* value, bool* handled,
           bool write) {
    // Cleared before the argument checks, so the caller can read it after a refusal as well.
    if (handled) *handled = false;
    if (!table || !hostObject || !value || !handled) return KLINK_ERR_bad_argument;
    const KLINK_attribute_s* row = RowOf(table, token);
    // Success with handled still false means the token is not in this table, and the caller may
    // try another one. Once a row is found, handled stays true even when an error follows.
    if (!row) return 0;
    *handled = true;
    // Checked before the call, so a reader or writer receives a value of the kind its row
    // declares.
    if (value->Kind() != row->kind) return KLINK_ERR_wrong_kind;
    KLINK_attribute_fn_t fn = write ? row->writer : row->reader;
    if (!fn) return KLINK_ERR_read_only;
    return fn(hostObject, value);
}

// An element may name several applications separated by bars: "A|B" and "C" give A, B and C. Empty
// pieces, as in "A||B", are dropped, and a null array or element adds nothing.
std::vector<std::string> SplitApplications(int count, const char* const* applications) {
    std::vector<std::string> out;
    for (int i = 0; applications && i < count; ++i) {
        std::stringstream all(applications[i] ? applications[i] : "");
        std::string one;
        while (std::getline(all, one, '|'))
            if (!one.empty()) out.push_back(one);
    }
    return out;
}

}  // namespace

// ---- KLINK ----------------------------------------------------------------------------

namespace Orvo {

// The base class lists no attributes and leaves the caller's count and arrays as they are.
void KLINK::ask_kbe_attributes(int* /*count*/, int** /*tokens*/, int** /*kinds*/) {}

// Links the instance without a host object; klink_update creates that later.
void KLINK::initialize(IM::Instance* instance) { init_klink(instance, nullptr); }

OM::Object* KLINK::ask_object_in_part(IM::Instance* instance) {
    if (!instance) return nullptr;
    return TAG_ask_pointer_of_tag(PART_ask_rm_part_of_part(PART_ask_part_of_object(OM_ask_object_tag(instance))));
}

// Link classes that make their own host object must override this, because klink_update calls it
// when there is none. No value is returned after the raise, so ERROR_raise must not come back.
OM::Object* KLINK::create_zw_object() {
    ERROR_raise(__FILE__, __LINE__, Error::kAbstractMethodCode,
                "Attempt to invoke abstract method KLINK::create_zw_object on &%p of class %s",
                static_cast<void*>(this), OM_ask_class_name(GetClassId()));
}

// klink_update calls this after storing a newly made object; the base class has nothing to draw.
void KLINK::display_zw_object() {}

// Two values are equal when they have the same kind and each component agrees within the
// tolerance. Kinds other than number, point and vector are reported as different, even for a value
// compared with itself.
bool KLINK::is_equal(int /*attribute*/, const IM::InstanceValue* a, const IM::InstanceValue* b) {
    if (!a || !b || a->Kind() != b->Kind()) return false;
    // Values are the same when they agree to the system tolerance.
    auto same = [](const double* x, const double* y, int n) {
        for (int i = 0; i < n; ++i)
            if (!(std::fabs(x[i] - y[i]) <= EQ_ask_systol())) return false;
        return true;
    };
    switch (a->Kind()) {
    case IM::kKindNumber: {
        const double x = static_cast<const IM::NumberInstanceValue*>(a)->GetValue();
        const double y = static_cast<const IM::NumberInstanceValue*>(b)->GetValue();
        return same(&x, &y, 1);
    }
    case IM::kKindPoint:
        // The temporary points live until the end of the full expression, so both data pointers
        // stay valid during the call.
        return same(static_cast<const IM::PointInstanceValue*>(a)->GetPoint().data(),
                    static_cast<const IM::PointInstanceValue*>(b)->GetPoint().data(), 3);
    case IM::kKindVector:
        return same(static_cast<const IM::VectorInstanceValue*>(a)->GetVector().data(),
                    static_cast<const IM::VectorInstanceValue*>(b)->GetVector().data(), 3);
    default: return false;
    }
}

// Brings the link up to date by creating its host object if it lacks one; an object already there
// is not rebuilt. Nothing is done while the instance is absent or a stub, or when its class no
// longer matches the link.
OM::UpdateResult KLINK::klink_update() {
    OM::Object* instance = ask_im_object();
    if (!instance || OM_is_stub(instance)) return OM::kUpdateResultNone;
    if (change_type()) return OM::kUpdateResultNone;
    // A read-only link counts as up to date, and no object is created for it.
    if (KLINK_is_read_only(this)) return OM::kUpdateResultDone;
    // Must be the variant without update: ask_zw_object would call this method again, without end.
    if (!ask_zw_object_no_update()) {
        OM::Object* made = create_zw_object();
        if (made) {
            // Stored before the display call, so an override of display_zw_object can reach the
            // object through the link. If nothing was made, the link stays empty and the next
            // update tries again.
            OM::SetReferencedObject(this, zw_objectAttId, made);
            display_zw_object();
        }
    }
    return OM::kUpdateResultDone;
}

// Sets both references and records the instance's class name, which change_type later compares
// with the current one. Either argument may be null.
void KLINK::init_klink(IM::Instance* instance, OM::Object* hostObject) {
    OM::SetReferencedObject(this, im_objectAttId, instance);
    OM::SetReferencedObject(this, zw_objectAttId, hostObject);
    OM_set_string(this, ruleClassAttId, instance ? instance->ask_class_name() : nullptr);
    // A link that is already in a group stays there; otherwise it joins the group of its instance,
    // if that has one.
    if (instance && OM_ask_root_object_group(this) == 0) {
        if (OM_rog_t group = OM_ask_root_object_group(instance)) OM_add_to_root_object_group(group, this);
    }
}

OM::Object* KLINK::ask_im_object() const { return TAG_ask_pointer_of_tag(OM_ask_tag(this, im_objectAttId)); }

// Creates the object on demand. The result can still be null, for instance for a read-only link
// that has no object yet.
OM::Object* KLINK::ask_zw_object() {
    if (!ask_zw_object_no_update()) klink_update();
    return ask_zw_object_no_update();
}

OM::Object* KLINK::ask_zw_object_no_update() const { return TAG_ask_pointer_of_tag(OM_ask_tag(this, zw_objectAttId)); }

// Compares the class name recorded by init_klink with the instance's present one: linked as
// "Block" and now "Cylinder" gives true, as does an instance that has lost its class name. Without
// a live instance or a recorded name there is nothing to compare, and the answer is false.
bool KLINK::change_type() const {
    const IM::Instance* instance = LiveInstance(OM_ask_tag(this, im_objectAttId));
    const char* linked = OM_ask_string(this, ruleClassAttId);
    if (!instance || !linked) return false;
    const char* now = instance->ask_class_name();
    return !now || std::strcmp(now, linked) != 0;
}

void KLINK::set_read_only(bool readOnly) { OM_set_logical(this, readOnlyAttId, readOnly); }

}  // namespace Orvo

// ---- Tables ---------------------------------------------------------------------------

void KLINK_ask_tokens(KLINK_class_t* table) {
    // The version marks a table as filled, so the names are looked up once per table.
    if (!table || table->version == kTokenVersion) return;
    for (int i = 0; i < table->count; ++i)
        if (table->rows[i].token) *table->rows[i].token = DFK_get_token(table->rows[i].name);
    table->version = kTokenVersion;
}

// Appends the table's rows to what the caller has listed. Both arrays may move, so they must come
// from the SM allocator and the old pointers must not be used afterwards.
void KLINK_ask_attributes(KLINK_class_t* table, int* count, int** tokens, int** kinds) {
    if (!table || !count || !tokens || !kinds || table->count <= 0) return;
    KLINK_ask_tokens(table);
    // With one attribute listed and a table of two rows, n is 3 and the rows go to positions 1 and
    // 2. The caller's count is raised last because the loop still needs the old one as its offset.
    const int n = *count + table->count;
    *tokens = static_cast<int*>(SM_realloc(*tokens, sizeof(int) * static_cast<std::size_t>(n)));
    *kinds = static_cast<int*>(SM_realloc(*kinds, sizeof(int) * static_cast<std::size_t>(n)));
    for (int i = 0; i < table->count; ++i) {
        (*tokens)[*count + i] = *table->rows[i].token;
        (*kinds)[*count + i] = table->rows[i].kind;
    }
    *count = n;
}

// The value is supplied by the caller and must already have the row's kind; the reader fills it
// in.
int KLINK_ask_attribute_value(KLINK_class_t* table, OM::Object* hostObject, int token, IM::InstanceValue* value,
                              bool* handled) {
    return Access(table, hostObject, token, value, handled, false);
}

int KLINK_set_attribute_value(KLINK_class_t* table, OM::Object* hostObject, int token, IM::InstanceValue* value,
                              bool* handled) {
    return Access(table, hostObject, token, value, handled, true);
}

// ---- Rule values, registry, texts -----------------------------------------------------

IM::InstanceValue* KLINK_ask_value_of_rule(IM::Instance* instance, int token, bool* temporary) {
    // Cleared first, so it is also right when null is returned.
    if (temporary) *temporary = false;
    const IM::InstanceValue* own = instance ? instance->ask_rule(token) : nullptr;
    if (!own) return nullptr;
    if (temporary) *temporary = true;
    // The caller gets a copy and must delete it, as the temporary flag says; the instance's own
    // value stays untouched.
    return static_cast<IM::InstanceValue*>(OM_copy_object(own));
}

namespace {

// A rule's number (kind kKindNumber, one value) or vector (kKindVector, three),
// copied out of the instance; the copy is deleted.
int RuleValues(IM::Instance* instance, int token, int kind, double* out) {
    bool temporary = false;
    IM::InstanceValue* value = KLINK_ask_value_of_rule(instance, token, &temporary);
    if (!value) return KLINK_ERR_no_value;
    // Stays in place unless one of the two branches recognises the kind.
    int status = KLINK_ERR_wrong_kind;
    if (value->Kind() == kind && kind == IM::kKindNumber) {
        *out = static_cast<IM::NumberInstanceValue*>(value)->GetValue();
        status = 0;
    } else if (value->Kind() == kind && kind == IM::kKindVector) {
        const Math::Vector3 v = static_cast<IM::VectorInstanceValue*>(value)->GetVector();
        std::memcpy(out, v.data(), 3 * sizeof(double));
        status = 0;
    }
    // Reached for a wrong kind as well, so the copy is released on every path that obtained one.
    if (temporary) OM_delete_object(value);
    return status;
}

}  // namespace

// Gives both angles or neither: they are read into locals first, so a missing end rule does not
// leave the start angle filled in alone.
int KLINK_ask_angles_of_rules(IM::Instance* instance, int startToken, int endToken, double* start, double* end) {
    if (start) *start = 0.0;
    if (end) *end = 0.0;
    if (!instance || !start || !end) return KLINK_ERR_bad_argument;
    double a = 0.0, b = 0.0;
    int status = RuleValues(instance, startToken, IM::kKindNumber, &a);
    if (status == 0) status = RuleValues(instance, endToken, IM::kKindNumber, &b);
    if (status != 0) return status;
    *start = a;
    *end = b;
    return 0;
}

int KLINK_ask_matrix_of_rules(IM::Instance* instance, double matrix[9]) {
    MTX3_s m;
    // The identity goes out before any check, so a caller that ignores the status still holds a
    // usable matrix after a failure.
    MTX3_identity(&m);
    if (matrix) std::memcpy(matrix, m.m, sizeof m.m);
    if (!instance || !matrix) return KLINK_ERR_bad_argument;
    Math::Vector3 x, y;
    int status = RuleValues(instance, DFK_get_token("X_Axis"), IM::kKindVector, x.data());
    if (status == 0) status = RuleValues(instance, DFK_get_token("Y_Axis"), IM::kKindVector, y.data());
    if (status != 0) return status;
    // Built in the local matrix, so the caller's one keeps the identity when the two axes do not
    // define an orientation.
    if (!MTX3_init(x.data(), y.data(), &m)) return KLINK_ERR_degenerate;
    std::memcpy(matrix, m.m, sizeof m.m);
    return 0;
}

void KLINK_register_class(const char* ruleClass, int linkClassId, int applicationCount,
                          const char* const* applications) {
    // An empty or null class name gives token 0, under which no class may be registered.
    const int token = DFK_get_token(ruleClass);
    if (!token)
        ERROR_raise(__FILE__, __LINE__, KLINK_ERR_bad_argument, "A link class needs a rule-language class name");
    IM_ask_instance_manager()->RegisterClass(token, linkClassId, SplitApplications(applicationCount, applications));
}

// Returns 0 for an unregistered class or an application not in its list. A null application
// accepts any. A class registered for "A|B" answers to "A" and to "B", but not to "A|B".
int KLINK_ask_link_class(const char* ruleClass, const char* application) {
    const IM::InstanceManager::ClassEntry* entry = IM_ask_instance_manager()->FindClass(DFK_get_token(ruleClass));
    if (!entry) return 0;
    if (!application) return entry->linkClassId;
    for (const std::string& a : entry->applications)
        if (a == application) return entry->linkClassId;
    return 0;
}

// Two zero tokens do not count as the same class, since 0 means that there is no name.
bool KLINK_is_the_same_class(IM::InstanceManager* /*manager*/, const KLINK* /*link*/, int classToken,
                             int instanceClass) {
    return classToken != 0 && classToken == instanceClass;
}

bool KLINK_is_read_only(const KLINK* link) { return link && OM_ask_logical(link, KLINK::readOnlyAttId); }

// Several links may refer to one object; the one with the lowest tag is chosen, so the answer does
// not depend on the order in which they are found.
KLINK* KLINK_ask_klink_of_object(tag_t object) {
    const OM::Object* host = TAG_ask_pointer_of_tag(object);
    if (!host) return nullptr;
    std::vector<OM::Object*> links;
    OM_ask_referencing_top_objects(host, KLINKClassId, links);
    KLINK* oldest = nullptr;
    for (OM::Object* o : links) {
        auto* link = static_cast<KLINK*>(o);
        if (OM_ask_tag(link, KLINK::zw_objectAttId) != object)
            continue;  // it refers to the object otherwise (as its instance)
        if (!oldest || OM_ask_object_tag(link) < OM_ask_object_tag(oldest)) oldest = link;
    }
    return oldest;
}

// Null for a tag that is not loaded. Otherwise the text is newly allocated for the caller: object
// 42 gives HostPointer(42), and across parts the quoted file name comes before the tag.
char* KQ_get_hostpointer_rule_text(tag_t object, bool crossPart) {
    if (!TAG_ask_tag_loaded(object)) return nullptr;
    if (!crossPart) return SM_sprintf("HostPointer(%u)", object);
    std::string file;
    for (const char* c = PART_ask_filename_of_tag(object); c && *c; ++c) {
        // Quotes and backslashes are escaped to keep the quoted name in one piece: dir\a.prt
        // becomes dir\\a.prt.
        if (*c == '"' || *c == '\\') file += '\\';
        file += *c;
    }
    return SM_sprintf("HostPointer(\"%s\", %u)", file.c_str(), object);
}

KLINK_feat* KLINK_create_feature_link(IM::Instance* instance, tag_t feature) {
    OM::Object* record = TAG_ask_pointer_of_tag(feature);
    if (!record) ERROR_raise(__FILE__, __LINE__, OM::kDeletedTagError, "No feature record %u to link", feature);
    auto* link = static_cast<KLINK_feat*>(OM_create_object(KLINK_featClassId));
    // Must come before init_klink, which would otherwise put the link in the instance's group
    // instead of the feature record's.
    OM_add_to_root_object_group(OM_ask_root_object_group(record), link);
    link->init_klink(instance, record);
    return link;
}

// Links between rule-language instances and host objects. A link object
// (Orvo::KLINK, subclassed per kind of host object by the libraries that own the
// objects) ties one instance to the host object made from it; the class of link
// that serves a rule-language class is registered with KLINK_register_class.
// A host object's rule-language attributes are described by a table
// (KLINK_class_t) of rows read and written through callbacks.
#pragma once

#include "bedrock/om.h"
#include "rulelink/im.h"

namespace Orvo {

class KLINK : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId im_objectAttId;  // the instance (reference)
    static OM::AttributeId zw_objectAttId;  // the host object (reference); set it with
                                            // OM::SetReferencedObject
    static OM::AttributeId ruleClassAttId;  // the instance's class when it was linked
    static OM::AttributeId readOnlyAttId;   // the link may not change its host object

    // ---- Operations that link classes supply or extend, in slot order ----
    // Appends the rule attributes of the kind of host object (tokens and value
    // kinds, arrays from SM_alloc grown in place). The base appends none.
    virtual void ask_kbe_attributes(int* count, int** tokens, int** kinds);
    // Ties the link to an instance, without host object (init_klink).
    virtual void initialize(IM::Instance* instance);
    // The part object of the part the instance lives in.
    virtual OM::Object* ask_object_in_part(IM::Instance* instance);
    // Makes the host object from the instance's rules. The base cannot: a link
    // class must supply it (error 580203).
    virtual OM::Object* create_zw_object();
    // Redraws the host object. This host draws nothing: the base does nothing.
    virtual void display_zw_object();
    // Whether two values of an attribute are the same: the same kind and numbers
    // within 1e-10.
    virtual bool is_equal(int attribute, const IM::InstanceValue* a, const IM::InstanceValue* b);
    // Brings the host object up to date with the instance: no instance (or an
    // unloaded one) 0; a change of type: 0 and nothing done; a read-only link 1;
    // otherwise the host object is made when there is none (create_zw_object,
    // stored, displayed) and the answer is 1.
    virtual OM::UpdateResult klink_update();

    // Stores the instance and the host object (either may be null) and the
    // instance's class; a link in no part joins the instance's part.
    void init_klink(IM::Instance* instance, OM::Object* hostObject);
    // The instance: null when none, an unloaded stub when not loaded.
    OM::Object* ask_im_object() const;
    // The host object, made first (klink_update) when there is none yet.
    OM::Object* ask_zw_object();
    OM::Object* ask_zw_object_no_update() const;
    // Whether the instance's class is no longer the one the link was made for.
    bool change_type() const;
    void set_read_only(bool readOnly);

    tag_t m_imObject;
    tag_t m_zwObject;
    char* m_ruleClass;
    bool m_readOnly;

protected:
    friend struct Docu::ClassAccess;
    KLINK(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~KLINK() override = default;
};

// The link of a feature record: its host object (zw_object) is the feature.
class KLINK_feat : public KLINK {
public:
    static int& ThisClassId;

protected:
    friend struct Docu::ClassAccess;
    KLINK_feat(int classId, void* omData) : KLINK(classId, omData) {}
    ~KLINK_feat() override = default;
};

}  // namespace Orvo

extern int KLINKClassId;
extern int KLINK_featClassId;
// A new feature link in the part of the feature, tied to the instance (which may
// be null) and to the feature record.
Orvo::KLINK_feat* KLINK_create_feature_link(Orvo::IM::Instance* instance, tag_t feature);

// ---- Rule-language attribute tables ----------------------------------------------

// Reads an attribute of the host object into the value, or writes it from the
// value; 0 on success, else an error code.
using KLINK_attribute_fn_t = int (*)(Orvo::OM::Object* hostObject, Orvo::IM::InstanceValue* value);

struct KLINK_attribute_s {
    const char* name;
    int* token;  // receives the attribute's token (KLINK_ask_tokens)
    int kind;    // Orvo::IM::kKindNumber, kKindPoint or kKindVector
    KLINK_attribute_fn_t reader;
    KLINK_attribute_fn_t writer;
};

// One table per kind of host object. `version` belongs to this library: 0 until
// the tokens have been fetched.
struct KLINK_class_t {
    int version;
    int count;
    KLINK_attribute_s* rows;
};

// Error codes of the rule-language links.
enum : int {
    KLINK_ERR_bad_argument = 2620001,  // null table, object, value or output
    KLINK_ERR_wrong_kind = 2620002,    // the value is not of the attribute's kind
    KLINK_ERR_read_only = 2620003,     // the attribute has no writer
    KLINK_ERR_no_value = 2620004,      // the instance has no value of a rule asked for
    KLINK_ERR_degenerate = 2620005,    // axes that make no frame (a zero X, or Y along X)
};

// Fills the token slot of every row (once per session).
void KLINK_ask_tokens(KLINK_class_t* table);
// Appends the table's attributes: *count grows, *tokens and *kinds (SM_alloc
// arrays, null when empty; the caller frees them with SM_free) grow with it.
void KLINK_ask_attributes(KLINK_class_t* table, int* count, int** tokens, int** kinds);
// Reads (writes) the attribute of that token through the table's row: *handled
// tells whether the table has the attribute; the answer is the row's callback's,
// 0 when the table has no such row, or an error code.
int KLINK_ask_attribute_value(KLINK_class_t* table, Orvo::OM::Object* hostObject, int token,
                              Orvo::IM::InstanceValue* value, bool* handled);
int KLINK_set_attribute_value(KLINK_class_t* table, Orvo::OM::Object* hostObject, int token,
                              Orvo::IM::InstanceValue* value, bool* handled);

// ---- Rule values of instances -----------------------------------------------------

// The value of a rule of the instance: a new copy, which the caller deletes
// (OM_delete_object) as *temporary says; null when the instance has no such rule.
Orvo::IM::InstanceValue* KLINK_ask_value_of_rule(Orvo::IM::Instance* instance, int token, bool* temporary);

// The instance's two angle rules of those tokens, numbers in the rule language's
// degrees, as they stand: 0, or KLINK_ERR_bad_argument (null instance or
// output), KLINK_ERR_no_value (a rule without value) or KLINK_ERR_wrong_kind (a
// value that is no number); the outputs are then 0.
int KLINK_ask_angles_of_rules(Orvo::IM::Instance* instance, int startToken, int endToken, double* start, double* end);
// The orientation matrix (rows X, Y, Z) of the instance's "X_Axis" and "Y_Axis"
// rules (vectors): X = unit(x), Z = unit(x X y), Y = Z X X, so that axes that are
// not quite unit or perpendicular still make a frame. 0, or an error code as
// above, or KLINK_ERR_degenerate for a zero X or a Y along X; the matrix is then
// the identity.
int KLINK_ask_matrix_of_rules(Orvo::IM::Instance* instance, double matrix[9]);

// ---- Link classes and links ---------------------------------------------------------

// Registers the link class that serves a rule-language class in the applications
// listed (each entry may name several, separated by '|'). Registering a class
// name again replaces its registration.
void KLINK_register_class(const char* ruleClass, int linkClassId, int applicationCount,
                          const char* const* applications);
// The link class registered for a rule-language class, in an application (null:
// any); 0 when none.
int KLINK_ask_link_class(const char* ruleClass, const char* application);
// Whether an instance's class (a class token, Instance::ask_class) is the
// rule-language class of `classToken`.
bool KLINK_is_the_same_class(Orvo::IM::InstanceManager* manager, const Orvo::KLINK* link, int classToken,
                             int instanceClass);
bool KLINK_is_read_only(const Orvo::KLINK* link);
// The link whose host object is the object (the oldest when several are); null
// when none is.
Orvo::KLINK* KLINK_ask_klink_of_object(tag_t object);

// ---- Rule texts -------------------------------------------------------------------

// The rule-language text that names a host object: "HostPointer(<tag>)", or with
// `crossPart` "HostPointer(\"<part file>\", <tag>)" for a rule in another part.
// A new text (SM_free); null for a tag that names no live object.
char* KQ_get_hostpointer_rule_text(tag_t object, bool crossPart);

// Objects of the annotation libraries that follow a geometry object through a
// reference, as the point and curve definitions meet them when they decide
// whether an update may be passed by: an annotation's associativity object and an
// associative annotation point. This host registers neither library, so a test
// registers each class under its library's name on first use.
#pragma once

#include "bedrock/om.h"
#include "bedrock/om_class.h"
#include "docu/om_table.h"

namespace testsupport {

enum class AnnotationFollowerKind { Associativity, AnnotationPoint };

// A top object of the kind's class in a part, referring to the followed object.
template <AnnotationFollowerKind Kind>
class AnnotationFollower : public Orvo::OM::TaggedObject {
public:
    static inline int classId = 0;
    static inline Orvo::OM::AttributeId followedAttId;
    tag_t m_followed = NULL_TAG;

    static tag_t Create(tag_t part, tag_t followed) {
        namespace OM = Orvo::OM;
        static OM::ClassAttributeStruct atts[] = {Orvo::Docu::AttributeEntry(
            &classId, &followedAttId, "followed", 101, OM_FIELD_OFFSET(AnnotationFollower, m_followed), OM::kTypeTag,
            OM::kAttReference)};
        static OM::ClassRegistrant registrant(
            Kind == AnnotationFollowerKind::Associativity ? "Orvo::Annot::BaseAssociativity"
                                                          : "Orvo::ASSOC_annotation_point",
            0, nullptr, &classId, 1, 0, 1, atts, "Orvo::OM::TaggedObject",
            Kind == AnnotationFollowerKind::Associativity ? "Test::Annot" : "Test::AssocAnnotation", 0, nullptr, 1,
            Orvo::Docu::ClassAccess::Create<AnnotationFollower>, Orvo::Docu::ClassAccess::Size<AnnotationFollower>,
            nullptr, nullptr);
        OM::Object* object = OM_create_object(classId);
        OM_add_to_root_object_group(OM_ask_root_object_group(TAG_ask_pointer_of_tag(part)), object);
        OM::SetReferencedObject(object, followedAttId, followed);
        return OM_ask_object_tag(object);
    }

protected:
    friend struct Orvo::Docu::ClassAccess;
    AnnotationFollower(int id, void* omData) : Orvo::OM::TaggedObject(id, omData) {}
    ~AnnotationFollower() override = default;
};

// An annotation's associativity object (the annotation library's).
using AnnotationAssociativity = AnnotationFollower<AnnotationFollowerKind::Associativity>;
// An associative annotation point (the constraint utilities').
using AssociativeAnnotationPoint = AnnotationFollower<AnnotationFollowerKind::AnnotationPoint>;

}  // namespace testsupport

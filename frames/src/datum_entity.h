// What datum axes and datum planes answer alike as entities of a part: their
// update, which first gives them the user attributes of their definition's
// source, how a journal names them, and which source they carry attributes of.
#pragma once

#include <string>

#include "bedrock/om.h"
#include "docu/so.h"
#include "timeline/proxy.h"

namespace Orvo::Frames {

// The datum's update: at a checking level above 0 with the debug flag
// "Attr_Update" a trace naming the class, then the user attributes of the
// definition's source cached on the datum, then the smart object's update.
SO_update_status_t UpdateDatum(SO* datum, const char* className, SO_update_mode_t mode);
// The journal's context of a datum: its part when a reference id can be made for
// it (a datum of a part made from foreign data); the part's ".Datums" naming
// context when a feature made it; else the entity's own.
OM::MethodicObject* DatumSidContext(const SO* datum);
// The journal identifier of a datum: the text of its reference id when one can
// be made; else, for a datum without an owning feature, the entity's identifier;
// else the feature's name followed by what `suffixOf` gives for the feature and
// the datum (the datum's role in the feature). A new host string (SM_free).
char* DatumSid(const SO* datum, std::string (*suffixOf)(tag_t feature, tag_t datum));
// The object whose user attributes the datum carries: its definition's source,
// null without a definition or source.
OM::Object* DatumUserAttributeSource(const SO* datum);
// The navigator icon of a datum: the icon of the feature that owns it unless it has
// none or belongs to a datum coordinate system feature; else `own`. A new host
// string (SM_free).
char* DatumIconName(const SO* datum, const char* own);
// What a datum adds below itself in the part navigator after the base's entries:
// the datum coordinate system feature that owns it goes into the folder; a feature
// of the datum's own kind (`isOwnKind`, absolute or not) adds its own entries.
void AddDatumFeatureToNavigator(const SO* datum, OM::Object* navigator, bool (*isOwnKind)(tag_t feature),
                                bool (*isAbsoluteOwnKind)(tag_t feature));

// The interpart link feature whose geometry a copy of the datum takes: among the
// feature records that refer to the datum, the first that is a link feature of the
// datum's own type (`ownType`, Ripl_ask_feature_type) whose body object is the
// datum, or a linked datum coordinate system; 0 when none.
tag_t DatumLinkFeature(tag_t datum, int ownType);
// A copy made for a link feature shows as its source does: the source's visibility
// option, when the copy is displayable.
void CopyLinkedVisibility(tag_t source, tag_t copy);

// The proxies of a datum: the feature that owns it, in a new set of objects, when
// the context (null: any) wants the owning-feature query and accepts the feature.
// Outputs a count and a new array of new sets (0 and null for a null datum or
// when there is nothing to give). An exception on the way leaves no set or array
// behind (count 0, null) and is thrown on as it is, for the caller to pass on.
void DatumProxyObjects(tag_t datum, PROXY_context* context, int* count, PROXY_set*** sets);

}  // namespace Orvo::Frames

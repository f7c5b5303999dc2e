// What datum axes and datum planes answer alike as entities of a part: their
// update, which first gives them the user attributes of their definition's
// source, how a journal names them, and which source they carry attributes of.
#pragma once

#include "bedrock/om.h"
#include "docu/so.h"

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
// be made, else the entity's identifier. A new host string (SM_free).
char* DatumSid(const SO* datum);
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

}  // namespace Orvo::Frames

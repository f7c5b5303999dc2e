// Utilities over curves that sibling libraries call by their exported names:
// the exported name of the placeholder-curve creator, where the parents of a
// section's curves come from, and temporary host strings for names.
#pragma once

#include "bedrock/om.h"
#include "bedrock/ustring.h"

// CURVE__create (curves/curve_services.h) under its exported name: a condemned
// placeholder line with a new definition of the class (none for -1).
tag_t CURVE_create(tag_t part, int definitionClassId);

// Where the parents of a section's curves come from. Both answers start false;
// the section's input curves are taken in order, each curve's parent (in this
// host a section holds its seed curves themselves, so a curve is its own parent;
// the prototype of an occurrence). A parent that is no edge reference and was
// made by a feature record sets `byFeature`. `byPartModuleFeatureSet` is set (and
// the walk stops) when that record's part-module container has a feature-set
// definition of kind 1 or 3; this host has no part-module containers or feature
// sets, so it stays false. A null or dead section, or an object that is no
// section, answers both false.
void IsParentCurveOfSectionAssociatedWithNonPMFrecORPMFrec(tag_t section, bool* byFeature,
                                                           bool* byPartModuleFeatureSet);

namespace Orvo {
// A host string of the text (empty for null), for names made for the moment
// (expression names of plane and constraint definitions).
UString ToTemporaryNameUString(const char* text);
}  // namespace Orvo

// What a linked feature keeps of its source for the time its link is broken: the
// source parts, features and their types, the assembly context and arrangement,
// the timestamp feature, and the titled attributes of the link. The data are an
// object of the feature's part, saved with it; a linked feature names them with
// its parameters' cached_data (timeline/linked_features.h).
#pragma once

#include <string>
#include <vector>

#include "bedrock/om.h"

namespace Orvo {
namespace Docu {
struct ClassAccess;
}
namespace ModlUtils {

class CachedRiplLinkData : public OM::TaggedObject {
public:
    static int& ThisClassId;
    static OM::AttributeId sourcesAttId, part_namesAttId, feature_namesAttId, feature_typesAttId, context_assemblyAttId,
        context_arrangementAttId, timestamp_featureAttId, titlesAttId, valuesAttId;

    // The number of sources cached.
    int GetNumberOfSources() const;
    // Of source `index` (from 0): "" beyond the sources cached.
    std::string GetSourcePartNames(int index) const;
    std::string GetSourceFeatureNames(int index) const;
    std::string GetSourceFeatureTypes(int index) const;
    std::string GetContextAssembly() const;
    std::string GetContextArrangement() const;
    std::string GetTimestampFeature() const;
    // The link's attributes: titles and values of equal count.
    std::vector<std::string> GetAttributeTitles() const;
    std::vector<std::string> GetAttributeValues() const;

    int m_sources;
    // Lists are kept as texts of lines, one entry a line.
    char* m_partNames;
    char* m_featureNames;
    char* m_featureTypes;
    char* m_contextAssembly;
    char* m_contextArrangement;
    char* m_timestampFeature;
    char* m_titles;
    char* m_values;

protected:
    friend struct Docu::ClassAccess;
    CachedRiplLinkData(int classId, void* omData) : OM::TaggedObject(classId, omData) {}
    ~CachedRiplLinkData() override = default;
};

}  // namespace ModlUtils
}  // namespace Orvo

extern int CachedRiplLinkDataClassId;

// One cached source.
struct CACHED_LINK_source_s {
    const char* part_name;
    const char* feature_name;
    const char* feature_type;
};
// One titled attribute of a link.
struct CACHED_LINK_attribute_s {
    const char* title;
    const char* value;
};

// Makes the cached data of a linked feature (a record with linked parameters) and
// names them in its parameters; returns them.
tag_t EXTRACT_cache_broken_link_data(tag_t record, const std::vector<CACHED_LINK_source_s>& sources,
                                     const char* context_assembly, const char* context_arrangement,
                                     const char* timestamp_feature,
                                     const std::vector<CACHED_LINK_attribute_s>& attributes);
// The cached data of a linked feature; null when it has none.
Orvo::ModlUtils::CachedRiplLinkData* EXTRACT_get_broken_link_data(tag_t record);

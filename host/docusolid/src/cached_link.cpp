// Cached data of broken links (schema Orvo::DOCUSOLID_LINKS).
#include "docusolid/cached_link.h"

#include <sstream>

#include "docu/om_table.h"
#include "timeline/linked_features.h"

using Orvo::Docu::AttributeEntry;
using Orvo::Docu::ClassAccess;
using Orvo::ModlUtils::CachedRiplLinkData;
namespace OM = Orvo::OM;

// Keeps a snapshot of a link's sources, context and attributes as an object of its own, so that
// they can still be read when the link itself cannot be followed. The writer flattens each list
// into one text with a line per entry, fills a new object and stores its tag in the link record's
// parameters; the reader follows that tag back and checks what it finds. The getters split the
// texts again, so writer and getters must agree on the line format. Entries belong together by
// position: line i of the three source texts describes source i, and line i of titles and values
// one attribute.
int CachedRiplLinkDataClassId = 0;

namespace Orvo::ModlUtils {

// A reference to the global id, not a copy, so a value stored there later is seen here too.
int& CachedRiplLinkData::ThisClassId = CachedRiplLinkDataClassId;
OM::AttributeId CachedRiplLinkData::sourcesAttId, CachedRiplLinkData::part_namesAttId,
    CachedRiplLinkData::feature_namesAttId, CachedRiplLinkData::feature_typesAttId,
    CachedRiplLinkData::context_assemblyAttId, CachedRiplLinkData::context_arrangementAttId,
    CachedRiplLinkData::timestamp_featureAttId, CachedRiplLinkData::titlesAttId, CachedRiplLinkData::valuesAttId;

namespace {

// Splits what Joined wrote. Since every entry ends in a line feed, empty entries survive, even at
// the end: "A\n\n" gives "A" and "", while an empty text gives no entries at all.
std::vector<std::string> Lines(const char* text) {
    std::vector<std::string> lines;
    // The null test must come before the stream, which cannot be built from a null pointer.
    if (!text || !*text) return lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// An index out of range gives an empty string, which a caller cannot tell from an empty entry. The
// whole text is split again on each call.
std::string Line(const char* text, int index) {
    const std::vector<std::string> lines = Lines(text);
    return index >= 0 && index < static_cast<int>(lines.size()) ? lines[static_cast<std::size_t>(index)] : "";
}

std::string Text(const OM::Object* o, const OM::AttributeId& att) {
    const char* s = OM_ask_string(o, att);
    return s ? s : "";
}

}  // namespace

// Reads the stored number instead of counting lines; it bounds the index of the three getters
// below.
int CachedRiplLinkData::GetNumberOfSources() const { return OM_ask_int(this, sourcesAttId); }
std::string CachedRiplLinkData::GetSourcePartNames(int index) const {
    return Line(OM_ask_string(this, part_namesAttId), index);
}
std::string CachedRiplLinkData::GetSourceFeatureNames(int index) const {
    return Line(OM_ask_string(this, feature_namesAttId), index);
}
std::string CachedRiplLinkData::GetSourceFeatureTypes(int index) const {
    return Line(OM_ask_string(this, feature_typesAttId), index);
}
std::string CachedRiplLinkData::GetContextAssembly() const { return Text(this, context_assemblyAttId); }
std::string CachedRiplLinkData::GetContextArrangement() const { return Text(this, context_arrangementAttId); }
std::string CachedRiplLinkData::GetTimestampFeature() const { return Text(this, timestamp_featureAttId); }
std::vector<std::string> CachedRiplLinkData::GetAttributeTitles() const {
    return Lines(OM_ask_string(this, titlesAttId));
}
std::vector<std::string> CachedRiplLinkData::GetAttributeValues() const {
    return Lines(OM_ask_string(this, valuesAttId));
}

}  // namespace Orvo::ModlUtils

namespace {

// The member's name becomes the attribute's name through #att, so renaming a member also changes
// the name that is registered.
#define CACHED_STRING(att, field, number)                                              \
    AttributeEntry(&CachedRiplLinkDataClassId, &CachedRiplLinkData::att, #att, number, \
                   OM_FIELD_OFFSET(CachedRiplLinkData, field), OM::kTypeString)

// Each entry ties an attribute id to its number, field offset and type; the offset and type must
// match the member's declaration. The numbers 101 to 109 are distinct.
OM::ClassAttributeStruct g_atts[] = {
    AttributeEntry(&CachedRiplLinkDataClassId, &CachedRiplLinkData::sourcesAttId, "sources", 101,
                   OM_FIELD_OFFSET(CachedRiplLinkData, m_sources), OM::kTypeInt),
    CACHED_STRING(part_namesAttId, m_partNames, 102),
    CACHED_STRING(feature_namesAttId, m_featureNames, 103),
    CACHED_STRING(feature_typesAttId, m_featureTypes, 104),
    CACHED_STRING(context_assemblyAttId, m_contextAssembly, 105),
    CACHED_STRING(context_arrangementAttId, m_contextArrangement, 106),
    CACHED_STRING(timestamp_featureAttId, m_timestampFeature, 107),
    CACHED_STRING(titlesAttId, m_titles, 108),
    CACHED_STRING(valuesAttId, m_values, 109),
};
#undef CACHED_STRING

const char* const kSchemaNames[] = {"Orvo::DOCUSOLID_LINKS"};
// Built during static initialisation, after g_atts and kSchemaNames because they are defined above
// it in the same file; keep that order.
OM::ClassRegistrant g_cached("Orvo::ModlUtils::CachedRiplLinkData", 0, nullptr, &CachedRiplLinkDataClassId, 1, 0,
                             sizeof(g_atts) / sizeof(g_atts[0]), g_atts, "Orvo::OM::TaggedObject",
                             "Orvo::DOCUSOLID_LINKS", 1, kSchemaNames, 1, ClassAccess::Create<CachedRiplLinkData>,
                             ClassAccess::Size<CachedRiplLinkData>, nullptr, nullptr);

// Entries of a list as one text of lines (a line feed inside an entry would split it).
template <class T, class F>
std::string Joined(const std::vector<T>& items, F field) {
    std::string text;
    for (const T& item : items) {
        std::string entry = field(item) ? field(item) : "";
        // Keeps one line per entry, on which the matching by position rests: "A\nB" is stored as
        // "A B".
        for (char& c : entry)
            if (c == '\n') c = ' ';
        text += entry + "\n";
    }
    return text;
}

}  // namespace

// Returns the new object's tag, or NULL_TAG when the record has no link parameters; that is tested
// first, so nothing is created then.
tag_t EXTRACT_cache_broken_link_data(tag_t record, const std::vector<CACHED_LINK_source_s>& sources,
                                     const char* context_assembly, const char* context_arrangement,
                                     const char* timestamp_feature,
                                     const std::vector<CACHED_LINK_attribute_s>& attributes) {
    Orvo::LINKED_FEATURE_PARMS* parms = LINKED_FEATURE_ask_parms(record);
    if (!parms) return NULL_TAG;
    OM::Object* data = OM_create_object(CachedRiplLinkDataClassId);
    // The data joins the root object group of the parameters that will refer to it.
    OM_add_to_root_object_group(OM_ask_root_object_group(parms), data);
    // Equals the number of lines in each of the three source texts, as all come from the same
    // vector.
    OM_set_int(data, CachedRiplLinkData::sourcesAttId, static_cast<int>(sources.size()));
    using S = CACHED_LINK_source_s;
    using A = CACHED_LINK_attribute_s;
    OM_set_string(data, CachedRiplLinkData::part_namesAttId,
                  Joined(sources, [](const S& s) { return s.part_name; }).c_str());
    OM_set_string(data, CachedRiplLinkData::feature_namesAttId,
                  Joined(sources, [](const S& s) { return s.feature_name; }).c_str());
    OM_set_string(data, CachedRiplLinkData::feature_typesAttId,
                  Joined(sources, [](const S& s) { return s.feature_type; }).c_str());
    // A null context is stored as an empty text, so the getters do not distinguish the two.
    OM_set_string(data, CachedRiplLinkData::context_assemblyAttId, context_assembly ? context_assembly : "");
    OM_set_string(data, CachedRiplLinkData::context_arrangementAttId, context_arrangement ? context_arrangement : "");
    OM_set_string(data, CachedRiplLinkData::timestamp_featureAttId, timestamp_feature ? timestamp_feature : "");
    // Titles and values are written from the same vector in the same order, which keeps each pair
    // at one index.
    OM_set_string(data, CachedRiplLinkData::titlesAttId,
                  Joined(attributes, [](const A& a) { return a.title; }).c_str());
    OM_set_string(data, CachedRiplLinkData::valuesAttId,
                  Joined(attributes, [](const A& a) { return a.value; }).c_str());
    const tag_t tag = OM_ask_object_tag(data);
    // The link is set last, when the object is completely filled.
    OM_set_tag(parms, Orvo::LINKED_FEATURE_PARMS::cached_dataAttId, tag);
    return tag;
}

// Null when the record has no parameters or no cached tag, or when the tag does not lead to a
// usable object of this class. The result is the stored object itself, not a copy.
CachedRiplLinkData* EXTRACT_get_broken_link_data(tag_t record) {
    const Orvo::LINKED_FEATURE_PARMS* parms = LINKED_FEATURE_ask_parms(record);
    OM::Object* o = parms && parms->m_cachedData ? TAG_ask_pointer_of_tag(parms->m_cachedData) : nullptr;
    // The class test has to precede the static_cast below, which checks nothing itself.
    if (!o || OM_is_stub(o) || !OM::IsSubClass(o->GetClassId(), CachedRiplLinkDataClassId)) return nullptr;
    return static_cast<CachedRiplLinkData*>(o);
}

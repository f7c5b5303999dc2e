// File names for display, leaves, tolerant look-up and partial loading of parts.
#include "docu/part_names.h"

#include <cstring>
#include <set>
#include <string>

#include "bedrock/memory.h"
#include "docu/errors.h"
#include "docu/part.h"
#include "part_loading.h"

namespace {

// Answers questions about part file names and keeps the partial loading marks. A name is cut to
// the text after its last slash or backslash, then, where wanted, freed of its extension; the
// look-ups run the loaded parts' names through the same steps before comparing. The default
// directory and both sets of marks live in function-local statics shared by the whole session.
std::string& DefaultDirectory() {
    static std::string directory = "/";
    return directory;
}

std::set<tag_t>& Partial() {
    static std::set<tag_t> parts;
    return parts;
}

std::set<tag_t>& FailingFullLoad() {
    static std::set<tag_t> parts;
    return parts;
}

std::string LeafWithExtension(const std::string& name) {
    const std::size_t slash = name.find_last_of("/\\");
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

std::string StripExtension(const std::string& leaf) {
    constexpr const char* kExtension = ".prt";
    const std::size_t n = std::strlen(kExtension);
    // The match is case-sensitive, and the strict length test keeps a leaf that is only ".prt"
    // whole: "a.prt" gives "a", while ".prt" and "a.PRT" stay as they are.
    return leaf.size() > n && leaf.compare(leaf.size() - n, n, kExtension) == 0 ? leaf.substr(0, leaf.size() - n)
                                                                                : leaf;
}

// The buffer comes from SM_alloc and passes to the caller; the extra byte holds the terminating
// null.
char* Copy(const std::string& text) {
    char* out = static_cast<char*>(SM_alloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

char* PART_name_for_display(int mode, const char* fileName) {
    if (!fileName || !*fileName || (mode != 1 && mode != 2)) return nullptr;
    const std::string name = fileName;
    constexpr const char* kManaged = "@DB/";
    if (name.rfind(kManaged, 0) == 0) {
        // "<number>/<revision>": the text up to the second "/" after the prefix.
        const std::string rest = name.substr(std::strlen(kManaged));
        const std::size_t first = rest.find('/');
        const std::size_t second = first == std::string::npos ? std::string::npos : rest.find('/', first + 1);
        // The mode plays no part here. "@DB/100/A/x" leaves "100/A/x", where second is 5, giving
        // "100/A"; without a second slash, npos keeps the whole rest.
        return Copy(rest.substr(0, second));
    }
    const std::string leaf = LeafWithExtension(name);
    if (leaf.empty()) return nullptr;
    return Copy(mode == 1 ? leaf : StripExtension(leaf));
}

// The pointer looks into the stored string, so it holds only until the next PART_set_default.
const char* PART_get_default() { return DefaultDirectory().c_str(); }
void PART_set_default(const char* directory) { DefaultDirectory() = directory ? directory : ""; }

int PART_get_leaf(const char* fileName, char* leaf, int size) {
    // Emptied before the checks, so a failing call still leaves a terminated string.
    if (leaf && size > 0) leaf[0] = '\0';
    if (!fileName || !*fileName || !leaf || size <= 0) return DOCU_ERR_BAD_ARGUMENT;
    const std::string text = StripExtension(LeafWithExtension(fileName));
    if (text.empty() || text.size() + 1 > static_cast<std::size_t>(size)) return DOCU_ERR_BAD_ARGUMENT;
    std::memcpy(leaf, text.c_str(), text.size() + 1);
    return 0;
}

OM_rog_t PART_ask_group_of_leaf(const char* leaf) {
    if (!leaf || !*leaf) return 0;
    // The argument is compared as given, so it must come without ".prt"; the first match in
    // session order wins.
    for (tag_t part : PART_ask_loaded_parts())
        if (StripExtension(LeafWithExtension(PART_ask_filename_of_part(part))) == leaf)
            return OM_ask_root_object_group(TAG_ask_pointer_of_tag(part));
    return 0;
}

tag_t PART_ask_part_of_filename_tol(const char* fileName, int /*flags*/) {
    if (!fileName || !*fileName) return NULL_TAG;
    if (const tag_t part = PART_ask_part_of_filename(fileName)) return part;
    const std::string leaf = LeafWithExtension(fileName);
    // The extension counts here: "/a/x.prt" finds "/b/x.prt" but not "/b/x".
    for (tag_t part : PART_ask_loaded_parts())
        if (LeafWithExtension(PART_ask_filename_of_part(part)) == leaf) return part;
    return NULL_TAG;
}

void PART_set_partially_loaded(tag_t part, bool partial) {
    // Asking to mark a part that is not loaded drops its old mark instead.
    if (partial && PART_is_part_loaded(part))
        Partial().insert(part);
    else
        Partial().erase(part);
}

bool PART__is_marked_partial(tag_t part) { return Partial().count(part) != 0; }

void PART_set_fails_full_load(tag_t part, bool fails) {
    if (fails)
        FailingFullLoad().insert(part);
    else
        FailingFullLoad().erase(part);
}

int PART_ensure_parts_fully_loaded(int count, const tag_t* parts) {
    int result = 0;
    for (int i = 0; i < count; ++i) {
        // A refused part keeps its mark and sets the result, but the parts after it are still
        // handled.
        if (!PART_is_part_loaded(parts[i]) || FailingFullLoad().count(parts[i])) {
            result = DOCU_ERR_NO_PART;
            continue;
        }
        Partial().erase(parts[i]);
    }
    return result;
}

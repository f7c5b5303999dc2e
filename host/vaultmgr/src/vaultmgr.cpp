// The data-management integration's answers about part names.
#include "vaultmgr/vaultmgr.h"

#include <cstring>
#include <string>
#include <vector>

#include "bedrock/memory.h"

namespace {

// The flag is a static local returned by reference, so the setter assigns to the same object the
// query reads. It starts false and is shared by the whole process.
bool& Active() {
    static bool active = false;
    return active;
}

constexpr const char* kPrefix = "@DB/";

// The fields after the prefix, split at "/".
std::vector<std::string> Fields(const char* name) {
    std::vector<std::string> fields;
    // Skips the prefix without checking it, so callers must first pass the name through
    // ZWMGR_is_managed_file_name_string.
    std::string rest = name + std::strlen(kPrefix);
    std::size_t start = 0;
    for (std::size_t slash; (slash = rest.find('/', start)) != std::string::npos; start = slash + 1)
        fields.push_back(rest.substr(start, slash - start));
    // The last field is pushed even when empty, so there is at least one and fields[0] is valid
    // for callers: "@DB/" gives one empty field.
    fields.push_back(rest.substr(start));
    return fields;
}

// The extra byte holds the terminating null; the caller owns the result.
char* Copy(const std::string& text) {
    char* out = static_cast<char*>(SM_alloc(text.size() + 1));
    std::memcpy(out, text.c_str(), text.size() + 1);
    return out;
}

}  // namespace

bool RTENV_ask_zwmanager_active() { return Active(); }
void ZWMGR_set_active(bool active) { Active() = active; }

bool ZWMGR_is_managed_file_name_string(const char* name) {
    return name && std::strncmp(name, kPrefix, std::strlen(kPrefix)) == 0;
}

int ZWMGR_get_full_file_spec(const char* name, char** full) {
    int kind = 0;
    std::string text = name ? name : "";
    if (ZWMGR_is_managed_file_name_string(name)) {
        const std::vector<std::string> fields = Fields(name);
        // Empty fields count here: "@DB/1/" has two and is kind 1, "@DB/1/A/" has three and is
        // kind 2.
        if (fields.size() <= 2) {
            kind = 1;
            text = std::string(kPrefix) + fields[0] + "/" + (fields.size() == 2 ? fields[1] : "");
        } else {
            // A full data-set name in its one form: empty fields (doubled or
            // trailing separators) are dropped.
            kind = 2;
            text = kPrefix;
            // The prefix already ends in a slash, so the first kept field gets none: "@DB//A/x"
            // becomes "@DB/A/x".
            for (const std::string& field : fields)
                if (!field.empty()) text += (text.size() > std::strlen(kPrefix) ? "/" : "") + field;
        }
    }
    if (full) *full = Copy(text);
    return kind;
}

bool ZWMGR_decode_file_string_for_part_number_and_rev_name(const char* name, char** number, char** revision) {
    std::string n, r;
    const bool managed = ZWMGR_is_managed_file_name_string(name);
    if (managed) {
        const std::vector<std::string> fields = Fields(name);
        n = fields[0];
        if (fields.size() >= 2) r = fields[1];
    }
    // Both outputs are allocated even when the result is false, so the caller has them to free
    // either way.
    if (number) *number = Copy(n);
    if (revision) *revision = Copy(r);
    return managed;
}

char* ZWMGR_convert_name_to_cli(const char* name) {
    if (!Active() || !ZWMGR_is_managed_file_name_string(name)) return Copy(name ? name : "");
    const std::vector<std::string> fields = Fields(name);
    // Fields after the revision are dropped; without a revision the slash stays, so "@DB/5"
    // becomes "@DB/5/".
    return Copy(std::string(kPrefix) + fields[0] + "/" + (fields.size() >= 2 ? fields[1] : ""));
}

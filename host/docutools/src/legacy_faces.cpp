// Document tools of the older face interface, kept on the record manager.
#include "docutools/legacy_faces.h"

#include "bedrock/error.h"
#include "docu/rm.h"

namespace {

// Link of a kernel face entity to its legacy face, and of a body to the body
// that copies of its faces join; each with its partner field on the target.
constexpr int kLegacyFaceLink = 0x7a0f5;
constexpr int kLegacyFacePartner = 0x2007a0f5;
constexpr int kCopyBodyLink = 0x7a10c;
constexpr int kCopyBodyPartner = 0x2007a10c;
// The offset of an offset face: one real.
constexpr int kOffsetRecord = 0xc0865f1;

std::vector<std::string>& Notices() {
    static std::vector<std::string> notices;
    return notices;
}

// Points the entity's single link of `code` at `target` (adding or replacing it).
void SetSingleLink(tag_t entity, int code, int partner, tag_t target) {
    if (RM_ask_link(entity, code, 1) != NULL_TAG)
        rm417(entity, code, 1, target);
    else
        RM_add_link(entity, code, target, partner);
}

}  // namespace

tag_t es70sf5(const tag_t* face) { return RM_ask_link(*face, kLegacyFaceLink, 1); }

void PX_set_legacy_face_of_face(tag_t face, tag_t legacy_face) {
    SetSingleLink(face, kLegacyFaceLink, kLegacyFacePartner, legacy_face);
}

tag_t k710c(const tag_t* body) {
    const tag_t copy = RM_ask_link(*body, kCopyBodyLink, 1);
    return copy != NULL_TAG ? copy : *body;
}

void PX_set_copy_body_of_body(tag_t body, tag_t copy_body) {
    SetSingleLink(body, kCopyBodyLink, kCopyBodyPartner, copy_body);
}

void es6501(const tag_t* face, const double* value) {
    if (rm503(*face, kOffsetRecord) > 0)
        rm413(*face, kOffsetRecord, 1, 1, value);
    else
        rm203(*face, kOffsetRecord, 1, value);
}

void es6511(const tag_t* face, double* value, int* flag) {
    *flag = 0;
    if (rm503(*face, kOffsetRecord) == 0) return;
    rm403(*face, kOffsetRecord, 1, 1, value);
    *flag = 1;
}

void es1611(const tag_t* face, ES_face_data_buffer_s* buffer) {
    *buffer = ES_face_data_buffer_s{};
    es6511(face, &buffer->offset, &buffer->has_offset);
}

void es1621(const tag_t* face, const ES_face_data_buffer_s* buffer) {
    if (buffer->has_offset) es6501(face, &buffer->offset);
}

void zw_misc_ftn_untested(const char* notice) {
    const std::string text = notice ? notice : "";
    ERROR_note("Untested function called: %s\n", text.c_str());
    Notices().push_back(text);
}

const std::vector<std::string>& ZW_MISC_ask_untested_notices() { return Notices(); }

void ZW_MISC_clear_untested_notices() { Notices().clear(); }

// The boundaries of automation calls: exceptions into result codes, the guard of
// the exported entries, the protection test of creators.
#include "automation/ja_protocol.h"

#include "bedrock/debug.h"
#include "bedrock/error.h"
#include "docu/jautl.h"
#include "docu/part.h"
#include "instances/occ.h"
#include "scriptor/call.h"

namespace {

// The host exception of a caught one; foreign ones are converted into `holder`.
const Orvo::Error::Exception& HostException(const std::exception& caught, Orvo::Error::Severe& holder) {
    const auto* known = dynamic_cast<const Orvo::Error::Exception*>(&caught);
    return known ? *known : holder.Convert(caught);
}

}  // namespace

int JA__convert_exception(const std::exception& caught, const char* source, int line) {
    Orvo::Error::Severe holder;
    const Orvo::Error::Exception& e = HostException(caught, holder);
    e.RecordCatchSite(source, line, 2);
    const int code = e.askCode();
    if (SCRIPTOR_had_exception(code)) e.Rethrow();
    if (code > JA_ENTRY_EXCEPTION) e.AdditionalReport();
    e.MarkHandled(2);
    return code;
}

int JA__convert_exception_for_print(const std::exception& caught, const char* source, int line) {
    Orvo::Error::Severe holder;
    const Orvo::Error::Exception& e = HostException(caught, holder);
    e.RecordCatchSite(source, line, 0);
    const int code = e.askCode();
    if (code > JA_ENTRY_EXCEPTION) e.AdditionalReport();
    e.MarkHandled(0);
    return code;
}

bool JA__accept_at_entry() {
    unsigned int code = 0;
    try {
        throw;
    } catch (const Orvo::Error::Exception& e) {
        code = static_cast<unsigned int>(e.askCode());
    } catch (...) {
        code = 0;
    }
    return SCRIPTOR_wnt_exception(code, nullptr);
}

void JA__raise_not_available(tag_t object, const char* kind) {
    ERROR_raise(__FILE__, __LINE__, JA_ERR_NOT_AVAILABLE,
                "The following object is currently not supported for this %s type: %u", kind, object);
}

void JA__assert(bool condition, const char* text, const char* file, int line) {
    if (MACH__checking_level > 0 && !condition) ERROR_assertion_failed(file, line, "%s", text);
}

bool JAUTL_SMART_OBJECT_ensure_update_protected(tag_t object, const char* name) {
    if (object == NULL_TAG) return false;
    const tag_t prototype = OCC_is_occurrence(object) ? OCC_ask_prototype_of_occ(object) : object;
    if (PART_is_part_fully_loaded(PART_ask_part_of_object(prototype))) return false;
    JAUTL_UPDATE__ensure_update_protected(name);
    return true;
}

bool JAUTL_SMART_OBJECT_ensure_update_protected(const char* name, int count, const tag_t* objects) {
    for (int i = 0; objects && i < count; ++i)
        if (JAUTL_SMART_OBJECT_ensure_update_protected(objects[i], name)) return true;
    return false;
}

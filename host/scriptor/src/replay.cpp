// Replaying a journal: each recorded call is handed to its replay callback with
// the journal's objects mapped to the replay's, and its result checked against
// the recorded one.
#include <cstring>
#include <map>
#include <stdexcept>

#include "bedrock/error.h"
#include "bedrock/om_undo.h"
#include "bedrock/ustring.h"
#include "docu/part.h"
#include "scriptor/call.h"
#include "scriptor/variant.h"
#include "scriptor_internal.h"

namespace Orvo::SCRIPTOR {

using namespace Internal;

namespace {

// Runs a journal's entries in order against one part and stops at the first failure. Declarations
// and call outputs fill two maps from journal object numbers to the replay's tags and pointers;
// call inputs are translated through the same maps, so an entry depends on those before it. Each
// call runs under its own undo mark, is checked for its result code and its objects, and is
// reported to the caller's callback. The function at the end of the file sets up the parts and an
// outer undo mark around the whole run.
class Replayer {
public:
    Replayer(const Journal& journal, tag_t part, const ReplayOptions& options)
        : m_journal(journal), m_part(part), m_options(options), m_total(journal.CallCount()) {}

    ReplayResult Run() {
        ReplayResult result;
        for (const JournalEntry& entry : m_journal.entries) {
            std::string failure;
            int line = 0;
            if (!entry.isCall) {
                line = entry.declaration.line;
                failure = Declare(entry.declaration);
            } else {
                line = entry.call.line;
                // A call the replay refuses (its result code or its objects differ
                // from the journal's) leaves nothing of its own, whether the
                // replay then keeps what the calls before it did or not.
                const OM_undo_mark_t mark = OM_set_undo_mark();
                ReplayedCall report;
                try {
                    report = Replay(entry.call);
                } catch (...) {
                    // Replay turns a std::exception from the callback into a failure text, so what
                    // arrives here is something else. It is passed on, and the outer function then
                    // rolls back the whole replay.
                    OM_rollback_to_mark(mark);
                    throw;
                }
                if (report.failure.empty())
                    OM_discard_undo_mark(mark);
                else
                    OM_rollback_to_mark(mark);
                failure = report.failure;
                if (failure.empty()) ++result.callsDone;
                // The callback hears of failed calls too, with the count left unchanged: if the
                // third of five calls fails, it is told 2 of 5.
                if (m_options.onCall) m_options.onCall(report, result.callsDone, m_total);
            }
            if (!failure.empty()) {
                // Only the failing call has been undone at this point. Whether the earlier ones
                // stay is decided by the function that started the run.
                result.ok = false;
                result.failedLine = line;
                result.failure = failure;
                return result;
            }
        }
        return result;
    }

private:
    // Enters a declared object into the map; an empty text means success.
    std::string Declare(const JournalDeclaration& d) {
        switch (d.how) {
        case JournalDeclaration::How::Part:
            if (m_partSeen)
                return "the journal names a second part (o" + std::to_string(d.object) +
                       "); a replay goes into one part";
            m_partSeen = true;
            // The part given to the replay stands in for the journal's part, whatever part was
            // recorded.
            m_objects[d.object] = m_part;
            return {};
        case JournalDeclaration::How::Ref: {
            // When the part itself has no counterpart, this is the null tag; the search below then
            // finds nothing and the declaration still passes.
            const tag_t part = Mapped(d.part);
            OM::Object* partObject = TAG_ask_pointer_of_tag(part);
            // The class test must come before the cast, since only a methodic object can look up
            // an identifier.
            auto* methodic = partObject && OM::IsSubClass(partObject->GetClassId(), OM::MethodicObjectClassId)
                                 ? static_cast<OM::MethodicObject*>(partObject)
                                 : nullptr;
            OM::MethodicObject* found = methodic ? methodic->GetObjectOfSid(UString(d.sid.c_str())) : nullptr;
            if (found) {
                // An identifier that names an object the journal knows by another
                // number does not name what it named when it was recorded (the
                // part did not start as the recorded one did).
                const tag_t tag = OM_ask_object_tag(found);
                // If object 3 is already mapped to tag 70 and the identifier of object 5 also
                // leads to tag 70, the replay stops here instead of letting two journal objects
                // share one.
                for (const auto& known : m_objects)
                    if (known.second == tag)
                        return "\"" + d.sid + "\" names " + ObjectToken(known.first) + ", not a new object " +
                               ObjectToken(d.object);
                m_objects[d.object] = tag;
            }
            // An object not found is a failure only when a call uses it.
            return {};
        }
        // Nothing is mapped, so a later call that uses this number as an input is refused by Input
        // or InputPointer.
        case JournalDeclaration::How::Lost: return {};
        }
        return {};
    }

    // Unlike Input, this gives the null tag for an unknown number without reporting a failure.
    tag_t Mapped(int object) const {
        auto it = m_objects.find(object);
        return it == m_objects.end() ? NULL_TAG : it->second;
    }

    // The replay's pointer object of a journal object a call uses; false when it
    // has none (never made by a call replayed, or destroyed since).
    bool InputPointer(int object, void** pointer, std::string* failure) const {
        *pointer = nullptr;
        // Number 0 is the journal's null, so it passes as a null pointer and is no failure.
        if (object == 0) return true;
        auto it = m_pointers.find(object);
        if (it == m_pointers.end()) {
            *failure = "object " + ObjectToken(object) + " is no pointer object of this replay";
            return false;
        }
        *pointer = it->second;
        return true;
    }

    // The replay's object of a journal object a call uses; false when it has none.
    bool Input(int object, tag_t* tag, std::string* failure) const {
        // Number 0 passes as the null tag. When the result is false the tag is left untouched and
        // may hold the previous object, so callers must return at once.
        if (object == 0) {
            *tag = NULL_TAG;
            return true;
        }
        auto it = m_objects.find(object);
        if (it == m_objects.end()) {
            *failure = "object " + ObjectToken(object) + " has no counterpart in this replay";
            return false;
        }
        *tag = it->second;
        return true;
    }

    // Looks up the callback, checks the recorded types, swaps the journal's objects for the
    // replay's, runs the call and compares what came back. A refusal before the callback is
    // reached returns with the reason in the report and the method not run.
    ReplayedCall Replay(const JournalCall& recorded) {
        ReplayedCall report;
        // This points into the replay's own copy of the journal, which is gone when the replay
        // returns, so a handler must not keep it.
        report.call = &recorded;
        // The signature is part of the key, so a method whose recorded arguments no longer match
        // is treated as unknown.
        SCRIPTOR_replay_fn_t replay = FindReplayCallback(recorded.className, recorded.kind, recorded.name,
                                                         SignatureOf(recorded));
        if (!replay) {
            report.failure = "no method " + recorded.className + "." + recorded.name + " with the arguments (" +
                             SignatureOf(recorded) + ") is known";
            return report;
        }
        FileInitializer::Initialize(recorded.className.c_str());
        for (const JournalArgument& a : recorded.arguments) {
            // Outputs are checked as well as inputs, because OutputStructs looks the type up by
            // name again after the call.
            if (a.kind == Kind::Struct && !FindStruct(a.type.c_str())) {
                report.failure = "the struct " + a.type + " is not known";
                return report;
            }
            // Only inputs are checked; an enum given back is compared with the journal in Outputs.
            if (a.kind == Kind::Enum && a.direction == Direction::In && !IsEnumValue(a.type, a.integer)) {
                report.failure = "the value " + std::to_string(a.integer) + " of " + a.name + " is no member of " +
                                 a.type;
                return report;
            }
        }
        // Plain values come from the recorded call. Tags and pointers must be replaced below,
        // since the journal holds only object numbers for them.
        Call call(recorded);
        tag_t tag = NULL_TAG;
        void* pointer = nullptr;
        if (!recorded.implicitThis) {
            // Tags and pointers are numbered together, so the pointer map is asked first and any
            // other number is taken for a tagged object.
            if (m_pointers.count(recorded.thisObject)) {
                call.SetThisPtr(m_pointers.at(recorded.thisObject));
            } else {
                if (!Input(recorded.thisObject, &tag, &report.failure)) return report;
                call.SetThisTag(tag);
            }
        }
        // Objects inside variants are not arguments of their own, so their tags are written
        // straight into the variants of the call.
        for (const Call::VariantTag& v : call.InputVariantTags()) {
            if (!Input(v.object, &tag, &report.failure)) return report;
            v.variant->value.tag = tag;
        }
        // The index counts inputs and outputs alike, as it does in Outputs, so it must be the
        // position in the full argument list.
        for (std::size_t i = 0; i < recorded.arguments.size(); ++i) {
            const JournalArgument& a = recorded.arguments[i];
            if (a.direction == Direction::In && (a.kind == Kind::Tag || a.kind == Kind::NonNullTag)) {
                if (!Input(a.object, &tag, &report.failure)) return report;
                call.SetTag(static_cast<int>(i), tag);
            }
            if (a.direction == Direction::In && a.kind == Kind::TagArray) {
                // Elements are mapped one at a time, and a single one without a counterpart
                // refuses the whole call.
                for (std::size_t k = 0; k < a.objects.size(); ++k) {
                    if (!Input(a.objects[k], &tag, &report.failure)) return report;
                    call.SetArrayTag(static_cast<int>(i), static_cast<int>(k), tag);
                }
            }
            if (a.direction == Direction::In && a.kind == Kind::Pointer) {
                if (!InputPointer(a.object, &pointer, &report.failure)) return report;
                call.SetPtr(static_cast<int>(i), pointer);
            }
            if (a.direction == Direction::In && a.kind == Kind::PointerArray) {
                for (std::size_t k = 0; k < a.objects.size(); ++k) {
                    if (!InputPointer(a.objects[k], &pointer, &report.failure)) return report;
                    call.SetArrayPtr(static_cast<int>(i), static_cast<int>(k), pointer);
                }
            }
        }
        try {
            replay(call);
        } catch (const std::exception& e) {
            report.failure = std::string("the call raised: ") + e.what();
            return report;
        }
        report.status = call.Status();
        // A callback that returns without setting a result code fails here, before its outputs are
        // read.
        if (!call.StatusSet()) {
            report.failure = "the call gave no result code";
            return report;
        }
        // Outputs come before the comparison of result codes, so the report shows them even when
        // the codes differ, and a mismatched object is the failure that gets named. A recorded
        // error is no failure in itself: a call recorded with status 5 must return 5 again.
        Outputs(recorded, call, report);
        if (report.failure.empty() && report.status != recorded.status)
            report.failure = "the call returned " + std::to_string(report.status) + ", the journal recorded " +
                             std::to_string(recorded.status);
        // The objects whose life the call ended name nothing from here on.
        if (report.failure.empty())
            for (int o : recorded.destroys) m_pointers.erase(o);
        return report;
    }

    // The journal's object of a tag the call gave back: a recorded object is
    // mapped to it the first time, and must be it later.
    int OutputObject(const std::string& name, int recorded, tag_t made, ReplayedCall& report) {
        if (recorded == 0) {
            if (made != NULL_TAG && report.failure.empty())
                report.failure = name + " is an object, the journal recorded none";
            return 0;
        }
        if (auto it = m_objects.find(recorded); it != m_objects.end()) {
            if (it->second != made && report.failure.empty())
                report.failure = name + " is not " + ObjectToken(recorded) + " as the journal recorded";
            // The recorded number is returned even on a mismatch, so the difference shows up as
            // the failure and not as a second note.
            return recorded;
        }
        if (made == NULL_TAG) {
            if (report.failure.empty())
                report.failure = name + " is no object, the journal recorded " + ObjectToken(recorded);
            return 0;
        }
        m_objects[recorded] = made;
        return recorded;
    }

    // The same for a pointer object the call gave back.
    int OutputPointer(const std::string& name, int recorded, void* made, ReplayedCall& report) {
        if (recorded == 0) {
            if (made && report.failure.empty()) report.failure = name + " is an object, the journal recorded none";
            return 0;
        }
        // Pointers are compared by address, and only with numbers that are still alive.
        if (auto it = m_pointers.find(recorded); it != m_pointers.end()) {
            if (it->second != made && report.failure.empty())
                report.failure = name + " is not " + ObjectToken(recorded) + " as the journal recorded";
            return recorded;
        }
        if (!made) {
            if (report.failure.empty())
                report.failure = name + " is no object, the journal recorded " + ObjectToken(recorded);
            return 0;
        }
        m_pointers[recorded] = made;
        return recorded;
    }

    // A variant the call gave back, its tag mapped as an object the call gave back.
    JournalVariant OutputVariant(const std::string& name, const JournalVariant* recorded,
                                 const SCRIPTOR_variant_s& made, ReplayedCall& report) {
        JournalVariant v;
        v.kind = made.kind;
        if (made.kind == SCRIPTOR_VARIANT_DOUBLE)
            v.real = made.value.real;
        else if (made.kind == SCRIPTOR_VARIANT_TAG)
            v.object = OutputObject(name, recorded && recorded->kind == SCRIPTOR_VARIANT_TAG ? recorded->object : 0,
                                    made.value.tag, report);
        else if (made.kind != SCRIPTOR_VARIANT_EMPTY)
            v.integer = made.value.integer;
        return v;
    }

    // The fields of `count` structs the call gave back.
    void OutputStructs(const JournalArgument& a, const void* values, int count, JournalArgument& got,
                       ReplayedCall& report) {
        const SCRIPTOR_type_struct_s* type = FindStruct(a.type.c_str());
        got.fields.clear();
        got.variants.clear();
        for (int k = 0; values && k < count; ++k) {
            // Structs lie one after another; at a size of 24 bytes, the third starts at byte 48.
            const char* bytes = static_cast<const char*>(values) + static_cast<std::size_t>(k) * StructSize(type);
            for (const FieldInfo& f : StructFields(type)) {
                if (f.basicType == SCRIPTOR_BASIC_VARIANT) {
                    SCRIPTOR_variant_s v;
                    // Copying the bytes out avoids reading a typed value through a pointer into
                    // raw memory.
                    std::memcpy(&v, bytes + f.offset, sizeof v);
                    const std::size_t n = got.variants.size();
                    got.variants.push_back(
                        OutputVariant(a.name, n < a.variants.size() ? &a.variants[n] : nullptr, v, report));
                } else if (f.basicType == SCRIPTOR_BASIC_INT) {
                    std::int32_t v;
                    std::memcpy(&v, bytes + f.offset, sizeof v);
                    got.fields.push_back(v);
                } else {
                    double v;
                    std::memcpy(&v, bytes + f.offset, sizeof v);
                    got.fields.push_back(v);
                }
            }
        }
    }

    // Maps the objects the call gave back and notes values that differ.
    void Outputs(const JournalCall& recorded, Call& call, ReplayedCall& report) {
        for (std::size_t i = 0; i < recorded.arguments.size(); ++i) {
            const JournalArgument& a = recorded.arguments[i];
            if (a.direction == Direction::In) continue;
            // Starting from the recorded argument keeps name, type and direction equal, so the
            // texts compared at the end can differ only in what the call gave back.
            JournalArgument got = a;
            // Skipped outputs map no objects, so a number that first appears in one stays unknown
            // to the calls that follow.
            if (report.status != 0 || a.unset) {
                // A failed call gives no outputs (a status that differs fails the call).
                got.unset = true;
                report.outputs += "  " + ArgumentText(got) + "\n";
                continue;
            }
            const int index = static_cast<int>(i);
            switch (a.kind) {
            case Kind::Int:
            case Kind::Enum: got.integer = *call.GetOutputInt(index); break;
            case Kind::Double: got.real = *call.GetOutputDouble(index); break;
            case Kind::Logical: got.integer = *call.GetOutputLogical(index) ? 1 : 0; break;
            case Kind::Struct: OutputStructs(a, call.GetReference(index), 1, got, report); break;
            case Kind::StructArray:
                got.count = *call.GetOutputArrayCount(index);
                OutputStructs(a, *call.GetOutputStructArray(index), got.count, got, report);
                // With no array there are no fields either, so the count is brought to zero to
                // agree with them.
                if (!*call.GetOutputStructArray(index)) got.count = 0;
                break;
            case Kind::Utf8: {
                const TEXT_s* text = *call.GetOutputUtf8String(index);
                got.text = text && text->utf8 ? text->utf8 : "";
                break;
            }
            case Kind::IntArray: {
                const int count = *call.GetOutputArrayCount(index);
                const int* made = *call.GetOutputIntArray(index);
                got.integers.clear();
                // A null array counts as empty whatever its count says; the other array kinds
                // follow the same rule.
                for (int k = 0; made && k < count; ++k) got.integers.push_back(made[k]);
                break;
            }
            case Kind::StringArray: {
                const int count = *call.GetOutputArrayCount(index);
                char* const* made = *call.GetOutputStringArray(index);
                got.texts.clear();
                for (int k = 0; made && k < count; ++k) got.texts.emplace_back(made[k] ? made[k] : "");
                break;
            }
            case Kind::Utf8Array: {
                const int count = *call.GetOutputArrayCount(index);
                TEXT_s* const* made = *call.GetOutputUtf8StringArray(index);
                got.texts.clear();
                for (int k = 0; made && k < count; ++k)
                    got.texts.emplace_back(made[k] && made[k]->utf8 ? made[k]->utf8 : "");
                break;
            }
            case Kind::Variant:
                got.variants = {OutputVariant(a.name, a.variants.empty() ? nullptr : &a.variants[0],
                                              *call.GetOutputVariant(index), report)};
                break;
            case Kind::VariantArray: {
                const int count = *call.GetOutputArrayCount(index);
                const SCRIPTOR_variant_s* made = *call.GetOutputVariantArray(index);
                got.variants.clear();
                // Elements beyond the recorded ones have no counterpart and are passed on with a
                // null record.
                for (int k = 0; made && k < count; ++k)
                    got.variants.push_back(OutputVariant(
                        a.name, static_cast<std::size_t>(k) < a.variants.size() ? &a.variants[k] : nullptr, made[k],
                        report));
                break;
            }
            case Kind::Pointer: got.object = OutputPointer(a.name, a.object, *call.GetOutputPtr(index), report); break;
            case Kind::PointerArray: {
                const int count = *call.GetOutputArrayCount(index);
                void* const* made = *call.GetOutputPtrArray(index);
                got.objects.clear();
                for (int k = 0; made && k < count; ++k) {
                    // Pointers past the recorded length are expected to be null. If the journal
                    // has two and the call gives three, the third is checked against number 0 and
                    // fails unless it is null.
                    const int recorded = static_cast<std::size_t>(k) < a.objects.size() ? a.objects[k] : 0;
                    got.objects.push_back(OutputPointer(a.name, recorded, made[k], report));
                }
                break;
            }
            case Kind::String: {
                const char* text = *call.GetOutputString(index);
                got.text = text ? text : "";
                break;
            }
            case Kind::Tag: got.object = OutputObject(a.name, a.object, *call.GetOutputTag(index), report); break;
            case Kind::TagArray: {
                const int count = *call.GetOutputArrayCount(index);
                const tag_t* made = *call.GetOutputArray(index);
                got.objects.clear();
                for (int k = 0; made && k < count; ++k) {
                    // As for pointer arrays, an additional object fails the call. A shorter array
                    // does not fail here, but the numbers it leaves out stay unmapped.
                    const int recorded = static_cast<std::size_t>(k) < a.objects.size() ? a.objects[k] : 0;
                    got.objects.push_back(OutputObject(a.name, recorded, made[k], report));
                }
                break;
            }
            default: break;
            }
            const std::string gotText = ArgumentText(got);
            report.outputs += "  " + gotText + "\n";
            // Values are compared in their journal text form, so a difference that form does not
            // show brings no note.
            if (gotText != ArgumentText(a))
                report.notes.push_back(a.name + " differs from the journal (" + ArgumentText(a) + ")");
        }
    }

    // The journal and the options are held by reference and must outlive this object; the caller
    // below uses it as a temporary.
    const Journal& m_journal;
    tag_t m_part;
    const ReplayOptions& m_options;
    std::size_t m_total;
    bool m_partSeen = false;
    // Entries are only added here, never removed. Those made by a call that is then rolled back do
    // no harm, since the run ends with that call.
    std::map<int, tag_t> m_objects;
    std::map<int, void*> m_pointers;  // the pointer objects alive
};

}  // namespace

// Replays a journal into a loaded part and gives back how far it came. Both checks raise before
// the session is touched. A call that does not match is reported in the result, while an exception
// that leaves the run undoes everything and is passed on.
ReplayResult Replay(const Journal& journal, tag_t part, const ReplayOptions& options) {
    // The test goes by the address of the caller's journal, so it must come before the copy is
    // made.
    if (IsRecordingInto(&journal))
        ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_REPLAY,
                    "A journal cannot be replayed into itself: replay a copy, or record into another journal");
    if (!PART_is_part_loaded(part))
        ERROR_raise(__FILE__, __LINE__, SCRIPTOR_ERR_REPLAY, "Tag %u is no loaded part to replay into", part);
    // The replay works from its own copy, so that whatever is recorded meanwhile
    // cannot change what it reads.
    const Journal copy = journal;
    // The part is the work part while its journal replays, as it was the work
    // part of the session that recorded it.
    struct Context {
        // The current parts are read when this object is built, so it must stand before the two
        // calls that change them. Its destructor puts them back on return and on an exception
        // alike.
        tag_t work = CONTEXT_ask_work_part();
        tag_t root = CONTEXT_ask_root_part();
        ~Context() {
            // A replayed call may have closed either part, so each is put back only if it is still
            // loaded.
            if (PART_is_part_loaded(work)) CONTEXT_set_work_part(work);
            if (PART_is_part_loaded(root)) CONTEXT_set_root_part_quiet(root);
        }
    } restore;
    CONTEXT_set_work_part(part);
    CONTEXT_set_root_part_quiet(part);
    // This mark spans the whole run, with the marks of the single calls set inside it, so rolling
    // back to it also undoes calls that succeeded.
    OM_undo_mark_t mark = OM_set_undo_mark();
    ReplayResult result;
    try {
        result = Replayer(copy, part, options).Run();
    } catch (...) {
        OM_rollback_to_mark(mark);
        throw;
    }
    // Without the option, a failed replay keeps the calls before the failing one. With it they are
    // undone, yet the result still counts them as done.
    if (!result.ok && options.rollBackOnFailure)
        OM_rollback_to_mark(mark);
    else
        OM_discard_undo_mark(mark);
    return result;
}

}  // namespace Orvo::SCRIPTOR

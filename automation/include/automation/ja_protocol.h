// The protocol every automation call of the library follows at its boundaries:
// how a journaled wrapper turns an exception into its result code, what an
// exported entry does with an exception that still reaches it, and the
// protection test of the creators.
#pragma once

#include <exception>

#include "bedrock/om.h"

// What an exported entry returns when an exception reaches it.
inline constexpr int JA_ENTRY_EXCEPTION = 65;

// Result codes the implementations share.
inline constexpr int JA_ERR_GENERAL = 3520001;
inline constexpr int JA_ERR_NOT_ORTHONORMAL = 3520002;
inline constexpr int JA_ERR_NULL_END = 3520003;
inline constexpr int JA_ERR_NULL_CURVE = 3520011;
inline constexpr int JA_ERR_NOT_FOUND = 3520016;
inline constexpr int JA_ERR_SMART_OBJECT = 3520021;  // "Not valid for SO"
inline constexpr int JA_ERR_OCCURRENCE = 3520025;
inline constexpr int JA_ERR_NOT_ON_CURVE = 3520027;
// An object the method cannot make its point (or curve) of: the definition
// method it needs is not offered yet, or the object is not supported by it.
inline constexpr int JA_ERR_NOT_AVAILABLE = 1520038;

// The result code of an exception caught in a journaled wrapper (generated file
// `source`, line of the catch): a foreign exception is converted to the host's,
// the catch site is noted; when the manager wants the exception itself
// (SCRIPTOR_had_exception) it is raised again and leaves the wrapper; otherwise a
// code above 65 gets the exception's additional report, the exception is marked
// handled and its code returned.
int JA__convert_exception(const std::exception& caught, const char* source, int line);
// The same for the print functions of the automatic tests: mode 0, never raised again.
int JA__convert_exception_for_print(const std::exception& caught, const char* source, int line);
// Called in the catch of an exported entry: whether the entry returns 65
// (SCRIPTOR_wnt_exception accepts the exception in flight) or lets it travel on.
bool JA__accept_at_entry();

// Raises JA_ERR_NOT_AVAILABLE for a method that cannot be carried out on the
// object: "The following object is currently not supported for this point type:
// %u" (or the kind of object the method makes in place of "point").
[[noreturn]] void JA__raise_not_available(tag_t object, const char* kind = "point");
// The object a reading method reads: the prototype of an occurrence, else the
// tag itself.
tag_t JA__prototype_of(tag_t object);
// The class check of a tag a method is given (its object or a tag input), made
// by the wrapper before the implementation runs, at every checking level: the
// null tag passes (each method says what null means to it); a tag that names no
// live object, or an object that is not of the automation class, raises `code`
// "Tag %u is not a <class>". An occurrence is judged by its prototype. The
// classes the library knows are told apart by entity type ("Point", "IBaseCurve" and "ICurve":
// lines, arcs, conics, splines and solid edges; "SmartObject": any entity) or
// object class ("Expression", "BasePart"); any other class (those of the host, "TaggedObject")
// takes any live object but a part.
void JA__check_class(tag_t tag, const char* automationClass, int code);
// At checking levels above 0, raises the host's failed assertion with the text
// when the condition is false.
void JA__assert(bool condition, const char* text, const char* file, int line);

// When the object's part (of its prototype) is not fully loaded, asks for the
// update's protection under the name and answers true; false for 0 and for
// objects of fully loaded parts.
bool JAUTL_SMART_OBJECT_ensure_update_protected(tag_t object, const char* name);
// The same over a list, stopping at the first true; false for none.
bool JAUTL_SMART_OBJECT_ensure_update_protected(const char* name, int count, const tag_t* objects);

// The stored text data: conversions between the sub-objects and the plain text
// records, the curves a text owns, and their deletion.
#include <algorithm>
#include <vector>

#include "bedrock/memory.h"
#include "text/ModlCurve_TextClientData.h"
#include "ttg_internal.h"

namespace Orvo::ModlCurve {

namespace {

// This is raw persistent memory and no constructor runs, so callers must assign an element before
// anything reads it. With a count of 0 the single element stays unassigned, and the record's count
// of 0 is what tells readers not to look at it.
template <class T>
T* NewArray(int count) {
    // One element at least: an empty array is still an array of its own.
    return static_cast<T*>(SM_alloc_persistent(std::max(count, 1) * sizeof(T)));
}

void CopyPoint(const double values[3], Orvo::Math::Point3& point) { point = {values[0], values[1], values[2]}; }

}  // namespace

// ---- Segment data ----

void TextCharacterSegmentData::SetTTGSegmentData(const TTG_segment_data_t& data) {
    SetStart(data.start.data());
    SetMid1(data.mid1.data());
    SetMid2(data.mid2.data());
    SetEnd(data.end.data());
    SetCurveStart(data.curve_start.data());
    SetCurveMid1(data.curve_mid1.data());
    SetCurveMid2(data.curve_mid2.data());
    SetCurveEnd(data.curve_end.data());
    // The types matter beyond drawing: ContourStarts, in the projection onto faces, reads the
    // first type of each segment to find where contours open. Without them a character would seem
    // to have one contour.
    SetTypes(data.point_types);
}

void TextCharacterSegmentData::GetTTGSegmentData(TTG_segment_data_t& data) const {
    // One buffer serves all eight points because the comma operator finishes each getter before
    // the copy that follows it.
    double v[3];
    GetStart(v), CopyPoint(v, data.start);
    GetMid1(v), CopyPoint(v, data.mid1);
    GetMid2(v), CopyPoint(v, data.mid2);
    GetEnd(v), CopyPoint(v, data.end);
    GetCurveStart(v), CopyPoint(v, data.curve_start);
    GetCurveMid1(v), CopyPoint(v, data.curve_mid1);
    GetCurveMid2(v), CopyPoint(v, data.curve_mid2);
    GetCurveEnd(v), CopyPoint(v, data.curve_end);
    GetTypes(data.point_types);
}

// ---- Segments ----

void TextCharacterSegment::InitCreate() { SetSegmentData(TextCharacterSegmentDataFactory::Create()); }

// Works in both directions: type, curves and points go from the record into this object, but a
// record without point data is given a new block filled from here. That is why the record is not
// const.
void TextCharacterSegment::SetTTGCharacterSegment(TTG_segment_t* segment) {
    SetType(segment->type);
    SetMasterCurve(segment->master_curve);
    // Emptying the list first keeps outputs of an earlier, longer list from surviving. A null
    // output array leaves the list empty, whatever count the record states.
    SetNumberOfOutputCurves(0);
    for (int i = 0; segment->output_curves != nullptr && i < segment->num_output_curves; ++i)
        SetNthOutputCurve(i, segment->output_curves[i]);
    if (segment->data != nullptr) {
        GetSegmentData()->SetTTGSegmentData(*segment->data);
    } else {
        // The record takes the stored points; the caller frees the new record.
        segment->data = static_cast<TTG_segment_data_t*>(SM_alloc_persistent(sizeof(TTG_segment_data_t)));
        *segment->data = TTG_segment_data_t{};
        GetSegmentData()->GetTTGSegmentData(*segment->data);
    }
}

// The record is overwritten without freeing what it pointed to, so arrays it still owns must be
// released beforehand. Afterwards its output array and point data are new allocations that belong
// to the caller.
void TextCharacterSegment::GetTTGCharacterSegment(TTG_segment_t* segment) const {
    *segment = TTG_segment_t{};
    segment->type = GetType();
    segment->master_curve = GetMasterCurve();
    segment->num_output_curves = GetNumberOfOutputCurves();
    if (segment->num_output_curves > 0) {
        // ReplaceOutputs later frees this array with SM_free, so it has to be an allocation of its
        // own. With no outputs the pointer stays null.
        segment->output_curves = NewArray<tag_t>(segment->num_output_curves);
        for (int i = 0; i < segment->num_output_curves; ++i) segment->output_curves[i] = GetNthOutputCurve(i);
    }
    segment->data = NewArray<TTG_segment_data_t>(1);
    *segment->data = TTG_segment_data_t{};
    GetSegmentData()->GetTTGSegmentData(*segment->data);
}

// Outputs stand in for the master. With master 50 and outputs 61 and 62 the set gains 61 and 62;
// with no outputs it gains 50.
void TextCharacterSegment::GetUserCurves(TextCurveSet& curves) const {
    const int outputs = GetNumberOfOutputCurves();
    for (int i = 0; i < outputs; ++i) curves.insert(GetNthOutputCurve(i));
    if (outputs == 0 && GetMasterCurve() != NULL_TAG) curves.insert(GetMasterCurve());
}

// Only collects the tags and clears them here; the deletion itself is left to the overload without
// arguments. Unlike GetUserCurves, it takes the master even when there are outputs.
void TextCharacterSegment::DeleteAllCurves(TextCurveSet& curves) {
    for (int i = 0; i < GetNumberOfOutputCurves(); ++i) {
        curves.insert(GetNthOutputCurve(i));
        SetNthOutputCurve(i, NULL_TAG);
    }
    SetNumberOfOutputCurves(0);
    // The master may be NULL_TAG, which then enters the set; the overload that deletes takes it
    // out again.
    curves.insert(GetMasterCurve());
    SetMasterCurve(NULL_TAG);
}

// ---- Characters ----

void TextCharacter::SetTTGCharacter(const TTG_character_t* character) {
    // Segments from an earlier call are dropped, so the record replaces the stored character and
    // is not merged into it.
    SetNumberOfCharacterSegments(0);
    for (int s = 0; character->segments != nullptr && s < character->num_segments; ++s) {
        TextCharacterSegment* segment = TextCharacterSegmentFactory::Create();
        SetNthCharacterSegment(s, segment);
        segment->SetTTGCharacterSegment(character->segments[s]);
    }
    SetNaturalReferencePosition(character->natural_reference_position);
    SetNaturalCellWidth(character->natural_cell_width);
    SetNumberOfJoinedCurves(0);
    for (int i = 0; character->joined_curves != nullptr && i < character->num_joined_curves; ++i)
        SetNthJoinedCurve(i, character->joined_curves[i]);
}

void TextCharacter::GetTTGCharacter(TTG_character_t* character) const {
    *character = TTG_character_t{};
    character->num_segments = GetNumberOfCharacterSegments();
    // An array of pointers, with each segment allocated separately below. Releasing the record
    // therefore means freeing the segments before this array.
    character->segments = NewArray<TTG_segment_t*>(character->num_segments);
    for (int s = 0; s < character->num_segments; ++s) {
        character->segments[s] = NewArray<TTG_segment_t>(1);
        GetNthCharacterSegment(s)->GetTTGCharacterSegment(character->segments[s]);
    }
    character->natural_reference_position = GetNaturalReferencePosition();
    character->natural_cell_width = GetNaturalCellWidth();
    character->num_joined_curves = GetNumberOfJoinedCurves();
    character->joined_curves = NewArray<tag_t>(character->num_joined_curves);
    for (int i = 0; i < character->num_joined_curves; ++i) character->joined_curves[i] = GetNthJoinedCurve(i);
}

void TextCharacter::GetUserCurves(TextCurveSet& curves) const {
    const int joined = GetNumberOfJoinedCurves();
    for (int i = 0; i < joined; ++i) curves.insert(GetNthJoinedCurve(i));
    // Joined curves replace those of the segments: a character with four segments and one joined
    // curve reports just the joined one.
    if (joined > 0) return;
    for (int s = 0; s < GetNumberOfCharacterSegments(); ++s) GetNthCharacterSegment(s)->GetUserCurves(curves);
}

// Takes the joined curves and also the curves of the segments, since both kinds have to go. The
// segments themselves stay, with their types and points.
void TextCharacter::DeleteAllCurves(TextCurveSet& curves) {
    for (int i = 0; i < GetNumberOfJoinedCurves(); ++i) {
        curves.insert(GetNthJoinedCurve(i));
        SetNthJoinedCurve(i, NULL_TAG);
    }
    SetNumberOfJoinedCurves(0);
    for (int s = 0; s < GetNumberOfCharacterSegments(); ++s) GetNthCharacterSegment(s)->DeleteAllCurves(curves);
}

// ---- The text ----

void TextClientData::SetTTGClientData(const TTG_client_data_t* client) {
    SetFontHeight(client->font_height);
    SetStringLength(client->string_length);
    SetNumberOfCharacters(0);
    for (int c = 0; client->characters != nullptr && c < client->num_characters; ++c) {
        TextCharacter* character = TextCharacterFactory::Create();
        SetNthCharacter(c, character);
        // Although the client record is const, a segment in it without point data still receives a
        // block, because segments are reached through non-const pointers.
        character->SetTTGCharacter(&client->characters[c]);
    }
}

void TextClientData::GetTTGClientData(TTG_client_data_t* client) const {
    *client = TTG_client_data_t{};
    client->num_characters = GetNumberOfCharacters();
    // Without characters the pointer stays null, whereas a character without segments or joined
    // curves still gets one-element arrays.
    if (client->num_characters > 0) {
        client->characters = NewArray<TTG_character_t>(client->num_characters);
        for (int c = 0; c < client->num_characters; ++c) GetNthCharacter(c)->GetTTGCharacter(&client->characters[c]);
    }
    client->font_height = GetFontHeight();
    client->string_length = GetStringLength();
}

void TextClientData::GetUserCurves(TextCurveSet& curves) const {
    for (int c = 0; c < GetNumberOfCharacters(); ++c) GetNthCharacter(c)->GetUserCurves(curves);
}

void TextClientData::DeleteAllCurves(TextCurveSet& curves) {
    for (int c = 0; c < GetNumberOfCharacters(); ++c) GetNthCharacter(c)->DeleteAllCurves(curves);
}

void TextClientData::DeleteAllCurves() {
    TextCurveSet curves;
    // Collecting also clears the stored tags, so by the time the curves are deleted no segment or
    // character here names them.
    DeleteAllCurves(curves);
    curves.erase(NULL_TAG);
    // A set is in ascending tag order: each curve once, however many records named it.
    Orvo::Text::DeleteCurves(std::vector<tag_t>(curves.begin(), curves.end()));
}

// Drops the characters but deletes no curves, and leaves font height and string length as they
// were. If the curves must go too, call DeleteAllCurves first, because their tags are lost here.
void TextClientData::Reset() { SetNumberOfCharacters(0); }

}  // namespace Orvo::ModlCurve

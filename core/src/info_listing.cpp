// The information listing of blocks of labelled values and of planes.
#include "core/info_listing.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "bedrock/debug.h"
#include "bedrock/listui.h"
#include "core/entity_types.h"
#include "docushow/plane_display.h"
#include "docutools/plane_frame.h"
#include "numera/tol.h"
#include "numera/vec.h"
#include "numera/vector.h"
#include "numera/wcs.h"
#include "toolbox/listwin.h"

// Each pair gives one entity type under two constants. If the numbers drifted apart, a type tested
// against one would no longer match the other, so the build stops instead.
static_assert(PX_PLANE_TYPE == ES_PLANE_TYPE, "the plane entity type is one number");
static_assert(PX_DATUM_PLANE_TYPE == DPLANE_TYPE, "the datum plane entity type is one number");
static_assert(PX_CSYS_TYPE == ES_CSYS_TYPE, "the coordinate system entity type is one number");

namespace {

constexpr char kTerminator = '*';
// The title is copied up to and including this star.
constexpr int kTitleStars = 2;

// The listed text of a title record.
std::string TitleText(C_MSG_PTR title) {
    // A null title gives an empty text, for which the caller still lists a blank line.
    if (!title) return {};
    std::int32_t count = 0;
    // The count is copied bytewise because the record is a plain character buffer that need not be
    // aligned for an integer.
    std::memcpy(&count, title, sizeof count);
    const char* chars = static_cast<const char*>(title) + sizeof count;
    std::string text;
    int stars = 0;
    // The limit applies to the text built so far, in which a star counts as one blank. A zero or
    // negative count gives an empty text.
    for (std::int32_t i = 0; i < count && static_cast<int>(text.size()) < INFO_MAX_TEXT; ++i) {
        if (chars[i] != kTerminator) {
            text += chars[i];
            continue;
        }
        // A star is listed as a blank and the second one ends the title: "AB*CD*EF" becomes "AB CD
        // ".
        text += ' ';
        if (++stars == kTitleStars) break;
    }
    return text;
}

void ListEntry(const std::string& label, int index, const std::int32_t* kinds, const double* reals,
               const std::int32_t* integers, const char* strings, const std::int32_t* stringLengths) {
    // An entry whose kind is unknown, or whose value array is null, falls through to the last
    // branch and is listed as its label alone.
    const int kind = kinds ? kinds[index] : 0;
    if ((kind == INFO_KIND_REAL || kind == INFO_KIND_REAL_ALSO) && reals) {
        base_ListWin_OutputReal(label.c_str(), reals[index]);
    } else if (kind == INFO_KIND_INTEGER && integers) {
        base_ListWin_OutputInteger(label.c_str(), integers[index]);
    } else if (kind == INFO_KIND_STRING && strings && stringLengths) {
        // An entry holds INFO_STRING_ENTRY_SIZE characters: a length outside them
        // would read past the entry.
        const int length = std::clamp(stringLengths[index], 0, INFO_STRING_ENTRY_SIZE);
        // The index is widened before the multiplication so that the offset is not computed in
        // int.
        const std::string text(strings + static_cast<std::ptrdiff_t>(index) * INFO_STRING_ENTRY_SIZE, length);
        base_ListWin_OutputString(label.c_str(), text.c_str());
    } else {
        base_ListWin_OutputLine(label.c_str());
    }
}

}  // namespace

// Builds the layout TitleText reads: a four-byte count, then the characters with no terminating
// zero. "AB" gives six bytes.
std::vector<char> INFO_make_title_record(std::string_view text) {
    const auto count = static_cast<std::int32_t>(text.size());
    std::vector<char> record(sizeof count + text.size());
    std::memcpy(record.data(), &count, sizeof count);
    std::copy(text.begin(), text.end(), record.begin() + sizeof count);
    return record;
}

void INFO_display_complex(C_MSG_PTR title, const std::int32_t* labels, const std::int32_t* kinds, const double* reals,
                          const std::int32_t* integers, const char* strings, const std::int32_t* stringLengths,
                          int clear) {
    if (clear != 0) listUIclear();
    base_ListWin_OutputLine(TitleText(title).c_str());
    if (!labels) return;
    const int count = labels[0];
    const char* next = reinterpret_cast<const char*>(labels + 1);
    // The list ends at the stated count or at a zero byte, whichever comes first. "A*B" with a
    // count of 3 lists two labels.
    for (int i = 0; i < count && *next != '\0'; ++i) {
        std::string label;
        // Characters beyond the limit are skipped but still walked over, so the next label starts
        // after its star and stays in step with its value.
        for (; *next != kTerminator && *next != '\0'; ++next)
            if (static_cast<int>(label.size()) < INFO_MAX_TEXT) label += *next;
        // A zero byte is not stepped over: the outer loop has to see it to stop.
        if (*next == kTerminator) ++next;
        if (kinds)
            ListEntry(label, i, kinds, reals, integers, strings, stringLengths);
        else
            base_ListWin_OutputLine(label.c_str());
    }
}

namespace {

// The coefficients A, B, C, D of the plane through the point with the normal;
// false, with zeros, when the normal is too short to be made unit.
bool PlaneCoefficients(const double point[3], const double normal[3], double coefficients[4]) {
    double length = 0.0;
    // The unit normal is written straight into the first three coefficients, which the dot product
    // below relies on.
    if (VEC3_unitize(normal, EQ_ask_length_tolerance(), &length, coefficients) != 1) {
        std::fill(coefficients, coefficients + 4, 0.0);
        return false;
    }
    // D is the dot product of unit normal and point, so the plane reads Ax + By + Cz = D. Normal
    // (0, 0, 2) through (1, 2, 5) gives 0, 0, 1 and 5.
    coefficients[3] = Orvo::Math::Dot(coefficients, point);
    return true;
}

void ListCoefficients(const char* title, const double coefficients[4]) {
    static const char kLabels[] = "   A*   B*   C*   D*";
    constexpr int kCount = 4;
    // The number of labels followed directly by their characters.
    std::int32_t block[1 + (sizeof kLabels + sizeof(std::int32_t) - 1) / sizeof(std::int32_t)] = {kCount};
    // The copy includes the closing zero, 21 bytes in all, for which the block reserves six
    // integers after the count.
    std::memcpy(block + 1, kLabels, sizeof kLabels);
    const std::int32_t kinds[kCount] = {INFO_KIND_REAL, INFO_KIND_REAL, INFO_KIND_REAL, INFO_KIND_REAL};
    const std::vector<char> record = INFO_make_title_record(title);
    // The null arrays are harmless because the four kinds are real, and the last argument 0 keeps
    // what is already listed.
    INFO_display_complex(record.data(), block, kinds, coefficients, nullptr, nullptr, nullptr, 0);
}

}  // namespace

void INFO_plane(tag_t plane) {
    double matrix[9], point[3];
    if (v6071(plane, matrix, point) != 0) {
        RDEBUG_REFUSAL("INFO_plane", "object %u has no plane frame to list", plane);
        return;
    }
    double normal[3] = {matrix[6], matrix[7], matrix[8]};
    double workPoint[3], workNormal[3];
    map13(point, workPoint);
    map11(normal, workNormal);
    double absolute[4], work[4];
    const bool absoluteMade = PlaneCoefficients(point, normal, absolute);
    const bool workMade = PlaneCoefficients(workPoint, workNormal, work);
    // Both coefficient sets are computed before this call receives the two arrays, while the point
    // and normal listed below are taken after it.
    b601(point, normal);

    base_ListWin_OutputPoint("##179Point   ", workPoint, point);
    base_ListWin_OutputSep(0);
    base_ListWin_OutputPoint("##42Normal  ", workNormal, normal);
    base_ListWin_OutputSep(0);
    // One note covers a failure in either system; both coefficient blocks are still listed, the
    // failed one as zeros.
    if (!absoluteMade || !workMade) base_ListWin_OutputLine(INFO_ZERO_NORMAL_NOTE);
    ListCoefficients("Coefficients (WCS)  ", work);
    base_ListWin_OutputSep(0);
    ListCoefficients("Coefficients (Absolute) ", absolute);
}

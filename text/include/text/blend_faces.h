// The faces around a blend face: the faces it was built on, blends built on
// blends, closed, corner, "character" and connected blends, and the blend
// radius. These are the classification steps that the virtual sharp edge and
// the virtual centerline of a blend start from.
//
// Faces and edges are host tags; a face is a blend when its kernel face is one
// (Orvo::ModlDirect::FindUtils::IsBlend). Parameters and distances are compared
// with kBlendTolerance; a distance not yet measured is kUnmeasuredDistance.
#pragma once

#include <vector>

#include "bedrock/om.h"

namespace Orvo::WireFrame {

// The fixed tolerance of the virtual blend code for parameters, distances and
// dot products, and the distance that stands for "not measured yet".
inline constexpr double kBlendTolerance = 1e-10;
inline constexpr double kUnmeasuredDistance = 1e10;

class BlendFaces {
public:
    // Whether the character-blend test falls back on the blend's boundary
    // where it finds no pair of blends built on each other (the sharp edge's
    // test), or answers no there (the centerline's).
    enum class CharacterTest { WithBoundary, WithoutBoundary };

    // Whether the host face has a kernel face that is a blend.
    static bool IsBlendFace(tag_t face);

    // Appends the faces under a blend face, in the kernel's order (every face
    // of every group of its blend record). Nothing for 0 or a non-blend.
    static void FindBlendUnders(tag_t face, std::vector<tag_t>& unders);

    // Walks down through blends built on blends: blends met go to `blends`,
    // the faces they stand on to `nonBlends`. A character blend counts as a
    // face the walk stands on. A non-blend face met twice is appended twice.
    static void FindNonBlendUnders(tag_t face, std::vector<tag_t>& blends, std::vector<tag_t>& nonBlends,
                                   CharacterTest test = CharacterTest::WithBoundary);

    // The blend under `blend` through which the walk reaches `face`; 0 when none.
    static tag_t FindUnderForConstructionFace(tag_t blend, tag_t face);

    // How many of the faces lie on distinct kernel surfaces, keeping the first
    // face of each surface in input order (faces without kernel face or surface
    // are skipped). When `unique` is given it receives a new array (SM_alloc) of
    // `count` entries, the kept faces first and 0 after them.
    static int FindFacesUniquePkSurfs(int count, const tag_t* faces, tag_t** unique);

    // The candidate construction faces of a blend face (the faces the walk of
    // FindNonBlendUnders stands on). Raises 3190133 for fewer than two and
    // 3190134 for more than two on more than two distinct kernel surfaces.
    static std::vector<tag_t> FindConstructionFaceCandidates(tag_t blend,
                                                             CharacterTest test = CharacterTest::WithBoundary);

    // The blend radius by the class of the face's surface: a cylinder's radius,
    // a sphere's, a torus' minor radius, the larger radius of a kernel blend
    // surface; 0 for any other surface.
    static double FindBlendRadius(tag_t face);

    // A blend face that closes on itself: two edges without vertices, or two
    // winding loops.
    static bool IsBlendPeriodic(tag_t face);

    // *isBlend: the face has a live kernel face that is a blend. A corner blend
    // stands on more than two distinct kernel surfaces (directly or through
    // blends under it).
    static bool IsCornerBlend(tag_t face, bool* isBlend);

    // Whether a blend behaves as an ordinary face for another blend: the larger
    // of two blends built on each other, or a blend whose boundary does not
    // follow the sharp edge of its two faces.
    static bool IsCharacterBlend(tag_t face, CharacterTest test = CharacterTest::WithBoundary);

    // Whether the blend runs on into another blend across one of its end edges.
    static bool IsConnectedBlend(tag_t face);
    // Whether two blend faces share at least one edge and every shared edge is
    // smooth; false when either is no blend or has no kernel face.
    static bool IsConnectedBlend(tag_t face, tag_t other);

    // Whether the edge is one of the blend's edges shared with one of its
    // blend unders.
    static bool EdgeIsConstructionEdge(tag_t edge, tag_t blend);

    // The edges of `second` that are also edges of `first`, in the second
    // face's order; AddCommonEdges inserts them into `set`.
    static std::vector<tag_t> CommonEdges(tag_t first, tag_t second);
    static void AddCommonEdges(tag_t first, tag_t second, Orvo::OM::Set* set);
};

}  // namespace Orvo::WireFrame

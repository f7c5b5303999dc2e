// Stand-in for an OpenCASCADE 7.6 collection header that Debian's
// libocct-foundation-dev (7.6.3+dfsg1) leaves out although Poly_ArrayOfNodes.hxx
// and Poly_ArrayOfUVNodes.hxx include it. Written for this project: an array of
// fixed-stride elements viewed as any type of that size. The data members keep
// the order and types the installed libraries were built with (data pointer,
// stride, size, ownership flag), so objects made inside the libraries and
// touched through the inline members here agree. Used only on this include path
// (tvkernel's private sources); drop the directory once the package ships it.
#ifndef NCollection_AliasedArray_HeaderFile
#define NCollection_AliasedArray_HeaderFile

#include <NCollection_DefineAlloc.hxx>
#include <NCollection_StlIterator.hxx>
#include <Standard.hxx>
#include <Standard_OutOfRange.hxx>
#include <Standard_TypeMismatch.hxx>

#include <cstring>
#include <utility>

// Holds a run of equal-sized elements as raw bytes and lets callers read or write each one as a
// type they name at the call. An element is found by multiplying its index by the stride, so the
// byte accessors and the typed ones share one address rule. The memory is either allocated here or
// borrowed from the caller, and the ownership flag alone decides whether it is freed. Copying
// yields owned memory, moving hands the flag over, and resizing turns a borrowed array into an
// owned one.
template <int MyAlignSize = 16>
class NCollection_AliasedArray {
public:
    DEFINE_STANDARD_ALLOC

    explicit NCollection_AliasedArray(Standard_Integer theStride)
        : myData(NULL), myStride(theStride), mySize(0), myDeletable(false) {
        if (theStride <= 0) throw Standard_RangeError("NCollection_AliasedArray, stride must be positive");
    }

    NCollection_AliasedArray(Standard_Integer theStride, Standard_Integer theLength)
        : myData(NULL), myStride(theStride), mySize(theLength), myDeletable(true) {
        // Throwing before the allocation leaks nothing: the destructor does not run for an object
        // whose constructor threw, although the ownership flag is already set.
        if (theLength <= 0 || myStride <= 0) throw Standard_RangeError("NCollection_AliasedArray, bad length or stride");
        myData = static_cast<Standard_Byte*>(Standard::AllocateAligned(SizeBytes(), MyAlignSize));
    }

    NCollection_AliasedArray(const NCollection_AliasedArray& theOther)
        : myData(NULL), myStride(theOther.myStride), mySize(theOther.mySize), myDeletable(false) {
        // An empty source leaves the copy with a null pointer and no ownership. Otherwise the copy
        // owns its memory, even when the source is only a view.
        if (mySize != 0) {
            myDeletable = true;
            myData = static_cast<Standard_Byte*>(Standard::AllocateAligned(SizeBytes(), MyAlignSize));
            std::memcpy(myData, theOther.myData, SizeBytes());
        }
    }

    NCollection_AliasedArray(NCollection_AliasedArray&& theOther) noexcept
        : myData(theOther.myData), myStride(theOther.myStride), mySize(theOther.mySize), myDeletable(theOther.myDeletable) {
        // The source keeps its pointer and size but gives up ownership, so the block is freed
        // once. It is then a view, usable only while the new owner keeps that block.
        theOther.myDeletable = false;
    }

    // A view over caller-owned memory (not freed here).
    template <typename Type_t>
    NCollection_AliasedArray(const Type_t& theBegin, Standard_Integer theLength)
        : myData((Standard_Byte*)&theBegin), myStride((Standard_Integer)sizeof(Type_t)), mySize(theLength), myDeletable(false) {
        // The memory at theBegin must hold theLength consecutive Type_t objects and outlive the
        // view.
        if (theLength <= 0) throw Standard_RangeError("NCollection_AliasedArray, bad length");
    }

    ~NCollection_AliasedArray() {
        if (myDeletable) Standard::FreeAligned(myData);
    }

    Standard_Integer Stride() const { return myStride; }
    Standard_Integer Size() const { return mySize; }
    Standard_Integer Length() const { return mySize; }
    Standard_Boolean IsEmpty() const { return mySize == 0; }
    Standard_Integer Lower() const { return 0; }
    // Gives -1 for an empty array, so a loop from Lower() to Upper() runs zero times.
    Standard_Integer Upper() const { return mySize - 1; }
    Standard_Boolean IsDeletable() const { return myDeletable; }
    Standard_Boolean IsAllocated() const { return myDeletable; }
    // Both factors are widened before multiplying: stride 24 with 100000000 elements is 2400000000
    // bytes, more than a 32-bit int holds.
    Standard_Size SizeBytes() const { return size_t(myStride) * size_t(mySize); }

    NCollection_AliasedArray& Assign(const NCollection_AliasedArray& theOther) {
        if (&theOther == this) return *this;
        // Stride and length must each match, not just the total: 6 elements of 4 bytes are refused
        // for 3 of 8. Nothing is reallocated, so assigning to a view writes into the borrowed
        // memory.
        if (myStride != theOther.myStride || mySize != theOther.mySize)
            throw Standard_DimensionMismatch("NCollection_AliasedArray::Assign(), arrays have different sizes");
        if (myData != NULL && SizeBytes() != 0) std::memcpy(myData, theOther.myData, SizeBytes());
        return *this;
    }

    NCollection_AliasedArray& Move(NCollection_AliasedArray& theOther) {
        if (&theOther == this) return *this;
        // The old block goes first, since its pointer is overwritten below. Unlike Assign, this
        // takes over the other stride and length, so they need not match.
        if (myDeletable) Standard::FreeAligned(myData);
        myStride = theOther.myStride;
        mySize = theOther.mySize;
        myDeletable = theOther.myDeletable;
        myData = theOther.myData;
        theOther.myDeletable = false;
        return *this;
    }

    NCollection_AliasedArray& operator=(const NCollection_AliasedArray& theOther) { return Assign(theOther); }
    NCollection_AliasedArray& operator=(NCollection_AliasedArray&& theOther) { return Move(theOther); }

    void Resize(Standard_Integer theLength, Standard_Boolean theToCopyData) {
        if (theLength <= 0) throw Standard_RangeError("NCollection_AliasedArray::Resize, bad length");
        // A view of the same length does not return here; it goes on to get its own block.
        if (mySize == theLength && myDeletable) return;
        Standard_Byte* aData = static_cast<Standard_Byte*>(Standard::AllocateAligned(size_t(myStride) * size_t(theLength), MyAlignSize));
        // Growing from 5 to 8 copies 5 elements and leaves the last 3 unset; shrinking from 8 to 5
        // copies the first 5.
        if (theToCopyData && myData != NULL)
            std::memcpy(aData, myData, size_t(myStride) * size_t(theLength < mySize ? theLength : mySize));
        // Freed only after the copy above has read from it; borrowed memory is left to its owner.
        if (myDeletable) Standard::FreeAligned(myData);
        myData = aData;
        mySize = theLength;
        myDeletable = true;
    }

    const Standard_Byte* Value(Standard_Integer theIndex) const { return myData + size_t(myStride) * size_t(theIndex); }
    Standard_Byte* ChangeValue(Standard_Integer theIndex) { return myData + size_t(myStride) * size_t(theIndex); }

    template <typename Type_t>
    const Type_t& Value(Standard_Integer theIndex) const {
        // The index is not checked and sizeof(Type_t) is not compared with the stride, so the
        // caller must ensure both fit. With stride 16, index 3 starts at byte 48.
        return *reinterpret_cast<const Type_t*>(myData + size_t(myStride) * size_t(theIndex));
    }
    template <typename Type_t>
    void Value(Standard_Integer theIndex, Type_t& theValue) const {
        theValue = Value<Type_t>(theIndex);
    }
    template <typename Type_t>
    Type_t& ChangeValue(Standard_Integer theIndex) {
        return *reinterpret_cast<Type_t*>(myData + size_t(myStride) * size_t(theIndex));
    }
    template <typename Type_t>
    void SetValue(Standard_Integer theIndex, const Type_t& theValue) {
        ChangeValue<Type_t>(theIndex) = theValue;
    }
    template <typename Type_t>
    const Type_t& First() const { return Value<Type_t>(0); }
    template <typename Type_t>
    Type_t& ChangeFirst() { return ChangeValue<Type_t>(0); }
    // Needs a non-empty array, as the index would otherwise be -1.
    template <typename Type_t>
    const Type_t& Last() const { return Value<Type_t>(mySize - 1); }
    template <typename Type_t>
    Type_t& ChangeLast() { return ChangeValue<Type_t>(mySize - 1); }

protected:
    Standard_Byte* myData;
    Standard_Integer myStride;
    Standard_Integer mySize;
    // True only while this object must free myData; at most one of the arrays sharing a block may
    // have it set.
    Standard_Boolean myDeletable;
};

#endif

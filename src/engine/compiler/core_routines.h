// The routines every compile carries as script source: the switches they
// compile under, the text renderers of enumerations, sets and arrays, the
// swap of two variables and the four dynamic-array editors.  The texts are
// joined in a fixed order and queued as delayed code, so they are compiled
// after the script's own code, as global routines.
//
// A dynamic array block is a reference count (8 bytes) and the highest
// index (8 bytes) followed by the elements; an array value points at its
// first element.  The routines receive the element size and the element
// type's finalisation and copy routines ("_Dispose" and "_Assign"
// overloads, nil when the element type needs none).
#pragma once

#include <string>
#include <string_view>

namespace vantrel {

// The option switches of the compiler-made code (ends with a line feed).
extern const std::string_view ZaroDelayedFlags;

// "_EnumToString"(s: ConstPointer; Index, Lo, Hi: SizeInt): AnsiString.
extern const std::string_view _ZaroToString_Enum;
// The set renderer template: "%s" stands for the name part ("Small" or
// "Large"), "%d" for the highest element (31 or 255).
extern const std::string_view _ZaroToString_Set;
// "_ArrayToString"(Arr: Pointer; AToString: ConstPointer; Len, Size: SizeInt).
extern const std::string_view _ZaroToString_Array;
// "_Swap"(var a, b; Size: SizeInt).
extern const std::string_view _ZaroSwap;
// "_ArraySetLength"(var p: Pointer; NewLen, ElSize: SizeInt; Dispose, Copy).
extern const std::string_view _ZaroSetLength;
// "_ArrayCopy"(p; Start = 0; Count = High(SizeInt); Len, ElSize; Copy; out Result).
extern const std::string_view _ZaroCopy;
// "_ArrayDelete"(var p; Start; Count = High(SizeInt); ElSize; Dispose, Copy).
extern const std::string_view _ZaroDelete;
// "_ArrayInsert"(Src; var Dst; Start = 0; Count = 0; LenSrc, ElSize; Dispose, Copy).
extern const std::string_view _ZaroInsert;

// The set renderer for one name part and highest element.
std::string SetToStringText(std::string_view NamePart, int HighElement);
// The whole delayed core text: the switches, the enumeration renderer, the
// small and the large set renderer, the array renderer, swap, set length,
// copy, delete and insert, with nothing between them.
std::string DelayedCoreText();

}  // namespace vantrel

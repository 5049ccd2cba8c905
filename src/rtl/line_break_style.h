// The line break a text is written with: string lists and AdjustLineBreaks.
#pragma once

namespace vantrel {

enum TTextLineBreakStyle : int { tlbsLF = 0, tlbsCRLF = 1, tlbsCR = 2 };

}  // namespace vantrel

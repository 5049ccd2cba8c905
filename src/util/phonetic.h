// Phonetic codes and string similarity: the program's own variants of
// Soundex, Metaphone and Caverphone, an edit-distance and a common-
// subsequence similarity, and a QWERTY neighbour test.
#pragma once

#include <string>

namespace vantrel {

// True when C1 = C2, or C1 is an upper-case letter whose keyboard neighbours include C2.
bool FATFINGERSIMILAR(char C1, char C2);
// Four characters ("R163"), or "" for an empty word or one that starts below "A".
std::string SOUNDEX(const std::string& S);
// Lower-case code (digits 0 and 2 stand for "th" and "too").
std::string METAPHONE(const std::string& S);
// Upper-case code.
std::string METAPHONE2(const std::string& SOURCE);
// Ten characters ("T2MPSN1111"), or "".
std::string CARVERPHONE(const std::string& S);
// Similarity in percent from the edit distance; 0 when either side is empty.
long double LEVENSHTEIN(const std::string& STRING1, const std::string& STRING2);
// Similarity in percent from the longest common subsequence; 0 when either
// side is empty or the lengths add up to 50 or more.
long double SIMILARITY(const std::string& STRING1, const std::string& STRING2);

}  // namespace vantrel

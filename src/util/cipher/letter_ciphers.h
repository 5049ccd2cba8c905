// The classic letter ciphers over byte strings: only "A".."Z" and "a".."z"
// change, keeping their case; every other byte is copied.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

// x -> (x * coprime + key) rem 26, the remainder taking the sign of the left
// side (so negative values can give characters before "A" or "a").
// Decryption gives the lowest letter that encrypts to the input letter, and
// copies a letter that no letter encrypts to.
std::string AFFINE(const std::string& S, bool bDecrypt, int32_t coprime, int32_t key);
std::string ATBASH(const std::string& S);
std::string CAESARIANSHIFT(const std::string& S, int32_t shift);
std::string ROT13(const std::string& S);
// Table of the iTableSize + 1 codes from 32 (modulo 256); CR and LF are
// copied and skip their key character.  An empty key returns sSource.
// iTableSize 0 raises EDivByZero and a negative one ERangeError once a
// character must be ciphered.
std::string VIGENERE(const std::string& sSource, const std::string& sKey, bool bDecrypt, int32_t iTableSize);

}  // namespace vantrel

// Day numbers (1900-01-01 is day 1, every fourth year a leap year, a Word
// that wraps after 2079-06-06), Unix-style times of the local wall clock
// counted as UTC, and their texts.
#pragma once

#include <cstdint>
#include <string>

namespace vantrel {

inline constexpr uint16_t UNIXDATUM = 25568;
inline constexpr int32_t SECSPERDAY = 86400;
inline constexpr int32_t SECSPERHOUR = 3600;
inline constexpr int32_t SECSPERMIN = 60;
extern const uint16_t TDAYS[2][13];
extern const char* const WEEKDAYS[7];
extern const char* const MONTHS[13];  // 1..12

uint16_t PackedDate(uint16_t Yr, uint16_t Mth, uint16_t D);
int32_t UnixTime(uint16_t Yr, uint16_t Mth, uint16_t D, uint16_t Hr, uint16_t Min, uint16_t Sec);
// UnixTime of the local date and time, both from one reading of the clock.
int32_t GetUnixTime();
uint8_t DayOfTheWeek(uint16_t PD);
void UnpackDate(uint16_t& Yr, uint16_t& Mth, uint16_t& D, uint16_t PD);
void UnpackUnix(uint16_t& Yr, uint16_t& Mth, uint16_t& D, uint16_t& Hr, uint16_t& Min, uint16_t& Sec, int32_t UTS);
std::string DateStr(int32_t UTS, uint8_t Format);
// Writes the bell (7) to standard output when the date is not valid.
bool ValidDate(uint16_t Yr, uint16_t Mth, uint16_t D, uint8_t& ErrorCode);
void ParseDateString(std::string& DStr, uint16_t& Y, uint16_t& M, uint16_t& D, uint8_t Format);
uint8_t NumbOfDaysInMth(uint16_t Y, uint16_t M);
uint16_t IncrMonth(uint16_t PD, uint16_t N);
uint16_t Today();
int32_t OrdDate(uint16_t Y, uint16_t M, uint16_t D);
std::string DateOrd(const std::string& S);

}  // namespace vantrel

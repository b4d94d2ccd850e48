// Byte scanners and the wildcard matcher. They keep nothing between calls,
// allocate nothing and call no platform service.
#pragma once

#include <cstdint>

// From `start` on, the first byte that equals the low byte of `test`, or the
// zero byte; `flag` (when given) is -1 when the scan stopped at the zero byte.
char* EXTSCANUNTIL(char* start, int16_t test, int16_t* flag);
// From `start` on, the first byte that differs from the low byte of `test`,
// or the zero byte, with the same flag.
char* EXTSCANWHILE(char* start, int16_t test, int16_t* flag);

// STRINGMATCH's results when its arguments are there: the whole text matches
// the whole pattern, or it does not.
constexpr int16_t kWholeMatch = 2;
constexpr int16_t kNoMatch = 0;

// Whether the whole text matches the whole pattern (* any run of bytes, ? any
// one byte): kWholeMatch or kNoMatch; -1 to -4 for a left-out text or pattern
// or a negative length. Letters match in either case unless `case_sensitive`
// is given and not 0.
int16_t STRINGMATCH(const char* text, int16_t text_length, const char* pattern, int16_t pattern_length,
                    const int16_t* case_sensitive);

// Human-readable parameter values shown next to the host's sliders, and the
// byte limits on texts that never split a UTF-8 character.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dvk {

// Longest text a text parameter keeps, in bytes.
constexpr size_t kMaxParamText = 4096;

// Length of the longest prefix of text (size bytes) that holds at most
// maxBytes bytes and does not end inside a UTF-8 character.
size_t Utf8PrefixLength(const char* text, size_t size, size_t maxBytes);

// A host text as stored by a text parameter: null counts as empty, and it is
// cut to kMaxParamText bytes on a character boundary.
std::string CapParamText(const char* text);

// Writes the display of parameter index with value v into out (size bytes):
// units and scales per parameter, "%g" for options, booleans and colours.
// syncBpm selects the beat display of Speed. Not for text parameters.
void FormatParamValue(int32_t index, float v, bool syncBpm, char* out, size_t size);

// Copies a text parameter's display into out (size bytes, NUL-terminated),
// cut on a character boundary.
void FormatParamText(const std::string& text, char* out, size_t size);

// Name of the Computer Font element that a host value selects: the element
// carrying that value, else for a value in 0..1000 the element at its rounded
// index. Empty when none, or when the element is the empty-list placeholder.
std::string ComputerFontNameForValue(const std::vector<std::string>& names,
                                     const std::vector<float>& values, float value);

// The element shown when no installed font is known.
extern const char* const kNoFontsName;

}  // namespace dvk

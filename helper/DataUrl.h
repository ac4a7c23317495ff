// data: URLs in the href attributes of an SVG's text, decoded the way librsvg
// reads them: the part after the first comma percent-decoded, then base64
// decoded (blanks skipped) when the part before it ends in ";base64"; the
// media type is what the picture decoder is asked for.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace dvk {

// The value [begin, end) of the next href or xlink:href attribute, at or
// after from, whose value starts with "data:" (any case). Values holding an
// entity ('&') are passed over: only the XML parser knows what they mean.
bool FindHrefDataUrl(const char* text, size_t size, size_t from, size_t& begin, size_t& end);

// Decodes one data: URL. mime is the lower-case "type/subtype", or empty when
// none is given (a decoder then goes by the bytes). False for text that is no
// data: URL or whose base64 is damaged.
bool DecodeDataUrl(const std::string& url, std::string& mime, std::vector<uint8_t>& bytes);

}  // namespace dvk

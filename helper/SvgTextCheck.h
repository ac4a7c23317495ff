// Whether librsvg can lay out the text of an SVG. It measures each text run
// with Pango in 32-bit units of 1/1024 of a user unit; a font so large that
// a line's height passes 2^31 of them makes it panic. Such sizes are found
// before drawing from an upper bound of each element's font size: its
// font-size and font presentation attributes and style declarations, every
// style-sheet rule that may select it (style elements, xml-stylesheet and
// @import from data: URLs), relative units taken on the largest inherited
// size, <use> passing its size on to what it shows, and the documents of
// data: URLs taken on the largest size of the document that holds them.
// Gzip-compressed documents are read inflated, as librsvg reads them.
#pragma once
#include <cstddef>
#include <cstdint>

namespace dvk {

// Largest font size accepted for text, in user units: a line twenty times
// the font size still fits Pango's units.
constexpr double kMaxSvgFontSize = 100000.0;

// The upper bound of the font size of any text element of the document, or
// of the documents its data: URLs hold; 0 when there is no text, or the XML
// cannot be parsed (librsvg will not read it either); infinity when data:
// URL documents nest too deep, <use> references keep growing sizes, or a
// gzip-compressed document inflates past 256 MiB.
double SvgTextFontSizeBound(const uint8_t* bytes, size_t size);

// False when some text may be laid out above kMaxSvgFontSize.
bool SvgTextFits(const uint8_t* bytes, size_t size);

}  // namespace dvk

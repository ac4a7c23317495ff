// Typed text to code points: UTF-8 decoding that never fails, the "\n"
// line-break escape, and composition of combining accents onto their letter.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace dvk {

// Decodes text byte by byte. Any byte that does not start a complete UTF-8
// sequence gives U+FFFD (follow bytes are not checked; overlong forms and
// surrogates pass). Backslash + 'n' or 'N' is a line break (U+000A); CR is
// dropped and TAB becomes a space. A combining mark of U+0300..U+036F is
// composed with the code point before it by kCompose (also a second mark onto
// a composed letter, as e + U+0301 + U+0302 = U+1EBF), else dropped.
std::vector<uint32_t> DecodeText(const std::string& text);

}  // namespace dvk

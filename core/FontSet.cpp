/*
 * Places the built-in fonts' bytes in the program and lists them in kFonts. One row list is
 * expanded three times: into assembly that includes each file under its own label, into
 * declarations of those labels, and into table rows. The three therefore agree on names, and a
 * row's position in the list is its index in kFonts.
 */
#include "core/FontSet.h"

// The font files are assembled straight into read-only data. The build passes
// their folder (DVK_FONT_DIR) and sizes (DVK_FONT_SIZE_<stem>, where the stem is
// the file name with '_' for '-'); the assembler refuses a file whose size no
// longer matches.
#define DVK_FONT_ROWS(X)                                                  \
  X(BeVietnamPro_Black, "BeVietnamPro-Black.ttf", "Be Vietnam Pro")       \
  X(Montserrat_Black, "Montserrat-Black.ttf", "Montserrat Black")         \
  X(Anton_Regular, "Anton-Regular.ttf", "Anton")                          \
  X(Bungee_Regular, "Bungee-Regular.ttf", "Bungee")                       \
  X(Exo2_Black, "Exo2-Black.ttf", "Exo 2 Black")                          \
  X(Tektur_Black, "Tektur-Black.ttf", "Tektur")                           \
  X(Unbounded_Black, "Unbounded-Black.ttf", "Unbounded")                  \
  X(BlackOpsOne_Regular, "BlackOpsOne-Regular.ttf", "Black Ops One")      \
  X(ChakraPetch_Bold, "ChakraPetch-Bold.ttf", "Chakra Petch")             \
  X(Kanit_ExtraBoldItalic, "Kanit-ExtraBoldItalic.ttf", "Kanit Italic")   \
  X(SigmarOne_Regular, "SigmarOne-Regular.ttf", "Sigmar One")             \
  X(GrenzeGotisch_Black, "GrenzeGotisch-Black.ttf", "Grenze Gotisch")     \
  X(PlayfairDisplay_Black, "PlayfairDisplay-Black.ttf", "Elegant Serif")  \
  X(Bangers_Regular, "Bangers-Regular.ttf", "Bangers")                    \
  X(Lobster_Regular, "Lobster-Regular.ttf", "Retro Script")               \
  X(Pacifico_Regular, "Pacifico-Regular.ttf", "Pacifico")                 \
  X(Coiny_Regular, "Coiny-Regular.ttf", "Coiny")                          \
  X(SairaExtraCondensed_Black, "SairaExtraCondensed-Black.ttf", "Sport Condensed") \
  X(BigShouldersDisplay_Black, "BigShouldersDisplay-Black.ttf", "Big Shoulders")

// Two steps, because # does not expand its argument: DVK_STR2 alone would give the text
// DVK_FONT_SIZE_Anton_Regular instead of the number behind it.
#define DVK_STR2(x) #x
#define DVK_STR(x) DVK_STR2(x)

// The second label directly follows the included bytes, so end minus start is the file's real
// size, which .if compares with the expected one.
#define DVK_FONT_ASM(stem, file, name)                                          \
  ".balign 16\n"                                                                \
  ".global dvk_font_" #stem "\n"                                                \
  ".hidden dvk_font_" #stem "\n"                                                \
  ".type dvk_font_" #stem ", @object\n"                                         \
  "dvk_font_" #stem ":\n"                                                       \
  ".incbin \"" DVK_FONT_DIR "/" file "\"\n"                                     \
  "dvk_font_" #stem "_end:\n"                                                   \
  ".size dvk_font_" #stem ", dvk_font_" #stem "_end - dvk_font_" #stem "\n"     \
  ".if (dvk_font_" #stem "_end - dvk_font_" #stem ") != " DVK_STR(              \
      DVK_FONT_SIZE_##stem) "\n"                                                \
  ".error \"built-in font " file " changed size: re-run cmake\"\n"             \
  ".endif\n"

// Without .popsection, whatever the compiler emits next would land in .rodata too.
__asm__(".pushsection .rodata\n" DVK_FONT_ROWS(DVK_FONT_ASM) ".popsection\n");

// Arrays, so that the name itself is the address of the first byte; a pointer would take the
// font's first bytes for an address.
#define DVK_FONT_DECL(stem, file, name) extern const uint8_t dvk_font_##stem[];
extern "C" {
DVK_FONT_ROWS(DVK_FONT_DECL)
}

namespace dvk {

#define DVK_FONT_ROW(stem, file, name) {name, dvk_font_##stem, DVK_FONT_SIZE_##stem},
// A list longer than kNumFonts does not compile; a shorter one leaves the last entries with null
// name and data.
const FontEntry kFonts[kNumFonts] = {DVK_FONT_ROWS(DVK_FONT_ROW)};

}  // namespace dvk

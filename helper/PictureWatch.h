// A pixel budget for the pictures an SVG brings along. librsvg decodes every
// one of them (an <image> or filter picture from a data: URI in any format
// gdk-pixbuf reads, an SVG inside a picture, and the pictures inside that)
// through a GdkPixbufLoader, which announces a picture's size before it takes
// the memory for its pixels. While a watch runs, each announcement in the
// process is counted against the budget; a picture that would overdraw it is
// told to decode to 0 x 0 (how gdk_pixbuf_get_file_info stops a loader), so
// its pixels are never allocated and librsvg leaves it out of the drawing.
// The helper draws on one thread; one watch runs at a time. A single picture
// can also be measured the same way before librsvg is given it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

namespace dvk {

struct PictureWatch {
  unsigned long hook = 0;  // emission hook on the loaders' size-prepared signal; 0 none
  unsigned signal = 0;     // that signal's id
  int64_t pixelsLeft = 0;  // budget still free: decoded pictures stay until the drawing ends
  bool refused = false;    // a picture was stopped
};

// Starts watching with a budget of pixels. False when the loaders' signal
// cannot be found; nothing is watched then.
bool StartPictureWatch(PictureWatch& watch, int64_t budgetPixels);

// Stops watching; refused keeps its value. Safe on a watch never started.
void StopPictureWatch(PictureWatch& watch);

// The pixels that the loader for mime (empty: chosen by the bytes, as librsvg
// does for a URL without a media type) announces for the picture, fed no
// further than that; -1 when it announces none (no such loader, damaged
// bytes). Announcements made here also reach a running watch.
int64_t AnnouncedPixels(const uint8_t* bytes, size_t size, const std::string& mime);

}  // namespace dvk

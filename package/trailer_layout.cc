// Marker texts and the layout version of a package trailer.
#include "package/trailer_layout.h"

#include <string.h>

#include <utility>

const char kLayoutVersion[] = "2.0";

namespace {

// The marker texts are kept back to front: the backward scan for the version
// block passes over the launcher's own image too, and must not find a marker
// there.
const char kVersionMarkerReversed[] = ":TTAP_NOISREV_AROK";
const char kExtraToolMarkerReversed[] = ":TTAP_LOOT_ARTXE_AROK";

static_assert(sizeof kVersionMarkerReversed - 1 == kVersionMarkerLength, "marker length");
static_assert(sizeof kExtraToolMarkerReversed - 1 == kExtraToolMarkerLength, "marker length");
static_assert(kExtraToolMarkerLength < kMarkerFieldSize, "marker must leave a zero byte");

void prepareMarker(const char* reversed, size_t length, char* field) {
  memset(field, 0, kMarkerFieldSize);
  memcpy(field, reversed, length);
  // Hides the field's content from the optimiser, which could otherwise turn
  // the text around at build time and store the marker as it reads.
  __asm__ __volatile__("" : : "r"(field) : "memory");
  reverseInPlace(field);
}

}  // namespace

void reverseInPlace(char* text) {
  size_t length = strlen(text);
  for (size_t i = 0; i < length / 2; ++i) std::swap(text[i], text[length - 1 - i]);
}

void prepareVersionMarker(char (&field)[kMarkerFieldSize]) {
  prepareMarker(kVersionMarkerReversed, kVersionMarkerLength, field);
}

void prepareExtraToolMarker(char (&field)[kMarkerFieldSize]) {
  prepareMarker(kExtraToolMarkerReversed, kExtraToolMarkerLength, field);
}

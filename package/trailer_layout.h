// The fixed layout of a package trailer, shared by the reader and the writer.
#ifndef PACKAGE_TRAILER_LAYOUT_H_
#define PACKAGE_TRAILER_LAYOUT_H_

#include <stddef.h>
#include <stdint.h>

// Widths of the trailer's fields and the distances that follow from them.
constexpr int64_t kMarkerFieldSize = 32;           // version or extra-tool marker field
constexpr int64_t kLayoutVersionFieldSize = 8;     // "2.0" and zero bytes
constexpr int64_t kVersionBlockSize = 40;          // marker field + layout version field
constexpr int64_t kCommandFieldSize = 256;         // main or extra-tool command field
constexpr int64_t kArchiveLengthFieldSize = 4;     // big-endian archive length
constexpr int64_t kMainSectionSize = 260;          // main command field + length field
constexpr int64_t kExtraToolSectionSize = 288;     // extra-tool marker field + command field
constexpr int64_t kTrailerSize = 300;              // trailer without the extra-tool section
constexpr int64_t kExtraToolAndVersionSize = 328;  // extra-tool section + version block
constexpr int64_t kTrailerWithExtraToolSize = 588; // trailer with the extra-tool section

/// The layout version this launcher reads and the generator writes.
extern const char kLayoutVersion[];  // "2.0"
/// Bytes of the layout version field that are compared: the text and its zero.
constexpr size_t kLayoutVersionCompared = 4;

/// Lengths of the two marker texts (without their zero byte).
constexpr size_t kVersionMarkerLength = 18;
constexpr size_t kExtraToolMarkerLength = 21;

/// Reverses the characters of the zero-terminated `text` in place; the bytes
/// behind its zero byte are left alone.
void reverseInPlace(char* text);

/// Fills `field` with the version marker text followed by zero bytes.
void prepareVersionMarker(char (&field)[kMarkerFieldSize]);
/// Fills `field` with the extra-tool marker text followed by zero bytes.
void prepareExtraToolMarker(char (&field)[kMarkerFieldSize]);

#endif  // PACKAGE_TRAILER_LAYOUT_H_

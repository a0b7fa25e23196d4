// Texts the build supplies for the version banner.
#ifndef COMMON_BUILD_INFO_H_
#define COMMON_BUILD_INFO_H_

/// "uxt " followed by the release number, e.g. "uxt 1.0.0".
extern const char kPackageVersionText[];
/// Build date, "Dec 16 2026" (day padded with a space below 10).
extern const char kBuildDate[];
/// Build time, "22:27:24".
extern const char kBuildTime[];
/// Abbreviated hash of the source revision, or "0" outside a git checkout.
extern const char kSourceRevision[];

#endif  // COMMON_BUILD_INFO_H_

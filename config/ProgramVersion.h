// The program's name for itself: edition and version, named by the version
// line and the credit lines of every page type, and its home pages.
#pragma once

namespace version {

inline constexpr const char* kEditionLabel = "Community";
inline constexpr const char* kProgramVersion = "1.10";
inline constexpr const char* kHomePage = "https://quorlex.org/";
inline constexpr const char* kLicensePage = "https://quorlex.org/license.html";

} // namespace version

// The program's version number: the one place it is defined.
#pragma once

namespace harbex::buildinfo {

inline constexpr char kBuildVersion[] = "0.1.0.1818";

}  // namespace harbex::buildinfo

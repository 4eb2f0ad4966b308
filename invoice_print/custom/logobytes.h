#pragma once
// The customers' logo files as the build reads them from logos/ (logobytes.cpp is written by
// CMake): each file's name and bytes.
#include <cstddef>
#include <string_view>
#include <utility>

namespace crv::ar::custom {

extern const std::pair<const char*, std::string_view> kLogoBytes[];
extern const std::size_t kLogoCount;

}  // namespace crv::ar::custom

#pragma once
// The runtime's scalar field types, by the names the data dictionary uses.
#include <cstdint>
#include <string>

namespace crv {

using Byte = std::uint8_t;
using Short = std::int16_t;
using UShort = std::uint16_t;
using Long = std::int32_t;
using ULong = std::uint32_t;
using Real = double;
using SReal = float;

// Binary large object: attachments, stored layouts. Bytes, not text.
struct Blob {
  std::string bytes;
  bool operator==(const Blob&) const = default;
};

}  // namespace crv

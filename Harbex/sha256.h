// The SHA-256 digest, from the system's own cryptography where it has one.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace harbex {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::string_view data);

}  // namespace harbex

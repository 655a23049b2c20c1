#pragma once
// 64-bit FNV-1a, the hash of every picture in updates.tsv.
#include <cstddef>
#include <cstdint>

namespace tool {

constexpr std::uint64_t fnv_offset_basis = 0xcbf29ce484222325ull;
constexpr std::uint64_t fnv_prime = 0x100000001b3ull;

constexpr std::uint64_t fnv1a(const std::uint8_t* bytes, std::size_t size) {
    std::uint64_t hash = fnv_offset_basis;
    for (std::size_t i = 0; i < size; ++i) {
        hash = (hash ^ bytes[i]) * fnv_prime;
    }
    return hash;
}

}  // namespace tool

// SHA-256 message digests (FIPS 180-4), written as 64 lower-case hexadecimal digits: the
// checksums that tie a shard's manifest to the inputs it read and the parts it wrote.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace shard {

class Sha256 {
public:
    Sha256();
    void update(std::string_view bytes);
    // The digest of everything given to update; the object is spent afterwards.
    std::string hex_digest();

private:
    void compress(const unsigned char* block);
    std::array<uint32_t, 8> h_;
    std::array<unsigned char, 64> buffer_{};
    std::size_t buffered_ = 0;
    uint64_t length_ = 0;  // bytes given so far
};

// The digest of a text.
std::string sha256_hex(std::string_view bytes);

// The digest of a file's bytes; throws textio::Fatal naming the file when it cannot be read.
std::string sha256_file(const std::string& path);

}  // namespace shard

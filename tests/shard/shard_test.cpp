// The shard library: SHA-256 digests, the deal of items over shards, --shard numbers and
// the manifest a shard writes, read back.
#include "shard/shard.hpp"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "shard/sha256.hpp"
#include "textio/fatal.hpp"

namespace {
namespace fs = std::filesystem;

// FIPS 180-2 appendix B (one block, two blocks, a million "a"), and messages of repeated
// "x" around the 56- and 64-byte padding boundaries, digests from Python's hashlib.
struct DigestCase {
    std::string message;
    const char* digest;
};
TEST(Sha256, KnownDigests) {
    const std::vector<DigestCase> cases = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(63, 'x'), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        {std::string(65, 'x'), "9537c5fdf120482f7d58d25e9ed583f52c02b4e304ea814db1633ad565aed7e9"},
        {std::string(119, 'x'), "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
        {std::string(120, 'x'), "13f05a0b594787f5ecd315edc96141bd3243203d1b7d4f0836f37308b276ba98"},
    };
    for (const DigestCase& c : cases) {
        EXPECT_EQ(shard::sha256_hex(c.message), c.digest) << c.message.size() << " bytes";
    }
    // given in pieces that straddle the blocks, the digest is the same
    shard::Sha256 pieces;
    const std::string m = std::string(1000000, 'a');
    for (std::size_t at = 0; at < m.size(); at += 777) pieces.update(m.substr(at, 777));
    EXPECT_EQ(pieces.hex_digest(), cases[3].digest);
}

TEST(Sha256, FileAndUnreadableFile) {
    const fs::path f = fs::temp_directory_path() / "korva_sha256_abc.txt";
    std::ofstream(f, std::ios::binary) << "abc";
    EXPECT_EQ(shard::sha256_file(f.string()),
              "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    fs::remove(f);
    EXPECT_THROW(shard::sha256_file(f.string()), textio::Fatal);
}

// Every item lands in exactly one shard, in order, the block sizes differing by at most 1.
TEST(ShardBlock, EvenContiguousCover) {
    for (int64_t n_items : {0, 1, 5, 7, 48, 240, 1001}) {
        for (int32_t n : {1, 2, 3, 4, 7, 13}) {
            int64_t next = 0, smallest = n_items, largest = 0;
            for (int32_t k = 1; k <= n; ++k) {
                const shard::ItemRange r = shard::shard_block(n_items, k, n);
                EXPECT_EQ(r.begin, next) << n_items << " items, shard " << k << " of " << n;
                next = r.end;
                smallest = std::min(smallest, r.end - r.begin);
                largest = std::max(largest, r.end - r.begin);
            }
            EXPECT_EQ(next, n_items);
            EXPECT_LE(largest - smallest, 1) << n_items << " items over " << n;
        }
    }
    // 7 records over 3 shards: 2, 2, 3 (by hand: floor(7k/3) = 2, 4, 7)
    EXPECT_EQ(shard::shard_block(7, 1, 3).end, 2);
    EXPECT_EQ(shard::shard_block(7, 2, 3).end, 4);
}

// Groups stay whole and in order; with groups of one item the deal is the block deal.
TEST(ShardOfGroups, WholeGroupsInOrder) {
    EXPECT_EQ(shard::shard_of_groups({1, 1, 1, 1, 1, 1, 1}, 3),
              (std::vector<int32_t>{1, 1, 2, 2, 3, 3, 3}));
    // 4 pairs of 3 cases over 4 shards: one pair each
    EXPECT_EQ(shard::shard_of_groups({3, 3, 3, 3}, 4), (std::vector<int32_t>{1, 2, 3, 4}));
    // a big first group: the blocks of shards 2 and 3 start inside it, so they stay empty
    EXPECT_EQ(shard::shard_of_groups({5, 1}, 3), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(shard::shard_of_groups({}, 3), (std::vector<int32_t>{}));
}

TEST(ShardNumber, KOverNAndSlurmArrays) {
    const shard::ShardNumber s = shard::parse_shard_number("2/3");
    EXPECT_EQ(s.k, 2);
    EXPECT_EQ(s.n, 3);
    for (const char* bad : {"0/3", "4/3", "3", "a/3", "2/0", "2/", "/3", "-1/3", "2/3x"})
        EXPECT_THROW(shard::parse_shard_number(bad), textio::Fatal) << bad;

    // an array --array=5-8 runs tasks 5..8: task 7 is shard 3
    setenv("SLURM_ARRAY_TASK_ID", "7", 1);
    setenv("SLURM_ARRAY_TASK_MIN", "5", 1);
    EXPECT_EQ(shard::parse_shard_number("slurm/4").k, 3);
    EXPECT_THROW(shard::parse_shard_number("slurm/2"), textio::Fatal);  // shard 3 of 2
    unsetenv("SLURM_ARRAY_TASK_MIN");
    setenv("SLURM_ARRAY_TASK_ID", "0", 1);
    EXPECT_EQ(shard::parse_shard_number("slurm/4").k, 1);  // --array=0-3 without its first
    unsetenv("SLURM_ARRAY_TASK_ID");
    EXPECT_THROW(shard::parse_shard_number("slurm/4"), textio::Fatal);
}

TEST(FloatBits, RoundTripIsExact) {
    for (float v : {0.0f, -0.0f, 1.0f, -2.5e-38f, 3.4e38f, 1.17549435e-38f, 1.0e-45f,
                    std::numeric_limits<float>::infinity(), 0.1f}) {
        const std::string hex = shard::float_bits(v);
        EXPECT_EQ(hex.size(), 8u);
        const float back = shard::float_from_bits(hex);
        EXPECT_EQ(std::bit_cast<uint32_t>(back), std::bit_cast<uint32_t>(v)) << hex;
    }
    EXPECT_EQ(shard::float_bits(1.0f), "3f800000");  // IEEE 754 single 1.0
    EXPECT_EQ(shard::float_bits(-2.0f), "c0000000");
    EXPECT_THROW(shard::float_from_bits("3f80000"), textio::Fatal);
    EXPECT_THROW(shard::float_from_bits("3F800000"), textio::Fatal);
}

TEST(Manifest, MissingAndForeignFolders) {
    const fs::path d = fs::temp_directory_path() / "korva_manifest_test";
    fs::remove_all(d);
    fs::create_directories(d);
    EXPECT_THROW(shard::read_manifest(d.string()), textio::Fatal);  // no manifest yet
    std::ofstream(d / "manifest") << "something else\n";
    EXPECT_THROW(shard::read_manifest(d.string()), textio::Fatal);
    const std::string sum(64, 'a');
    std::ofstream(d / "manifest", std::ios::trunc)
        << "korva shard manifest 1\nprogram peakgrid\nfolder /runs/a b\ncontrol grid.ctl\n"
        << "input " << sum << " grid.ctl\ninput " << sum << " model one.params\n"
        << "shard 2 of 3\nitems 80 of 240\npart " << sum << " gr___pga.tbl.part\n"
        << "start 2026-01-02 03:04:05.06\nstop 2026-01-02 03:04:07.00\n";
    const shard::Manifest m = shard::read_manifest(d.string());
    EXPECT_EQ(m.program, "peakgrid");
    EXPECT_EQ(m.folder, "/runs/a b");
    ASSERT_EQ(m.inputs.size(), 2u);
    EXPECT_EQ(m.inputs[1].first, "model one.params");
    EXPECT_EQ(m.k, 2);
    EXPECT_EQ(m.n, 3);
    EXPECT_EQ(m.owned, 80);
    EXPECT_EQ(m.n_items, 240);
    ASSERT_EQ(m.parts.size(), 1u);
    EXPECT_EQ(m.parts[0].first, "gr___pga.tbl.part");
    EXPECT_EQ(m.start, "2026-01-02 03:04:05.06");
    // shards of one run share their identity whatever K, their parts and their times
    shard::Manifest other = m;
    other.k = 1;
    other.parts.clear();
    other.start = "x";
    EXPECT_EQ(other.run_identity(), m.run_identity());
    other.inputs[1].second = std::string(64, 'b');
    EXPECT_NE(other.run_identity(), m.run_identity());
    other = m;
    other.n = 4;
    EXPECT_NE(other.run_identity(), m.run_identity());
    fs::remove_all(d);
}

}  // namespace

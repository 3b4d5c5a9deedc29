// The embedded UI files: perfect-hash placement, look-up, decompression, and a byte-exact
// round trip of every file of the front-end folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "context/embedded_file_table.hpp"
#include "context/perfect_hash.hpp"
#include "context/siphash.hpp"
#include "shell/page_server.hpp"
#include "shell/schemes.hpp"

namespace dreva::context {
namespace {

namespace fs = std::filesystem;

shell::Bytes read_bytes(const fs::path& path) {
  // Binary mode keeps line endings as they are. A file that cannot be opened gives empty bytes,
  // not an error.
  std::ifstream in(path, std::ios::binary);
  // Stream-buffer iterators read raw characters; the formatted kind would skip white space.
  return shell::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string read_text(const fs::path& path) {
  shell::Bytes bytes = read_bytes(path);
  return std::string(bytes.begin(), bytes.end());
}

// Checks both directions: each file on disk is found in the table, and each entry of the table
// belongs to a file on disk.
TEST(EmbeddedFiles, HoldEveryFileOfTheFrontEndFolderByteForByte) {
  const EmbeddedFileTable table = make_embedded_file_table();
  std::set<std::string> on_disk;
  for (const auto& entry : fs::recursive_directory_iterator(DREVA_DIST_DIR)) {
    if (!entry.is_regular_file()) continue;
    const std::string key = "/" + entry.path().lexically_relative(DREVA_DIST_DIR).generic_string();
    on_disk.insert(key);
    std::optional<shell::Bytes> stored = table.lookup(key);
    ASSERT_TRUE(stored.has_value()) << key;
    // Compared inside EXPECT_TRUE so that a mismatch prints the key and not two whole files.
    EXPECT_TRUE(*stored == read_bytes(entry.path())) << key << " differs from the built file";
  }
  // Guards against an empty or wrong folder, with which the loop above would pass without checking
  // anything.
  EXPECT_TRUE(on_disk.contains("/index.html"));

  std::set<std::string> iterated;
  table.for_each([&](std::string_view key, std::span<const std::uint8_t> compressed) {
    iterated.emplace(key);
    // Iteration hands out the stored (compressed) bytes, which decompress to the file.
    std::optional<shell::Bytes> raw = brotli_decompress(
        std::string_view(reinterpret_cast<const char*>(compressed.data()), compressed.size()));
    ASSERT_TRUE(raw.has_value()) << key;
    // The leading slash is cut off because joining a path with an absolute one would discard the
    // folder.
    EXPECT_TRUE(*raw == read_bytes(fs::path(DREVA_DIST_DIR) / std::string(key.substr(1))));
  });
  // Equal sets also rule out entries left over from files that no longer exist.
  EXPECT_EQ(iterated, on_disk);
}

TEST(EmbeddedFiles, TheEntryPagesIconsAreServedAsImages) {
  const EmbeddedFileTable table = make_embedded_file_table();
  // The table itself has no entry for "/"; turning it into the entry page is the work of
  // serve_app_path.
  const std::optional<shell::ServedFile> page = shell::serve_app_path(table, "/");
  ASSERT_TRUE(page.has_value());
  const std::string html(page->bytes.begin(), page->bytes.end());
  EXPECT_NE(html.find(R"(<meta name="color-scheme" content="light dark")"), std::string::npos);
  struct Case {
    std::string_view path;
    std::string_view type;
    bool linked;  // named by the entry page
  };
  for (const Case& c : {Case{"/favicon-16x16.png", "image/png", true},
                        Case{"/favicon-32x32.png", "image/png", true},
                        Case{"/favicon.ico", "image/vnd.microsoft.icon", true},
                        Case{"/apple-touch-icon.png", "image/png", true},
                        Case{"/android-chrome-192x192.png", "image/png", false},
                        Case{"/android-chrome-512x512.png", "image/png", false},
                        Case{"/icon.png", "image/png", false}}) {
    const std::optional<shell::ServedFile> served = shell::serve_app_path(table, c.path);
    ASSERT_TRUE(served.has_value()) << c.path;
    // serve_app_path can answer with another file than the one asked for, so having an answer does
    // not prove that the icon exists. The key tells which file was served.
    EXPECT_EQ(served->key, c.path) << "fell back to " << served->key;
    EXPECT_EQ(served->content_type, c.type) << c.path;
    // Absolute: once the page's base names the document's folder, a relative icon resolves there.
    if (c.linked) {
      EXPECT_NE(html.find("href=\"" + std::string(shell::kAppOrigin) + std::string(c.path) + "\""),
                std::string::npos)
          << c.path;
    }
  }
}

TEST(EmbeddedFiles, ComparePathsByteForByte) {
  const EmbeddedFileTable table = make_embedded_file_table();
  // Look-up does no tidying: letter case, a missing, doubled or trailing slash and a shortened
  // extension each make a different key.
  for (std::string_view absent : {"/INDEX.HTML", "/Index.html", "index.html", "/index.html/",
                                  "//index.html", "/index.htm", "", "/"})
    EXPECT_FALSE(table.lookup(absent).has_value()) << absent;
}

// A table built in the test from known keys, the way the generator builds it.
class SmallTable : public testing::Test {
 protected:
  void SetUp() override {
    // 170 chunks and the entry page make 171 keys, enough to fill many buckets.
    for (int i = 0; i < 170; ++i) keys_.push_back("/assets/chunk-" + std::to_string(i) + ".js");
    keys_.push_back("/index.html");
    // slot_to_key refers to keys by their position in `keys_`, so the list must keep its order
    // from here on.
    hash_ = build_perfect_hash(keys_);
  }

  std::vector<std::string> keys_;
  PerfectHash hash_;
};

TEST_F(SmallTable, PlacesEveryKeyOnItsOwnSlot) {
  // As many slots as keys: the table has no gaps. Fatal, because the loop below indexes by slot.
  ASSERT_EQ(hash_.slot_to_key.size(), keys_.size());
  // Division rounded up, so a last, partly filled bucket counts. With 4 keys per bucket, for
  // example, 171 keys would need (171 + 3) / 4 = 43.
  EXPECT_EQ(hash_.displacements.size(), (keys_.size() + kKeysPerBucket - 1) / kKeysPerBucket);
  for (std::size_t k = 0; k < keys_.size(); ++k) {
    const std::size_t slot =
        perfect_hash_slot(keys_[k], hash_.hash_key, hash_.displacements, keys_.size());
    // Going from key to slot and back must return the same key. Two keys on one slot would fail
    // for one of them.
    EXPECT_EQ(hash_.slot_to_key[slot], k) << keys_[k];
  }
}

TEST_F(SmallTable, IsTheSameForTheSameKeys) {
  // The search for a hash key must not depend on chance, or the generated source would change from
  // one build to the next.
  const PerfectHash again = build_perfect_hash(keys_);
  EXPECT_EQ(again.hash_key, hash_.hash_key);
  EXPECT_EQ(again.slot_to_key, hash_.slot_to_key);
  ASSERT_EQ(again.displacements.size(), hash_.displacements.size());
  for (std::size_t i = 0; i < again.displacements.size(); ++i) {
    EXPECT_EQ(again.displacements[i].d1, hash_.displacements[i].d1);
    EXPECT_EQ(again.displacements[i].d2, hash_.displacements[i].d2);
  }
}

TEST(EmbeddedFiles, TreatADamagedEntryAsAbsent) {
  const std::string good = "\x0b\x02\x80" "hello\x03";  // "hello" as a Brotli stream
  // Shows that the undamaged stream is valid, so the refusals below come from the damage and not
  // from the sample.
  ASSERT_TRUE(brotli_decompress(good).has_value());
  std::vector<std::string> keys{"/index.html"};
  // A single key has a single slot, so the one-entry table built below needs no reordering.
  const PerfectHash hash = build_perfect_hash(keys);
  for (std::string_view stored : {std::string_view("\xff\xff\xff"), std::string_view(good).substr(0, 4),
                                  std::string_view(good + "trailing")}) {
    const EmbeddedFileEntry entry{"/index.html", stored};
    const EmbeddedFileData data{std::span(&entry, 1), hash.displacements, hash.hash_key};
    EXPECT_FALSE(EmbeddedFileTable(data).lookup("/index.html").has_value());
  }
}

TEST(EmbeddedFiles, AnEmptyTableHasNothing) {
  // There is no slot to compare with, so look-up has to answer before it indexes an entry.
  const EmbeddedFileTable table(EmbeddedFileData{});
  EXPECT_FALSE(table.lookup("/index.html").has_value());
  EXPECT_TRUE(build_perfect_hash({}).displacements.empty());
}

TEST(Generator, WritesTheSameSourceForTheSameFolder) {
  std::string dir = (fs::temp_directory_path() / "dreva-gen-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs the string's writable buffer, and `dir` then
  // holds the real name.
  ASSERT_NE(mkdtemp(dir.data()), nullptr);
  const std::string command = std::string(DREVA_EMBED_GEN) + " files " + DREVA_DIST_DIR + " ";
  ASSERT_EQ(std::system((command + dir + "/a.cpp").c_str()), 0);
  ASSERT_EQ(std::system((command + dir + "/b.cpp").c_str()), 0);
  EXPECT_EQ(read_text(dir + "/a.cpp"), read_text(dir + "/b.cpp"));
  // The second comparison is with the table compiled into the build: it shows that this table
  // belongs to the folder as it is now.
  EXPECT_EQ(read_text(dir + "/a.cpp"), read_text(DREVA_GENERATED_TABLE));
  fs::remove_all(dir);
}

// SipHash with 2-4 rounds against the published 128-bit vectors (key 00..0f, message
// 00..len-1); the table's 1-3 variant shares every step but the round counts.
TEST(SipHash, MatchesTheReference128BitVectors) {
  // The key bytes 00 to 07 are read as a little-endian number, so 00 ends up lowest; k1 holds 08
  // to 0f in the same way.
  const std::uint64_t k0 = 0x0706050403020100ULL;
  const std::uint64_t k1 = 0x0f0e0d0c0b0a0908ULL;
  struct Vector {
    std::size_t length;
    std::array<std::uint8_t, 16> digest;
  };
  // Length 0 covers the empty message and length 1 an incomplete 8-byte block.
  for (const Vector& v : {Vector{0, {0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6, 0x6d, 0xf6,
                                     0x72, 0x14, 0xc7, 0x55, 0x02, 0x93}},
                          Vector{1, {0xda, 0x87, 0xc1, 0xd8, 0x6b, 0x99, 0xaf, 0x44, 0x34, 0x76,
                                     0x59, 0x11, 0x9b, 0x22, 0xfc, 0x45}}}) {
    std::string message;
    for (std::size_t i = 0; i < v.length; ++i) message.push_back(static_cast<char>(i));
    const Hash128 h = siphash128(message, k0, k1, 2, 4);
    std::array<std::uint8_t, 16> bytes{};
    // Lays both halves out with the lowest byte first: the low byte of h.first becomes bytes[0]
    // and that of h.second bytes[8]. This makes the comparison independent of the machine's byte
    // order.
    for (int i = 0; i < 8; ++i) {
      bytes[i] = static_cast<std::uint8_t>(h.first >> (8 * i));
      bytes[8 + i] = static_cast<std::uint8_t>(h.second >> (8 * i));
    }
    EXPECT_EQ(bytes, v.digest) << "message length " << v.length;
  }
}

}  // namespace
}  // namespace dreva::context

// Packs a directory into an asset table: asset_pack <dir> <symbol> <out-dir>.
// Writes <symbol>.bin (every brotli stream, in row order), <symbol>.s (which embeds the .bin),
// <symbol>.cc (the table) and <symbol>.h (the accessor). Each file is one brotli stream.
#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <brotli/encode.h>
#include <fmt/core.h>
#include <openssl/evp.h>

#include "base/result.h"
#include "perfect_hash.h"

namespace fs = std::filesystem;
using vornel::fail;
using vornel::Result;

namespace {

struct Options {
  // Names the output files and the accessor function, and forms the end of the blob's linker
  // symbol.
  fs::path dir;
  std::string symbol;
  fs::path out_dir;
};

// The original bytes are kept after compression because script_hashes still needs them.
struct SourceFile {
  std::string web_path;
  std::string bytes;
  std::string compressed;
};

// The symbol is written unescaped into C++ and assembly, so only ASCII letters, digits and
// underscores pass. The test for an empty name comes first because name[0] would be out of range.
bool is_identifier(std::string_view name) {
  if (name.empty() || (name[0] >= '0' && name[0] <= '9')) return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
  });
}

Result<Options> parse_args(int argc, char** argv) {
  // The count of 4 includes the program's own name.
  if (argc != 4) return fail("usage: asset_pack <dir> <symbol> <out-dir>");
  Options options{argv[1], argv[2], argv[3]};
  if (!is_identifier(options.symbol)) return fail(fmt::format("symbol {} is not an identifier", options.symbol));
  return options;
}

Result<std::string> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return fail(fmt::format("cannot read {}", path.string()));
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

Result<void> write_file(const fs::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(text.data(), static_cast<std::streamsize>(text.size()));
  // Closing flushes what is still buffered, so a full disk shows in the stream state tested next.
  // Testing before the close could miss it.
  out.close();
  if (!out) return fail(fmt::format("cannot write {}", path.string()));
  return {};
}

// For dir "web" and file "web/js/a.js" this gives "/js/a.js", with forward slashes on every
// platform. The step is purely textual and resolves no symbolic links.
std::string web_path(const fs::path& dir, const fs::path& file) {
  std::string path = "/";
  path += file.lexically_relative(dir).generic_string();
  return path;
}

// Sorted by web path, so the output depends only on the files.
Result<std::vector<SourceFile>> read_tree(const fs::path& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return fail(fmt::format("{} is not a directory", dir.string()));
  std::vector<fs::path> paths;
  // An error ends the loop just as the end of the tree does, so ec has to be tested afterwards;
  // otherwise a partial listing would be packed as if it were complete.
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_regular_file()) paths.push_back(it->path());
  }
  if (ec) return fail(fmt::format("cannot walk {}: {}", dir.string(), ec.message()));
  // An empty set has no perfect hash, and it would give the generated source arrays without
  // elements.
  if (paths.empty()) return fail(fmt::format("no files under {}", dir.string()));
  std::vector<SourceFile> files;
  for (const fs::path& path : paths) {
    auto bytes = read_file(path);
    if (!bytes) return fail(bytes.error());
    files.push_back({web_path(dir, path), std::move(*bytes), {}});
  }
  // Directory iteration has no set order. This sort fixes the order of the keys and of the script
  // hashes.
  std::sort(files.begin(), files.end(),
            [](const SourceFile& a, const SourceFile& b) { return a.web_path < b.web_path; });
  return files;
}

// The smallest window that covers the file keeps the decoder's ring buffer small.
int window_bits_for(std::size_t size) {
  // A window of n bits covers 2^n - 16 bytes. With the minimum of 10 bits that is 1008, so a file
  // of 1008 bytes stays at 10 and one of 1009 bytes gets 11. A file larger than the biggest window
  // simply gets the maximum.
  int bits = BROTLI_MIN_WINDOW_BITS;
  while (bits < BROTLI_MAX_WINDOW_BITS && (std::size_t{1} << bits) - 16 < size) ++bits;
  return bits;
}

Result<std::string> compress(const std::string& bytes) {
  // Holds the capacity of the output buffer going in and the number of bytes written coming out.
  // Zero means that the bound does not fit into size_t.
  std::size_t size = BrotliEncoderMaxCompressedSize(bytes.size());
  if (size == 0) return fail("file too large to compress");
  std::string out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, window_bits_for(bytes.size()), BROTLI_MODE_GENERIC,
                             bytes.size(), reinterpret_cast<const std::uint8_t*>(bytes.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data()))) {
    return fail("brotli compression failed");
  }
  // The buffer was sized for the worst case; the unused tail must go, because the stream's size is
  // later written into the table and decides the next offset.
  out.resize(size);
  return out;
}

// Quality 11 is slow; the files are independent, so every core takes its share.
Result<void> compress_all(std::vector<SourceFile>& files) {
  std::atomic<std::size_t> next{0};
  std::atomic<bool> failed{false};
  auto work = [&] {
    // Each fetch of next yields a different index, so no two threads write the same element and no
    // lock is needed. That holds as long as the vector itself is not resized while they run.
    for (std::size_t i = next++; i < files.size(); i = next++) {
      auto compressed = compress(files[i].bytes);
      if (!compressed) {
        // This worker stops, while the others go on with the remaining files; the failure is
        // reported once they have ended.
        failed = true;
        return;
      }
      files[i].compressed = std::move(*compressed);
    }
  };
  std::vector<std::jthread> workers;
  // hardware_concurrency may return 0, which the lower bound turns into 1. The inner max keeps the
  // upper bound from falling below the lower, as clamp requires. Three files on sixteen cores get
  // three threads.
  const std::size_t count = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, std::max<std::size_t>(files.size(), 1));
  for (std::size_t i = 0; i < count; ++i) workers.emplace_back(work);
  // Destroying the jthreads joins them. This must happen before failed is read and before the
  // function returns, since the workers hold references to its locals.
  workers.clear();
  if (failed) return fail("brotli compression failed");
  return {};
}

// Takes a copy to lower its ASCII letters, so "/App.JS" counts as a script; "/data.json" does not,
// as the whole ending has to match.
bool is_script(std::string path) {
  std::transform(path.begin(), path.end(), path.begin(),
                 [](char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; });
  return path.ends_with(".js") || path.ends_with(".mjs");
}

// Gives the quoted form of a hash source in a content security policy. The hash covers the
// uncompressed bytes, which are what a browser would hash.
Result<std::string> script_hash(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr) != 1) {
    return fail("SHA-256 failed");
  }
  // Base64 takes 4 characters for every 3 bytes begun: 32 bytes give 4 * 11 = 44. The extra one is
  // for the NUL that EVP_EncodeBlock writes but leaves out of its return value, so the resize
  // below drops it.
  std::string base64(4 * ((length + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(base64.data()), digest,
                                      static_cast<int>(length));
  base64.resize(static_cast<std::size_t>(written));
  return fmt::format("'sha256-{}'", base64);
}

Result<std::vector<std::string>> script_hashes(const std::vector<SourceFile>& files) {
  std::vector<std::string> hashes;
  for (const SourceFile& file : files) {
    if (!is_script(file.web_path)) continue;
    auto hash = script_hash(file.bytes);
    if (!hash) return fail(hash.error());
    hashes.push_back(std::move(*hash));
  }
  return hashes;
}

// Octal escapes cannot swallow the characters that follow them, unlike hex escapes.
std::string cpp_literal(std::string_view text) {
  std::string out = "\"";
  // The unsigned type matters: a plain char may be negative, and a byte such as 0xC3 would then
  // not come out as \303.
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      out += static_cast<char>(c);
    } else {
      out += fmt::format("\\{:03o}", c);
    }
  }
  return out + "\"";
}

// Escapes just quotes and backslashes, which would end or alter the quoted path; other bytes are
// written as they are.
std::string asm_literal(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The assembly defines this name and the C++ source declares it, so both take it from here. The
// prefix keeps it apart from the accessor, which bears the bare symbol.
std::string blob_symbol(const std::string& symbol) { return "vornel_asset_blob_" + symbol; }

std::string render_assembly(const Options& options, const fs::path& blob_path) {
  const std::string name = blob_symbol(options.symbol);
  // The .incbin path is absolute, so the assembler may run in any folder. The last section marks
  // the object as needing no executable stack; without it the linker may give the whole program
  // one.
  return fmt::format(
      "# Generated by asset_pack from {dir}.\n"
      "\t.section .rodata\n"
      "\t.globl {name}\n"
      "\t.hidden {name}\n"
      "\t.type {name}, @object\n"
      "{name}:\n"
      "\t.incbin {blob}\n"
      "\t.size {name}, . - {name}\n"
      "\t.section .note.GNU-stack,\"\",@progbits\n",
      fmt::arg("dir", options.dir.string()), fmt::arg("name", name),
      fmt::arg("blob", asm_literal(blob_path.string())));
}

std::string render_header(const Options& options) {
  return fmt::format(
      "#pragma once\n"
      "// Generated by asset_pack from {}.\n"
      "#include \"context/asset_store.h\"\n\n"
      "namespace vornel {{\n\nAssetStore {}();\n\n}}  // namespace vornel\n",
      options.dir.string(), options.symbol);
}

// The pointer leads into the vector of files held by pack, which must not be changed while rows
// are in use. The offset is where the file's compressed stream begins in the blob.
struct Row {
  const SourceFile* file;
  std::size_t offset;
};

std::string render_source(const Options& options, const vornel::Placement& placement,
                          const std::vector<Row>& rows, const std::vector<std::string>& hashes) {
  std::ostringstream out;
  const std::string blob = blob_symbol(options.symbol);
  out << fmt::format("// Generated by asset_pack from {}.\n", options.dir.string())
      << fmt::format("#include \"{}.h\"\n\n", options.symbol)
      << fmt::format("extern \"C\" __attribute__((visibility(\"hidden\"))) const unsigned char {}[];\n\n", blob)
      << "namespace vornel {\nnamespace {\n\nconstexpr AssetDisplacement kDisplacements[] = {\n";
  for (const auto& d : placement.displacements) out << fmt::format("    {{{}, {}}},\n", d.d1, d.d2);
  out << "};\n\nconstexpr AssetRow kRows[] = {\n";
  // The position in this array is the row number that the hash yields, so the rows must be written
  // in the order given.
  for (const Row& row : rows) {
    out << fmt::format("    {{{}, {}, {}}},\n", cpp_literal(row.file->web_path), row.offset,
                       row.file->compressed.size());
  }
  out << "};\n\n";
  // C++ has no arrays of length zero, so without scripts the array is left out and the table gets
  // an empty initializer in its place.
  if (!hashes.empty()) {
    out << "constexpr std::string_view kScriptHashes[] = {\n";
    for (const std::string& hash : hashes) out << fmt::format("    {},\n", cpp_literal(hash));
    out << "};\n\n";
  }
  out << fmt::format("constexpr AssetTable kTable{{0x{:016x}ULL, kDisplacements, kRows, {}, {}}};\n\n",
                     placement.key, hashes.empty() ? "{}" : "kScriptHashes", blob)
      << "}  // namespace\n\n"
      << fmt::format("AssetStore {}() {{ return AssetStore{{&kTable}}; }}\n\n", options.symbol)
      << "}  // namespace vornel\n";
  return out.str();
}

// Rows in hash order, and their streams concatenated in that same order.
std::vector<Row> order_rows(const std::vector<SourceFile>& files, const vornel::Placement& placement,
                            std::string& blob) {
  std::vector<const SourceFile*> by_row(files.size());
  // Turns the map from file to row into one from row to file. With row_of {2, 0, 1} the order
  // becomes files 1, 2, 0. No slot stays null, because each file has a row of its own.
  for (std::size_t i = 0; i < files.size(); ++i) by_row[placement.row_of[i]] = &files[i];
  std::vector<Row> rows;
  for (const SourceFile* file : by_row) {
    // The offset has to be taken before the stream is appended. Streams of 5, 3 and 4 bytes start
    // at 0, 5 and 8.
    rows.push_back({file, blob.size()});
    blob += file->compressed;
  }
  return rows;
}

Result<void> pack(const Options& options) {
  auto files = read_tree(options.dir);
  if (!files) return fail(files.error());
  if (auto done = compress_all(*files); !done) return done;
  std::vector<std::string> keys;
  // The keys are in the same order as the files, which is what lets order_rows use one index for
  // both.
  for (const SourceFile& file : *files) keys.push_back(file.web_path);
  auto placement = vornel::place_keys(keys);
  if (!placement) return fail(placement.error());
  auto hashes = script_hashes(*files);
  if (!hashes) return fail(hashes.error());

  std::string blob;
  const std::vector<Row> rows = order_rows(*files, *placement, blob);
  std::error_code ec;
  fs::create_directories(options.out_dir, ec);
  if (ec) return fail(fmt::format("cannot create {}: {}", options.out_dir.string(), ec.message()));
  const fs::path base = fs::absolute(options.out_dir) / options.symbol;
  const fs::path blob_path = base.string() + ".bin";
  // All four texts are ready before the first is written, so a failure in an earlier step leaves
  // existing outputs untouched. A failed write, however, leaves those before it in place.
  const std::pair<fs::path, std::string> outputs[] = {
      {blob_path, std::move(blob)},
      {base.string() + ".s", render_assembly(options, blob_path)},
      {base.string() + ".h", render_header(options)},
      {base.string() + ".cc", render_source(options, *placement, rows, *hashes)},
  };
  for (const auto& [path, text] : outputs) {
    if (auto written = write_file(path, text); !written) return written;
  }
  return {};
}

}  // namespace

// Exits with 2 for wrong arguments and 1 when packing fails, so a build can tell the two apart.
int main(int argc, char** argv) {
  auto options = parse_args(argc, argv);
  if (!options) {
    fmt::print(stderr, "[asset_pack] {}\n", options.error());
    return 2;
  }
  if (auto packed = pack(*options); !packed) {
    fmt::print(stderr, "[asset_pack] {}\n", packed.error());
    return 1;
  }
  return 0;
}

#pragma once
// A folder as the asset store keys it: absolute web path -> file bytes.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

namespace vornel::test_support {

inline std::map<std::string, std::string> read_file_tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::string path = "/";
    path += entry.path().lexically_relative(root).generic_string();
    files[path] = std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

}  // namespace vornel::test_support

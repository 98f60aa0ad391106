/*
 * Makes a private folder for a test and removes it again, and gives tests whole-file reads and
 * writes. Paths travel as UTF-8 strings and become filesystem paths only at the call that needs
 * one. That step goes through u8path, because on Windows a plain narrow string would be read in
 * the system's code page.
 */
#include "testsupport/temp_dir.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "model/record_id.h"

namespace varnel::testing {

std::filesystem::path u8path(const std::string& utf8) {
  return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string pathText(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

TempDir::TempDir() {
  const std::filesystem::path base = std::filesystem::temp_directory_path();
  // A fresh name from the strong random source; creating it fails when it is taken.
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::filesystem::path candidate = base / ("varnel-test-" + newRecordId());
    std::error_code ec;
    // False both when the name is taken and on an error, so either one leads to another name.
    if (std::filesystem::create_directory(candidate, ec)) {
      std::filesystem::permissions(candidate, std::filesystem::perms::owner_all, ec);
      path_ = pathText(candidate);
      return;
    }
  }
  throw std::runtime_error("cannot make a temporary folder");
}

TempDir::~TempDir() {
  std::error_code ec;
  // Owner rights are added back first, in case a test took them away from the folder.
  std::filesystem::permissions(u8path(path_), std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  std::filesystem::remove_all(u8path(path_), ec);
}

std::string readFileBytes(const std::string& path) {
  std::ifstream in(u8path(path), std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream out;
  // An empty file inserts nothing and still gives "".
  out << in.rdbuf();
  return out.str();
}

void writeFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(u8path(path), std::ios::binary | std::ios::trunc);
  if (!out) throw std::runtime_error("cannot write " + path);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

bool fileExists(const std::string& path) { return std::filesystem::exists(u8path(path)); }

}  // namespace varnel::testing

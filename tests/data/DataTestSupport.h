// Shared helpers of the data package's tests: a scratch folder and whole-file I/O.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace kxtest {

// A fresh folder under the temporary directory, removed with its contents.
class TTempDir {
 public:
  TTempDir() {
    std::string Pattern = (std::filesystem::temp_directory_path() / "kxdata-XXXXXX").string();
    if (!mkdtemp(Pattern.data())) throw std::runtime_error("mkdtemp failed");
    FPath = Pattern;
  }
  ~TTempDir() {
    std::error_code Ec;
    std::filesystem::remove_all(FPath, Ec);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  std::string Path() const { return FPath; }
  std::string File(const std::string& Name) const { return FPath + "/" + Name; }

 private:
  std::string FPath;
};

inline void WriteFile(const std::string& Name, const std::string& Content) {
  std::ofstream F(Name, std::ios::binary | std::ios::trunc);
  F << Content;
}

inline std::string ReadFile(const std::string& Name) {
  std::ifstream F(Name, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

inline bool Exists(const std::string& Name) { return std::filesystem::exists(Name); }

inline std::string DataFile(const std::string& Name) { return std::string(KX_TEST_DATA) + "/" + Name; }

}  // namespace kxtest

// Support of the tests of the family's non-visual services: a temporary
// folder that is removed again, files in it, and this test program run
// once more as a child process for one test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "Process.h"
#include "SysUtils.h"

namespace crvsvc {
using namespace vcl;

struct TCrvTempFolder {
  String Path;
  TCrvTempFolder() {
    std::string T = "/tmp/kx-crv-XXXXXX";
    if (::mkdtemp(T.data())) Path = T;
  }
  ~TCrvTempFolder() {
    if (!Path.empty()) TProcess::Run({"rm", "-rf", Path}, "", Out, Err, 10000);
  }
  String operator/(const String& Name) const { return Path + "/" + Name; }
  String Out, Err;
};

inline void CrvWriteFile(const String& Name, const String& Text) {
  std::ofstream F(Name, std::ios::binary);
  F << Text;
}

inline String CrvReadFile(const String& Name) {
  std::ifstream F(Name, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

struct TCrvChildResult {
  Integer ExitCode = -1;
  String Output, Error;
};

// Runs the tests matching Filter in a new process of this program, with the
// environment variable Name set to Value there (and only there).
inline TCrvChildResult CrvRunChild(const String& Filter, const String& Name, const String& Value) {
  TCrvChildResult R;
  const char* Old = std::getenv(Name.c_str());
  const String Kept = Old ? String(Old) : String();
  ::setenv(Name.c_str(), Value.c_str(), 1);
  try {
    R.ExitCode = TProcess::Run({ParamStr(0), "--gtest_filter=" + Filter, "--gtest_brief=1"}, "", R.Output, R.Error,
                               60000);
  } catch (...) {
    if (Old) ::setenv(Name.c_str(), Kept.c_str(), 1); else ::unsetenv(Name.c_str());
    throw;
  }
  if (Old) ::setenv(Name.c_str(), Kept.c_str(), 1); else ::unsetenv(Name.c_str());
  return R;
}

}  // namespace crvsvc

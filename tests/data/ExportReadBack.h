// Reads an exported grid back through Python's own readers
// (data/read_export.py): rows of cell texts, and "#..." lines of facts.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "DataTestSupport.h"

namespace kxtest {

// Runs the Python reader as a child process and sorts what it prints. ReadBack puts lines starting
// with '#' into Facts and splits the others at white space into cells. FromHex decodes each cell,
// so a text may itself hold blanks, line breaks or zero bytes.
struct TReadBack {
  std::vector<std::vector<std::string>> Rows;
  std::vector<std::string> Facts;  // the "#..." lines
  std::string Fact(const std::string& Key) const {
    // The first fact with this key wins. For "font" the cut at 6 drops "#font " and leaves the
    // value.
    for (const auto& F : Facts)
      if (F.rfind("#" + Key + " ", 0) == 0) return F.substr(Key.size() + 2);
    return "<none>";
  }
};

inline std::string FromHex(const std::string& Hex) {
  std::string S;
  // A dash stands for an empty cell, which splitting at white space would lose.
  if (Hex == "-") return S;
  for (size_t I = 0; I + 1 < Hex.size(); I += 2) S += char(std::stoi(Hex.substr(I, 2), nullptr, 16));
  return S;
}

inline TReadBack ReadBack(const std::string& Kind, const std::string& File, const std::string& Extra = "") {
  const std::string Cmd = "python3 '" + DataFile("read_export.py") + "' " + Kind + " '" + File + "' '" + Extra + "' 2>&1";
  TReadBack R;
  FILE* P = popen(Cmd.c_str(), "r");
  if (!P) throw std::runtime_error("cannot run python3");
  std::string Out;
  char Buf[4096];
  for (size_t N; (N = fread(Buf, 1, sizeof Buf, P)) > 0;) Out.append(Buf, N);
  const int Status = pclose(P);
  EXPECT_EQ(Status, 0) << Out;
  std::istringstream Lines(Out);
  for (std::string Line; std::getline(Lines, Line);) {
    if (!Line.empty() && Line[0] == '#') {
      R.Facts.push_back(Line);
      continue;
    }
    std::vector<std::string> Row;
    std::istringstream Cells(Line);
    for (std::string Cell; Cells >> Cell;) Row.push_back(FromHex(Cell));
    R.Rows.push_back(Row);
  }
  return R;
}

}  // namespace kxtest

// The server's own example scripts (package firebird3.0-examples) parse
// whole once their terminator commands are taken out.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "KxOspreySQLParser.h"

using namespace kx;

namespace {

const char* const ExampleDir = "/usr/share/doc/firebird3.0-common-doc/examples/";

String ReadExample(const String& Name) {
  String Path = ExampleDir + Name;
  String Text;
  if (Path.size() > 3 && Path.compare(Path.size() - 3, 3, ".gz") == 0) {
    FILE* P = popen(("gzip -dc '" + Path + "' 2>/dev/null").c_str(), "r");
    if (!P) return Text;
    char Buf[4096];
    for (size_t N; (N = fread(Buf, 1, sizeof Buf, P)) > 0;) Text.append(Buf, N);
    pclose(P);
  } else {
    std::ifstream F(Path, std::ios::binary);
    std::stringstream S;
    S << F.rdbuf();
    Text = S.str();
  }
  return Text;
}

// Drops the SET TERM lines and turns the changed terminator back into a
// semicolon.
String WithoutSetTerm(const String& Script) {
  std::istringstream In(Script);
  String Out, Line, Term = ";";
  while (std::getline(In, Line)) {
    String Upper = Line;
    for (char& C : Upper) C = char(toupper(static_cast<unsigned char>(C)));
    size_t At = Upper.find("SET TERM ");
    if (At != String::npos && Upper.find_first_not_of(" \t") == At) {
      std::istringstream W(Line.substr(At + 9));
      W >> Term;
      continue;
    }
    if (Term != ";")
      for (size_t P; (P = Line.find(Term)) != String::npos;) Line.replace(P, Term.size(), ";");
    Out += Line + "\n";
  }
  return Out;
}

TEST(SQLCorpus, ServerExamplesParse) {
  // api/api9f.sql is left out: it writes strings in double quotes (the old
  // dialect), which the grammar reads as names.
  for (const char* Name : {"employee.sql.gz", "udf/udf.sql"}) {
    String Text = ReadExample(Name);
    if (Text.empty()) GTEST_SKIP() << "firebird3.0-examples is not installed";
    String Script = WithoutSetTerm(Text);
    try {
      auto Root = ParseSQLScript(Script);
      EXPECT_GT(Root->GetNodCount(), 10) << Name;
    } catch (const EOspreyParser& E) {
      std::istringstream In(Script);
      String Line;
      for (int I = 0; I < E.Line; ++I) std::getline(In, Line);
      ADD_FAILURE() << Name << ": " << E.Message() << ": " << Line;
    }
  }
}

}  // namespace

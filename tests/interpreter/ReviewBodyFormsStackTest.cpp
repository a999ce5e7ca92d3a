// Bodies nested to the interpreter's nesting limit, run on a thread whose
// stack is smaller than the main thread's: compiling them takes more stack
// per level than reading them by tokens does, so where the stack is short
// the compiler leaves them (or their innermost part) to the token reader
// rather than overflow it. The outcome is the token reader's.
#include <pthread.h>

#include <functional>

#include "Helpers.h"

namespace kxtest {
namespace {

// Runs Work on a thread of its own with a stack of Bytes, and waits for it.
void ReviewBodyFormsStackOnThread(size_t Bytes, const std::function<void()>& Work) {
  pthread_attr_t A;
  ASSERT_EQ(pthread_attr_init(&A), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&A, Bytes), 0);
  pthread_t T;
  auto Run = [](void* W) -> void* {
    (*static_cast<const std::function<void()>*>(W))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&T, &A, Run, const_cast<std::function<void()>*>(&Work)), 0);
  pthread_join(T, nullptr);
  pthread_attr_destroy(&A);
}

// Depth statements of the kinds Kinds names in turn (b: begin, i: if, r:
// repeat, c: case, t: try..finally, x: try..except), around n := n + 1.
String ReviewBodyFormsStackNest(const char* Kinds, int Depth) {
  String Open, Close;
  const size_t KindCount = std::strlen(Kinds);
  for (int I = 0; I < Depth; ++I) {
    switch (Kinds[size_t(I) % KindCount]) {
      case 'b': Open += "begin "; Close = " end" + Close; break;
      case 'i': Open += "if n >= 0 then "; break;
      case 'r': Open += "repeat "; Close = " until n >= 0" + Close; break;
      case 'c': Open += "case n of 1, 2: "; Close = " end" + Close; break;
      case 't': Open += "try "; Close = " finally end" + Close; break;
      case 'x': Open += "try "; Close = " except end" + Close; break;
    }
  }
  return "unit A;\nfunction main: Integer;\nvar n: Integer;\nbegin\n  n := 1;\n  " + Open + "n := n + 1" + Close +
         ";\n  Result := n;\nend;\nend.";
}

}  // namespace

TEST(ReviewBodyFormsStack, DeepBodiesOnAShortStackRunAsTheTokenReaderRunsThem) {
  // Three megabytes hold the token reader's run of each of these bodies,
  // under the sanitizers too; compiling them whole needs more there.
  constexpr size_t Stack = 3 * 1024 * 1024;
  for (const char* Kinds : {"b", "c", "t", "x", "bicrtx"}) {
    const String Source = ReviewBodyFormsStackNest(Kinds, 1990);
    String Want, Got[2];
    ReviewBodyFormsStackOnThread(Stack, [&] {
      std::vector<String> Lines;
      TTokenRead Read;
      Want = ListenedOutcomeOf(Read, Source, ltNothing, Lines);
      TKxInterpreterProgram Compiled(nullptr);
      for (String& G : Got) G = ListenedOutcomeOf(Compiled, Source, ltNothing, Lines);
    });
    EXPECT_EQ(Want.substr(0, 3), "= 2") << Kinds << ": " << Want;
    EXPECT_EQ(Got[0], Want) << Kinds;
    EXPECT_EQ(Got[1], Want) << Kinds;
  }
}

}  // namespace kxtest

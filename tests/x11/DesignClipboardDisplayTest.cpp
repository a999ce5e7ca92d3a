// The designer's component clipboard between two programs on a real X server
// (Xvfb, started by run-display-test.sh): this test program starts a second
// copy of itself, which copies a designed button; this one pastes it, copies
// an edit of its own, and the other pastes that.
#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "KxDesignClip.h"
#include "KxDesignSurface.h"
#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"
#include "DisplayPump.h"

extern char** environ;

using namespace vcl;
using namespace kx;

namespace {

const char* const PeerVariable = "KX_DESIGN_CLIPBOARD_PEER";

bool Exists(const std::string& Path) { return std::ifstream(Path).good(); }
void Touch(const std::string& Path) { std::ofstream(Path) << "1\n"; }

// A shown form with a design panel; the panel owns what it designs.
struct TDesign {
  TForm* Form;
  TKxDesignPanel* Panel;
  TDesign() {
    RegisterClasses({TButton::StaticClass(), TEdit::StaticClass()});
    Form = CreateNewForm<TForm>(nullptr);
    Form->SetBounds(50, 50, 400, 300);
    Panel = new TKxDesignPanel(Form);
    Panel->SetParent(Form);
    Panel->SetBounds(0, 0, 380, 260);
    Form->Show();
  }
  ~TDesign() { delete Form; }
  TKxDesignSurface* Surface() { return Panel->Surface(); }
  template <class T>
  T* Add(const String& Name, Integer X, Integer Y) {
    auto* C = new T(Panel);
    C->SetName(Name);
    C->SetParent(Panel);
    C->SetBounds(X, Y, 90, 26);
    return C;
  }
};

// The second program: copies a button, waits for the first to copy, pastes,
// and writes what it got.
int RunPeer(const std::string& Dir) {
  if (!StartDisplay(TDisplayMode::X11)) return 2;
  int Result = 0;
  {
    TDesign D;
    auto* B = D.Add<TButton>("Button1", 10, 10);
    B->SetCaption("Über ✓");
    D.Surface()->SetActive(true);
    D.Surface()->Select(B);
    D.Surface()->CopyComponents();
    Touch(Dir + "/copied");
    if (!PumpUntil([&] { return Exists(Dir + "/theirs"); }, 20000)) {
      Result = 3;
    } else {
      D.Surface()->ClearSelection();
      D.Surface()->PasteComponents();
      std::ofstream Out(Dir + "/pasted");
      for (Integer I = 0; I < D.Surface()->Count(); ++I) {
        auto* E = dynamic_cast<TEdit*>(D.Surface()->Selection(I));
        Out << D.Surface()->Selection(I)->ClassName() << ' ' << D.Surface()->Selection(I)->GetName() << ' '
            << (E ? E->GetText() : String()) << '\n';
      }
    }
  }
  StopDisplay();
  return Result;
}

TEST(DesignClipboardDisplay, ACopyInOneProgramPastesInAnother) {
  ASSERT_TRUE(StartDisplay(TDisplayMode::X11)) << "no X display";
  char Template[] = "/tmp/kxdesignclipXXXXXX";
  ASSERT_NE(mkdtemp(Template), nullptr);
  const std::string Dir = Template;
  std::vector<std::string> Env;
  for (char** E = environ; *E; ++E) Env.emplace_back(*E);
  Env.push_back(std::string(PeerVariable) + "=" + Dir);
  std::vector<char*> EnvP;
  for (auto& S : Env) EnvP.push_back(S.data());
  EnvP.push_back(nullptr);
  char Self[] = "/proc/self/exe";
  char* Argv[] = {Self, nullptr};
  pid_t Pid = 0;
  ASSERT_EQ(posix_spawn(&Pid, Self, nullptr, nullptr, Argv, EnvP.data()), 0);
  int Status = -1;
  auto Finished = [&] { return waitpid(Pid, &Status, WNOHANG) == Pid; };
  {
    TDesign D;
    D.Add<TButton>("Button1", 10, 10);
    auto* Mine = D.Add<TEdit>("Edit1", 10, 60);
    Mine->SetText("Grüße");
    D.Surface()->SetActive(true);
    ASSERT_TRUE(PumpUntil([&] { return Exists(Dir + "/copied"); }, 20000));

    // The other program's records, under the designer's own target.
    const std::string Block = Clipboard()->GetBuffer(DesignComponentsFormat());
    ASSERT_GT(Block.size(), 12u);
    uint64_t N = 0;
    for (int I = 0; I < 8; ++I) N |= uint64_t(Byte(Block[I])) << (8 * I);
    EXPECT_EQ(N + 8, Block.size());
    EXPECT_EQ(Block.compare(8, 4, "TPF0"), 0);
    EXPECT_FALSE(Clipboard()->HasFormat(CF_TEXT));

    D.Surface()->PasteComponents();
    ASSERT_EQ(D.Surface()->Count(), 1);
    auto* Got = dynamic_cast<TButton*>(D.Surface()->Selection(0));
    ASSERT_NE(Got, nullptr);
    EXPECT_EQ(Got->GetName(), "Button2");
    EXPECT_EQ(Got->Caption(), "Über ✓");
    EXPECT_EQ(Got->Parent(), D.Panel);

    D.Surface()->Select(Mine);
    D.Surface()->CopyComponents();
    Touch(Dir + "/theirs");
    // Pumping serves the other program's request for our records.
    EXPECT_TRUE(PumpUntil(Finished, 20000));
  }
  ASSERT_TRUE(WIFEXITED(Status)) << Status;
  EXPECT_EQ(WEXITSTATUS(Status), 0);
  std::ifstream In(Dir + "/pasted");
  std::stringstream Pasted;
  Pasted << In.rdbuf();
  EXPECT_EQ(Pasted.str(), "TEdit Edit1 Grüße\n");
  std::system(("rm -rf '" + Dir + "'").c_str());
  StopDisplay();
}

}  // namespace

int main(int argc, char** argv) {
  if (const char* Dir = std::getenv(PeerVariable)) return RunPeer(Dir);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

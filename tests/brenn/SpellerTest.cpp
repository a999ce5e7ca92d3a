// The spell checker against Debian's American word list and small word
// lists of its own, with its dialog driven by clicks and typing.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <unistd.h>

#include "BrennControlsSupport.h"
#include "KxBrennConst.h"
#include "KxSpellerForm.h"
#include "SysUtils.h"

using namespace kx;
using brennctl::Pump;

namespace {

const char* const SpellerWordList = "/usr/share/dict/american-english";

String SpellerTemp(const char* Stem) { return "/tmp/speller-" + IntToStr(Integer(getpid())) + "-" + Stem; }

void SpellerWrite(const String& Name, const String& Text) {
  std::ofstream(Name, std::ios::binary) << Text;
}

String SpellerRead(const String& Name) {
  std::ifstream In(Name, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// One step of the user in the dialog: the word it must show, and what the
// user does: 'S' skip, 'C' type Text over the word and change, 'A' add,
// 'K' skip all, 'X' cancel.
struct TSpellerStep {
  String Word;
  char Action;
  String Text;
};

struct SpellerTest : brennctl::TBrennFormTest {
  std::unique_ptr<TKxSpeller> S;
  String UserFile;
  std::vector<String> Shown;      // the words the dialog showed
  std::vector<String> Contexts;   // and the look-ahead of each
  void SetUp() override {
    TBrennFormTest::SetUp();
    UserFile = SpellerTemp("user.dic");
    std::remove(UserFile.c_str());
    S = std::make_unique<TKxSpeller>(nullptr);
  }
  void TearDown() override {
    Application->SetModalHook(nullptr);
    S.reset();
    std::remove(UserFile.c_str());
    TBrennFormTest::TearDown();
  }
  void ClickButton(TButton* B) {
    AdvanceTickCount(2000);
    SimulateClick(B->ClientToScreen(TPoint(B->Width() / 2, B->Height() / 2)));
    Pump();
  }
  // Spells Text while the dialog follows Steps; the dialog must close by
  // the last step.
  void SpellWith(String& Text, const std::vector<TSpellerStep>& Steps) {
    Shown.clear();
    Contexts.clear();
    Application->SetModalHook([&](TCustomForm* F) {
      auto* D = dynamic_cast<TKxSpellerForm*>(F);
      ASSERT_NE(D, nullptr);
      for (const TSpellerStep& St : Steps) {
        ASSERT_EQ(D->GetModalResult(), mrNone) << "closed before " << St.Word;
        Shown.push_back(D->TxtSpell->GetText());
        Contexts.push_back(D->LblContext->GetText());
        EXPECT_EQ(D->TxtSpell->GetText(), St.Word);
        switch (St.Action) {
          case 'S': ClickButton(D->BtnSkip); break;
          case 'A': ClickButton(D->BtnAdd); break;
          case 'K': ClickButton(D->BtnSkipAll); break;
          case 'X': ClickButton(D->BtnCancel); break;
          case 'C':
            AdvanceTickCount(2000);
            SimulateClick(D->TxtSpell->ClientToScreen(TPoint(5, 5)));
            Pump();
            D->TxtSpell->SelectAll();
            SimulateText(St.Text);
            Pump();
            ClickButton(D->BtnChange);
            break;
        }
      }
      EXPECT_NE(D->GetModalResult(), mrNone) << "the dialog is still open after the last step";
      if (D->GetModalResult() == mrNone) D->SetModalResult(mrCancel);
    });
    S->Spell(Text);
    Application->SetModalHook(nullptr);
  }
};

TEST_F(SpellerTest, ChecksATextAgainstTheWordListThroughTheDialog) {
  S->SetDictionary(SpellerWordList);
  S->SetUserDictionary(UserFile);
  String Text = "The quikc brown fox jumpd over the lazzy dog, and zorbs don't mind.";
  SpellWith(Text, {{"quikc", 'C', "quick"}, {"jumpd", 'S', ""}, {"lazzy", 'A', ""}, {"zorbs", 'A', ""}});
  EXPECT_EQ(Text, "The quick brown fox jumpd over the lazzy dog, and zorbs don't mind.");
  EXPECT_EQ(Contexts[1], "jumpd over the lazzy dog, and zorbs don't mind.");
  // The added words, sorted, each with CR LF.
  EXPECT_EQ(SpellerRead(UserFile), "lazzy\r\nzorbs\r\n");

  // A second checker reads the user dictionary back; Cancel keeps the text.
  auto S2 = std::make_unique<TKxSpeller>(nullptr);
  S2->SetDictionary(SpellerWordList);
  S2->SetUserDictionary(UserFile);
  S.swap(S2);
  Text = "Lazzy zorbs are quikc";
  SpellWith(Text, {{"quikc", 'C', "quick"}});
  EXPECT_EQ(Text, "Lazzy zorbs are quick");
  String Kept = "Lazzy zorbs are quikc";
  SpellWith(Kept, {{"quikc", 'X', ""}});
  EXPECT_EQ(Kept, "Lazzy zorbs are quikc");
}

TEST_F(SpellerTest, ChangeSkipAllAndCancelAfterAdd) {
  const String Dict = SpellerTemp("small.dic");
  SpellerWrite(Dict, "cat\r\non\r\nsat\r\n");
  S->SetDictionary(Dict);
  S->SetUserDictionary(UserFile);
  // A longer correction moves the rest and the check goes on after it.
  String Text = "thx cat sat on thx";
  SpellWith(Text, {{"thx", 'C', "thanks"}, {"thx", 'C', "thanks"}});
  EXPECT_EQ(Text, "thanks cat sat on thanks");
  EXPECT_EQ(Contexts[1], "thx");
  // Skip All keeps the corrections made so far and checks no further.
  Text = "dgo cat bda";
  SpellWith(Text, {{"dgo", 'C', "dog"}, {"bda", 'K', ""}});
  EXPECT_EQ(Text, "dog cat bda");
  // Cancel after Add: the text stays, the added word is kept and written.
  Text = "cat wuz here";
  SpellWith(Text, {{"wuz", 'A', ""}, {"here", 'X', ""}});
  EXPECT_EQ(Text, "cat wuz here");
  EXPECT_TRUE(S->IsKnown("wuz"));
  EXPECT_EQ(SpellerRead(UserFile), "wuz\r\n");
  std::remove(Dict.c_str());
}

TEST_F(SpellerTest, KnownWordsAreWholeLines) {
  struct Case {
    const char* Dict;
    const char* Word;
    bool Known;
  };
  const Case Cases[] = {
      {"cat\r\n", "cat", true},
      {"cat\r\n", "Cat", true},      // words are compared in lower case
      {"cat\r\n", "at", false},      // not the end of a longer word
      {"Dog\r\n", "dog", false},     // a line in capitals matches nothing
      {"cat\r\nbird", "bird", true}, // the last line needs no line break
      {"cat\nbird\n", "bird", true}, // line feeds alone end lines too
      {"apple\rbanana\rcherry\r", "banana", true},
      {"apple\rbanana\rcherry\r", "anana", false},
      {"", "cat", false},
  };
  const String Dict = SpellerTemp("case.dic");
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(C.Dict) + " / " + C.Word);
    SpellerWrite(Dict, C.Dict);
    S->LoadDictionary(Dict);
    EXPECT_EQ(S->IsKnown(C.Word), C.Known);
  }
  std::remove(Dict.c_str());
  // The real word list: suffixes of words are not words, apostrophes and
  // accented letters stay inside their word.
  S->SetDictionary(SpellerWordList);
  EXPECT_TRUE(S->IsKnown("zebra"));
  EXPECT_TRUE(S->IsKnown("at"));
  EXPECT_FALSE(S->IsKnown("ing"));
  EXPECT_FALSE(S->IsKnown("ebra"));
  bool Opened = false;
  Application->SetModalHook([&](TCustomForm* F) {
    Opened = true;
    F->SetModalResult(mrCancel);
  });
  String Text = "I don't mind the caf\xC3\xA9's zebras.";
  S->Spell(Text);
  EXPECT_FALSE(Opened);
}

TEST_F(SpellerTest, DictionariesAndTheTextsEnds) {
  // Nothing loaded (a missing file loads as empty): a clear error.
  S->SetDictionary(SpellerTemp("missing.dic"));
  String Text = "anything";
  EXPECT_THROW(S->Spell(Text), EQuillException);
  EXPECT_EQ(Text, "anything");
  // Without a user dictionary the dialog offers no Add.
  S->SetDictionary(SpellerWordList);
  bool AddEnabled = true;
  Integer Opened = 0;
  Application->SetModalHook([&](TCustomForm* F) {
    ++Opened;
    auto* D = dynamic_cast<TKxSpellerForm*>(F);
    AddEnabled = D->BtnAdd->GetEnabled();
    EXPECT_EQ(D->TxtSpell->GetText(), "wrld");  // the unknown last word of the text
    D->SetModalResult(mrCancel);
  });
  Text = "hello wrld";
  S->Spell(Text);
  EXPECT_EQ(Opened, 1);
  EXPECT_FALSE(AddEnabled);
  // A text without letters, and one whose words are all known, return at once.
  for (const char* T : {"", "12 + 34 = 46 !", "All words known here."}) {
    Text = T;
    S->Spell(Text);
    EXPECT_EQ(Text, T);
  }
  EXPECT_EQ(Opened, 1);
  EXPECT_EQ(S->Form(), nullptr);
}

TEST_F(SpellerTest, AHandlerMayFreeTheCheckerWhileItsDialogIsUp) {
  S->SetDictionary(SpellerWordList);
  S->SetUserDictionary(UserFile);
  TKxSpellerForm* Dialog = nullptr;
  Application->SetModalHook([&](TCustomForm* F) {
    Dialog = dynamic_cast<TKxSpellerForm*>(F);
    ClickButton(Dialog->BtnAdd);  // "wuzz" goes into the user dictionary
    S.reset();
  });
  String Text = "wuzz here";
  TKxSpeller* Raw = S.get();
  Raw->Spell(Text);
  Application->SetModalHook(nullptr);
  Pump();
  EXPECT_EQ(Text, "wuzz here");
  EXPECT_EQ(S, nullptr);
}

}  // namespace

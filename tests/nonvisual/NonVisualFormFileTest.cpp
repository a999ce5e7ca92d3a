/*
 * Checks that published properties stay out of the form file while they hold their defaults, and
 * come back once they are set. A first form with fresh components is only written and its text
 * searched. A second one gets values, passes through binary, text and binary again, and is read
 * into a new form whose components are found by name. Class registration comes first, because
 * reading creates the components from their class names.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Classes.h"
#include "KxCreateProcess.h"
#include "KxPageManager.h"
#include "KxTranslator.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

using namespace kx;

namespace {

// Each stream is rewound before the next step reads it, since writing leaves it at its end.
// Reading from Again rather than Bin makes the copy depend on what the text form holds. The caller
// owns the copy, which shares nothing with Root.
std::unique_ptr<TForm> NvReadBack(TForm* Root) {
  TMemoryStream Bin, Text, Again;
  Bin.WriteComponent(Root);
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Text);
  Text.SetPosition(0);
  ObjectTextToBinary(&Text, &Again);
  Again.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  Again.ReadComponent(Copy.get());
  return Copy;
}

}  // namespace

TEST(NonVisualFormFile, DefaultsAreDeclaredAndSetValuesComeBack) {
  RegisterClasses({TKxCreateProcess::StaticClass(), TKxPageManager::StaticClass(), TNotebook::StaticClass(),
                   TPage::StaticClass(), TKxTranslator::StaticClass(), TKxTranslatorStrings::StaticClass()});
  // Fresh components hold their published defaults: nothing of theirs is written.
  {
    std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
    Form->SetName("Fresh");
    (new TKxCreateProcess(Form.get()))->SetName("Proc");
    (new TKxPageManager(Form.get()))->SetName("Pages");
    TMemoryStream Bin, Text;
    Bin.WriteComponent(Form.get());
    Bin.SetPosition(0);
    ObjectBinaryToText(&Bin, &Text);
    String S(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
    // The search covers the whole text, so no form or component name here may contain one of these
    // words.
    for (const char* Name : {"ConsoleOptions", "WaitForTerminate", "Priority", "DefaultPosition", "SetStartPage",
                             "UseHistory", "CreationFlags"})
      EXPECT_EQ(S.find(Name), String::npos) << Name << " written at its default:\n" << S;
  }
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  Form->SetName("Host");
  auto* P = new TKxCreateProcess(Form.get());
  P->SetName("Proc");
  // The quotes and spaces inside the value test that the text form keeps them.
  P->SetCommandLine("sh -c \"echo a b\"");
  P->SetCurrentDirectory("/tmp");
  P->SetCreationFlags({cfNewConsole, cfDetached});
  P->GetEnvironment()->SetTextStr("A=1\nB=2\n");
  P->SetPriority(ppIdle);
  P->GetStartupInfo()->DefaultPosition = false;
  P->GetStartupInfo()->Left = 12;
  P->GetStartupInfo()->ShowWindow = swHide;
  P->SetWaitForTerminate(false);
  P->SetConsoleOptions({coRedirect, coSeparateError});
  auto* Book = new TNotebook(Form.get());
  Book->SetName("Book");
  Book->SetParent(Form.get());
  Book->Pages()->SetTextStr("One\nTwo\n");
  auto* M = new TKxPageManager(Form.get());
  M->SetName("Pages");
  // Book has its two pages by now, so the manager gets proxies 0 and 1, which the next lines name.
  M->SetPageOwner(Book);
  M->Proxy(0)->SetName("ProxyOne");
  M->Proxy(1)->SetName("ProxyTwo");
  M->SetUseHistory(true);
  M->SetSetStartPage(false);
  (new TKxTranslatorStrings(Form.get()))->SetName("Texts");

  std::unique_ptr<TForm> Copy = NvReadBack(Form.get());
  auto* P2 = dynamic_cast<TKxCreateProcess*>(Copy->FindComponent("Proc"));
  ASSERT_NE(P2, nullptr);
  EXPECT_EQ(P2->GetCommandLine(), "sh -c \"echo a b\"");
  EXPECT_EQ(P2->GetCurrentDirectory(), "/tmp");
  EXPECT_EQ(P2->GetCreationFlags(), (TKxCPSFlags{cfNewConsole, cfDetached}));
  EXPECT_EQ(P2->GetEnvironment()->Text(), "A=1\nB=2\n");
  EXPECT_EQ(P2->GetPriority(), ppIdle);
  EXPECT_FALSE(P2->GetStartupInfo()->DefaultPosition);
  EXPECT_EQ(P2->GetStartupInfo()->Left, 12);
  EXPECT_EQ(P2->GetStartupInfo()->ShowWindow, swHide);
  EXPECT_FALSE(P2->GetWaitForTerminate());
  EXPECT_EQ(P2->GetConsoleOptions(), (TKxConsoleOptions{coRedirect, coSeparateError}));
  auto* M2 = dynamic_cast<TKxPageManager*>(Copy->FindComponent("Pages"));
  ASSERT_NE(M2, nullptr);
  // The reference must lead to the notebook of the copy, not to the original Book.
  EXPECT_EQ(M2->GetPageOwner(), Copy->FindComponent("Book"));
  EXPECT_TRUE(M2->GetUseHistory());
  EXPECT_FALSE(M2->GetSetStartPage());
  // Proxies are read from the file and must not be made a second time for the same pages, which
  // would give 4.
  ASSERT_EQ(M2->ProxyCount(), 2) << "proxies come back as the manager's children";
  // The second proxy is still tied to the second page.
  EXPECT_EQ(M2->Proxy(1)->GetPageName(), "Two");
  EXPECT_NE(Copy->FindComponent("Texts"), nullptr);
}

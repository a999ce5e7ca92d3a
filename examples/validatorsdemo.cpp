// Validators demo: a sign-up form of .NET-style controls with a validators
// container. The values typed in break four of its five rules; Validate
// fills the summary list at the bottom and puts a blinking error icon beside
// each failing field (its text is the icon's hint). The picture is taken
// once the icons have stopped blinking, with the e-mail field focused so
// that its highlighted frame shows. Writes validatorsdemo.png into the folder
// given as the argument; with --display the form opens on the X display,
// where the Check button validates again.
#include <cstdio>

#include "Classes.Lists.h"
#include "DemoDisplay.h"
#include "KxDotNetControls.h"
#include "KxErrorIndicator.h"
#include "KxValidators.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

using namespace kx;

namespace {

TKxDotNetEdit* Field(TForm* Form, Integer Top, const char* Caption, const char* Typed) {
  auto* L = new TLabel(Form);
  L->SetParent(Form);
  L->SetCaption(Caption);
  L->SetBounds(16, Top + 4, 110, 18);
  auto* E = new TKxDotNetEdit(Form);
  E->SetParent(Form);
  E->SetBounds(130, Top, 200, 24);
  E->SetText(Typed);
  return E;
}

template <class V>
V* Rule(TKxValidators* Vals, TForm* Form, TControl* C, const char* Message) {
  auto* R = new V(Form);
  Vals->Insert(R);
  R->SetControlToValidate(C);
  R->SetPropertyToValidate("Text");
  R->SetErrorMessage(Message);
  return R;
}

int Run(const String& Folder, bool OnDisplay) {
  if (!OnDisplay) FreezeTickCount(true);
  auto* Form = CreateNewForm<TForm>(nullptr);
  Form->SetText("Sign up - failed validators");
  Form->SetBounds(80, 80, 400, 400);
  Form->SetColor(clWindow);
  TKxDotNetEdit* Name = Field(Form, 16, "Name", "");
  TKxDotNetEdit* Mail = Field(Form, 52, "E-mail", "zoë.example.org");
  TKxDotNetEdit* Age = Field(Form, 88, "Age (18-99)", "sixteen");
  TKxDotNetEdit* Pass = Field(Form, 124, "Password", "geheim");
  TKxDotNetEdit* Again = Field(Form, 160, "Repeat", "geheimnis");
  auto* Check = new TKxDotNetButton(Form);
  Check->SetParent(Form);
  Check->SetCaption("Check");
  Check->SetBounds(130, 196, 90, 26);
  auto* List = new TKxDotNetListBox(Form);
  List->SetParent(Form);
  List->SetBounds(16, 236, 352, 112);

  auto* Vals = new TKxValidators(Form);
  auto* Summary = new TKxValidationSummary(Form);
  auto* Icons = new TKxErrorIndicator(Form);
  Vals->SetValidationSummaryComponent(Summary);
  Vals->SetErrorIndicatorComponent(Icons);
  Summary->OnChange = TNotifyEvent([Summary, List](TObject*) { List->GetItems()->Assign(Summary->GetSummaries()); });
  Rule<TKxRequiredFieldValidator>(Vals, Form, Name, "A name is required");
  Rule<TKxRegularExpressionValidator>(Vals, Form, Mail, "The e-mail address needs an @")
      ->SetValidationExpression("*?@?*.?*");
  auto* Range = Rule<TKxRangeValidator>(Vals, Form, Age, "Age must be a number from 18 to 99");
  Range->SetMinimumValue(18);
  Range->SetMaximumValue(99);
  Rule<TKxRequiredFieldValidator>(Vals, Form, Pass, "A password is required");
  auto* Same = Rule<TKxControlsCompareValidator>(Vals, Form, Again, "The passwords differ");
  Same->SetCompareToControl(Pass);
  Same->SetCompareToProperty("Text");
  Check->OnClick = TNotifyEvent([Vals](TObject*) { Vals->Validate(); });

  Form->Show();
  Application->ProcessMessages();
  const bool Ok = Vals->Validate();
  std::printf("validation %s; %d texts in the summary:\n", Ok ? "passed" : "failed",
              int(Summary->GetSummaries()->Count()));
  for (Integer I = 0; I < Summary->GetSummaries()->Count(); ++I)
    std::printf("  %s\n", Summary->GetSummaries()->Get(I).c_str());
  if (OnDisplay) {
    demo::RunUntilClosed(Form);
    delete Form;
    return 0;
  }
  // Step the frozen clock through the blinking: five blinks of 250 ms.
  for (int Step = 0; Step < 12; ++Step) {
    const Integer Before = Icons->BlinkSteps();
    AdvanceTickCount(250);
    for (int Wait = 0; Wait < 2000 && Icons->BlinkSteps() == Before; ++Wait) CheckSynchronize(5);
  }
  Mail->SetFocus();
  Application->ProcessMessages();
  TBitmap Shot(Form->Width(), Form->Height());
  CaptureWindow(Form->Handle(), Shot.Canvas()->GetHandle());
  Shot.SaveToPNGFile(Folder + "validatorsdemo.png");
  delete Form;
  FreezeTickCount(false);
  return Ok ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) { return demo::Main(argc, argv, Run); }

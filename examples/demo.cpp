// Demo: builds a small module of components in code, streams it to the text
// form format, reads that text back into a fresh module and prints both.
#include <cstdio>

#include "Classes.h"
#include "SysUtils.h"

using namespace vcl;

namespace {

// Shows that a component tree survives a trip through text. ToText writes the root to a binary
// stream and converts that to text, and FromText takes the same two steps backwards. GetChildren
// decides which components are written, and the Published list which of their properties. Both
// classes must be registered before reading, since the reader finds them by name.
enum TTaskPriority { prLow, prNormal, prHigh };
VCL_DECLARE_ENUM(TTaskPriority)
VCL_ENUM(TTaskPriority, prLow, prNormal, prHigh)

// A to-do item: a few published properties of different kinds.
class TTask : public TComponent {
  VCL_DECLARE_CLASS(TTask, TComponent)
 public:
  explicit TTask(TComponent* AOwner) : TComponent(AOwner), FNotes(new TStringList) {}
  ~TTask() override { delete FNotes; }

  String Caption;
  // Must equal the Default given at registration: a property at its default is left out of the
  // stream, so Taxes regains prNormal from this initializer.
  TTaskPriority Priority = prNormal;
  bool Done = false;
  Double Estimate = 0;
  TStrings* GetNotes() const { return FNotes; }
  // Copies the lines into the task's own list, so the caller keeps Value and FNotes stays the same
  // object for the task's lifetime.
  void SetNotes(TStrings* Value) { FNotes->Assign(Value); }

 private:
  TStringList* FNotes;
};
VCL_CLASS_EX(TTask, TComponent, &DefaultFactory<TTask>, {
  Published<TTask>(Rec)
      .Prop("Caption", &TTask::Caption)
      .Prop("Priority", &TTask::Priority).Default(prNormal)
      .Prop("Done", &TTask::Done).Default(false)
      .Prop("Estimate", &TTask::Estimate)
      .Prop("Notes", &TTask::GetNotes, &TTask::SetNotes);
})

// The root: streams every component it owns as its child.
class TTaskModule : public TComponent {
  VCL_DECLARE_CLASS(TTaskModule, TComponent)
 public:
  using TComponent::TComponent;
  // Without this override the tasks would not be written, only the module itself.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override {
    for (Integer I = 0; I < ComponentCount(); ++I) Proc(Components(I));
  }
};
VCL_CLASS(TTaskModule, TComponent)

String ToText(TComponent* Root) {
  TMemoryStream Binary;
  Binary.WriteComponent(Root);
  // Writing leaves the position at the end; the converter has to start from the beginning.
  Binary.SetPosition(0);
  TStringStream Text("");
  ObjectBinaryToText(&Binary, &Text);
  return Text.DataString();
}

// The caller owns the returned module. The cast relies on the root object in the text being a
// TTaskModule.
TTaskModule* FromText(const String& Source) {
  TStringStream Text(Source);
  TMemoryStream Binary;
  ObjectTextToBinary(&Text, &Binary);
  Binary.SetPosition(0);
  return static_cast<TTaskModule*>(Binary.ReadComponent(nullptr));
}

}  // namespace

int main() {
  RegisterClasses({TTaskModule::StaticClass(), TTask::StaticClass()});

  auto* Module = new TTaskModule(nullptr);
  Module->SetName("Chores");
  const struct {
    const char* Name;
    const char* Caption;
    TTaskPriority Priority;
    bool Done;
    double Estimate;
  } Items[] = {{"Shopping", "Buy bread, milk & 'good' coffee", prHigh, false, 0.5},
               {"Garden", "Mow the lawn", prLow, true, 1.25},
               {"Taxes", "File the return — before the deadline", prNormal, false, 3}};
  for (const auto& I : Items) {
    // Being owned by Module is what gets the task streamed, and also what frees it.
    auto* T = new TTask(Module);
    T->SetName(I.Name);
    T->Caption = I.Caption;
    T->Priority = I.Priority;
    T->Done = I.Done;
    T->Estimate = I.Estimate;
  }
  static_cast<TTask*>(Module->FindComponent("Garden"))->GetNotes()->SetCommaText("front,back");

  String Text = ToText(Module);
  std::printf("Written:\n%s\n", Text.c_str());

  TTaskModule* Copy = FromText(Text);
  std::printf("Read back %d components into \"%s\":\n", Copy->ComponentCount(), Copy->GetName().c_str());
  for (Integer I = 0; I < Copy->ComponentCount(); ++I) {
    auto* T = static_cast<TTask*>(Copy->Components(I));
    std::printf("  %-9s %-8s %-5s %5.2fh  %s  [%s]\n", T->GetName().c_str(),
                GetEnumName(TypeInfo<TTaskPriority>(), T->Priority).c_str(), T->Done ? "done" : "open",
                T->Estimate, T->Caption.c_str(), T->GetNotes()->GetCommaText().c_str());
  }
  // The copy is written out again and the two texts are compared, so a lost or altered published
  // value shows up and makes the exit code 1.
  bool Same = ToText(Copy) == Text;
  std::printf("Round trip %s.\n", Same ? "identical" : "DIFFERS");
  delete Copy;
  delete Module;
  return Same ? 0 : 1;
}

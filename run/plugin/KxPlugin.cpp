// The plug-in object and its commands (see KxPlugin.h).
#include "KxPlugin.h"

#include <climits>

#include "KxPluginConst.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "gfx/Graphics.h"

namespace kx {

// ---------------------------------------------------------------------------
// TKxPluginCommand
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxPluginCommand, TCollectionItem, &DefaultFactory<TKxPluginCommand>, {
  Published<TKxPluginCommand>(Rec)
      .Prop("Name", &TKxPluginCommand::GetName, &TKxPluginCommand::SetName)
      .Prop("Caption", &TKxPluginCommand::GetCaption, &TKxPluginCommand::SetCaption)
      .Prop("Hint", &TKxPluginCommand::GetHint, &TKxPluginCommand::SetHint)
      .Prop("Data", &TKxPluginCommand::GetData, &TKxPluginCommand::SetData)
      .Prop("ShortCut", &TKxPluginCommand::GetShortCut, &TKxPluginCommand::SetShortCut)
      .Default(0)
      .Prop("Bitmap", &TKxPluginCommand::GetBitmap, &TKxPluginCommand::SetBitmap)
      .Prop("OnExecute", &TKxPluginCommand::OnExecute);
})

TKxPluginCommand::TKxPluginCommand(TCollection* Collection) : TCollectionItem(Collection), FBitmap(new TBitmap) {}

TKxPluginCommand::~TKxPluginCommand() { delete FBitmap; }

void TKxPluginCommand::SetBitmap(TBitmap* Value) { FBitmap->Assign(Value); }

void TKxPluginCommand::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxPluginCommand*>(Source)) {
    FName = S->FName;
    FCaption = S->FCaption;
    FHint = S->FHint;
    FData = S->FData;
    FShortCut = S->FShortCut;
    FBitmap->Assign(S->FBitmap);
    OnExecute = S->OnExecute;
    return;
  }
  TCollectionItem::Assign(Source);
}

String TKxPluginCommand::GetDisplayName() const { return FName.empty() ? TCollectionItem::GetDisplayName() : FName; }

// ---------------------------------------------------------------------------
// TKxPluginCommands
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxPluginCommands, TCollection, nullptr, (void)0)

TKxPluginCommands::TKxPluginCommands(TKxPlugIn* APlugin)
    : TCollection(TKxPluginCommand::StaticClass()), FPlugin(APlugin) {}

TPersistent* TKxPluginCommands::GetOwner() const { return FPlugin; }

void TKxPluginCommands::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TCollection::Notify(Item, Action);
  if (Action != cnAdded) return;
  auto* Cmd = static_cast<TKxPluginCommand*>(Item);
  if (!Cmd->GetName().empty()) return;
  for (Integer N = 1;; ++N) {
    const String Candidate = Format("Command%d", {TVarRec(N)});
    bool Taken = false;
    for (Integer I = Count() - 1; I >= 0 && !Taken; --I)
      if (GetItem(I) != Item && SameText(Items(I)->GetName(), Candidate)) Taken = true;
    if (!Taken || N == INT_MAX) {
      Cmd->SetName(Candidate);
      return;
    }
  }
}

// ---------------------------------------------------------------------------
// TKxPlugIn
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxPlugIn, TDataModule, &DefaultFactory<TKxPlugIn>, {
  Published<TKxPlugIn>(Rec)
      .Prop("PluginID", &TKxPlugIn::GetPluginID, &TKxPlugIn::SetPluginID)
      .Prop("Author", &TKxPlugIn::GetAuthor, &TKxPlugIn::SetAuthor)
      .Prop("Copyright", &TKxPlugIn::GetCopyright, &TKxPlugIn::SetCopyright)
      .Prop("Description", &TKxPlugIn::GetDescription, &TKxPlugIn::SetDescription)
      .Prop("Commands", &TKxPlugIn::GetCommands, &TKxPlugIn::SetCommands)
      .Prop("InstanceCount", &TKxPlugIn::GetInstanceCount, &TKxPlugIn::SetInstanceCount)
      .Default(1)
      .Prop("OnPluginMessage", &TKxPlugIn::OnPluginMessage)
      .Prop("OnInitialize", &TKxPlugIn::OnInitialize)
      .Prop("OnConfigure", &TKxPlugIn::OnConfigure)
      .Prop("PluginVersion", &TKxPlugIn::GetPluginVersion, &TKxPlugIn::SetPluginVersion);
})

TKxPlugIn::TKxPlugIn(TComponent* AOwner) : TDataModule(AOwner) {
  SetDesignSize(TPoint(100, 100));
  FCommands = new TKxPluginCommands(this);
}

TKxPlugIn::~TKxPlugIn() {
  delete FCommands;
  FCommands = nullptr;
}

void TKxPlugIn::AfterConstruction() {
  if (ClassType() != TKxPlugIn::StaticClass() && !ComponentState().Contains(csDesigning)) {
    if (!ReadModuleResource(TKxPlugIn::StaticClass()))
      throw EResNotFound(Format(RsEFmtResNotFound, {TVarRec(ClassName())}));
  }
  TDataModule::AfterConstruction();
}

void TKxPlugIn::SetCommands(TKxPluginCommands* Value) {
  if (Value != FCommands) FCommands->Assign(Value);
}

bool TKxPlugIn::Initialize(TComponent* AManager, TComponent* AHostApplication, const String& AFileName) {
  FHostApplication = AHostApplication;
  FFileName = AFileName;
  FManager = AManager;
  bool AllowLoad = true;
  TriggerInitializeEvent(AllowLoad);
  return AllowLoad;
}

void TKxPlugIn::Configure() { TriggerConfigureEvent(); }

void TKxPlugIn::SendPluginMessage(Integer APluginMessage, const String& AMessageText) {
  TriggerPluginMessageEvent(APluginMessage, AMessageText);
}

void TKxPlugIn::TriggerPluginMessageEvent(Integer APluginMessage, const String& AMessageText) {
  if (OnPluginMessage) OnPluginMessage(this, APluginMessage, AMessageText);
}

void TKxPlugIn::TriggerInitializeEvent(bool& AllowLoad) {
  if (OnInitialize) OnInitialize(this, AllowLoad);
}

void TKxPlugIn::TriggerConfigureEvent() {
  if (OnConfigure) OnConfigure(this);
}

}  // namespace kx

// The plug-in object and its commands (see KxPlugin.h).
#include "KxPlugin.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <vector>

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

// The bitmap is created in the constructor and belongs to this command alone.
TKxPluginCommand::~TKxPluginCommand() { delete FBitmap; }

// Copies the picture into the command's own bitmap, so the pointer stays the same and the caller
// keeps ownership of Value.
void TKxPluginCommand::SetBitmap(TBitmap* Value) { FBitmap->Assign(Value); }

// The name is copied unchanged, so a copy made within the same collection bears the same name as
// its source.
void TKxPluginCommand::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxPluginCommand*>(Source)) {
    FName = S->FName;
    FCaption = S->FCaption;
    FHint = S->FHint;
    FData = S->FData;
    FShortCut = S->FShortCut;
    // Copies the contents rather than the pointer, since both commands delete their bitmap on
    // destruction.
    FBitmap->Assign(S->FBitmap);
    OnExecute = S->OnExecute;
    return;
  }
  TCollectionItem::Assign(Source);
}

// An unnamed command falls back to the inherited display name.
String TKxPluginCommand::GetDisplayName() const { return FName.empty() ? TCollectionItem::GetDisplayName() : FName; }

// ---------------------------------------------------------------------------
// TKxPluginCommands
// ---------------------------------------------------------------------------
namespace {

// N when Name is "Command" and N as "%d" writes it (letter case ignored),
// else 0.
Integer DefaultCommandNumber(const String& Name) {
  static const char Prefix[] = "command";
  const size_t P = sizeof Prefix - 1;
  // Ten digits are enough for the largest Integer, 2147483647, so accepted names have 8 to 17
  // characters. The limit also keeps the 64-bit sum below from overflowing.
  if (Name.size() <= P || Name.size() > P + 10) return 0;
  for (size_t I = 0; I < P; ++I)
    if (std::tolower(static_cast<unsigned char>(Name[I])) != Prefix[I]) return 0;
  // No positive number is written with a leading zero, so Command0 and Command01 do not count as
  // default names.
  if (Name[P] == '0') return 0;
  Int64 N = 0;
  for (size_t I = P; I < Name.size(); ++I) {
    if (Name[I] < '0' || Name[I] > '9') return 0;
    N = N * 10 + (Name[I] - '0');
  }
  // Ten digits can still exceed an Integer: Command9999999999 gives 0, while COMMAND12 gives 12.
  return N > INT_MAX ? 0 : Integer(N);
}

}  // namespace

VCL_CLASS_EX(TKxPluginCommands, TCollection, nullptr, (void)0)

TKxPluginCommands::TKxPluginCommands(TKxPlugIn* APlugin)
    : TCollection(TKxPluginCommand::StaticClass()), FPlugin(APlugin) {}

// Links the collection to its plug-in, so that code walking up the owners gets from a command to
// the plug-in.
TPersistent* TKxPluginCommands::GetOwner() const { return FPlugin; }

// Gives a newly added command without a name the smallest free default name. Beside Command1,
// Command3 and Save, the new one becomes Command2.
void TKxPluginCommands::Notify(TCollectionItem* Item, TCollectionNotification Action) {
  TCollection::Notify(Item, Action);
  if (Action != cnAdded) return;
  auto* Cmd = static_cast<TKxPluginCommand*>(Item);
  if (!Cmd->GetName().empty()) return;
  // The numbers the other commands bear, read from their names in one pass:
  // the smallest free one is at most the number of other commands plus one.
  const size_t Others = size_t(Count() - 1);
  // Slot 0 is unused, leaving one more candidate than there are other commands. Three others give
  // five slots and candidates 1 to 4, of which the three can occupy at most three, so a free
  // number is sure to be found.
  std::vector<bool> Taken(Others + 2, false);
  for (Integer I = Count() - 1; I >= 0; --I) {
    if (GetItem(I) == Item) continue;
    const Integer N = DefaultCommandNumber(Items(I)->GetName());
    // Larger numbers can be ignored, because they cannot affect which small number is free.
    if (N > 0 && size_t(N) < Taken.size()) Taken[size_t(N)] = true;
  }
  size_t N = 1;
  while (N < Taken.size() && Taken[N]) ++N;
  Cmd->SetName(Format("Command%d", {TVarRec(Integer(std::min<size_t>(N, size_t(INT_MAX))))}));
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
  // The base class itself and a plug-in open in the designer skip the resource; a descendant at
  // run time must have one, or creation fails with EResNotFound.
  if (ClassType() != TKxPlugIn::StaticClass() && !ComponentState().Contains(csDesigning)) {
    if (!ReadModuleResource(TKxPlugIn::StaticClass()))
      throw EResNotFound(Format(RsEFmtResNotFound, {TVarRec(ClassName())}));
  }
  // Comes last because the inherited method fires the creation event, whose handler can expect the
  // components from the resource to be loaded.
  TDataModule::AfterConstruction();
}

void TKxPlugIn::SetCommands(TKxPluginCommands* Value) {
  // Assigning a collection clears the target first, so assigning it to itself would lose the
  // commands.
  if (Value != FCommands) FCommands->Assign(Value);
}

bool TKxPlugIn::Initialize(TComponent* AManager, TComponent* AHostApplication, const String& AFileName) {
  // The three fields are set before the event fires, so that an OnInitialize handler can already
  // use them.
  FHostApplication = AHostApplication;
  FFileName = AFileName;
  FManager = AManager;
  // Without a handler the plug-in agrees to load; a handler refuses by setting the flag to false.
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

// AllowLoad is passed by reference, which is how the handler's answer gets back to Initialize.
void TKxPlugIn::TriggerInitializeEvent(bool& AllowLoad) {
  if (OnInitialize) OnInitialize(this, AllowLoad);
}

void TKxPlugIn::TriggerConfigureEvent() {
  if (OnConfigure) OnConfigure(this);
}

}  // namespace kx

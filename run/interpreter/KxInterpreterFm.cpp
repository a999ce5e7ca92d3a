// Script units with forms: finding a unit's source and form file, reading the
// form, binding its events to script functions and the name lookups that make
// a form's components, Self and its script fields visible to its methods.
#include "KxInterpreterFm.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <mutex>
#include <typeinfo>
#include <unordered_set>

#include "PublishedTables.h"
#include "SysUtils.h"
#include "TypInfo.h"

namespace kx {

namespace {

// Moves on whenever a script form's components change (added, removed,
// renamed) or a form comes or goes: what plain names mean in form methods.
std::atomic<uint64_t> FormNamesChanges{0};
void FormNamesChanged() { FormNamesChanges.fetch_add(1, std::memory_order_relaxed); }

// The script forms standing now, from their construction to the start of
// their destruction (after a script's OnDestroy ran): whether the object
// a method runs for is still a form is told here without reading it.
std::mutex LiveFormsLock;
std::unordered_set<const void*>& LiveForms() {
  static std::unordered_set<const void*> Forms;
  return Forms;
}
void FormCame(const void* F) {
  std::lock_guard<std::mutex> G(LiveFormsLock);
  LiveForms().insert(F);
}
void FormWent(const void* F) {
  std::lock_guard<std::mutex> G(LiveFormsLock);
  LiveForms().erase(F);
}
bool FormStands(const void* F) {
  std::lock_guard<std::mutex> G(LiveFormsLock);
  return LiveForms().count(F) != 0;
}

TObject* NewInterpreterForm(TObject* Arg) {
  return new TKxInterpreterForm(FactoryArgAsComponent(Arg));
}

const bool FmEventTypesRegistered = [] {
  RegisterEventType("TKxInterpreterGetDfmFileName", TKxInterpreterGetDfmFileName::Signature());
  RegisterEventType("TKxInterpreterCreateDfmStream", TKxInterpreterCreateDfmStream::Signature());
  RegisterEventType("TKxInterpreterFreeDfmStream", TKxInterpreterFreeDfmStream::Signature());
  return true;
}();

// Whether a unit name from a script leaves the folders it is looked up in:
// an absolute path (or a drive) or a ".." part, with either separator.
bool ClimbsOut(const String& Name) {
  if (Name.empty()) return false;
  if (Name[0] == '/' || Name[0] == '\\') return true;
  if (Name.size() >= 2 && Name[1] == ':' && std::isalpha(static_cast<unsigned char>(Name[0])))
    return true;
  size_t Start = 0;
  for (;;) {
    size_t End = Name.find_first_of("/\\", Start);
    String Part = Name.substr(Start, End == String::npos ? String::npos : End - Start);
    if (Part == "..") return true;
    if (End == String::npos) return false;
    Start = End + 1;
  }
}

// The whole text of a file.
String LoadTextFile(const String& FileName) {
  TFileStream Stream(FileName, fmOpenRead | fmShareDenyWrite);
  String Text;
  Text.resize(size_t(Stream.Size()));
  if (!Text.empty()) Stream.ReadBuffer(Text.data(), Int64(Text.size()));
  return Text;
}

// The name of the root component a binary form stream holds, read without
// moving the stream; '' when it cannot be read.
String PeekRootName(TStream* Stream) {
  Int64 Pos = Stream->Position();
  String Name;
  try {
    TReader Reader(Stream, 256);
    Reader.ReadSignature();
    TFilerFlags Flags;
    Integer ChildPos = 0;
    Reader.ReadPrefix(Flags, ChildPos);
    Reader.ReadStr();
    Name = Reader.ReadStr();
  } catch (Exception&) {
    Name.clear();
  }
  Stream->SetPosition(Pos);
  return Name;
}

// Puts Args's object back however the step that replaced it ends.
struct TObjGuard {
  TKxInterpreterArgs& Args;
  void* Obj;
  Word ObjTyp;
  TObjGuard(TKxInterpreterArgs& A, void* NewObj, Word NewTyp)
      : Args(A), Obj(A.Obj), ObjTyp(A.ObjTyp) {
    A.Obj = NewObj;
    A.ObjTyp = NewTyp;
  }
  ~TObjGuard() {
    Args.Obj = Obj;
    Args.ObjTyp = ObjTyp;
  }
};

}  // namespace

VCL_CLASS_EX(TKxInterpreterForm, TKxForm, &NewInterpreterForm, (void)0)
VCL_CLASS_EX(TKxInterpreterReader, TReader, nullptr, (void)0)
VCL_CLASS_EX(TKxInterpreterFm, TKxInterpreterProgram, &DefaultFactory<TKxInterpreterFm>, {
  (void)FmEventTypesRegistered;
  Published<TKxInterpreterFm>(Rec)
      .Prop("OnGetDfmFileName", &TKxInterpreterFm::GetOnGetDfmFileName,
            &TKxInterpreterFm::SetOnGetDfmFileName)
      .Prop("OnCreateDfmStream", &TKxInterpreterFm::GetOnCreateDfmStream,
            &TKxInterpreterFm::SetOnCreateDfmStream)
      .Prop("OnFreeDfmStream", &TKxInterpreterFm::GetOnFreeDfmStream,
            &TKxInterpreterFm::SetOnFreeDfmStream)
      .Prop("InterfaceUses", &TKxInterpreterFm::GetInterfaceUses,
            &TKxInterpreterFm::SetInterfaceUses)
      .Default(false);
})

TKxRunReportPreviewProc KxInterpreterRunReportPreviewProc = nullptr;
TKxRunReportPreview2Proc KxInterpreterRunReportPreview2Proc = nullptr;

// ===========================================================================
// TKxInterpreterForm
// ===========================================================================
TKxInterpreterForm::TKxInterpreterForm(TComponent* AOwner, Integer /*Dummy*/)
    : TKxForm(AOwner), FScriptFields(std::make_unique<TKxInterpreterVarList>()) {
  MarkCreatedNew();
  FormCame(static_cast<TObject*>(this));
  FormNamesChanged();
}

void TKxInterpreterForm::ValidateRename(TComponent* AComponent, const String& CurName,
                                        const String& NewName) {
  TKxForm::ValidateRename(AComponent, CurName, NewName);
  FormNamesChanged();
}

TKxInterpreterForm* TKxInterpreterForm::CreateNew(TComponent* AOwner, Integer Dummy) {
  auto* Form = new TKxInterpreterForm(AOwner, Dummy);
  try {
    Form->AfterConstruction();
  } catch (...) {
    delete Form;
    throw;
  }
  return Form;
}

TKxInterpreterForm::~TKxInterpreterForm() {
  // A script's OnDestroy runs while the form is still whole: later, in the
  // framework's destructor, neither the form's fields nor its script events
  // exist any more.
  if (OnDestroy && IsScriptEvent(OnDestroy.AsMethod().Data, FInterpreter)) {
    TNotifyEvent Handler = OnDestroy;
    OnDestroy = nullptr;
    try {
      Handler(this);
    } catch (...) {
      if (Application) Application->HandleException(this);
    }
  }
  ReleaseScriptEvents(FInterpreter);
  FormWent(static_cast<TObject*>(this));
  FormNamesChanged();
  if (TKxInterpreterFm* I = FInterpreter) {
    FInterpreter = nullptr;
    I->FormDetached(this);
    if (FFreeInterpreter) delete I;
  }
}

const char* TKxInterpreterForm::AddEventName(const String& Name) {
  std::unique_ptr<char[]> Copy(new char[Name.size() + 1]);
  std::memcpy(Copy.get(), Name.c_str(), Name.size() + 1);
  FEventNames.push_back(std::move(Copy));
  return FEventNames.back().get();
}

bool TKxInterpreterForm::IsEventName(const char* Name) const {
  for (const auto& N : FEventNames)
    if (N.get() == Name) return true;
  return false;
}

bool TKxInterpreterForm::IsScriptEvent(const void* Data, const TKxInterpreterFm* Interpreter) const {
  if (!Data) return false;
  if (std::find(FEvents.begin(), FEvents.end(), Data) != FEvents.end()) return true;
  return Interpreter && Interpreter->OwnsEvent(Data);
}

void TKxInterpreterForm::ReleaseScriptEvents(const TKxInterpreterFm* Interpreter) {
  auto Clear = [&](TComponent* C) {
    for (PPropInfo P : C->ClassType()->AllProps()) {
      if (P->Kind() != tkMethod || !P->GetMethod || !P->SetMethod) continue;
      if (IsScriptEvent(P->GetMethod(C).Data, Interpreter)) P->SetMethod(C, TMethod());
    }
  };
  Clear(this);
  for (Integer I = 0; I < ComponentCount(); ++I) Clear(Components(I));
  ClearList(FEvents);
}

void TKxInterpreterForm::InterpreterDestroyed(TKxInterpreterFm* Interpreter) {
  ReleaseScriptEvents(Interpreter);
  FInterpreter = nullptr;
  FFreeInterpreter = false;
}

void TKxInterpreterForm::ReadState(TReader* Reader) {
  FormNamesChanged();
  FPendingEvents.clear();
  try {
    TKxForm::ReadState(Reader);
    FixupMethods();
  } catch (...) {
    FPendingEvents.clear();
    throw;
  }
}

void TKxInterpreterForm::FixupMethods() {
  std::vector<TPendingEvent> Pending;
  Pending.swap(FPendingEvents);
  if (!FInterpreter) return;
  auto Bind = [&](TComponent* C) {
    for (const TPendingEvent& P : Pending) {
      if (P.Instance != C || !IsEventName(P.Name)) continue;
      TMethod M = FInterpreter->NewEvent(FScriptUnitName, P.Name,
                                         P.Prop->PropType ? P.Prop->PropType->Name : String(),
                                         this, P.Prop->Name);
      auto* Event = static_cast<TKxInterpreterEvent*>(M.Data);
      try {
        SetMethodProp(C, P.Prop, M);
      } catch (...) {
        delete Event;
        throw;
      }
      FEvents.push_back(Event);
    }
  };
  // The form and the components it owns; components owned by those are not
  // the form's to bind.
  Bind(this);
  for (Integer I = 0; I < ComponentCount(); ++I) Bind(Components(I));
}

// ===========================================================================
// TKxInterpreterReader
// ===========================================================================
TMethod TKxInterpreterReader::FindMethod(TComponent* Root, const String& MethodName) {
  auto* Form = dynamic_cast<TKxInterpreterForm*>(Root);
  if (!Form) return TReader::FindMethod(Root, MethodName);
  TMethod M;
  M.Code = Form->AddEventName(MethodName);
  M.Data = Form;
  M.Name = MethodName;
  return M;
}

void TKxInterpreterReader::ReadProperty(TPersistent* AInstance) {
  // An event property naming a method is recorded for the form to bind once
  // it is read; the platform's method values cannot stand for a name alone.
  auto* Form = dynamic_cast<TKxInterpreterForm*>(Root());
  if (Form && AInstance) {
    Int64 Start = Position();
    String Path = ReadStr();
    PPropInfo P = Path.find('.') == String::npos ? GetPropInfo(AInstance->ClassType(), Path) : nullptr;
    if (P && P->Kind() == tkMethod && P->IsWritable() && NextValue() == vaIdent) {
      TMethod M = FindMethod(Form, ReadIdent());
      Form->FPendingEvents.push_back({AInstance, P, static_cast<const char*>(M.Code)});
      return;
    }
    SetPosition(Start);
  }
  TReader::ReadProperty(AInstance);
}

void ReadScriptFormStream(TStream*& Stream, TKxInterpreterForm* Form) {
  TStreamOriginalFormat Format = TestStreamFormat(Stream);
  if (Format == sofText || Format == sofUTF8Text) {
    auto Converted = std::make_unique<TMemoryStream>();
    ObjectTextToResource(Stream, Converted.get());
    delete Stream;
    Stream = Converted.release();
    Stream->SetPosition(0);
  }
  // Form files carry a resource header; a bare component stream (what the
  // platform's writer makes) starts at the signature and is taken as well.
  {
    Int64 Pos = Stream->Position();
    char Signature[4] = {};
    bool Bare = Stream->Read(Signature, 4) == 4 && std::memcmp(Signature, "TPF0", 4) == 0;
    Stream->SetPosition(Pos);
    if (!Bare) Stream->ReadResHeader();
  }
  // The form takes the name the file gives it; when its owner already has a
  // component of that name the form is read away from the owner and gets a
  // free name of the same stem, as the framework does for a second instance.
  TComponent* Owner = Form->Owner();
  String RootName = PeekRootName(Stream);
  TComponent* Clash = Owner && !RootName.empty() ? Owner->FindComponent(RootName) : nullptr;
  bool Detached = Clash && Clash != Form;
  if (Detached) Owner->RemoveComponent(Form);
  auto Reattach = [&] {
    if (!Detached) return;
    Detached = false;
    String Name = Form->GetName();
    if (!Name.empty() && Owner->FindComponent(Name)) {
      Integer N = 1;
      while (Owner->FindComponent(Name + "_" + IntToStr(N))) ++N;
      Form->SetName(Name + "_" + IntToStr(N));
    }
    Owner->InsertComponent(Form);
  };
  try {
    TKxInterpreterReader Reader(Stream, 4096);
    Reader.ReadRootComponent(Form);
  } catch (...) {
    Reattach();
    throw;
  }
  Reattach();
}

// ===========================================================================
// TKxInterpreterFm
// ===========================================================================
TKxInterpreterFm::TKxInterpreterFm(TComponent* AOwner)
    : TKxInterpreterProgram(AOwner), FSearchFolders(std::make_unique<TStringList>()) {}

TKxInterpreterFm::~TKxInterpreterFm() {
  // Forms that outlive their interpreter lose the events it served.
  std::vector<TKxInterpreterForm*> Forms;
  Forms.swap(FForms);
  for (TKxInterpreterForm* F : Forms) F->InterpreterDestroyed(this);
  FCurrentForm = nullptr;
}

bool TKxInterpreterFm::OwnsEvent(const void* Data) const {
  return std::find(FEventList.begin(), FEventList.end(), Data) != FEventList.end();
}

void TKxInterpreterFm::FormAttached(TKxInterpreterForm* Form) {
  if (std::find(FForms.begin(), FForms.end(), Form) == FForms.end()) FForms.push_back(Form);
}

void TKxInterpreterFm::FormDetached(TKxInterpreterForm* Form) {
  FForms.erase(std::remove(FForms.begin(), FForms.end(), Form), FForms.end());
  if (FCurrentForm == Form) FCurrentForm = nullptr;
}

String TKxInterpreterFm::FindInPath(const String& FileName) const {
  std::vector<String> Folders{ExtractFilePath(FScriptFileName)};
  for (Integer I = 0; I < FSearchFolders->Count(); ++I)
    if (!FSearchFolders->Get(I).empty()) Folders.push_back(FSearchFolders->Get(I));
  for (const String& F : Folders) {
    String Path = F.empty() ? FileName : IncludeTrailingPathDelimiter(F) + FileName;
    if (FileExists(Path)) return Path;
  }
  return String();
}

bool TKxInterpreterFm::GetUnitSource(const String& UnitName, String& Source) {
  const bool Host = FHostLookup;
  if (!Host) {
    if (ClimbsOut(UnitName)) KxInterpreterErrorN(7, PosBeg(), UnitName);
    // Units of the interface part's uses clause stand for the host's units.
    if (!FInterfaceUses && FUnitSection == usInterface) {
      Source = "unit " + ChangeFileExt(ExtractFileName(UnitName), "") + "; end.";
      return true;
    }
  }
  if (TKxInterpreterProgram::GetUnitSource(UnitName, Source)) return true;
  String FileName = ExtractFileExt(UnitName).empty() ? UnitName + ".pas" : UnitName;
  String Found;
  if (Host && FileExists(FileName))
    Found = FileName;
  else
    Found = FindInPath(Host ? ExtractFileName(FileName) : FileName);
  if (Found.empty()) return false;
  Source = LoadTextFile(Found);
  return true;
}

String TKxInterpreterFm::ReadScriptSource(const String& FileName) {
  FScriptFileName = FileName;
  String UnitName = ChangeFileExt(ExtractFileName(FileName), "");
  FUnitSection = usUnknown;
  String Source;
  bool Found;
  FHostLookup = true;
  try {
    Found = GetUnitSource(FScriptFileName, Source) || GetUnitSource(UnitName, Source);
  } catch (...) {
    FHostLookup = false;
    throw;
  }
  FHostLookup = false;
  if (!Found) KxInterpreterErrorN(56, -1, UnitName);
  SetSource(Source);
  return UnitName;
}

void TKxInterpreterFm::CreateDfmStream(const String& UnitName, TStream*& Stream) {
  bool Done = false;
  if (FOnCreateDfmStream) FOnCreateDfmStream(this, UnitName, Stream, Done);
  if (!Done) {
    String FileName;
    if (FOnGetDfmFileName) FOnGetDfmFileName(this, UnitName, FileName, Done);
    if (!Done) {
      if (ClimbsOut(UnitName)) KxInterpreterErrorN(7, -1, UnitName);
      FileName = FindInPath(ChangeFileExt(UnitName, ".dfm"));
    }
    Done = !FileName.empty() && FileExists(FileName);
    if (Done) Stream = new TFileStream(FileName, fmOpenRead);
  }
  if (!Done || !Stream) KxInterpreterErrorN(58, -1, UnitName);
}

void TKxInterpreterFm::FreeDfmStream(TStream* Stream) {
  if (FOnFreeDfmStream)
    FOnFreeDfmStream(this, Stream);
  else
    delete Stream;
}

void TKxInterpreterFm::LoadForm(TKxInterpreterForm* Form) {
  FCurrentForm = Form;
  if (Form->FInterpreter != this) {
    if (TKxInterpreterFm* Previous = Form->FInterpreter) {
      Form->ReleaseScriptEvents(Previous);
      Previous->FormDetached(Form);
    }
    Form->FInterpreter = this;
    FormAttached(Form);
  }
  TStream* Stream = nullptr;
  CreateDfmStream(Form->FScriptUnitName, Stream);
  try {
    ReadScriptFormStream(Stream, Form);
  } catch (...) {
    FreeDfmStream(Stream);
    throw;
  }
  FreeDfmStream(Stream);

  if (Form->FScriptClassName.empty())
    for (TKxInterpreterIdentifier* C : GetAdapter()->SrcClasses()->Items())
      if (Cmp(C->UnitName, Form->FScriptUnitName)) {
        Form->FScriptClassName = C->Identifier;
        break;
      }
  if (TKxInterpreterClass* C = GetAdapter()->GetSrcClass(Form->FScriptClassName))
    Form->FScriptFields->Assign(*C->FFields);

  if (Form->OnCreate) {
    try {
      Form->OnCreate(Form);
    } catch (...) {
      if (Application) Application->HandleException(Form);
    }
  }
  if (Form->GetFormStyle() != fsMDIChild) Form->SetVisible(false);
}

TKxInterpreterForm* TKxInterpreterFm::MakeInheritedForm(TKxInterpreterForm* Form,
                                                        const String& FileName) {
  String UnitName = ReadScriptSource(FileName);
  Compile();
  Form->FScriptUnitName = UnitName;
  FCurrentForm = Form;
  LoadForm(Form);
  return Form;
}

TKxInterpreterForm* TKxInterpreterFm::MakeForm(const String& FileName) {
  String UnitName = ReadScriptSource(FileName);
  Compile();
  TKxInterpreterForm* Form = TKxInterpreterForm::CreateNew(Application);
  try {
    Form->FScriptUnitName = UnitName;
    FCurrentForm = Form;
    LoadForm(Form);
  } catch (...) {
    // Nobody else ever sees the form.
    delete Form;
    throw;
  }
  return Form;
}

TKxInterpreterForm* TKxInterpreterFm::RunForm(const String& FileName) {
  TKxInterpreterForm* Form = MakeForm(FileName);
  try {
    Form->Show();
  } catch (...) {
    delete Form;
    throw;
  }
  return Form;
}

Integer TKxInterpreterFm::RunFormModal(const String& FileName) {
  std::unique_ptr<TKxInterpreterForm> Form(MakeForm(FileName));
  return Form->ShowModal();
}

Variant TKxInterpreterFm::RunUnit(const String& FileName) {
  try {
    ReadScriptSource(FileName);
  } catch (Exception&) {
    KxInterpreterErrorN(56, -1, FileName);
  }
  Run();
  return Variant();
}

void TKxInterpreterFm::RunReportPreview(const String& FileName) {
  KxInterpreterRunReportPreview2(FileName, this);
}

bool TKxInterpreterFm::GetScriptClass(TObject* Instance, String& UnitName, String& ClassName) {
  auto* Form = dynamic_cast<TKxInterpreterForm*>(Instance);
  if (!Form || Form->FScriptClassName.empty()) return false;
  UnitName = Form->FScriptUnitName;
  ClassName = Form->FScriptClassName;
  return true;
}

TKxInterpreterForm* TKxInterpreterFm::RunningForm() {
  // Host code run by the method (a name event, a host routine) may have
  // freed the form: the forms standing are asked, not the object, each
  // time a form came or went since the last answer.
  TObject* O = FCurInstance;
  if (!O) return nullptr;
  const uint64_t Changes = FormNamesChanges.load(std::memory_order_relaxed);
  if (O != FRunningSeen || Changes != FRunningChanges) {
    FRunningForm = FormStands(O) ? dynamic_cast<TKxInterpreterForm*>(O) : nullptr;
    FRunningSeen = O;
    FRunningChanges = Changes;
  }
  return FRunningForm;
}

TObject* TKxInterpreterFm::EventInstance(TObject* Target) {
  // A handler bound inside a form's method runs as a method of that form.
  if (RunningForm()) return FCurInstance;
  return Target;
}

// ---------------------------------------------------------------------------
// Names
// ---------------------------------------------------------------------------
bool TKxInterpreterFm::NamesAhead() { return typeid(*this) == typeid(TKxInterpreterFm); }

bool TKxInterpreterFm::NameAhead(const String& Identifier, bool Local) {
  // The order GetValue below asks in, for a plain name.
  auto* Form = RunningForm();
  if (!Form) return GetAdapter()->GetSrcClass(Identifier) != nullptr;
  if (Cmp(Identifier, "Self") || Form->FindComponent(Identifier)) return true;
  return !Local && FormAnswersKept(Form, Identifier);
}

bool TKxInterpreterFm::FormAnswersKept(TKxInterpreterForm* Form, const String& Identifier) {
  TAnswersKept& K = FAnswersKept;
  const uint64_t Names = NamesAheadVersion(), Epoch = KxInterpreterLookupEpoch(),
                 Tables = PublishedTablesVersion(),
                 VarsA = FAdapter ? FAdapter->SrcVars()->Changes() : 0,
                 VarsS = FSharedAdapter ? FSharedAdapter->SrcVars()->Changes() : 0;
  const bool Event = bool(FOnGetValue);
  if (K.Form != Form || K.A != FAdapter || K.S != FSharedAdapter || K.Names != Names ||
      K.Epoch != Epoch || K.Tables != Tables || K.VarsA != VarsA || K.VarsS != VarsS ||
      K.Unit != FCurUnitSerial || K.Event != Event) {
    K.Answers.clear();
    K.Form = Form;
    K.A = FAdapter;
    K.S = FSharedAdapter;
    K.Names = Names;
    K.Epoch = Epoch;
    K.Tables = Tables;
    K.VarsA = VarsA;
    K.VarsS = VarsS;
    K.Unit = FCurUnitSerial;
    K.Event = Event;
  }
  const String Key = KxFoldName(Identifier);
  auto It = K.Answers.find(Key);
  if (It != K.Answers.end()) return It->second;
  const bool Answer = FormAnswers(Form, Identifier);
  K.Answers.emplace(Key, Answer);
  return Answer;
}

bool TKxInterpreterFm::FormAnswers(TKxInterpreterForm* Form, const String& Identifier) {
  // GetFromForm after the locals: a script field, then the name as a
  // member of the form (each adapter's members and unit-level variables,
  // the name event, the script class's methods), then a script class.
  if (Form->FScriptFields->FindVar(String(), Identifier) || FOnGetValue) return true;
  for (TKxInterpreterAdapter* A : {FAdapter, FSharedAdapter}) {
    if (!A) continue;
    if (typeid(*A) != typeid(TKxInterpreterAdapter) ||
        A->MemberAnswer(Form->ClassType(), Identifier).Kind != TKxInterpreterAdapter::TMemberAnswer::maNothing ||
        A->SrcVars()->FindVisibleVar(FCurUnitName, Identifier))
      return true;
  }
  if (!Form->FScriptClassName.empty())
    if (TKxInterpreterFunctionDesc* D =
            GetAdapter()->FindFunDesc(Form->FScriptUnitName, Identifier, Form->FScriptClassName))
      if (Cmp(D->ClassIdentifier, Form->FScriptClassName)) return true;
  return GetAdapter()->GetSrcClass(Identifier) != nullptr;
}

TObject* TKxInterpreterFm::ObjectAhead(const String& Identifier) {
  // GetFromForm's first two answers, which come before the locals and run
  // nothing.
  auto* Form = RunningForm();
  if (!Form) return nullptr;
  if (Cmp(Identifier, "Self")) return Form;
  return Form->FindComponent(Identifier);
}

TKxInterpreterVar* TKxInterpreterFm::AheadVar(const String& Identifier) {
  // A script field, when nothing before it answers: reads reach it after
  // Self, the components and the locals, assignments after the locals.
  auto* Form = RunningForm();
  if (!Form || Cmp(Identifier, "Self") || Form->FindComponent(Identifier)) return nullptr;
  if (TKxInterpreterVar* V = Form->FScriptFields->FindVar(String(), Identifier)) return V;
  // A unit-level variable, which the name reaches as a member of the form
  // once the first adapter has no member of that name to read or write.
  TKxInterpreterAdapter* A = FAdapter;
  if (!A || typeid(*A) != typeid(TKxInterpreterAdapter) ||
      A->MemberAnswer(Form->ClassType(), Identifier).Kind !=
          TKxInterpreterAdapter::TMemberAnswer::maNothing ||
      A->MemberWritable(Form->ClassType(), Identifier))
    return nullptr;
  return A->SrcVars()->FindVisibleVar(FCurUnitName, Identifier);
}

uint64_t TKxInterpreterFm::NamesAheadVersion() {
  // What the answers rest on, compared part by part: a sum of the parts
  // could come back to a value it had once the running form changed (the
  // field list of another form, maybe at the same address, counts its own
  // changes).
  auto* Form = RunningForm();
  const std::array<uint64_t, 5> Now{FormNamesChanges.load(std::memory_order_relaxed),
                                    PublishedTablesVersion(),
                                    FAdapter ? FAdapter->SrcVars()->Changes() : 0,
                                    FSharedAdapter ? FSharedAdapter->SrcVars()->Changes() : 0,
                                    Form ? Form->FScriptFields->Changes() : 0};
  if (Now != FNamesParts || Form != FNamesForm) {
    FNamesParts = Now;
    FNamesForm = Form;
    ++FNamesVersion;
  }
  return FNamesVersion;
}

bool TKxInterpreterFm::GetFromForm(TKxInterpreterForm* Form, bool Implicit,
                                   const String& Identifier, Variant& Value,
                                   TKxInterpreterArgs& Args) {
  if (Cmp(Identifier, "Self")) {
    Value = O2V(Form);
    return true;
  }
  if (TComponent* C = Form->FindComponent(Identifier)) {
    Value = O2V(C);
    return true;
  }
  // The locals of the running method, for names the method uses without an
  // object (another form's name does not reach them).
  if (Implicit)
    if (TKxInterpreterVarList* Locals = GetLocalVars())
      if (TKxInterpreterVar* V = Locals->FindVar(String(), Identifier)) {
        KxInterpreterVarCopy(Value, V->Value);
        return true;
      }
  if (TKxInterpreterVar* V = Form->FScriptFields->FindVar(String(), Identifier)) {
    KxInterpreterVarCopy(Value, V->Value);
    return true;
  }
  TObjGuard Guard(Args, Form, varObject());
  return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
}

void TKxInterpreterFm::CreateFormInstance(TKxInterpreterForm* Form, Variant& Value,
                                          TKxInterpreterArgs& Args) {
  if (Args.Count > 1) KxInterpreterError(181, PosBeg());
  TKxInterpreterClass* Class =
      Form->FScriptClassName.empty() ? nullptr : GetAdapter()->GetSrcClass(Form->FScriptClassName);
  if (!Class)
    KxInterpreterErrorN(104, PosBeg(),
                        Form->FScriptClassName.empty() ? Form->ClassName() : Form->FScriptClassName);
  // The owner is the call's argument. Without one the form stays with the
  // application, so that a form the script forgets is still freed some day;
  // a form never comes to own itself, directly or through its components.
  TComponent* NewOwner = nullptr;
  if (Args.Count == 1 && Args.Values[0].Data().VType == varObject()) {
    NewOwner = dynamic_cast<TComponent*>(V2O(Args.Values[0]));
    for (TComponent* O = NewOwner; O; O = O->Owner())
      if (O == Form) {
        NewOwner = nullptr;
        break;
      }
  }
  if (NewOwner && NewOwner != Form->Owner()) {
    if (TComponent* Old = Form->Owner()) Old->RemoveComponent(Form);
    NewOwner->InsertComponent(Form);
  }
  Form->FScriptUnitName = Class->UnitName;
  LoadForm(Form);
  Value = O2V(Form);
}

bool TKxInterpreterFm::GetValue(const String& Identifier, Variant& Value,
                                TKxInterpreterArgs& Args) {
  if (!Args.Obj) {
    if (auto* Form = RunningForm())
      if (GetFromForm(Form, true, Identifier, Value, Args)) return true;
  } else if (Args.ObjTyp == varObject()) {
    if (auto* Form = dynamic_cast<TKxInterpreterForm*>(static_cast<TObject*>(Args.Obj))) {
      if (Cmp(Identifier, "Create")) {
        CreateFormInstance(Form, Value, Args);
        return true;
      }
      if (GetFromForm(Form, false, Identifier, Value, Args)) return true;
    }
  }
  // A script class names a new, still empty form; Create loads it.
  bool PlainOrUnit = !Args.Obj || (Args.ObjTyp == varObject() &&
                                   dynamic_cast<TKxInterpreterSrcUnit*>(static_cast<TObject*>(Args.Obj)));
  if (PlainOrUnit)
    if (TKxInterpreterClass* Class = GetAdapter()->GetSrcClass(Identifier)) {
      auto* Unit = Args.Obj ? static_cast<TKxInterpreterSrcUnit*>(static_cast<TObject*>(Args.Obj)) : nullptr;
      if (!Unit || Cmp(Unit->Identifier, Class->UnitName)) {
        TKxInterpreterForm* Form = TKxInterpreterForm::CreateNew(Application);
        Form->FScriptClassName = Class->Identifier;
        Value = O2V(Form);
        return true;
      }
    }
  return TKxInterpreterProgram::GetValue(Identifier, Value, Args);
}

bool TKxInterpreterFm::SetValue(const String& Identifier, const Variant& Value,
                                TKxInterpreterArgs& Args) {
  if (!Args.Obj) {
    if (auto* Form = RunningForm()) {
      if (TKxInterpreterVarList* Locals = GetLocalVars())
        if (Locals->SetValue(Identifier, Value, Args)) return true;
      if (Form->FScriptFields->SetValue(Identifier, Value, Args)) return true;
      TObjGuard Guard(Args, Form, varObject());
      if (TKxInterpreterProgram::SetValue(Identifier, Value, Args)) return true;
    }
  } else if (Args.ObjTyp == varObject()) {
    if (auto* Form = dynamic_cast<TKxInterpreterForm*>(static_cast<TObject*>(Args.Obj))) {
      bool Done;
      {
        TObjGuard Guard(Args, nullptr, 0);
        Done = Form->FScriptFields->SetValue(Identifier, Value, Args);
      }
      if (Done) return true;
    }
  }
  return TKxInterpreterProgram::SetValue(Identifier, Value, Args);
}

// ===========================================================================
// One-call routines
// ===========================================================================
Integer KxInterpreterRunFormModal(const String& FileName) {
  std::unique_ptr<TKxInterpreterFm> Interpreter(new TKxInterpreterFm(Application));
  return Interpreter->RunFormModal(FileName);
}

TKxInterpreterForm* KxInterpreterRunForm(const String& FileName) {
  std::unique_ptr<TKxInterpreterFm> Interpreter(new TKxInterpreterFm(Application));
  TKxInterpreterForm* Form = Interpreter->RunForm(FileName);
  Form->SetFreeInterpreter(true);
  Interpreter.release();
  return Form;
}

TKxInterpreterForm* KxInterpreterMakeForm(const String& FileName) {
  std::unique_ptr<TKxInterpreterFm> Interpreter(new TKxInterpreterFm(Application));
  TKxInterpreterForm* Form = Interpreter->MakeForm(FileName);
  Form->SetFreeInterpreter(true);
  Interpreter.release();
  return Form;
}

Variant KxInterpreterRunUnit(const String& FileName) {
  std::unique_ptr<TKxInterpreterFm> Interpreter(new TKxInterpreterFm(Application));
  return Interpreter->RunUnit(FileName);
}

void KxInterpreterRunReportPreview(const String& FileName) {
  if (!KxInterpreterRunReportPreviewProc) throw EQuillException(RsENoReportProc);
  KxInterpreterRunReportPreviewProc(FileName);
}

void KxInterpreterRunReportPreview2(const String& FileName, TKxInterpreterFm* Interpreter) {
  if (!KxInterpreterRunReportPreview2Proc) throw EQuillException(RsENoReportProc2);
  KxInterpreterRunReportPreview2Proc(FileName, Interpreter);
}

namespace KxInterpreterFm {

namespace {
void ScriptRunFormModal(Variant& Value, TKxInterpreterArgs& Args) {
  Value = KxInterpreterRunFormModal(Args.Values[0].AsString());
}
void ScriptRunForm(Variant& Value, TKxInterpreterArgs& Args) {
  Value = O2V(KxInterpreterRunForm(Args.Values[0].AsString()));
}
void ScriptMakeForm(Variant& Value, TKxInterpreterArgs& Args) {
  Value = O2V(KxInterpreterMakeForm(Args.Values[0].AsString()));
}
void ScriptRunUnit(Variant& Value, TKxInterpreterArgs& Args) {
  Value = KxInterpreterRunUnit(Args.Values[0].AsString());
}
}  // namespace

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  const String U = "KxInterpreterFm";
  Adapter->AddFunction(U, "KxInterpreterRunFormModal", ScriptRunFormModal, 1, {varString}, varEmpty);
  Adapter->AddFunction(U, "KxInterpreterRunForm", ScriptRunForm, 1, {varString}, varEmpty);
  Adapter->AddFunction(U, "KxInterpreterMakeForm", ScriptMakeForm, 1, {varString}, varEmpty);
  Adapter->AddFunction(U, "KxInterpreterRunUnit", ScriptRunUnit, 1, {varString}, varEmpty);
}

}  // namespace KxInterpreterFm

}  // namespace kx

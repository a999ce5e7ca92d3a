// nil where a member takes an object: every registered member of every
// adapter unit, given nil in each of its argument places in turn (numbers
// elsewhere), raises or carries on; none reads through the nil.
#include <gtest/gtest.h>

#include "AdapterKit.h"
#include "vcl/Clipbrd.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"
#include "vcl/StdCtrls.h"

namespace {
using namespace kx;
using namespace kxtest;

struct TNilMember {
  TClass Class;
  String Name;
  TKxInterpreterGetProc Get;
  TKxInterpreterSetProc Set;
  Integer Count;
};

// Keeps what the units register, besides registering it.
class TNilMemberRecorder : public TKxInterpreterAdapter {
 public:
  TNilMemberRecorder() : TKxInterpreterAdapter(nullptr) {}
  std::vector<TNilMember> Members;
  std::vector<TClass> Classes;
  std::vector<TNilMember> Routines;  // free routines (no class)

  void AddClassEx(const String& U, TClass C, const String& N, void* D) override {
    if (C) Classes.push_back(C);
    TKxInterpreterAdapter::AddClassEx(U, C, N, D);
  }
  void AddGetEx(TClass C, const String& N, TKxInterpreterGetProc F, Integer PC, const Word* PT, Integer TC,
                Word R, void* D) override {
    if (C && F && PC > 0) Members.push_back({C, N, F, nullptr, PC});
    TKxInterpreterAdapter::AddGetEx(C, N, F, PC, PT, TC, R, D);
  }
  void AddIGetEx(TClass C, const String& N, TKxInterpreterGetProc F, Integer PC, const Word* PT, Integer TC,
                 Word R, void* D) override {
    if (C && F && PC > 0) Members.push_back({C, N, F, nullptr, PC});
    TKxInterpreterAdapter::AddIGetEx(C, N, F, PC, PT, TC, R, D);
  }
  void AddFunctionEx(const String& U, const String& N, TKxInterpreterGetProc F, Integer PC, const Word* PT,
                     Integer TC, Word R, void* D) override {
    if (F && PC > 0) Routines.push_back({nullptr, N, F, nullptr, PC});
    TKxInterpreterAdapter::AddFunctionEx(U, N, F, PC, PT, TC, R, D);
  }
  void AddSetEx(TClass C, const String& N, TKxInterpreterSetProc F, Integer PC, const Word* PT, Integer TC,
                void* D) override {
    if (C && F) Members.push_back({C, N, nullptr, F, PC});
    TKxInterpreterAdapter::AddSetEx(C, N, F, PC, PT, TC, D);
  }
  void AddISetEx(TClass C, const String& N, TKxInterpreterSetProc F, Integer PC, const Word* PT, Integer TC,
                 void* D) override {
    if (C && F) Members.push_back({C, N, nullptr, F, PC});
    TKxInterpreterAdapter::AddISetEx(C, N, F, PC, PT, TC, D);
  }
};

// Members that wait for the user, end the program or free their object:
// what they do with nil is not what this table asks.
bool NilSweepSkips(const String& Name) {
  // Constructors take nil for their owner by design (the script then owns
  // what they make).
  if (Name.rfind("Create", 0) == 0) return true;
  static const char* Names[] = {"ShowModal", "Execute",  "Popup",          "MessageBox", "HandleMessage",
                                "Run",       "Terminate", "Free",          "Destroy",    "Release",
                                "SaveToFile", "BeginDrag", "ShowException", "HandleException"};
  for (const char* N : Names)
    if (SameText(Name, N)) return true;
  return false;
}

// An object of the member's class (or of a class made from it) to call the
// member on; the owner form holds controls. Null when none can be made here.
TObject* NilSweepInstance(TClass C, const std::vector<TClass>& Classes, TForm* Host,
                          std::unique_ptr<TObject>& Made) {
  if (C->InheritsFrom(TApplication::StaticClass())) return Application;
  if (C->InheritsFrom(TScreen::StaticClass())) return Screen;
  if (C->InheritsFrom(TClipboard::StaticClass())) return Clipboard();
  // Objects that live inside a control: the control stands on the host.
  auto On = [Host](auto* Ctl) {
    Ctl->SetParent(Host);
    return Ctl;
  };
  if (C->InheritsFrom(TStrings::StaticClass()) || TStringList::StaticClass()->InheritsFrom(C)) {
    if (C == TStrings::StaticClass() || C == TStringList::StaticClass()) {
      Made = std::make_unique<TStringList>();
      return Made.get();
    }
  }
  if (C == TStream::StaticClass()) {
    Made = std::make_unique<TMemoryStream>();
    return Made.get();
  }
  if (C->InheritsFrom(TTreeNodes::StaticClass())) return On(new TTreeView(Host))->GetItems();
  if (C->InheritsFrom(TTreeNode::StaticClass())) return On(new TTreeView(Host))->GetItems()->Add(nullptr, "n");
  if (C->InheritsFrom(TListItems::StaticClass())) return On(new TListView(Host))->GetItems();
  if (C->InheritsFrom(TListItem::StaticClass())) return On(new TListView(Host))->GetItems()->Add();
  if (C->InheritsFrom(TListColumns::StaticClass())) return On(new TListView(Host))->GetColumns();
  if (C->InheritsFrom(TListColumn::StaticClass())) return On(new TListView(Host))->GetColumns()->Add();
  if (C->InheritsFrom(TTextAttributes::StaticClass())) return On(new TRichEdit(Host))->GetSelAttributes();
  if (C->InheritsFrom(TParaAttributes::StaticClass())) return On(new TRichEdit(Host))->Paragraph();
  if (C->InheritsFrom(TStatusPanels::StaticClass()) || C == TCollection::StaticClass())
    return On(new TStatusBar(Host))->GetPanels();
  if (C->InheritsFrom(TStatusPanel::StaticClass()) || C == TCollectionItem::StaticClass())
    return On(new TStatusBar(Host))->GetPanels()->Add();
  if (C->InheritsFrom(THeaderSections::StaticClass())) return On(new THeaderControl(Host))->GetSections();
  if (C->InheritsFrom(THeaderSection::StaticClass())) return On(new THeaderControl(Host))->GetSections()->Add();
  if (C->InheritsFrom(TControlScrollBar::StaticClass())) return Host->HorzScrollBar();
  if (C == TPicture::StaticClass()) {
    Made = std::make_unique<TPicture>();
    return Made.get();
  }
  if (C->InheritsFrom(TCollectionItem::StaticClass())) return nullptr;
  TClass Use = C->Factory ? C : nullptr;
  for (size_t I = 0; !Use && I < Classes.size(); ++I)
    if (Classes[I]->Factory && Classes[I]->InheritsFrom(C) && !Classes[I]->InheritsFrom(TCollectionItem::StaticClass()) &&
        !Classes[I]->InheritsFrom(TApplication::StaticClass()))
      Use = Classes[I];
  if (!Use) return nullptr;
  if (Use->InheritsFrom(TComponent::StaticClass())) {
    const bool Form = Use->InheritsFrom(TCustomForm::StaticClass());
    TComponent* O = Use->CreateComponent(Form ? nullptr : Host);
    if (auto* Ctl = dynamic_cast<TControl*>(O); Ctl && !Form) Ctl->SetParent(Host);
    if (Form) Made.reset(O);
    return O;
  }
  Made.reset(Use->Create(nullptr));
  return Made.get();
}

TEST(ScriptNilArguments, EveryRegisteredMemberTakesNilInEveryPlace) {
  TNilMemberRecorder Rec;
  RegisterKxInterpreterAdapters(&Rec);
  ASSERT_FALSE(Rec.Members.empty());
  for (const TNilMember& M : Rec.Members) {
    if (NilSweepSkips(M.Name)) continue;
    // One place at a time holds nil; a write also assigns nil itself.
    const Integer Places = M.Set ? M.Count + 1 : M.Count;
    for (Integer Place = 0; Place < Places; ++Place) {
      std::unique_ptr<TForm> Host(CreateNewForm<TForm>(nullptr));
      Host->SetBounds(0, 0, 200, 150);
      std::unique_ptr<TObject> Made;
      TObject* Self = nullptr;
      try {
        Self = NilSweepInstance(M.Class, Rec.Classes, Host.get(), Made);
      } catch (Exception&) {
        // A class that cannot be made on its own here (an abstract one).
      }
      if (!Self) break;
      TKxInterpreterArgs Args;
      Args.Count = M.Count;
      for (Integer I = 0; I < M.Count; ++I) Args.Values[size_t(I)] = I == Place ? O2V(nullptr) : Variant(0);
      Args.Obj = Self;
      Args.ObjTyp = varObject();
      Args.Identifier = M.Name;
      SCOPED_TRACE(M.Class->Name + "." + M.Name + " place " + std::to_string(Place));
      try {
        if (M.Get) {
          Variant V;
          M.Get(V, Args);
        } else {
          M.Set(Place == M.Count ? O2V(nullptr) : Variant(0), Args);
        }
      } catch (...) {
        // A clear refusal is what nil may get.
      }
      // An item that nil took out of its collection (Collection := nil) is
      // no longer freed with it.
      if (auto* Item = dynamic_cast<TCollectionItem*>(Self); Item && !Item->GetCollection()) delete Item;
      Application->ProcessMessages();
    }
  }
}

// Free routines the same way, but those that wait for the user, run other
// scripts, touch files or move memory by address, and the makers of new
// objects (NewItem: the script owns what they give).
bool NilSweepSkipsRoutine(const String& Name) {
  if (Name.rfind("New", 0) == 0) return true;
  static const char* Parts[] = {"Message", "Input", "Dialog", "Run", "Make", "TaskWindows", "Sleep", "Move",
                                "Halt", "Exec", "Shell", "File", "Dir", "Folder", "Path", "Drive", "Abort",
                                "Beep", "Send", "WndProc", "Random"};
  for (const char* P : Parts)
    if (Name.find(P) != String::npos) return true;
  return false;
}

TEST(ScriptNilArguments, EveryFreeRoutineTakesNilInEveryPlace) {
  TNilMemberRecorder Rec;
  RegisterKxInterpreterAdapters(&Rec);
  ASSERT_FALSE(Rec.Routines.empty());
  for (const TNilMember& M : Rec.Routines) {
    if (NilSweepSkipsRoutine(M.Name)) continue;
    for (Integer Place = 0; Place < M.Count; ++Place) {
      SCOPED_TRACE(M.Name + " place " + std::to_string(Place));
      TKxInterpreterArgs Args;
      Args.Count = M.Count;
      for (Integer I = 0; I < M.Count; ++I) Args.Values[size_t(I)] = I == Place ? O2V(nullptr) : Variant(0);
      Args.Identifier = M.Name;
      try {
        Variant V;
        M.Get(V, Args);
      } catch (...) {
      }
    }
  }
}

// The members that once read through nil refuse it by name.
TEST(ScriptNilArguments, FrameworkMembersRefuseNil) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  TUnitsScript P;
  P.SetOnGetValue([&](TObject*, const String& Id, Variant& V, TKxInterpreterArgs&, bool& Done) {
    if (SameText(Id, "Host")) V = O2V(F.get()), Done = true;
  });
  const char* Cases[] = {
      "Host.InsertControl(nil)",
      "Host.RemoveControl(nil)",
      "Host.SetFocusedControl(nil)",
      "Host.DefocusControl(nil, True)",
      "var B: TBitmap; begin B := TBitmap.Create; try B.Width := 2; B.Height := 2; B.SaveToStream(nil); "
      "finally B.Free; end; end",
      "var M: TMetafile; begin M := TMetafile.Create; try M.SaveToStream(nil); finally M.Free; end; end",
      "var T: TTreeView; begin T := TTreeView.Create(Host); T.Parent := Host; T.LoadFromStream(nil); end",
  };
  for (const char* Case : Cases) {
    const String Source = String(Case).rfind("var ", 0) == 0 ? String(Case) : "begin " + String(Case) + "; end";
    const String Got = OutcomeOf(P, Source);
    EXPECT_NE(Got.find("EInvalidOperation"), String::npos) << Case << " gave " << Got;
  }
}

}  // namespace

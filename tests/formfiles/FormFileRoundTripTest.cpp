// Every component class the platform and the library packages define goes
// through a form file: each writable published property in turn gets a value
// other than the one it has, the form is written in the binary format and in
// the text format and read into a fresh form, and every published value of
// the component must come back as it was. Before that, the unchanged
// component goes through a form file (what it writes of its own accord must
// read back as it was), and every nested value its constructor sets off the
// declared default is set to that default and must come back so. Each form
// class also reads the file it writes of itself. Classes of packages that
// land later are walked the same way, without being named here.
#include <dlfcn.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <vector>

#include "Variants.h"
#include "../data/PublishedValuesSupport.h"
#include "Classes.h"
#include "FormStreamSupport.h"
#include "TypInfo.h"
#include "Variants.h"
#include "gfx/Graphics.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

using namespace vcl;

namespace {

// Handler names the test hands out, with their event types: the form that
// reads a file binds each name to an empty handler of that type.
std::map<String, PTypeInfo>& Handlers() {
  static std::map<String, PTypeInfo> H;
  return H;
}

class TRoundTripHost : public TForm {
  VCL_DECLARE_CLASS(TRoundTripHost, TForm)
 public:
  using TForm::TForm;
  TMethod FindMethodByName(const String& AName) override {
    auto It = Handlers().find(AName);
    if (It != Handlers().end()) return EmptyEventHandler(It->second, AName);
    return TForm::FindMethodByName(AName);
  }
};
VCL_CLASS(TRoundTripHost, TForm)

// Deliberate exceptions, by property name or Class.Property, each with its
// reason.
// Text properties that take only meaningful values, with a value each.
const std::map<String, String> SampleTexts{
    {"TKxForthScript.Script", "\"Wert \xC3\xA4\" 2 3 + drop"},
};

const std::map<String, String> Deliberate{
    {"Name", "the component's identity: the test finds the copy by it"},
    {"THintWindow", "made by the application for its hints, never placed on a form"},
    {"TTabSheet", "lives on a page control, which sets its place and visibility"},
    {"TMenuItem", "lives in a menu and is written with it"},
    {"TField", "written by its dataset: a field alone on a form has no one to write it"},
    {"TKxCustomCipher.Key", "a secret: written only when StoreKey is set"},
    {"TKxApplicationHotKey.Active", "a system-wide registration: the original still holds the combination, so the copy's stays off"},
    {"TKxCustomCipher.Decoded", "follows from Encoded and Key, so it is never stored"},
    {"TKxCustomCipher.Encoded", "written as binary data while IsStored is set, which this walk turns off"},
    {"TKxXPBar.Collapsed", "follows the bar's group: reading Grouped collapses a grouped bar"},
    {"TKxSimReverse.Output1", "follows the input: reading Input1 computes the outputs again"},
    {"TKxSimReverse.Output2", "follows the input: reading Input1 computes the outputs again"},
    {"TKxSimReverse.Output3", "follows the input: reading Input1 computes the outputs again"},
    {"TKxSegmentedLEDDisplay.Height", "auto-sized: a display without digits takes 13 pixels once it is read"},
    {"TDataModule", "a module of its own, never placed on a form"},
    {"TKxcGroupBox.Illumination", "made by the box and not stored, as its shadow light"},
    {"TKxcCheckTreeView.ChecksScheme", "a scheme still 0 after loading becomes the built-in scheme 2"},
    {"TKxcCheckTreeView.GlyphChecked", "the picture of the check scheme, which loading may change"},
    {"TKxcCheckTreeView.GlyphUnChecked", "the picture of the check scheme, which loading may change"},
    {"TKxcCheckTreeView.GlyphSemiChecked", "the picture of the check scheme, which loading may change"},
    {"TKxcButton.Glyphs", "the state pictures, built from the glyph list or generated once the button is loaded"},
    {"TKxcButton.Width", "the glyph button takes the size of its inactive picture, built once it is loaded"},
    {"TKxcButton.Height", "the glyph button takes the size of its inactive picture, built once it is loaded"},
    {"TKxcButton.NumGlyphs", "the glyph list's count once the pictures are built"},
    {"TKxcButton.GlyphsIndexes", "kept within the glyph list's images, which platform image lists do not store"},
    {"TKxCABFile.Files", "filled from the cabinet FileName names; assigning it does nothing"},
    {"TKxBaseValidator", "written by its validators container: a validator alone on a form has no one to write it"},
    {"TKxPageProxy", "written by its page manager: a proxy alone on a form has no one to write it"},
    {"TKxQuery.Macros", "rebuilt from the query text when the form is read, values kept by macro name: nameless items have no name to keep"},
    {"TKxQuery.Params", "rebuilt from the expanded query text when the form is read, values kept by parameter name: nameless items have no name to keep"},
    {"TKxDockTabSheet", "lives on a dock page control, which sets its place and visibility"},
    {"TKxWizardRouteMapControl", "lives on a wizard: placing a route map on anything else raises"},
    {"TKxWizard.Width", "aligned to its parent's client area, which gives its size"},
    {"TKxWizard.Height", "aligned to its parent's client area, which gives its size"},
    {"TKxWizardCustomPage.Left", "a page fills its wizard: its place is never stored"},
    {"TKxWizardCustomPage.Top", "a page fills its wizard: its place is never stored"},
    {"TKxWizardCustomPage.Width", "a page fills its wizard: its size is never stored"},
    {"TKxWizardCustomPage.Height", "a page fills its wizard: its size is never stored"},
    {"TKxCsvDataSet.HeaderRow", "read-only: the header the dataset last read or made, not a setting"},
    {"TKxDateEdit.MaxLength", "follows the date mask, so it is never stored"},
    {"TKxDBDateEdit.MaxLength", "follows the date mask, so it is never stored"},
    {"TKxDBDateEdit.Caption", "shows the field's date, so it is never stored"},
    {"TKxDBUltimGrid.SortMarker", "follows the sort in force on the dataset, so a form file does not keep it"},
    {"TKxDBUltimGrid.SortedField", "follows the sort in force on the dataset, so a form file does not keep it"},
    {"TKxMemoryData.DataSet", "copies its source while loading; the stand-in source here has no file to open"},
    {"TKxDBLookupTreeViewCombo.Height", "follows the font, as a combo box's does"},
    {"TKxOspreyDataBase.PassWord", "never written to a form file, so no password is stored in the clear"},
    {"TKxOspreyService.PassWord", "never written to a form file, so no password is stored in the clear"},
    {"TKxFtpUrlGrabber.Password", "never written to a form file, so no password is stored in the clear"},
    {"TKxFtpUrlGrabber.ProxyPassword", "never written to a form file, so no password is stored in the clear"},
    {"TKxHttpUrlGrabber.Password", "never written to a form file, so no password is stored in the clear"},
    {"TKxHttpUrlGrabber.ProxyPassword", "never written to a form file, so no password is stored in the clear"},
    {"TKxHttpsUrlGrabber.Password", "never written to a form file, so no password is stored in the clear"},
    {"TKxHttpsUrlGrabber.ProxyPassword", "never written to a form file, so no password is stored in the clear"},
    {"TKxLocalFileUrlGrabber.Password", "never written to a form file, so no password is stored in the clear"},
    {"TKxMail.Password", "never written to a form file, so no password is stored in the clear"},
    {"TKxProgramVersionDatabaseLocation.Password", "never written to a form file, so no password is stored in the clear"},
    {"TKxProgramVersionHTTPLocation.Password", "never written to a form file, so no password is stored in the clear"},
    {"TKxProgramVersionHTTPLocation.ProxySettings.Password", "never written to a form file, so no password is stored in the clear"},
    {"TKxProgramVersionFTPLocation.ProxySettings.Password", "never written to a form file, so no password is stored in the clear"},
    {"TfrmSelectColumn.Constraints", "the dialog's least size: its constructor sets it, a form file cannot make it smaller"},
    {"TKxDesignSelector", "made by a design surface for its own selection, never placed on a form"},
    {"TKxCustomPage.PageIndex", "never stored: the order of the pages in the form file gives it"},
    {"TKxCustomBDEItems.FieldDefs", "a session list opens without a database: one read back active takes the engine's fields"},
};

String PackageOf(TClass C) {
  Dl_info Info{};
  if (!C->Factory || !dladdr(reinterpret_cast<void*>(C->Factory), &Info) || !Info.dli_fname) return "?";
  String F = Info.dli_fname;
  F = F.substr(F.rfind('/') + 1);
  if (F.rfind("libkx-", 0) == 0) return F.substr(6, F.find('.') - 6);
  if (F.rfind("libvcl", 0) == 0) return "platform";
  return F;
}

bool Excepted(TClass C, const String& Prop) {
  if (Deliberate.count(Prop)) return true;
  for (TClass K = C; K; K = K->Parent)
    if (Deliberate.count(K->Name + "." + Prop)) return true;
  return false;
}

// ---------------------------------------------------------------------------
// Published values as text, owned objects walked into
// ---------------------------------------------------------------------------
// How deep owned objects are walked and changed: a collection of items that
// own an object of their own (a view's title settings, a cell's font) lies
// four levels below the component.
constexpr int RoundTripDepth = 5;

String GraphicText(TGraphic* G) {
  if (!G) return "nil";
  if (G->Empty()) return G->ClassName() + "(empty)";
  TMemoryStream S;
  G->SaveToStream(&S);
  std::string Bytes(static_cast<const char*>(S.Memory()), size_t(S.Size()));
  return G->ClassName() + "(" + std::to_string(G->Width()) + "x" + std::to_string(G->Height()) + "#" +
         std::to_string(std::hash<std::string>()(Bytes)) + ")";
}

void Snapshot(TObject* O, const String& Path, std::map<String, String>& Out, int Depth);

String ValueText(TObject* O, PPropInfo P, const String& Path, std::map<String, String>& Out, int Depth) {
  switch (P->Kind()) {
    case tkClass: {
      TObject* V = GetObjectProp(O, P);
      if (!V) return "nil";
      auto* Comp = dynamic_cast<TComponent*>(V);
      if (Comp && !Comp->ComponentStyle().Contains(csSubComponent)) return Comp->GetName();
      if (auto* S = dynamic_cast<TStrings*>(V)) return S->Text();
      // A graphic's own settings (a bitmap's pixel format) beside its image.
      if (auto* G = dynamic_cast<TGraphic*>(V)) {
        Snapshot(G, Path, Out, Depth + 1);
        return GraphicText(G);
      }
      if (auto* Pic = dynamic_cast<TPicture*>(V)) {
        if (Pic->GetGraphic()) Snapshot(Pic->GetGraphic(), Path, Out, Depth + 1);
        return GraphicText(Pic->GetGraphic());
      }
      if (auto* Coll = dynamic_cast<TCollection*>(V)) {
        for (Integer I = 0; I < Coll->Count(); ++I)
          Snapshot(Coll->GetItem(I), Path + "[" + std::to_string(I) + "]", Out, Depth + 1);
        return "Count " + std::to_string(Coll->Count());
      }
      if (Depth < RoundTripDepth) Snapshot(V, Path, Out, Depth + 1);
      return V->ClassName();
    }
    case tkMethod: return GetMethodProp(O, P).Name;
    case tkFloat: {
      std::ostringstream S;
      S.precision(10);
      S << GetFloatProp(O, P);
      return S.str();
    }
    case tkInterface: return GetInterfaceProp(O, P) ? "assigned" : "nil";
    default: return VarToStr(GetPropValue(O, P->Name));
  }
}

void Snapshot(TObject* O, const String& Path, std::map<String, String>& Out, int Depth) {
  for (PPropInfo P : GetPropList(O->ClassType())) {
    if (!P->IsReadable()) continue;
    const String Key = Path.empty() ? P->Name : Path + "." + P->Name;
    try {
      Out[Key] = ValueText(O, P, Key, Out, Depth);
    } catch (Exception& E) {
      Out[Key] = "raised: " + E.Message();
    }
  }
}

std::map<String, String> Snapshot(TObject* O) {
  std::map<String, String> R;
  Snapshot(O, String(), R, 0);
  return R;
}

// ---------------------------------------------------------------------------
// Values other than the present one, by kind
// ---------------------------------------------------------------------------
class TChanger {
 public:
  TChanger(TRoundTripHost* Host, const std::vector<TClass>& Classes) : FHost(Host), FClasses(Classes) {}

  // Gives P of O another value; false when the property keeps its value
  // (it refuses the value or the test has none to offer).
  bool Change(TObject* O, PPropInfo P, int Depth = 0) {
    std::map<String, String> Dummy;
    String Before;
    try {
      Before = ValueText(O, P, P->Name, Dummy, RoundTripDepth);
      Apply(O, P, Depth);
    } catch (Exception&) {
      return false;
    }
    Dummy.clear();
    try {
      return ValueText(O, P, P->Name, Dummy, RoundTripDepth) != Before || P->Kind() == tkClass;
    } catch (Exception&) {
      return false;
    }
  }

  // Every published property of an owned object (a font, a collection item).
  void ChangeAll(TObject* O, int Depth) {
    for (PPropInfo P : GetPropList(O->ClassType()))
      if (P->Name != "Name" && (P->IsWritable() || P->Kind() == tkClass)) Change(O, P, Depth + 1);
  }

 private:
  void Apply(TObject* O, PPropInfo P, int Depth) {
    PTypeInfo T = P->PropType;
    if (P->Kind() != tkClass && !P->IsWritable()) throw EPropertyError("read-only");
    switch (P->Kind()) {
      case tkEnumeration: {
        Int64 V = GetOrdProp(O, P) + 1;
        SetOrdProp(O, P, V > T->MaxValue ? T->MinValue : V);
        break;
      }
      case tkInteger:
      case tkInt64: {
        Int64 V = GetOrdProp(O, P);
        Int64 Max = T->MaxValue > T->MinValue ? T->MaxValue : INT32_MAX;
        SetOrdProp(O, P, V + 3 <= Max ? V + 3 : V - 1);
        break;
      }
      case tkChar:
      case tkWChar: SetOrdProp(O, P, GetOrdProp(O, P) == '*' ? '#' : '*'); break;
      case tkSet: {
        PTypeInfo E = T->CompType;
        Int64 Bit = E ? E->MinValue : 0;
        SetOrdProp(O, P, GetOrdProp(O, P) ^ (Int64(1) << Bit));
        break;
      }
      case tkFloat: SetFloatProp(O, P, GetFloatProp(O, P) + 1.25); break;
      case tkString:
      case tkLString:
      case tkWString:
      case tkUString: {
        // A text property whose value must mean something (a script compiled
        // when set) gets a sample of its own; the others a made-up text.
        auto Sample = SampleTexts.find(O->ClassName() + "." + P->Name);
        SetStrProp(O, P, Sample != SampleTexts.end() ? Sample->second : "Wert \xC3\xA4 " + P->Name);
        break;
      }
      case tkVariant: SetVariantProp(O, P, Variant(String("Wert"))); break;
      case tkMethod: {
        String Name = "Do" + O->ClassName() + P->Name;
        TMethod M = EmptyEventHandler(T, Name);
        Handlers()[Name] = T;
        SetMethodProp(O, P, M);
        break;
      }
      case tkClass: ChangeObject(O, P, Depth); break;
      default: throw EPropertyError("no value");
    }
  }

  void ChangeObject(TObject* O, PPropInfo P, int Depth) {
    TObject* V = GetObjectProp(O, P);
    auto* Comp = dynamic_cast<TComponent*>(V);
    TClass Want = P->PropType->ClassType;
    if ((Comp && !Comp->ComponentStyle().Contains(csSubComponent)) ||
        (!V && Want && Want->InheritsFrom(TComponent::StaticClass()))) {
      if (!P->IsWritable()) throw EPropertyError("read-only");
      SetObjectProp(O, P, Sibling(Want, O));
      return;
    }
    if (!V || Depth >= RoundTripDepth) throw EPropertyError("no object");
    if (auto* S = dynamic_cast<TStrings*>(V)) {
      S->SetText("Eins\nZwei \xC3\xB6");
    } else if (auto* Coll = dynamic_cast<TCollection*>(V)) {
      ChangeAll(Coll->Add(), Depth);
    } else if (auto* B = dynamic_cast<TBitmap*>(V)) {
      PaintSample(B);
      ChangeAll(B, Depth);
    } else if (auto* Pic = dynamic_cast<TPicture*>(V)) {
      TBitmap B;
      PaintSample(&B);
      Pic->Assign(&B);
      ChangeAll(Pic->GetGraphic(), Depth);
    } else if (dynamic_cast<TGraphic*>(V)) {
      throw EPropertyError("no sample of this graphic");
    } else {
      ChangeAll(V, Depth);
    }
  }

  static void PaintSample(TBitmap* B) {
    B->SetSize(4, 3);
    B->Canvas()->SetPixel(1, 1, clRed);
    B->Canvas()->SetPixel(2, 0, clBlue);
  }

  // A component of class Want (or the first creatable descendant) on the
  // host form, for a reference property.
  TComponent* Sibling(TClass Want, TObject* Holder) {
    std::vector<TClass> Fits;
    for (TClass C : FClasses)
      if (C->InheritsFrom(Want) && !C->InheritsFrom(TCustomForm::StaticClass())) Fits.push_back(C);
    std::sort(Fits.begin(), Fits.end(), [Want](TClass A, TClass B) {
      if ((A == Want) != (B == Want)) return A == Want;
      return A->Name < B->Name;
    });
    for (TClass C : Fits) {
      if (!C->Factory) continue;
      TComponent* R = nullptr;
      try {
        R = C->CreateComponent(FHost);
      } catch (Exception&) {
        continue;
      }
      if (R == Holder) continue;
      R->SetName("Ref" + std::to_string(++FRefs));
      if (auto* Ctl = dynamic_cast<TControl*>(R)) Ctl->SetParent(FHost);
      return R;
    }
    throw EPropertyError("no component to refer to");
  }

  TRoundTripHost* FHost;
  const std::vector<TClass>& FClasses;
  int FRefs = 0;
};

// ---------------------------------------------------------------------------
// The round trip
// ---------------------------------------------------------------------------
TComponent* MakeSubject(TClass C, TRoundTripHost* Host) {
  TObject* O = C->Factory(Host);
  if (!O) return nullptr;
  // Forms come without a resource of their own, as a designer makes them.
  if (auto* F = dynamic_cast<TCustomForm*>(O)) F->MarkCreatedNew();
  O->AfterConstruction();
  auto* Comp = static_cast<TComponent*>(O);
  Comp->SetName("Subject");
  return Comp;
}

std::vector<TClass> ComponentClasses() {
  std::vector<TClass> R;
  for (TClass C : ListedClasses())
    if (C->InheritsFrom(TComponent::StaticClass()) && C->Factory && C != TRoundTripHost::StaticClass()) R.push_back(C);
  std::sort(R.begin(), R.end(), [](TClass A, TClass B) { return A->Name < B->Name; });
  return R;
}

// What the constructor gives the owned objects (a font's style, a collection
// item's settings) against what their classes declare as default: a value
// set back to that default is not written, so unless the owner writes it
// some other way it comes back as the constructor's. Collects the paths of
// such values (property names and [item] steps below the component).
void NestedValuesOffTheirDefault(TObject* O, const std::vector<String>& Path, int Depth,
                                 std::vector<std::vector<String>>& Out) {
  for (PPropInfo P : GetPropList(O->ClassType())) {
    if (!P->IsReadable()) continue;
    std::vector<String> Here = Path;
    Here.push_back(P->Name);
    if (Depth == 0 && Excepted(O->ClassType(), P->Name)) continue;
    if (P->Kind() != tkClass) {
      if (Depth > 0 && P->IsWritable() && P->Default != vcl::NoDefault &&
          (P->Kind() == tkInteger || P->Kind() == tkEnumeration || P->Kind() == tkSet || P->Kind() == tkChar ||
           P->Kind() == tkWChar || P->Kind() == tkInt64) &&
          IsStoredProp(O, P) && !IsDefaultPropValue(O, P))
        Out.push_back(Here);
      continue;
    }
    if (Depth >= RoundTripDepth) continue;
    TObject* V = nullptr;
    try {
      V = GetObjectProp(O, P);
    } catch (Exception&) {
      continue;
    }
    if (!V || (dynamic_cast<TComponent*>(V) && !static_cast<TComponent*>(V)->ComponentStyle().Contains(csSubComponent)))
      continue;
    if (dynamic_cast<TStrings*>(V) || dynamic_cast<TGraphic*>(V) || dynamic_cast<TPicture*>(V)) continue;
    if (auto* Coll = dynamic_cast<TCollection*>(V)) {
      for (Integer I = 0; I < Coll->Count(); ++I) {
        std::vector<String> Item = Here;
        Item.push_back("[" + std::to_string(I) + "]");
        NestedValuesOffTheirDefault(Coll->GetItem(I), Item, Depth + 1, Out);
      }
      continue;
    }
    NestedValuesOffTheirDefault(V, Here, Depth + 1, Out);
  }
}

// The object that holds the last step of Path, below O; null when the path
// leads nowhere.
TObject* NestedHolder(TObject* O, const std::vector<String>& Path) {
  for (size_t I = 0; O && I + 1 < Path.size(); ++I) {
    const String& Step = Path[I];
    if (Step[0] == '[') {
      auto* Coll = dynamic_cast<TCollection*>(O);
      Integer Index = std::stoi(Step.substr(1));
      O = Coll && Index < Coll->Count() ? Coll->GetItem(Index) : nullptr;
    } else {
      O = GetPropInfo(O, Step) ? GetObjectProp(O, Step) : nullptr;
    }
  }
  return O;
}

String JoinedPath(const std::vector<String>& Path) {
  String R;
  for (const String& S : Path) R += (R.empty() || S[0] == '[' ? "" : ".") + S;
  return R;
}

struct Tally {
  std::set<String> Walked;
  int Values = 0;
  std::vector<String> Losses;
  std::set<String> Keys;  // Class.Property [package] of each loss
};

void RoundTripClass(TClass C, const std::vector<TClass>& All, Tally& T) {
  for (TClass K = C; K; K = K->Parent)
    if (Deliberate.count(K->Name)) return;
  std::unique_ptr<TRoundTripHost> Host(CreateNewForm<TRoundTripHost>(nullptr));
  Host->SetName("Host");
  TComponent* Subject = nullptr;
  try {
    Subject = MakeSubject(C, Host.get());
  } catch (Exception& E) {
    T.Keys.insert(C->Name + " (cannot be made) [" + PackageOf(C) + "]");
    T.Losses.push_back(C->Name + ": cannot be made on a form: " + E.Message());
    return;
  }
  if (!Subject) return;  // abstract
  T.Walked.insert(C->Name);
  {
    // What the constructor sets is what the class declares as default, so
    // the writer leaves out exactly the values a new instance has.
    SCOPED_TRACE(C->Name);
    std::set<String> Skip;
    for (PPropInfo P : GetPropList(C))
      if (Excepted(C, P->Name)) Skip.insert(P->Name);
    kxtest::ExpectConstructorValuesDeclared(std::vector<TComponent*>{Subject}, Skip);
  }
  // Each nested value the constructor sets off its declared default is set
  // to that default and must come back so.
  {
    std::vector<std::vector<String>> OffDefault;
    NestedValuesOffTheirDefault(Subject, {}, 0, OffDefault);
    for (const auto& Path : OffDefault) {
      std::unique_ptr<TRoundTripHost> H2(CreateNewForm<TRoundTripHost>(nullptr));
      H2->SetName("Host");
      String Lost;
      try {
        TComponent* S2 = MakeSubject(C, H2.get());
        if (auto* Ctl = dynamic_cast<TControl*>(S2)) Ctl->SetParent(H2.get());
        TObject* O = NestedHolder(S2, Path);
        if (!O) continue;
        PPropInfo P = GetPropInfo(O, Path.back());
        SetOrdProp(O, P, P->Default);
        const Int64 Want = GetOrdProp(O, P);
        auto Copy = formfiles::ReadBack<TRoundTripHost>(H2.get(), false);
        TObject* Back = NestedHolder(Copy->FindComponent("Subject"), Path);
        if (!Back) throw Exception("the object is not read back");
        const Int64 Got = GetOrdProp(Back, Path.back());
        if (Got != Want)
          Lost = "set to its declared default " + std::to_string(Want) + ", read " + std::to_string(Got);
        delete Copy->FindComponent("Subject");
        delete S2;
      } catch (Exception& E) {
        Lost = "set to its declared default, then " + E.ClassName() + ": " + E.Message();
      }
      if (Lost.empty()) continue;
      T.Keys.insert(C->Name + "." + Path.front() + " (default) [" + PackageOf(C) + "]");
      T.Losses.push_back(C->Name + "." + JoinedPath(Path) + ": " + Lost);
    }
  }
  if (auto* Ctl = dynamic_cast<TControl*>(Subject)) Ctl->SetParent(Host.get());
  // An unchanged component first: what it writes of its own accord (values
  // it computes, owned objects it makes) must read back as it was.
  {
    const auto Fresh = Snapshot(Subject);
    for (bool AsText : {false, true}) {
      const char* Format = AsText ? "text" : "binary";
      try {
        auto Copy = formfiles::ReadBack<TRoundTripHost>(Host.get(), AsText);
        TComponent* Back = Copy->FindComponent("Subject");
        if (!Back) throw Exception("the component is not in the file");
        const auto Got = Snapshot(Back);
        delete Back;
        for (const auto& [Key, Value] : Fresh) {
          String Top = Key.substr(0, Key.find_first_of(".["));
          if (Excepted(C, Top) || Excepted(C, Key)) continue;
          auto It = Got.find(Key);
          String Read = It == Got.end() ? String("(missing)") : It->second;
          if (Read == Value) continue;
          T.Keys.insert(C->Name + "." + Top + " (unchanged) [" + PackageOf(C) + "]");
          T.Losses.push_back(C->Name + "." + Key + " unchanged: wrote '" + Value + "', read '" + Read + "' (" +
                             Format + ")");
        }
      } catch (Exception& E) {
        T.Keys.insert(C->Name + " (reading unchanged fails) [" + PackageOf(C) + "]");
        T.Losses.push_back(C->Name + ": reading the unchanged " + String(Format) + " form fails: " + E.ClassName() +
                           ": " + E.Message());
      }
    }
  }
  TChanger Changer(Host.get(), All);
  // Each property in turn gets another value; one form file then carries
  // them all.
  for (PPropInfo P : GetPropList(C))
    if (!Excepted(C, P->Name) && (P->IsWritable() || P->Kind() == tkClass) && Changer.Change(Subject, P)) ++T.Values;
  const auto Want = Snapshot(Subject);
  for (bool AsText : {false, true}) {
    const char* Format = AsText ? "text" : "binary";
    std::map<String, String> Got;
    try {
      auto Copy = formfiles::ReadBack<TRoundTripHost>(Host.get(), AsText);
      TComponent* Back = Copy->FindComponent("Subject");
      if (!Back) throw Exception("the component is not in the file");
      Got = Snapshot(Back);
      delete Back;  // before what it refers to (see below)
    } catch (Exception& E) {
      T.Keys.insert(C->Name + " (reading fails) [" + PackageOf(C) + "]");
      T.Losses.push_back(C->Name + ": reading the " + Format + " form fails: " + E.ClassName() + ": " + E.Message());
      continue;
    }
    for (const auto& [Key, Value] : Want) {
      String Top = Key.substr(0, Key.find_first_of(".["));
      if (Excepted(C, Top) || Excepted(C, Key)) continue;
      auto It = Got.find(Key);
      String Read = It == Got.end() ? String("(missing)") : It->second;
      if (Read == Value) continue;
      T.Keys.insert(C->Name + "." + Top + " [" + PackageOf(C) + "]");
      T.Losses.push_back(C->Name + "." + Key + ": wrote '" + Value + "', read '" + Read + "' (" + Format + ")");
    }
  }
  // The component goes before the components it refers to: a field whose
  // dataset is freed first keeps pointing at it.
  delete Subject;
}

// Runs the walk in a folder of its own: components that save themselves when
// freed (a log with AutoSave on) write to the sample file names set on them.
struct TWalkFolder {
  std::filesystem::path Old = std::filesystem::current_path();
  std::filesystem::path Dir;
  TWalkFolder() {
    std::string Templ = (std::filesystem::temp_directory_path() / "kx-formwalk-XXXXXX").string();
    if (::mkdtemp(Templ.data())) {
      Dir = Templ;
      std::filesystem::current_path(Dir);
    }
  }
  ~TWalkFolder() {
    std::error_code E;
    std::filesystem::current_path(Old, E);
    if (!Dir.empty()) std::filesystem::remove_all(Dir, E);
  }
};

TEST(FormFileRoundTrip, EveryPublishedValueOfEveryComponentClassComesBack) {
  TWalkFolder Folder;
  const std::vector<TClass> All = ComponentClasses();
  for (TClass C : All) RegisterClass(C);
  RegisterClass(TRoundTripHost::StaticClass());
  Tally T;
  for (TClass C : All) RoundTripClass(C, All, T);
  std::ostringstream Report;
  for (const String& L : T.Losses) Report << L << "\n";
  for (const String& K : T.Keys) Report << "  " << K << "\n";
  EXPECT_TRUE(T.Losses.empty()) << T.Losses.size() << " values lost:\n" << Report.str();
  // The walk reaches the platform's controls and the library's classes.
  for (const char* Name : {"TEdit", "TForm", "TDBGrid", "TKxProgressComponent", "TKxForm"})
    EXPECT_TRUE(T.Walked.count(Name)) << Name;
  std::cout << "form-file round trip: " << T.Walked.size() << " component classes, " << T.Values
            << " property values\n";
}

// A form class written unchanged, as the root of its own form file, reads
// back into a fresh form of the class: the controls its constructor or its
// OnCreate makes are not made twice.
TEST(FormFileRoundTrip, EveryFormClassReadsItsOwnUnchangedFile) {
  for (TClass C : ComponentClasses()) RegisterClass(C);
  std::vector<String> Failures;
  int Forms = 0;
  auto Make = [](TClass C) -> TCustomForm* {
    TObject* O = C->Factory(nullptr);
    auto* F = dynamic_cast<TCustomForm*>(O);
    if (!F) {
      delete O;
      return nullptr;
    }
    F->MarkCreatedNew();
    F->AfterConstruction();
    return F;
  };
  for (TClass C : ComponentClasses()) {
    if (!C->InheritsFrom(TCustomForm::StaticClass()) || C == TRoundTripHost::StaticClass()) continue;
    bool Skipped = false;
    for (TClass K = C; K; K = K->Parent) Skipped = Skipped || Deliberate.count(K->Name);
    if (Skipped) continue;
    for (bool AsText : {false, true}) {
      std::unique_ptr<TCustomForm> Original, Copy;
      try {
        Original.reset(Make(C));
        if (!Original) break;
        Copy.reset(Make(C));
        TMemoryStream Bin, Text, Again;
        Bin.WriteComponent(Original.get());
        Bin.SetPosition(0);
        TStream* From = &Bin;
        if (AsText) {
          ObjectBinaryToText(&Bin, &Text);
          Text.SetPosition(0);
          ObjectTextToBinary(&Text, &Again);
          Again.SetPosition(0);
          From = &Again;
        }
        From->ReadComponent(Copy.get());
        if (Copy->ComponentCount() != Original->ComponentCount())
          Failures.push_back(C->Name + ": " + std::to_string(Original->ComponentCount()) + " components written, " +
                             std::to_string(Copy->ComponentCount()) + " read back");
      } catch (Exception& E) {
        Failures.push_back(C->Name + (AsText ? " (text)" : " (binary)") + ": " + E.ClassName() + ": " + E.Message());
      }
      if (!AsText) ++Forms;
    }
  }
  std::ostringstream Report;
  for (const String& L : Failures) Report << L << "\n";
  EXPECT_TRUE(Failures.empty()) << Report.str();
  EXPECT_GT(Forms, 3);
}

}  // namespace

// The language loader.
#include "KxcLanguageLoader.h"

#include "IniFiles.h"
#include "SysUtils.h"
#include "TypInfo.h"
#include "vcl/ComCtrls.h"
#include "vcl/Forms.h"

namespace kx {

VCL_ENUM(TLanguageLoaderOption, lofTrimSpaces, lofConvertEscapes)
VCL_SET(TLanguageLoaderOptions, TLanguageLoaderOption)
VCL_CLASS(EKxcLanguageLoaderError, EQuillException)

String StrEscapedToString(const String& S) {
  String R;
  R.reserve(S.size());
  // Plain characters are copied, and each recognised backslash pair becomes one character. A
  // backslash that ends the text has no partner and is copied as it stands.
  for (size_t I = 0; I < S.size(); ++I) {
    if (S[I] != '\\' || I + 1 >= S.size()) {
      R += S[I];
      continue;
    }
    const char C = S[I + 1];
    switch (C) {
      case '\\': R += '\\'; break;
      case '"': R += '"'; break;
      case '\'': R += '\''; break;
      case 'n': R += '\n'; break;
      case 'r': R += '\r'; break;
      case 't': R += '\t'; break;
      case '0': R += '\0'; break;
      case 'x': {
        auto Hex = [](char H) -> int {
          if (H >= '0' && H <= '9') return H - '0';
          if (H >= 'a' && H <= 'f') return H - 'a' + 10;
          if (H >= 'A' && H <= 'F') return H - 'A' + 10;
          return -1;
        };
        // Digits beyond the end of the text count as invalid through the -1. With \x41, A is 4 and
        // B is 1, so 4 * 16 + 1 = 65, the letter A.
        const int A = I + 2 < S.size() ? Hex(S[I + 2]) : -1, B = I + 3 < S.size() ? Hex(S[I + 3]) : -1;
        if (A < 0 || B < 0) {
          // Without two hex digits the \x stays in the text, and the loop goes on with the
          // characters right after it.
          R += "\\x";
          break;
        }
        R += char(A * 16 + B);
        // Skips the two digits; the increment below and the loop's own cover the other two
        // characters of the four-character escape.
        I += 2;
        break;
      }
      // An unknown escape keeps its backslash, so \q comes out as \q.
      default: R += '\\'; R += C; break;
    }
    ++I;
  }
  return R;
}

// The default given for Options has to match the value a new loader starts with, because streaming
// leaves out a property that equals its declared default.
VCL_CLASS_EX(TKxcLanguageLoader, TKxComponent, &DefaultFactory<TKxcLanguageLoader>, {
  using C = TKxcLanguageLoader;
  Published<C>(Rec)
      .Prop("Options", &C::GetOptions, &C::SetOptions)
      .Type(TLanguageLoaderOptionsTypeInfo())
      .Default(TLanguageLoaderOptions{lofTrimSpaces, lofConvertEscapes})
      .Prop("DictionaryFileName", &C::GetDictionaryFileName, &C::SetDictionaryFileName)
      .Prop("FormSection", &C::GetFormSection, &C::SetFormSection)
      .Prop("StringsSection", &C::GetStringsSection, &C::SetStringsSection)
      .Prop("IgnoreList", &C::GetIgnoreList, &C::SetIgnoreList);
})

TKxcLanguageLoader::TKxcLanguageLoader(TComponent* AOwner)
    : TKxComponent(AOwner), FIgnoreList(std::make_unique<TStringList>()), FAllowed(std::make_unique<TStringList>()) {
  FIgnoreList->SetCaseSensitive(true);
  FIgnoreList->SetSorted(true);
}

TKxcLanguageLoader::~TKxcLanguageLoader() = default;

// Tells by its name whether a property may hold a path, a query, a connection or the like, where a
// replaced text would change what the program does. The test looks for a word anywhere in the
// lowercased name, so FileName is guarded, and so is Profile, which contains "file".
bool TKxcLanguageLoader::IsGuardedProperty(const String& PropName) {
  static const char* const Words[] = {"file",    "path",    "directory", "folder",  "sql",    "database",
                                      "tablename", "connect", "url",      "command", "password", "driver",
                                      "alias",   "server",  "host",      "library", "query"};
  const String L = LowerCase(PropName);
  for (const char* W : Words)
    if (L.find(W) != String::npos) return true;
  return false;
}

// Name is refused outright, since translating it would rename the component and change the paths
// built from it. Other properties pass unless guarded; a guarded one needs an entry in FAllowed,
// matched with case.
bool TKxcLanguageLoader::MayTranslate(TObject* Obj, const String& PropName) const {
  if (PropName == "Name") return false;
  if (!IsGuardedProperty(PropName)) return true;
  for (Integer I = 0; I < FAllowed->Count(); ++I) {
    const String& A = FAllowed->Strings(I);
    if (A == PropName) return true;
    // An entry of the form Class.Property also covers descendants, as the search climbs from the
    // object's own class through its parents.
    for (TClass C = Obj ? Obj->ClassType() : nullptr; C; C = C->Parent)
      if (A == C->Name + "." + PropName) return true;
  }
  return false;
}

String TKxcLanguageLoader::ActiveFormSection() const {
  if (!FFormSection.empty()) return FFormSection;
  return Owner() ? Owner()->GetName() : String("Translation");
}

String TKxcLanguageLoader::ActiveStringsSection() const {
  if (!FStringsSection.empty()) return FStringsSection;
  return Owner() ? Owner()->GetName() : String("Translation.Strings");
}

std::map<String, String> TKxcLanguageLoader::ReadSection(const String& FileName, const String& Section) const {
  // A missing file raises an error here, before callers have replaced any of their tables.
  if (FileName.empty() || !FileExists(FileName))
    throw EKxcLanguageLoaderError("The dictionary \"" + FileName + "\" does not exist");
  TMemIniFile Ini(FileName);
  TStringList Lines;
  Ini.ReadSectionValues(Section, &Lines);
  std::map<String, String> M;
  for (Integer I = 0; I < Lines.Count(); ++I) {
    const String& L = Lines.Strings(I);
    // The first equals sign splits the line, so A=B=C gives key A and value B=C. Lines without one
    // are skipped, and the first of two equal keys stays.
    const size_t Eq = L.find('=');
    if (Eq == String::npos) continue;
    M.emplace(L.substr(0, Eq), L.substr(Eq + 1));
  }
  return M;
}

bool TKxcLanguageLoader::Ignored(const String& Path) const { return !Path.empty() && FIgnoreList->IndexOf(Path) >= 0; }

// Looks a text up by its content, not by its property path. With lofTrimSpaces the trimmed text is
// returned even when no translation exists, so Walk may write back a text that lost only its outer
// spaces.
String TKxcLanguageLoader::TranslateString(const String& S) const {
  const String T = FOptions.Contains(lofTrimSpaces) ? Trim(S) : S;
  // An empty text is no source text, and a line not translated yet (an
  // empty translation) blanks nothing.
  if (T.empty()) return T;
  String Key = T;
  // While changing languages, the shown text is first led back to its source: with Datei from File
  // in the old dictionary and File to Fichier in the new one, Datei becomes Fichier. A text not
  // found here is looked up as it is.
  if (FReverseMode)
    if (auto R = FReverse.find(T); R != FReverse.end()) Key = R->second;
  if (auto D = FDictionary.find(Key); D != FDictionary.end() && !D->second.empty()) return D->second;
  return T;
}

void TKxcLanguageLoader::Record(const String& Key, const String& Value) {
  if (FCollected && !Value.empty()) (*FCollected)[Key] = Value;
}

// Goes through the published properties of one object and its sub-objects, either recording texts
// by path or translating them in place. Seen stops objects that refer to each other from recursing
// forever.
void TKxcLanguageLoader::Walk(TPersistent* Obj, const String& Path, bool Collect, std::set<TObject*>& Seen) {
  if (!Obj || !Seen.insert(Obj).second || Ignored(Path)) return;
  for (PPropInfo P : GetPropList(Obj->ClassType())) {
    if (P->Hidden || !P->IsReadable()) continue;
    const String Key = Path.empty() ? P->Name : Path + "." + P->Name;
    const TTypeKind K = P->Kind();
    if (tkStrings.Contains(K)) {
      if (!MayTranslate(Obj, P->Name)) continue;
      const String V = GetStrProp(Obj, P);
      if (Collect) {
        Record(Key, V);
      } else if (P->IsWritable()) {
        const String T = TranslateString(V);
        if (T != V) SetStrProp(Obj, P, T);
      }
      continue;
    }
    if (K != tkClass) continue;
    TObject* Sub = GetObjectProp(Obj, P);
    // Components are reached through their owner, not through references.
    if (!Sub || dynamic_cast<TComponent*>(Sub)) continue;
    // The special kinds are tested before plain TPersistent, from which they all descend;
    // otherwise their entries would not be reached.
    if (auto* List = dynamic_cast<TStrings*>(Sub)) {
      if (!MayTranslate(Obj, P->Name) || Ignored(Key)) continue;
      if (Collect) {
        for (Integer I = 0; I < List->Count(); ++I) Record(Key, List->Strings(I));
        continue;
      }
      auto* SL = dynamic_cast<TStringList*>(List);
      const bool WasSorted = SL && SL->Sorted();
      List->BeginUpdate();
      try {
        // A sorted list refuses changes by index and would move items during the loop, so sorting
        // is off until all the entries are done.
        if (WasSorted) SL->SetSorted(false);
        for (Integer I = 0; I < List->Count(); ++I) {
          const String V = List->Strings(I);
          const String T = TranslateString(V);
          if (T != V) List->Put(I, T);
        }
        if (WasSorted) SL->SetSorted(true);
      } catch (...) {
        List->EndUpdate();
        throw;
      }
      List->EndUpdate();
    } else if (auto* Nodes = dynamic_cast<TTreeNodes*>(Sub)) {
      if (Ignored(Key)) continue;
      Nodes->BeginUpdate();
      for (TTreeNode* N = Nodes->GetFirstNode(); N; N = N->GetNext()) {
        const String V = N->GetText();
        if (Collect) {
          Record(Key, V);
        } else if (const String T = TranslateString(V); T != V) {
          N->SetText(T);
        }
      }
      Nodes->EndUpdate();
    } else if (auto* Items = dynamic_cast<TListItems*>(Sub)) {
      if (Ignored(Key)) continue;
      Items->BeginUpdate();
      for (Integer I = 0; I < Items->Count(); ++I) {
        TListItem* It = Items->Item(I);
        const String V = It->GetCaption();
        if (Collect) {
          Record(Key, V);
        } else if (const String T = TranslateString(V); T != V) {
          It->SetCaption(T);
        }
      }
      Items->EndUpdate();
    } else if (auto* Coll = dynamic_cast<TCollection*>(Sub)) {
      // The collection's own properties come first, then its items, with paths such as
      // Grid.Columns[0].
      Walk(Coll, Key, Collect, Seen);
      for (Integer I = 0; I < Coll->Count(); ++I)
        Walk(Coll->Items(I), Key + "[" + IntToStr(I) + "]", Collect, Seen);
    } else if (auto* Pers = dynamic_cast<TPersistent*>(Sub)) {
      Walk(Pers, Key, Collect, Seen);
    }
  }
}

void TKxcLanguageLoader::UpdateComponent(TPersistent* Obj) {
  // A fresh set for each call: WalkOwned has already put the component in its own set, and sharing
  // that one would make Walk return at once.
  std::set<TObject*> Seen;
  auto* C = dynamic_cast<TComponent*>(Obj);
  Walk(Obj, C ? C->GetName() : Obj->GetNamePath(), false, Seen);
}

void TKxcLanguageLoader::GetAllComponentStrings(TPersistent* Obj) {
  std::set<TObject*> Seen;
  auto* C = dynamic_cast<TComponent*>(Obj);
  Walk(Obj, C ? C->GetName() : Obj->GetNamePath(), true, Seen);
}

// Visits a component and then what it owns, recursively. Each component's paths begin with its own
// name, not its owner's, and entries in the ignore list must be written that way.
void TKxcLanguageLoader::WalkOwned(TComponent* C, bool Collect, std::set<TObject*>& Seen) {
  if (!C || !Seen.insert(C).second) return;
  // Loaders are the translation's settings, not its texts.
  if (!dynamic_cast<TKxcLanguageLoader*>(C)) {
    if (Collect)
      GetAllComponentStrings(C);
    else
      UpdateComponent(C);
  }
  // An ignored component keeps the texts of what it owns as well.
  if (Ignored(C->GetName())) return;
  for (Integer I = 0; I < C->ComponentCount(); ++I) WalkOwned(C->Components(I), Collect, Seen);
}

void TKxcLanguageLoader::LoadLanguage(TComponent* Component, const String& FileName) {
  // The dictionary lives only for this walk and is emptied on both ways out.
  FDictionary = ReadSection(FileName, ActiveFormSection());
  std::set<TObject*> Seen;
  try {
    WalkOwned(Component, false, Seen);
  } catch (...) {
    FDictionary.clear();
    throw;
  }
  FDictionary.clear();
}

void TKxcLanguageLoader::TranslateComponent(TComponent* Component, bool LoadStringsToo) {
  // Having no dictionary name set means nothing to do, whereas a name whose file is missing raises
  // an error.
  if (FDictionaryFileName.empty()) return;
  LoadLanguage(Component, FDictionaryFileName);
  if (LoadStringsToo) LoadStrings();
}

void TKxcLanguageLoader::ChangeTranslation(TComponent* Component, bool LoadStringsToo,
                                           const String& PreviousFileName) {
  if (FDictionaryFileName.empty() || PreviousFileName.empty()) return;
  FReverse.clear();
  // Turns the previous dictionary round, from translation to source. If two sources share a
  // translation, the one that sorts first is kept.
  for (const auto& [Source, Translation] : ReadSection(PreviousFileName, ActiveFormSection()))
    if (!Translation.empty()) FReverse.emplace(Translation, Source);
  // Set only after the old file was read, and reset on success and failure alike, so that later
  // plain loads do not look texts up backwards.
  FReverseMode = true;
  try {
    LoadLanguage(Component, FDictionaryFileName);
  } catch (...) {
    FReverseMode = false;
    FReverse.clear();
    throw;
  }
  FReverseMode = false;
  FReverse.clear();
  if (LoadStringsToo) LoadStrings();
}

void TKxcLanguageLoader::LoadStrings() {
  if (FDictionaryFileName.empty()) return;
  std::map<String, String> M = ReadSection(FDictionaryFileName, ActiveStringsSection());
  if (FOptions.Contains(lofConvertEscapes)) {
    std::map<String, String> D;
    // Keys are converted too, so that they match the program's real strings, for example ones with
    // line breaks.
    for (const auto& [K, V] : M) D.emplace(StrEscapedToString(K), StrEscapedToString(V));
    M.swap(D);
  }
  // Replaces the whole table at the end, so a failed read leaves the former strings in use.
  FTranslationStrings.swap(M);
}

// Unlike TranslateString, this gives back the text untouched, spaces included, when it has no
// translation.
String TKxcLanguageLoader::Translate(const String& S) const {
  const String Key = FOptions.Contains(lofTrimSpaces) ? Trim(S) : S;
  auto It = FTranslationStrings.find(Key);
  return It == FTranslationStrings.end() || It->second.empty() ? S : It->second;
}

Integer TKxcLanguageLoader::MessageBox(const String& Text, const String& Caption, UINT Flags) {
  return Application->MessageBox(Translate(Text), Translate(Caption), Flags);
}

void TKxcLanguageLoader::SaveAllStrings(TComponent* Component, const String& FileName) {
  std::map<String, String> Pairs;
  // Record writes through this pointer to a local map, so it must be cleared before the function
  // is left, also by an exception.
  FCollected = &Pairs;
  std::set<TObject*> Seen;
  try {
    WalkOwned(Component, true, Seen);
  } catch (...) {
    FCollected = nullptr;
    throw;
  }
  FCollected = nullptr;
  TMemIniFile Ini(FileName);
  const String Section = ActiveFormSection();
  for (const auto& [K, V] : Pairs) {
    // The format holds no line breaks: such texts are left out.
    if (V.find_first_of("\r\n") != String::npos) continue;
    Ini.WriteString(Section, K, V);
  }
  // The entries are held in memory until this call writes the file.
  Ini.UpdateFile();
}

void LoadLanguage(TComponent* Component, const String& FileName, TLanguageLoaderOptions Options) {
  // This temporary loader has no owner to name the section, so unless a form section is set the
  // entries come from "Translation".
  TKxcLanguageLoader L(nullptr);
  L.SetOptions(Options);
  L.LoadLanguage(Component, FileName);
}

}  // namespace kx

// The language loader: translates the user interface of a form at run time
// from an INI dictionary. The form section holds "source text=translation"
// lines; the loader looks up every string property of a component and of
// everything it owns (recursively), the lines of string lists, tree-node
// texts and list-item captions, and writes the translation where it
// differs. A second section translates strings the program asks for at run
// time (Translate). The loader can switch from one language to another
// through the previous dictionary (ChangeTranslation) and write the current
// texts of a form into an INI file (SaveAllStrings).
//
// What a dictionary can change: string properties other than Name, string
// lists, tree nodes and list items, nothing else. Properties that name files,
// folders, databases, SQL text, connections or commands (see
// IsGuardedProperty) are never touched or written unless the host lists them
// in AllowedProperties, so a dictionary from outside cannot redirect a query
// or a file.
#pragma once

#include <map>
#include <memory>
#include <set>

#include "KxComponent.h"

namespace kx {

enum TLanguageLoaderOption { lofTrimSpaces, lofConvertEscapes };
VCL_DECLARE_ENUM(TLanguageLoaderOption)
using TLanguageLoaderOptions = Set<TLanguageLoaderOption>;
VCL_DECLARE_SET(TLanguageLoaderOptions)

VCL_DECLARE_EXCEPTION(EKxcLanguageLoaderError, EQuillException)

// Decodes the escapes \\ \" \' \n \r \t \0 and \xHH; any other backslash
// stays as it is.
String StrEscapedToString(const String& S);

class TKxcLanguageLoader : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcLanguageLoader, TKxComponent)
 public:
  explicit TKxcLanguageLoader(TComponent* AOwner);
  ~TKxcLanguageLoader() override;

  TLanguageLoaderOptions GetOptions() const { return FOptions; }
  void SetOptions(TLanguageLoaderOptions V) { FOptions = V; }
  const String& GetDictionaryFileName() const { return FDictionaryFileName; }
  void SetDictionaryFileName(const String& V) { FDictionaryFileName = V; }
  const String& GetFormSection() const { return FFormSection; }
  void SetFormSection(const String& V) { FFormSection = V; }
  const String& GetStringsSection() const { return FStringsSection; }
  void SetStringsSection(const String& V) { FStringsSection = V; }
  TStringList* GetIgnoreList() const { return FIgnoreList.get(); }
  void SetIgnoreList(TStringList* V) { FIgnoreList->Assign(V); }

  // Guarded properties the host lets dictionaries translate: a property
  // name ("SQL") or a class and property ("TQuery.SQL"). Empty at start.
  TStringList* AllowedProperties() const { return FAllowed.get(); }
  // Whether a property of that name names a file, folder, database, SQL
  // text, connection or command.
  static bool IsGuardedProperty(const String& PropName);
  bool MayTranslate(TObject* Obj, const String& PropName) const;

  // The sections in use: FormSection / StringsSection, else the owner's
  // Name, else "Translation" / "Translation.Strings".
  String ActiveFormSection() const;
  String ActiveStringsSection() const;

  void LoadLanguage(TComponent* Component, const String& FileName);
  void TranslateComponent(TComponent* Component, bool LoadStrings);
  void ChangeTranslation(TComponent* Component, bool LoadStrings, const String& PreviousFileName);
  void LoadStrings();
  String Translate(const String& S) const;
  Integer MessageBox(const String& Text, const String& Caption, UINT Flags);
  void SaveAllStrings(TComponent* Component, const String& FileName);

  // The translation of a text by the loaded dictionary (with the reverse
  // map while switching languages); the (trimmed) text without one. An
  // empty text and an empty translation translate nothing.
  String TranslateString(const String& S) const;

 protected:
  virtual void UpdateComponent(TPersistent* Obj);
  virtual void GetAllComponentStrings(TPersistent* Obj);

 private:
  void Walk(TPersistent* Obj, const String& Path, bool Collect, std::set<TObject*>& Seen);
  void WalkOwned(TComponent* C, bool Collect, std::set<TObject*>& Seen);
  void Record(const String& Key, const String& Value);
  bool Ignored(const String& Path) const;
  std::map<String, String> ReadSection(const String& FileName, const String& Section) const;

  TLanguageLoaderOptions FOptions{lofTrimSpaces, lofConvertEscapes};
  String FDictionaryFileName, FFormSection, FStringsSection;
  std::unique_ptr<TStringList> FIgnoreList;
  std::unique_ptr<TStringList> FAllowed;
  std::map<String, String> FDictionary;
  std::map<String, String> FTranslationStrings;
  std::map<String, String> FReverse;
  bool FReverseMode = false;
  // The pairs SaveAllStrings collects, while it runs.
  std::map<String, String>* FCollected = nullptr;
};

// A loader without owner, with Options, translates Component from FileName.
void LoadLanguage(TComponent* Component, const String& FileName,
                  TLanguageLoaderOptions Options = TLanguageLoaderOptions{lofTrimSpaces, lofConvertEscapes});

}  // namespace kx

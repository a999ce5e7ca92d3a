// The spell checker: a non-visual component that checks the words of a text
// against a main and a user dictionary (word lists, one lower-case word a
// line), and the modal dialog in which the user skips, corrects or adds
// each unknown word.
#pragma once

#include <array>

#include "KxComponent.h"
#include "vcl/ExtCtrls.h"
#include "vcl/StdCtrls.h"

namespace kx {

class TKxSpeller;

class TKxSpellerForm : public TKxForm {
  VCL_DECLARE_CLASS(TKxSpellerForm, TKxForm)
 public:
  explicit TKxSpellerForm(TComponent* AOwner);

  TPanel* TextPanel;
  TEdit* TxtSpell;
  TLabel* LblContext;
  TPanel* ButtonPanel;
  TButton* BtnSkip;
  TButton* BtnSkipAll;
  TButton* BtnAdd;
  TButton* BtnChange;
  TButton* BtnCancel;

  TKxSpeller* Speller() const { return FSpeller; }
  void SetSpeller(TKxSpeller* V) { FSpeller = V; }
  // The controls the constructor builds are not written to form files.
  void GetChildren(TGetChildProc Proc, TComponent* Root) override;

 private:
  TKxSpeller* FSpeller = nullptr;
};

class TKxSpeller : public TComponent {
  VCL_DECLARE_CLASS(TKxSpeller, TComponent)
 public:
  explicit TKxSpeller(TComponent* AOwner);
  ~TKxSpeller() override;

  String GetDictionary() const { return FDictionary; }
  void SetDictionary(const String& V);
  String GetUserDictionary() const { return FUserDictionaryName; }
  void SetUserDictionary(const String& V);

  // A missing file loads as empty; other read errors propagate.
  void LoadDictionary(const String& FileName);
  void LoadUserDictionary(const String& FileName);
  void IndexDictionary();
  void IndexUserDictionary();

  // Checks Text; at the first unknown word the dialog opens. When it closes
  // with OK, Text takes the corrections; Cancel leaves the text as it was.
  // Either way the words added in the dialog are written to the user
  // dictionary file (through a temporary file, so a failed write keeps the
  // old one). Raises EQuillException when no main dictionary is loaded.
  void Spell(String& Text);

  // Whether a word (as written in a text) is in the main or user
  // dictionary: a whole line equal to its lower-case form.
  bool IsKnown(const String& Word) const;

  // The dialog's parts, public for the dialog and its tests.
  void CreateSpellerDialog(const String& Word);
  void SpellNext();
  void Skip(TObject* Sender);
  void Change(TObject* Sender);
  void Add(TObject* Sender);
  String ParseWord();
  bool WordBegin();
  bool WordEnd();

  TKxSpellerForm* Form() const { return FForm; }
  bool UserDictionaryChanged() const { return FUserDictChanged; }
  // The loaded texts.
  const String& MainDictionaryText() const { return FMainDict; }
  const String& UserDictionaryText() const { return FUserDict; }

  // How many characters of the text from the word on the dialog shows.
  static constexpr Integer ContextLength = 75;

 private:
  void ShowWord(const String& Word);
  String FSourceText;
  String FMainDict;
  String FUserDict;
  bool FUserDictChanged = false;
  std::array<Integer, 26> FMainIndex{};
  std::array<Integer, 26> FUserIndex{};
  TKxSpellerForm* FForm = nullptr;
  Integer FWordStart = 1;
  Integer FWordEnd = 1;
  String FDictionary;
  String FUserDictionaryName;
};

}  // namespace kx

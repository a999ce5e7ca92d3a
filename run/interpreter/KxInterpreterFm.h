// Script units with forms.
//
// A script unit is a source file (the unit name with ".pas") and, optionally,
// a form file (the unit name with ".dfm", binary or text). TKxInterpreterFm
// finds both, reads the form into a TKxInterpreterForm and binds the events
// that the form file names to the unit's script functions. Inside the form's
// script methods the form's components, Self and the fields of the script's
// form class are visible by name.
//
// Units named in a uses clause are looked up only inside the folder of the
// script the host opened and the host's search folders; a name that climbs
// out of them (a ".." part or an absolute path) is refused with error 7.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "Classes.h"
#include "KxInterpreter.h"
#include "KxExForms.h"
#include "vcl/Forms.h"

namespace kx {

class TKxInterpreterFm;

// ---------------------------------------------------------------------------
// The form of a script unit
// ---------------------------------------------------------------------------
class TKxInterpreterForm : public TKxForm {
  VCL_DECLARE_CLASS(TKxInterpreterForm, TKxForm)
 public:
  // The framework's CreateNew: a form without a resource of its own. Use
  // CreateNew to get one that has run its construction completely.
  explicit TKxInterpreterForm(TComponent* AOwner, Integer Dummy = 0);
  ~TKxInterpreterForm() override;
  static TKxInterpreterForm* CreateNew(TComponent* AOwner, Integer Dummy = 0);

  // Reads the form the inherited way, then binds the recorded event names.
  void ReadState(TReader* Reader) override;
  // Binds every event property of the form and of the components it owns
  // whose method name the form file gave to the script function of that name.
  void FixupMethods();

  TKxInterpreterFm* Interpreter() const { return FInterpreter; }
  bool GetFreeInterpreter() const { return FFreeInterpreter; }
  void SetFreeInterpreter(bool Value) { FFreeInterpreter = Value; }
  const String& GetScriptClassName() const { return FScriptClassName; }
  void SetScriptClassName(const String& Value) { FScriptClassName = Value; }
  const String& GetScriptUnitName() const { return FScriptUnitName; }
  void SetScriptUnitName(const String& Value) { FScriptUnitName = Value; }
  TKxInterpreterVarList* ScriptFields() const { return FScriptFields.get(); }
  // The method names the form file gave, in the order they were read.
  Integer EventNameCount() const { return Integer(FEventNames.size()); }
  const char* EventName(Integer Index) const { return FEventNames[size_t(Index)].get(); }

 protected:
  // Components added, removed or renamed change what names mean in the
  // form's methods.
  void ValidateRename(TComponent* AComponent, const String& CurName, const String& NewName) override;

 private:
  friend class TKxInterpreterFm;
  friend class TKxInterpreterReader;

  // An event property read from the form file, waiting for FixupMethods.
  struct TPendingEvent {
    TPersistent* Instance;
    PPropInfo Prop;
    const char* Name;
  };

  // Records a copy of a method name; the copy lives as long as the form.
  const char* AddEventName(const String& Name);
  bool IsEventName(const char* Name) const;
  // Whether an event method's object is one of ours (or, with an
  // interpreter given, one that interpreter made for a script assignment).
  bool IsScriptEvent(const void* Data, const TKxInterpreterFm* Interpreter) const;
  // Clears the event properties of the form and of the components it owns
  // that script events serve, and frees the form's event objects.
  void ReleaseScriptEvents(const TKxInterpreterFm* Interpreter);
  // The interpreter is going away before the form.
  void InterpreterDestroyed(TKxInterpreterFm* Interpreter);

  TKxInterpreterFm* FInterpreter = nullptr;
  std::vector<std::unique_ptr<char[]>> FEventNames;
  std::unique_ptr<TKxInterpreterVarList> FScriptFields;
  bool FFreeInterpreter = false;
  String FScriptClassName;
  String FScriptUnitName;
  std::vector<TPendingEvent> FPendingEvents;
  // The event objects FixupMethods made; the form owns them.
  std::vector<TKxInterpreterEvent*> FEvents;
};

// ---------------------------------------------------------------------------
// The form-file reader: records method names instead of resolving them
// ---------------------------------------------------------------------------
class TKxInterpreterReader : public TReader {
  VCL_DECLARE_CLASS(TKxInterpreterReader, TReader)
 public:
  using TReader::TReader;
  // A method that stands for MethodName: its code is the form's copy of the
  // name and its data the form. Never reports a missing method.
  TMethod FindMethod(TComponent* Root, const String& MethodName) override;

 protected:
  void ReadProperty(TPersistent* AInstance) override;
};

// Reads a form file into Form. A stream in the text form is converted first:
// the given stream is freed at once and Stream then holds the converted
// memory stream, which the caller releases.
void ReadScriptFormStream(TStream*& Stream, TKxInterpreterForm* Form);

// ---------------------------------------------------------------------------
// The interpreter component for units with forms
// ---------------------------------------------------------------------------
using TKxInterpreterGetDfmFileName =
    TEvent<void(TObject* Sender, const String& UnitName, String& FileName, bool& Done)>;
using TKxInterpreterCreateDfmStream =
    TEvent<void(TObject* Sender, const String& UnitName, TStream*& Stream, bool& Done)>;
using TKxInterpreterFreeDfmStream = TEvent<void(TObject* Sender, TStream* Stream)>;

class TKxInterpreterFm : public TKxInterpreterProgram {
  VCL_DECLARE_CLASS(TKxInterpreterFm, TKxInterpreterProgram)
 public:
  explicit TKxInterpreterFm(TComponent* AOwner);
  ~TKxInterpreterFm() override;

  // A new form (owned by the application) with the unit's form loaded and
  // bound; not shown.
  TKxInterpreterForm* MakeForm(const String& FileName);
  // As MakeForm, into a form the caller made.
  TKxInterpreterForm* MakeInheritedForm(TKxInterpreterForm* Form, const String& FileName);
  TKxInterpreterForm* RunForm(const String& FileName);
  // Shows the unit's form modally and frees it; the modal result.
  Integer RunFormModal(const String& FileName);
  // Runs the unit's main function; the result is always empty.
  Variant RunUnit(const String& FileName);
  void RunReportPreview(const String& FileName);
  // Reads the form file of Form's script unit into Form.
  void LoadForm(TKxInterpreterForm* Form);

  bool GetValue(const String& Identifier, Variant& Value, TKxInterpreterArgs& Args) override;
  bool SetValue(const String& Identifier, const Variant& Value, TKxInterpreterArgs& Args) override;
  bool GetUnitSource(const String& UnitName, String& Source) override;
  // Obtain and release the stream of a unit's form file.
  virtual void CreateDfmStream(const String& UnitName, TStream*& Stream);
  virtual void FreeDfmStream(TStream* Stream);

  TKxInterpreterForm* CurrentForm() const { return FCurrentForm; }
  const String& ScriptFileName() const { return FScriptFileName; }
  bool GetInterfaceUses() const { return FInterfaceUses; }
  void SetInterfaceUses(bool Value) { FInterfaceUses = Value; }
  // Folders searched, after the folder of the opened script, for the units
  // and forms the scripts use.
  TStrings* GetSearchFolders() const { return FSearchFolders.get(); }
  void SetSearchFolders(TStrings* Value) { FSearchFolders->Assign(Value); }

  const TKxInterpreterGetDfmFileName& GetOnGetDfmFileName() const { return FOnGetDfmFileName; }
  void SetOnGetDfmFileName(const TKxInterpreterGetDfmFileName& V) { FOnGetDfmFileName = V; }
  const TKxInterpreterCreateDfmStream& GetOnCreateDfmStream() const { return FOnCreateDfmStream; }
  void SetOnCreateDfmStream(const TKxInterpreterCreateDfmStream& V) { FOnCreateDfmStream = V; }
  const TKxInterpreterFreeDfmStream& GetOnFreeDfmStream() const { return FOnFreeDfmStream; }
  void SetOnFreeDfmStream(const TKxInterpreterFreeDfmStream& V) { FOnFreeDfmStream = V; }

 protected:
  bool GetScriptClass(TObject* Instance, String& UnitName, String& ClassName) override;
  TObject* EventInstance(TObject* Target) override;
  // Compiled bodies: inside a form's method, Self and the form's components
  // are read before the locals, and the script fields, the form's members
  // and script class names before the unit's names; elsewhere script class
  // names come first. A descendant of this class reads tokens unless it
  // says otherwise.
  bool NamesAhead() override;
  bool NameAhead(const String& Identifier, bool Local) override;
  TKxInterpreterVar* AheadVar(const String& Identifier) override;
  TObject* ObjectAhead(const String& Identifier) override;
  uint64_t NamesAheadVersion() override;

 private:
  friend class TKxInterpreterForm;

  // Finds and reads the source of the unit FileName names and makes it the
  // interpreter's source; the unit's name.
  String ReadScriptSource(const String& FileName);
  // The first of the script's folder and the search folders holding
  // FileName (a name relative to them), or '' when none does.
  String FindInPath(const String& FileName) const;
  // Whether a plain name in Form's method, being no local, is answered by
  // the form (its fields and members) or as a script class, before the
  // program's names.
  bool FormAnswers(TKxInterpreterForm* Form, const String& Identifier);
  // FormAnswers' answers, kept while everything they rest on stands.
  bool FormAnswersKept(TKxInterpreterForm* Form, const String& Identifier);
  bool GetFromForm(TKxInterpreterForm* Form, bool Implicit, const String& Identifier,
                   Variant& Value, TKxInterpreterArgs& Args);
  void CreateFormInstance(TKxInterpreterForm* Form, Variant& Value, TKxInterpreterArgs& Args);
  bool OwnsEvent(const void* Data) const;
  void FormAttached(TKxInterpreterForm* Form);
  void FormDetached(TKxInterpreterForm* Form);

  TKxInterpreterForm* FCurrentForm = nullptr;
  String FScriptFileName;
  bool FInterfaceUses = false;
  TKxInterpreterGetDfmFileName FOnGetDfmFileName;
  TKxInterpreterCreateDfmStream FOnCreateDfmStream;
  TKxInterpreterFreeDfmStream FOnFreeDfmStream;
  std::unique_ptr<TStringList> FSearchFolders;
  // Forms whose events this interpreter serves.
  std::vector<TKxInterpreterForm*> FForms;
  // Set while the file the host named is being looked up: that name is the
  // host's own and is not held to the rules for names from uses clauses.
  bool FHostLookup = false;
  struct TAnswersKept {
    const void *Form = nullptr, *A = nullptr, *S = nullptr;
    uint64_t Names = 0, Epoch = 0, Tables = 0, VarsA = 0, VarsS = 0, Unit = 0;
    bool Event = false;
    std::unordered_map<String, bool> Answers;  // by KxFoldName
  };
  TAnswersKept FAnswersKept;
  // NamesAheadVersion's count and the parts it last saw.
  uint64_t FNamesVersion = 0;
  std::array<uint64_t, 5> FNamesParts{};
  const void* FNamesForm = nullptr;
  // The form whose method runs, null when there is none or the host freed
  // it meanwhile (RunningForm), and what it last found.
  TKxInterpreterForm* RunningForm();
  TObject* FRunningSeen = nullptr;
  TKxInterpreterForm* FRunningForm = nullptr;
  uint64_t FRunningChanges = 0;
};

// ---------------------------------------------------------------------------
// One-call routines and the report-preview hooks
// ---------------------------------------------------------------------------
using TKxRunReportPreviewProc = void (*)(const String& FileName);
using TKxRunReportPreview2Proc = void (*)(const String& FileName, TKxInterpreterFm* Interpreter);
extern TKxRunReportPreviewProc KxInterpreterRunReportPreviewProc;
extern TKxRunReportPreview2Proc KxInterpreterRunReportPreview2Proc;

Integer KxInterpreterRunFormModal(const String& FileName);
// The form, shown; the interpreter that serves it goes with it.
TKxInterpreterForm* KxInterpreterRunForm(const String& FileName);
TKxInterpreterForm* KxInterpreterMakeForm(const String& FileName);
Variant KxInterpreterRunUnit(const String& FileName);
void KxInterpreterRunReportPreview(const String& FileName);
void KxInterpreterRunReportPreview2(const String& FileName, TKxInterpreterFm* Interpreter);

namespace KxInterpreterFm {
// Makes the four one-call routines callable from scripts.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter);
}  // namespace KxInterpreterFm

}  // namespace kx

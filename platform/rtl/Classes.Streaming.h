// Reading and writing components in the form-resource formats: the binary
// format (signature "TPF0") that TReader and TWriter speak, the text format
// that the converters and TParser handle, the fix-up of references between
// components, component resources and identifier maps for integer properties.
#pragma once

#include "Classes.Streams.h"

namespace vcl {

class TCollection;
class TStrings;

// The tag byte in front of every value of the binary format.
enum TValueType : Byte {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue,
  vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString,
  vaInt64, vaUTF8String, vaDouble
};

enum TFilerFlag { ffInherited, ffChildPos, ffInline };
using TFilerFlags = Set<TFilerFlag>;

using TReaderProc = std::function<void(TReader* Reader)>;
using TWriterProc = std::function<void(TWriter* Writer)>;
using TStreamProc = std::function<void(TStream* Stream)>;

// ---------------------------------------------------------------------------
// TFiler
// ---------------------------------------------------------------------------
class TFiler : public TObject {
  VCL_DECLARE_CLASS(TFiler, TObject)
 public:
  TFiler(TStream* Stream, Integer BufSize);

  // A class's DefineProperties calls these to stream data of its own under a
  // property name; the reader calls ReadData when the name comes up, the
  // writer calls WriteData when HasData is set.
  virtual void DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData,
                              bool HasData) = 0;
  virtual void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData,
                                    bool HasData) = 0;
  virtual void FlushBuffer() = 0;

  TStream* Stream() const { return FStream; }
  TComponent* Root() const { return FRoot; }
  virtual void SetRoot(TComponent* Value) { FRoot = Value; }
  // The root that names of references are relative to (an inline frame while
  // its contents are streamed).
  TComponent* LookupRoot() const { return FLookupRoot; }
  // What the object being written is compared with (writing), or null.
  TPersistent* Ancestor() const { return FAncestor; }
  void SetAncestor(TPersistent* Value) { FAncestor = Value; }
  bool IgnoreChildren() const { return FIgnoreChildren; }
  void SetIgnoreChildren(bool Value) { FIgnoreChildren = Value; }

 protected:
  TStream* FStream;
  std::vector<char> FBuffer;
  Integer FBufPos = 0;
  Integer FBufEnd = 0;
  TComponent* FRoot = nullptr;
  TComponent* FLookupRoot = nullptr;
  TPersistent* FAncestor = nullptr;
  bool FIgnoreChildren = false;
};

// ---------------------------------------------------------------------------
// TReader
// ---------------------------------------------------------------------------
using TFindMethodEvent =
    TEvent<void(TReader* Reader, const String& MethodName, TMethod& Method, bool& Error)>;
using TSetNameEvent = TEvent<void(TReader* Reader, TComponent* Component, String& Name)>;
using TReferenceNameEvent = TEvent<void(TReader* Reader, String& Name)>;
using TAncestorNotFoundEvent = TEvent<void(TReader* Reader, const String& ComponentName,
                                           TClass ComponentClass, TComponent*& Component)>;
using TReaderError = TEvent<void(TReader* Reader, const String& Message, bool& Handled)>;
using TFindComponentClassEvent =
    TEvent<void(TReader* Reader, const String& ClassName, TClass& ComponentClass)>;
using TCreateComponentEvent =
    TEvent<void(TReader* Reader, TClass ComponentClass, TComponent*& Component)>;
using TFindComponentInstanceEvent =
    TEvent<void(TReader* Reader, const String& Name, TComponent*& Instance)>;
using TReadComponentsProc = std::function<void(TComponent* Component)>;

class TReader : public TFiler {
  VCL_DECLARE_CLASS(TReader, TFiler)
 public:
  // Reads through a buffer; destroying the reader puts the stream's position
  // right after the last byte it consumed.
  explicit TReader(TStream* Stream, Integer BufSize = 4096);
  ~TReader() override;

  void DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;
  void FlushBuffer() override;

  // Components. ReadRootComponent reads a signature and a root: a null Root
  // is created from the class named in the stream (and freed again should
  // reading fail). References are fixed up and Loaded is called on every
  // component read, in the order read, before it returns.
  TComponent* ReadRootComponent(TComponent* Root);
  // One component (no signature) owned by Owner(): created unless Component
  // is given.
  TComponent* ReadComponent(TComponent* Component);
  // The components of a stream written by WriteComponent for each child,
  // created with AOwner and AParent; Proc sees each after it is loaded.
  void ReadComponents(TComponent* AOwner, TComponent* AParent, TReadComponentsProc Proc);
  // Properties and children of Instance (what TComponent::ReadState calls).
  void ReadData(TComponent* Instance);
  void ReadCollection(TCollection* Collection);

  // Values
  TValueType NextValue();
  TValueType ReadValue();
  void CheckValue(TValueType Value);
  bool EndOfList();
  void ReadListBegin();
  void ReadListEnd();
  void ReadSignature();
  void ReadPrefix(TFilerFlags& Flags, Integer& AChildPos);
  String ReadStr();  // a short string: length byte and bytes
  Integer ReadInteger();
  Int64 ReadInt64();
  bool ReadBoolean();
  Char ReadChar();
  WideChar ReadWideChar();
  Extended ReadFloat();
  Single ReadSingle();
  Double ReadDouble();
  Currency ReadCurrency();
  TDateTime ReadDate();
  // Any string value as UTF-8.
  String ReadString();
  WideString ReadWideString();
  String ReadIdent();
  // A variant written by WriteVariant: vaNil is Unassigned, vaNull Null.
  Variant ReadVariant();
  void SkipValue();
  // Raw bytes; EReadError "Stream read error" when the stream ends first.
  void Read(void* Buf, Int64 Count);
  Int64 Position();
  void SetPosition(Int64 Value);

  TComponent* Owner() const { return FOwner; }
  void SetOwner(TComponent* Value) { FOwner = Value; }
  TComponent* Parent() const { return FParent; }
  void SetParent(TComponent* Value) { FParent = Value; }
  void SetRoot(TComponent* Value) override;

  // Binds an event to the handler named in the stream: the root's published
  // method of that name, unless OnFindMethod supplies one. Raises
  // EMethodNotFound when neither does.
  virtual TMethod FindMethod(TComponent* Root, const String& MethodName);
  // Offers a recoverable error to OnError; true when it was handled.
  virtual bool Error(const String& Message);
  virtual TClass FindComponentClass(const String& ClassName);

  TFindMethodEvent OnFindMethod;
  TSetNameEvent OnSetName;
  TReferenceNameEvent OnReferenceName;
  TAncestorNotFoundEvent OnAncestorNotFound;
  TReaderError OnError;
  TFindComponentClassEvent OnFindComponentClass;
  TCreateComponentEvent OnCreateComponent;
  TFindComponentInstanceEvent OnFindComponentInstance;

 protected:
  virtual void ReadProperty(TPersistent* AInstance);
  virtual void SetName(TComponent* Component, String& Name);
  virtual void ReferenceName(String& Name);
  virtual TComponent* FindAncestorComponent(const String& Name, TClass ComponentClass);
  [[noreturn]] void PropertyError(const String& Name);

 private:
  struct Fixup;
  void ReadBuffer();
  Byte ReadByte();
  void ReadDataInner(TComponent* Instance);
  void ReadPropValue(TPersistent* Instance, PPropInfo PropInfo);
  void ReadProperties(TPersistent* Instance);
  void ReadPropertyPath(TPersistent* AInstance, const String& Path);
  void ReadStringsData(TStrings* Strings);
  Int64 ReadSetValue(PTypeInfo SetType);
  Int64 ReadIntegerValue(TValueType T);
  uint32_t ReadUInt32();
  String ReadRaw(Int64 Count);
  TComponent* ResolveReference(TComponent* Root, const String& Name);
  void DiscardComponent(TComponent* Component, size_t FixupMark);
  void SkipBytes(Int64 Count);
  void SkipSetBody();
  void SkipProperty();
  void SkipComponent(bool SkipHeader);
  void DoFixupReferences();
  void SetObjectIdent(TPersistent* Instance, PPropInfo PropInfo, const String& Ident);

  TComponent* FOwner = nullptr;
  TComponent* FParent = nullptr;
  String FPropName;
  std::vector<Fixup>* FFixups = nullptr;
  std::vector<TComponent*>* FLoaded = nullptr;
  int FDepth = 0;
  String FLastError;  // the message of the last property error, already qualified
};

// ---------------------------------------------------------------------------
// TWriter
// ---------------------------------------------------------------------------
using TFindAncestorEvent = TEvent<void(TWriter* Writer, TComponent* Component, const String& Name,
                                       TComponent*& Ancestor, TComponent*& RootAncestor)>;

class TWriter : public TFiler {
  VCL_DECLARE_CLASS(TWriter, TFiler)
 public:
  // Writes through a buffer; destroying the writer flushes it.
  explicit TWriter(TStream* Stream, Integer BufSize = 4096);
  ~TWriter() override;

  void DefineProperty(const String& Name, TReaderProc ReadData, TWriterProc WriteData,
                      bool HasData) override;
  void DefineBinaryProperty(const String& Name, TStreamProc ReadData, TStreamProc WriteData,
                            bool HasData) override;
  void FlushBuffer() override;

  // Components
  void WriteRootComponent(TComponent* Root);
  // Writes Root with only what differs from Ancestor (an instance of Root's
  // ancestor class loaded from its own resource); components both have are
  // flagged as inherited.
  void WriteDescendent(TComponent* Root, TComponent* AAncestor);
  void WriteComponent(TComponent* Component);
  // Properties and children of Instance (what TComponent::WriteState calls).
  void WriteData(TComponent* Instance);
  void WriteProperties(TPersistent* Instance);
  void WriteCollection(TCollection* Value);

  // Values
  void WriteValue(TValueType Value);
  void WriteSignature();
  void WritePrefix(TFilerFlags Flags, Integer AChildPos);
  void WriteStr(const String& Value);  // a short string: at most 255 bytes
  void WriteInteger(Int64 Value);      // in the smallest encoding that holds it
  void WriteBoolean(bool Value);
  void WriteChar(Char Value);
  void WriteWideChar(WideChar Value);
  void WriteFloat(Extended Value);
  void WriteSingle(Single Value);
  void WriteDouble(Double Value);
  void WriteCurrency(Currency Value);
  void WriteDate(TDateTime Value);
  // vaString for short ASCII text, vaLString for longer ASCII text,
  // vaUTF8String for anything else.
  void WriteString(const String& Value);
  void WriteUTF8String(const String& Value);
  void WriteWideString(const WideString& Value);
  // "True", "False", "nil" and "Null" become their own value types.
  void WriteIdent(const String& Ident);
  void WriteVariant(const Variant& Value);
  void WriteListBegin();
  void WriteListEnd();
  // A vaBinary value whose bytes WriteData produces.
  void WriteBinary(const TStreamProc& WriteData);
  void Write(const void* Buf, Int64 Count);
  Int64 Position();
  void SetPosition(Int64 Value);

  TComponent* RootAncestor() const { return FRootAncestor; }
  void SetRootAncestor(TComponent* Value) { FRootAncestor = Value; }
  void SetRoot(TComponent* Value) override;

  TFindAncestorEvent OnFindAncestor;

 protected:
  void WriteProperty(TPersistent* Instance, PPropInfo PropInfo);
  void WritePropName(const String& PropName);

 private:
  void WriteStringsData(TStrings* Strings, TStrings* AncestorStrings);
  String ComponentRefName(TComponent* Component) const;
  String MethodRefName(const TMethod& M) const;
  bool CollectionsEqual(TCollection* A, TCollection* B);

  String FPropPath;
  std::vector<TComponent*>* FAncestorList = nullptr;
  Integer FAncestorPos = 0;
  Integer FChildPos = 0;
  TComponent* FRootAncestor = nullptr;
  Int64 FTotal = 0;  // bytes written so far, flushed or not
};

// ---------------------------------------------------------------------------
// The text format
// ---------------------------------------------------------------------------

// Tokens of TParser besides single characters, which stand for themselves.
constexpr Char toEOF = 0;
constexpr Char toSymbol = 1;
constexpr Char toString = 2;
constexpr Char toInteger = 3;
constexpr Char toFloat = 4;
constexpr Char toWString = 5;

// Tokens of the text form format over a stream of UTF-8 (or plain ASCII)
// text. A string token joins quoted runs and #nnn character codes (UTF-16
// code units, as the framework writes them) into UTF-8.
class TParser : public TObject {
  VCL_DECLARE_CLASS(TParser, TObject)
 public:
  explicit TParser(TStream* Stream);
  ~TParser() override;

  void CheckToken(Char T);
  void CheckTokenSymbol(const String& S);
  // EParserError "<Message> on line <n>".
  [[noreturn]] void Error(const String& Message);
  [[noreturn]] void ErrorStr(const String& Message) { Error(Message); }
  // Decodes a {hex} token's digits into Stream.
  void HexToBinary(TStream* Stream);
  Char NextToken();
  Int64 SourcePos() const;
  // A dotted identifier ("Font.Style", "Form1.Button1") starting at the
  // current symbol; consumes the dots and parts.
  String TokenComponentIdent();
  Extended TokenFloat() const;
  Int64 TokenInt() const;
  String TokenString() const;
  bool TokenSymbolIs(const String& S) const;
  // The suffix letter of the last float token ('s', 'c', 'd', 't', 'f') or 0.
  Char FloatType() const { return FFloatType; }
  Integer SourceLine() const { return FSourceLine; }
  Char Token() const { return FToken; }

 private:
  void SkipBlanks();
  String ReadIdentText();
  TStream* FStream;
  bool FRecoded = false;  // the text was not UTF-8 and had to be converted
  String FText;
  size_t FPos = 0;
  size_t FTokenStart = 0;
  Integer FSourceLine = 1;
  Integer FTokenLine = 1;
  Char FToken = toEOF;
  Char FFloatType = 0;
  String FTokenText;   // strings: decoded value; others: the source text
  Int64 FTokenInt = 0;
  long double FTokenFloat = 0;
  Int64 FOrigin = 0;
};

enum TStreamOriginalFormat { sofUnknown, sofBinary, sofText, sofUTF8Text };

// Looks at the start of Stream (its position is kept): "TPF0" or a resource
// header is binary, "object"/"inherited"/"inline" text (after a UTF-8 byte
// order mark: sofUTF8Text).
TStreamOriginalFormat TestStreamFormat(TStream* Stream);
void ObjectBinaryToText(TStream* Input, TStream* Output);
void ObjectTextToBinary(TStream* Input, TStream* Output);
void ObjectResourceToText(TStream* Input, TStream* Output);
void ObjectTextToResource(TStream* Input, TStream* Output);

// ---------------------------------------------------------------------------
// Component resources
// ---------------------------------------------------------------------------

// Loads Instance from the component resources (RT_RCDATA named after the
// class, binary or text) of each class from RootAncestor's down to the
// instance's own. False when no class on the way has one.
bool InitInheritedComponent(TComponent* Instance, TClass RootAncestor);
// Reads the resource ResName into Instance; false when there is none.
bool InitComponentRes(const String& ResName, TComponent* Instance);
// As InitComponentRes, raising EResNotFound when the resource is missing;
// creates the component when Instance is null.
TComponent* ReadComponentRes(const String& ResName, TComponent* Instance);
TComponent* ReadComponentResEx(HINST HInstance, const String& ResName);
TComponent* ReadComponentResFile(const String& FileName, TComponent* Instance);
void WriteComponentResFile(const String& FileName, TComponent* Instance);

// Loading several roots (or several class levels of one root) as one unit:
// between BeginGlobalLoading and EndGlobalLoading readers collect the
// components they load instead of calling Loaded; NotifyGlobalLoading calls
// Loaded on all of them.
void BeginGlobalLoading();
void NotifyGlobalLoading();
void EndGlobalLoading();

// ---------------------------------------------------------------------------
// References between components
// ---------------------------------------------------------------------------

// "A.B.C" below Root: each part an owned component's name; "Owner" names the
// component reached so far.
TComponent* FindNestedComponent(TComponent* Root, const String& NamePath);

// Roots (forms, data modules) found by name for references that cross roots.
using TFindGlobalComponent = TComponent* (*)(const String& Name);
void RegisterFindGlobalComponentProc(TFindGlobalComponent Proc);
void UnregisterFindGlobalComponentProc(TFindGlobalComponent Proc);
TComponent* FindGlobalComponent(const String& Name);

// References a reader could not resolve wait in a global list until the root
// they name exists; GlobalFixupReferences (run after every root is read)
// resolves what it can now.
void GlobalFixupReferences();
// Drops pending references held by components of Root (all of them when Root
// is null) that point into the root named RootName (any root when empty).
void RemoveFixupReferences(TComponent* Root, const String& RootName);
// Drops pending references held by Instance or by components it is root of.
void RemoveFixups(TPersistent* Instance);
// Names of the roots that pending references of Root wait for.
std::vector<String> GetFixupReferenceNames(TComponent* Root);

// ---------------------------------------------------------------------------
// Identifiers for integer values (colours, cursors, ...)
// ---------------------------------------------------------------------------
struct TIdentMapEntry {
  Integer Value;
  const char* Name;
};
using TIdentToInt = bool (*)(const String& Ident, Integer& Int);
using TIntToIdent = bool (*)(Integer Int, String& Ident);

bool IdentToInt(const String& Ident, Integer& Int, const TIdentMapEntry* Map, size_t Count);
bool IntToIdent(Integer Int, String& Ident, const TIdentMapEntry* Map, size_t Count);
template <size_t N>
bool IdentToInt(const String& Ident, Integer& Int, const TIdentMapEntry (&Map)[N]) {
  return IdentToInt(Ident, Int, Map, N);
}
template <size_t N>
bool IntToIdent(Integer Int, String& Ident, const TIdentMapEntry (&Map)[N]) {
  return IntToIdent(Int, Ident, Map, N);
}
// Integer properties of IntegerType are written as the identifier IntToIdent
// gives and read back through IdentToInt.
void RegisterIntegerConsts(PTypeInfo IntegerType, TIdentToInt IdentToIntFn, TIntToIdent IntToIdentFn);
void UnRegisterIntegerConsts(PTypeInfo IntegerType, TIdentToInt IdentToIntFn, TIntToIdent IntToIdentFn);
TIdentToInt FindIdentToInt(PTypeInfo IntegerType);
TIntToIdent FindIntToIdent(PTypeInfo IntegerType);

}  // namespace vcl

// A small XML document: a tree of named elements, each with a text value,
// name/value attributes ("properties") and child elements ("items").
//
// Reading accepts a prolog (version, encoding UTF-8, US-ASCII or ISO-8859-1;
// the text is held as UTF-8), comments, processing instructions, a document
// type declaration without an internal subset, CDATA sections (kept as
// TKxSimpleXMLElemCData children), the five predefined entities and
// character references. Anything else that is not well-formed raises
// EKxSimpleXMLError naming the line, and the document keeps what it held
// before. Elements nest at most 256 levels deep.
//
// Text. An element without child elements keeps its text exactly. In an
// element with child elements, text that is only white space (indentation)
// is dropped; other text is kept, and such an element is written without
// indentation inside it so the text comes back as it was. Line ends read as
// "\n" (XML's rule); carriage returns and other control characters are
// written as character references so they survive a round trip.
//
// Names. A character that cannot stand in an XML name at its place is
// written as _xHHHH_ (its code in hexadecimal), and so is a '_' that would
// read as the start of such a sequence; reading turns the sequences back, so
// any name (a column caption with blanks, say) round-trips.
//
// Saving a file writes a temporary file in the same folder and renames it
// over the old one, so a failed save leaves the old file as it was.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "KxComponentBase.h"

namespace kx {

VCL_DECLARE_EXCEPTION(EKxSimpleXMLError, EQuillException)

class TKxSimpleXMLElem;

// One attribute of an element.
class TKxSimpleXMLProp : public TObject {
  VCL_DECLARE_CLASS(TKxSimpleXMLProp, TObject)
 public:
  TKxSimpleXMLProp(const String& AName, const String& AValue) : FName(AName), FValue(AValue) {}
  const String& GetName() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  const String& GetValue() const { return FValue; }
  void SetValue(const String& Value) { FValue = Value; }
  // The value as a number; Default when it is no integer.
  Int64 GetIntValue(Int64 Default = 0) const;
  void SetIntValue(Int64 Value);
  // "True"/"False" (any case) or a number (non-zero is True); Default otherwise.
  bool GetBoolValue(bool Default = false) const;
  void SetBoolValue(bool Value);

 private:
  String FName;
  String FValue;
};

// The attributes of an element, in the order they were added. Names are
// compared exactly (XML names are case-sensitive).
class TKxSimpleXMLProps : public TObject {
  VCL_DECLARE_CLASS(TKxSimpleXMLProps, TObject)
 public:
  TKxSimpleXMLProps() = default;
  TKxSimpleXMLProps(const TKxSimpleXMLProps&) = delete;
  TKxSimpleXMLProps& operator=(const TKxSimpleXMLProps&) = delete;

  // Adds an attribute. A name already present gets the new value instead
  // (an element cannot carry one attribute twice).
  TKxSimpleXMLProp* Add(const String& Name, const String& Value);
  TKxSimpleXMLProp* Add(const String& Name, const char* Value) { return Add(Name, String(Value)); }
  TKxSimpleXMLProp* Add(const String& Name, Integer Value) { return Add(Name, Int64(Value)); }
  TKxSimpleXMLProp* Add(const String& Name, Int64 Value);
  TKxSimpleXMLProp* Add(const String& Name, bool Value);

  Integer Count() const { return Integer(FItems.size()); }
  // Raises EKxSimpleXMLError for an index outside 0..Count-1.
  TKxSimpleXMLProp* Item(Integer Index) const;
  // nullptr when there is none of that name.
  TKxSimpleXMLProp* ItemNamed(const String& Name) const;
  // The value of the named attribute, or Default when there is none (or,
  // for the typed forms, when its text does not read as that type).
  String Value(const String& Name, const String& Default = String()) const;
  Int64 IntValue(const String& Name, Int64 Default = 0) const;
  bool BoolValue(const String& Name, bool Default = false) const;

  void Delete(Integer Index);
  // Does nothing when there is none of that name.
  void Delete(const String& Name);
  void Clear() { FItems.clear(); }

 private:
  std::vector<std::unique_ptr<TKxSimpleXMLProp>> FItems;
};

// The child elements of an element, in document order.
class TKxSimpleXMLElems : public TObject {
  VCL_DECLARE_CLASS(TKxSimpleXMLElems, TObject)
 public:
  explicit TKxSimpleXMLElems(TKxSimpleXMLElem* AParent) : FParent(AParent) {}
  TKxSimpleXMLElems(const TKxSimpleXMLElems&) = delete;
  TKxSimpleXMLElems& operator=(const TKxSimpleXMLElems&) = delete;

  // Appends a new element of that name (with that text).
  TKxSimpleXMLElem* Add(const String& Name);
  TKxSimpleXMLElem* Add(const String& Name, const String& Value);
  TKxSimpleXMLElem* Add(const String& Name, const char* Value) { return Add(Name, String(Value)); }
  TKxSimpleXMLElem* Add(const String& Name, Integer Value) { return Add(Name, Int64(Value)); }
  TKxSimpleXMLElem* Add(const String& Name, Int64 Value);
  TKxSimpleXMLElem* Add(const String& Name, bool Value);
  // Appends a CDATA section holding Value.
  TKxSimpleXMLElem* AddCData(const String& Value);

  Integer Count() const { return Integer(FItems.size()); }
  // Raises EKxSimpleXMLError for an index outside 0..Count-1.
  TKxSimpleXMLElem* Item(Integer Index) const;
  // The first element of that name; nullptr when there is none.
  TKxSimpleXMLElem* ItemNamed(const String& Name) const;
  // The text of the first element of that name, or Default.
  String Value(const String& Name, const String& Default = String()) const;
  Int64 IntValue(const String& Name, Int64 Default = 0) const;
  bool BoolValue(const String& Name, bool Default = false) const;

  // Frees the element at Index (with its children).
  void Delete(Integer Index);
  // Frees the first element of that name; nothing when there is none.
  void Delete(const String& Name);
  void Clear() { FItems.clear(); }

 private:
  friend class TKxSimpleXMLParser;
  TKxSimpleXMLElem* Append(std::unique_ptr<TKxSimpleXMLElem> Elem);
  TKxSimpleXMLElem* FParent;
  std::vector<std::unique_ptr<TKxSimpleXMLElem>> FItems;
};

class TKxSimpleXMLElem : public TObject {
  VCL_DECLARE_CLASS(TKxSimpleXMLElem, TObject)
 public:
  explicit TKxSimpleXMLElem(const String& AName = String());
  ~TKxSimpleXMLElem() override;
  TKxSimpleXMLElem(const TKxSimpleXMLElem&) = delete;
  TKxSimpleXMLElem& operator=(const TKxSimpleXMLElem&) = delete;

  const String& GetName() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  const String& GetValue() const { return FValue; }
  void SetValue(const String& Value) { FValue = Value; }
  Int64 GetIntValue(Int64 Default = 0) const;
  void SetIntValue(Int64 Value);
  bool GetBoolValue(bool Default = false) const;
  void SetBoolValue(bool Value);

  TKxSimpleXMLElems* GetItems() const { return FItems.get(); }
  TKxSimpleXMLProps* GetProperties() const { return FProps.get(); }
  // The element holding this one in its items; nullptr for a root.
  TKxSimpleXMLElem* GetParent() const { return FParent; }

  // Empties the element: text, attributes and children (the name stays).
  void Clear();

 private:
  friend class TKxSimpleXMLElems;
  String FName;
  String FValue;
  TKxSimpleXMLElem* FParent = nullptr;
  std::unique_ptr<TKxSimpleXMLElems> FItems;
  std::unique_ptr<TKxSimpleXMLProps> FProps;
};

// A CDATA section among an element's items: no name, the section's text as
// its value, never attributes or children of its own when written.
class TKxSimpleXMLElemCData : public TKxSimpleXMLElem {
  VCL_DECLARE_CLASS(TKxSimpleXMLElemCData, TKxSimpleXMLElem)
 public:
  explicit TKxSimpleXMLElemCData(const String& AValue = String()) { SetValue(AValue); }
};

// sxoAutoCreate: LoadFromFile of a file that does not exist gives an empty
// document instead of an error. sxoAutoIndent: elements are written one per
// line, indented with IndentString per level; without it the root element
// is written on one line.
enum TKxSimpleXMLOption { sxoAutoCreate, sxoAutoIndent };
VCL_DECLARE_ENUM(TKxSimpleXMLOption)
using TKxSimpleXMLOptions = Set<TKxSimpleXMLOption>;
VCL_DECLARE_SET(TKxSimpleXMLOptions)

class TKxSimpleXML : public TKxComponent {
  VCL_DECLARE_CLASS(TKxSimpleXML, TKxComponent)
 public:
  explicit TKxSimpleXML(TComponent* AOwner = nullptr);
  ~TKxSimpleXML() override;

  TKxSimpleXMLElem* GetRoot() const { return FRoot.get(); }

  // The prolog: "1.0" and "UTF-8" until a load says otherwise. The text is
  // always written as UTF-8, so the encoding only takes UTF-8 (any case);
  // another raises EKxSimpleXMLError. A version is "1." and digits.
  const String& GetVersion() const { return FVersion; }
  void SetVersion(const String& Value);
  const String& GetEncoding() const { return FEncoding; }
  void SetEncoding(const String& Value);

  // The file that LoadFromFile and SaveToFile use when given no name.
  const String& GetFileName() const { return FFileName; }
  void SetFileName(const String& Value) { FFileName = Value; }
  const String& GetIndentString() const { return FIndentString; }
  void SetIndentString(const String& Value) { FIndentString = Value; }
  TKxSimpleXMLOptions GetOptions() const { return FOptions; }
  void SetOptions(TKxSimpleXMLOptions Value) { FOptions = Value; }

  // Replace the document. A failure raises EKxSimpleXMLError (malformed
  // text) or the stream's or file system's error, and keeps the document.
  void LoadFromString(const String& Text);
  void LoadFromStream(TStream* Stream);
  void LoadFromFile(const String& AFileName = String());
  // The whole document as text, prolog first. A root without a name
  // raises EKxSimpleXMLError.
  String SaveToString() const;
  void SaveToStream(TStream* Stream) const;
  void SaveToFile(const String& AFileName = String()) const;

 private:
  std::unique_ptr<TKxSimpleXMLElem> FRoot;
  String FVersion = "1.0";
  String FEncoding = "UTF-8";
  String FFileName;
  String FIndentString = "  ";
  TKxSimpleXMLOptions FOptions{sxoAutoIndent};
};

// Text with '&', '<', '>', '"' and '\'' written as entities and control
// characters (carriage return included) as character references: safe in
// element text and in attribute values. The document escapes what it writes
// on its own: names, texts and attribute values given to it are plain text
// and must not be encoded first (they would come back encoded).
String XMLEncode(const String& S);
// Turns entities and character references back; raises EKxSimpleXMLError
// for an unknown entity or a reference to a character XML cannot hold.
String XMLDecode(const String& S);

// The element model under the names other code knows it by.
using TZebSimpleXMLElem = TKxSimpleXMLElem;
using TZebSimpleXMLElems = TKxSimpleXMLElems;
using TZebSimpleXMLProp = TKxSimpleXMLProp;
using TZebSimpleXMLProps = TKxSimpleXMLProps;
using TZebSimpleXMLElemCData = TKxSimpleXMLElemCData;

}  // namespace kx

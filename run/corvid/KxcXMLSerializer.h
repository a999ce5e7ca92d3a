// Writes the published properties of an object as XML, reads such XML back
// into an object and writes a DTD of the element structure.
//
// Property names are the tag names; nested persistent objects become nested
// elements, string lists their comma text, collections lists of item
// elements named after the item class. Tags carry no attributes.
#pragma once

#include <memory>

#include "Classes.h"
#include "KxComponentBase.h"

namespace kx {
using namespace vcl;

class XMLSerializerException : public Exception {
  VCL_DECLARE_CLASS(XMLSerializerException, Exception)
 public:
  using Exception::Exception;
  XMLSerializerException() = default;
  Exception* Clone() const override { return new XMLSerializerException(*this); }
  [[noreturn]] void Raise() const override { throw *this; }
};
VCL_DECLARE_EXCEPTION(EKxcXMLSerializerException, Exception)
VCL_DECLARE_EXCEPTION(EKxcXMLOpenTagNotFoundException, XMLSerializerException)
VCL_DECLARE_EXCEPTION(EKxcXMLCloseTagNotFoundException, XMLSerializerException)
VCL_DECLARE_EXCEPTION(EKxcXMLUnknownPropertyException, XMLSerializerException)

using TOnGetXMLHeader = TEvent<void(TObject* Sender, String& Value)>;
// Sees the whole text before it is read; may change it in place.
using TBeforeParsingEvent = TEvent<void(TObject* Sender, String& Buffer)>;

// Text an XML document can hold: a byte sequence that is not UTF-8 and a
// control character XML does not allow each become U+FFFD.
String KxcXmlText(const String& S);

class TKxcXMLSerializer : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcXMLSerializer, TKxComponent)
 public:
  explicit TKxcXMLSerializer(TComponent* AOwner);

  void Serialize(TObject* Obj, TStream* Stream);
  void DeSerialize(TObject* Obj, TStream* Stream);
  void GenerateDTD(TObject* Obj, TStream* Stream);
  // Raises an exception of ExceptionClass (one of the reading errors) with
  // the serializer's message form when Condition is false.
  enum TErrorKind { ekOpenTag, ekCloseTag, ekUnknownProperty, ekGeneral };
  static void Check(bool Condition, const String& Msg, TErrorKind Kind);

  bool GetGenerateFormattedXML() const { return FGenerateFormattedXML; }
  void SetGenerateFormattedXML(bool V) { FGenerateFormattedXML = V; }
  bool GetExcludeEmptyValues() const { return FExcludeEmptyValues; }
  void SetExcludeEmptyValues(bool V) { FExcludeEmptyValues = V; }
  bool GetExcludeDefaultValues() const { return FExcludeDefaultValues; }
  void SetExcludeDefaultValues(bool V) { FExcludeDefaultValues = V; }
  bool GetReplaceReservedSymbols() const { return FReplaceReservedSymbols; }
  void SetReplaceReservedSymbols(bool V) { FReplaceReservedSymbols = V; }
  bool GetStrongConformity() const { return FStrongConformity; }
  void SetStrongConformity(bool V) { FStrongConformity = V; }
  bool GetIgnoreUnknownTags() const { return FIgnoreUnknownTags; }
  void SetIgnoreUnknownTags(bool V) { FIgnoreUnknownTags = V; }
  bool GetWrapCollections() const { return FWrapCollections; }
  void SetWrapCollections(bool V) { FWrapCollections = V; }

  // XML is outside input. Reading sets the properties of Obj and of the
  // persistent objects it holds, never those of other components it
  // references (only sub-components it owns are parts of it); references are
  // neither written nor declared. Properties that name files, folders,
  // databases, SQL text, connections or commands (the language loader's
  // guarded names) are read only when the host lists them here, by name
  // ("SQL") or class and name ("TQuery.SQL"), as for the language loader.
  TStringList* AllowedProperties() const { return FAllowed.get(); }

  TOnGetXMLHeader OnGetXMLHeader;
  TBeforeParsingEvent BeforeParsing;

 private:
  struct TWriter;
  struct TReader;
  bool FGenerateFormattedXML = true;
  bool FExcludeEmptyValues = false;
  bool FExcludeDefaultValues = false;
  bool FReplaceReservedSymbols = false;
  bool FStrongConformity = true;
  bool FIgnoreUnknownTags = false;
  bool FWrapCollections = true;
  std::unique_ptr<TStringList> FAllowed = std::make_unique<TStringList>();
  bool MaySet(TObject* Obj, PPropInfo P) const;
};

}  // namespace kx

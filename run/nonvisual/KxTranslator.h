// Translating a running user interface from an XML language file, and
// writing the language file of a component tree. The file sets published
// integer, enumeration, text and set properties, string-list lines, tree
// node and list-item texts and collection items through the type
// information, and fills string variables a TKxTranslatorStrings has bound.
//
// The loading members report whether they worked (false, with LastError
// telling why) where the file's own failures are not raised. An attribute
// naming an enumeration value the enumeration lacks leaves the property as
// it was. AllowedProperties, when it holds names, limits what a file may
// set to those properties (a file from elsewhere then cannot reach a
// property nobody meant to translate).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "KxComponentBase.h"

namespace vcl {
class TCustomForm;
}

namespace kx {
using namespace vcl;

class TKxSimpleXML;
class TKxSimpleXMLElem;

class TKxTranslatorStrings : public TKxComponent {
  VCL_DECLARE_CLASS(TKxTranslatorStrings, TKxComponent)
 public:
  explicit TKxTranslatorStrings(TComponent* AOwner);
  ~TKxTranslatorStrings() override;
  // Binds Name to Variable, which must live as long as the binding.
  Integer Add(const String& Name, String& Variable);
  Integer IndexOf(const String& Name) const;
  Integer GetCount() const { return Integer(FItems.size()); }
  String GetString(Integer Index) const;
  String GetValue(Integer Index) const;
  // Raises EListError outside 0..Count-1.
  void SetString(Integer Index, const String& Value);

 private:
  struct TBinding {
    String Name;
    String* Variable;
  };
  std::vector<TBinding> FItems;
};

class TKxTranslator : public TKxComponent {
  VCL_DECLARE_CLASS(TKxTranslator, TKxComponent)
 public:
  explicit TKxTranslator(TComponent* AOwner);
  ~TKxTranslator() override;

  String ComponentToXML(TComponent* AComponent, bool Recurse);

  // Load the document and translate the application; false when loading or
  // translating failed (LastError says why).
  bool Translate(const String& FileName);
  bool Translate(TStream* Stream);
  bool TranslateString(const String& S);
  bool TranslateScreen(const String& FileName);
  bool TranslateScreen(TStream* Stream);
  bool TranslateScreenString(const String& S);
  bool Translate(const String& FileName, TCustomForm* Form);
  // These raise a loading failure.
  void Translate(TStream* Stream, TCustomForm* Form);
  void TranslateString(const String& S, TCustomForm* Form);
  // With the document as loaded.
  void Translate(TCustomForm* Form);
  String Translate(const String& Category, const String& Item);

  virtual TKxSimpleXMLElem* FindItemNamed(TKxSimpleXMLElem* Elem, const String& Name, bool Deep);
  virtual void TranslateComponent(TComponent* AComponent, TKxSimpleXMLElem* Elem);

  static bool IsObject(TClass AClass, const String& ClassName);
  void SkipProperty(TClass AClass, const String& PropName);
  void SkipClass(TClass AClass) { SkipProperty(AClass, String()); }
  void UnskipProperty(TClass AClass, const String& PropName);
  void UnskipClass(TClass AClass) { UnskipProperty(AClass, String()); }
  void ClearSkipList();
  bool InSkipList(TClass AClass);
  bool InSkipList(const TObject* Obj) { return Obj && InSkipList(Obj->ClassType()); }
  bool InSkipList(TClass AClass, const String& PropName);
  bool InSkipList(const TObject* Obj, const String& PropName) {
    return Obj && InSkipList(Obj->ClassType(), PropName);
  }
  // The classes of the skip list in its order (for inspection).
  std::vector<TClass> SkipListClasses() const;

  TKxSimpleXML* Document() const { return FXML.get(); }
  const String& LastError() const { return FLastError; }
  TStringList* AllowedProperties() const { return FAllowed.get(); }

 private:
  struct TSkipEntry {
    TClass Class;
    std::vector<String> Names;  // sorted, compared without regard to case
  };
  void WriteObject(TObject* Obj, TKxSimpleXMLElem* Elem, bool Recurse);
  void ApplyAttributes(TObject* Obj, TKxSimpleXMLElem* Elem);
  void ApplyNested(TObject* Obj, TKxSimpleXMLElem* Elem);
  void ApplyCollection(TObject* Coll, TKxSimpleXMLElem* Elem);
  void ApplyStrings(TObject* List, TKxSimpleXMLElem* Elem);
  void ApplyTreeNodes(TObject* Nodes, TKxSimpleXMLElem* Elem);
  void ApplyListItems(TObject* Items, TKxSimpleXMLElem* Elem);
  bool Allowed(const String& PropName) const;
  bool Load(const std::function<void()>& Loader);
  void TranslateApplication();
  bool Fail(const String& Why);

  std::unique_ptr<TKxSimpleXML> FXML;
  std::unique_ptr<std::vector<TSkipEntry>> FSkipList;
  std::unique_ptr<TStringList> FAllowed;
  String FLastError;
};

}  // namespace kx

// A small XML object model: element nodes with attributes and one text value
// each, a document that reads and writes XML text through tag lines, and two
// ways of finding nodes (name paths and selection patterns).
//
// Reading follows XML 1.0 (expat underneath): entities and character
// references are decoded, comments, processing instructions and the
// document type are skipped, and malformed text raises EKxXMLError without
// touching the tree. A document may hold several top-level elements and text
// outside them, as the writer produces them.
#pragma once

#include "Classes.h"
#include "KxTypes.h"
#include "Variants.h"

namespace kx {

// Malformed XML text, a name or text the writer cannot put into XML, or a
// name path that cannot be forced.
VCL_DECLARE_EXCEPTION(EKxXMLError, EQuillException)

enum TKxXMLValueType { xvtString, xvtCDATA };
VCL_DECLARE_ENUM(TKxXMLValueType)

enum TKxXMLFilterOperator {
  xfoNOP, xfoEQ, xfoIEQ, xfoNE, xfoINE, xfoGE, xfoIGE, xfoLE, xfoILE, xfoGT, xfoIGT, xfoLT, xfoILT
};
VCL_DECLARE_ENUM(TKxXMLFilterOperator)

class TKxXMLNode;

class TKxXMLAttribute : public TObject {
  VCL_DECLARE_CLASS(TKxXMLAttribute, TObject)
 public:
  TKxXMLAttribute(TKxXMLNode* AParent, const String& AName, const Variant& AValue);
  // Leaves its node's list when freed on its own.
  ~TKxXMLAttribute() override;
  TKxXMLAttribute(const TKxXMLAttribute&) = delete;
  TKxXMLAttribute& operator=(const TKxXMLAttribute&) = delete;

  // ' name="value"', the value escaped for XML.
  String Document() const;

  String Name;
  Variant Value;
  TKxXMLNode* Parent;
};

// One condition of a selection step.
class TKxXMLFilterAtom : public TObject {
  VCL_DECLARE_CLASS(TKxXMLFilterAtom, TObject)
 public:
  String Value;
  String Name;
  TKxXMLFilterOperator FilterOperator = xfoNOP;
  bool AttributeFilter = false;
};

// One step of a selection pattern: a name and its conditions.
class TKxXMLFilter : public TObject {
  VCL_DECLARE_CLASS(TKxXMLFilter, TObject)
 public:
  explicit TKxXMLFilter(const String& Text);
  ~TKxXMLFilter() override;
  TKxXMLFilter(const TKxXMLFilter&) = delete;
  TKxXMLFilter& operator=(const TKxXMLFilter&) = delete;
  void Initialize(const String& Text);
  TKxXMLFilterAtom* Condition(Integer I) const { return static_cast<TKxXMLFilterAtom*>(Conditions[I]); }

  String Name;
  TList Conditions;  // of TKxXMLFilterAtom, owned
};

class TKxXMLNode : public TObject {
  VCL_DECLARE_CLASS(TKxXMLNode, TObject)
 public:
  // Does not enter itself into the parent's list.
  TKxXMLNode(const String& AName, const Variant& AValue, TKxXMLNode* AParentNode);
  // Frees the children and attributes; a node still in its parent's list
  // leaves it.
  ~TKxXMLNode() override;
  TKxXMLNode(const TKxXMLNode&) = delete;
  TKxXMLNode& operator=(const TKxXMLNode&) = delete;
  // Nodes come from slabs of their own: a document of a million nodes is
  // made and freed without a trip through the general heap for each one.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;

  TKxXMLNode* Node(Integer I) const { return static_cast<TKxXMLNode*>(Nodes[I]); }
  TKxXMLAttribute* Attribute(Integer I) const { return static_cast<TKxXMLAttribute*>(Attributes[I]); }

  TKxXMLNode* AddNode(const String& AName, const Variant& AValue);
  // A child from a start tag's content: the name, then name="value" pairs
  // (values with their references decoded).
  TKxXMLNode* AddNodeEx(const String& Text, const Variant& AValue);
  TKxXMLAttribute* AddAttribute(const String& AName, const Variant& AValue);
  TKxXMLNode* GetNamedNode(const String& AName) const;
  TKxXMLAttribute* GetNamedAttribute(const String& AName) const;
  Variant GetAttributeValue(const String& AName) const;  // Null when missing
  void ClearNodes();
  void ClearAttributes();
  void DeleteNode(Integer Index);       // an index outside the list is ignored
  void DeleteAttribute(Integer Index);  // likewise
  TKxXMLNode* RemoveChildNode(TKxXMLNode* ANode);
  TKxXMLNode* FirstChild() const;
  TKxXMLNode* LastChild() const;
  TKxXMLNode* NextSibling() const;
  TKxXMLNode* PreviousSibling() const;
  bool HasChildNodes() const { return Nodes.Count() > 0; }
  // Both refuse (nil, nothing moved) a move under the node itself or one of
  // its descendants.
  TKxXMLNode* MoveInsertNode(TKxXMLNode* ANode);
  TKxXMLNode* MoveAddNode(TKxXMLNode* ANode);
  TKxXMLNode* CloneNode() const;
  void GetNodeNames(TStrings* List) const;
  void GetAttributeNames(TStrings* List) const;
  String GetNodePath() const;
  String GetNameSpace() const;
  TKxXMLNode* FindNamedNode(const String& AName) const;
  void FindNamedNodes(const String& AName, TList* List) const;
  void GetAllNodes(TList* List) const;
  void FindNamedAttributes(const String& AName, TList* List) const;
  void MatchPattern(const String& Pattern, TList* List) const {}

  // The node as XML text, indented by 2 x Level spaces; raises EKxXMLError
  // for a name or text XML cannot hold.
  String Document(Integer Level) const;
  // Document(Level) appended to Out.
  void WriteTo(String& Out, Integer Level) const;
  String Process(Integer Level, TKxXMLNode* ANode) const;
  String TransformNode(TKxXMLNode* ANode) const;

  // Name paths: "a/b[1]/c", "[end]" or "[-1]" for the last of a name.
  TKxXMLNode* GetNamePathNode(const String& Path);
  // Creates what is missing ("+name" always appends); an empty step raises
  // EKxXMLError before anything is created.
  TKxXMLNode* ForceNamePathNode(const String& Path);
  TKxXMLAttribute* ForceNamePathNodeAttribute(const String& Path, const String& AName, const Variant& AValue);
  TKxXMLAttribute* GetNamePathNodeAttribute(const String& Path, const String& AName);
  void DeleteNamePathNode(const String& Path);
  void DeleteNamePathNodeAttribute(const String& Path, const String& AName);
  // Selection patterns: steps with conditions, "//" for a deep search.
  void SelectNodes(const String& Pattern, TList* List);
  TKxXMLNode* SelectSingleNode(const String& Pattern);
  bool MatchFilter(const TKxXMLFilter* Filter) const;

  String Name;
  Variant Value;
  TList Nodes;       // of TKxXMLNode, owned
  TList Attributes;  // of TKxXMLAttribute, owned
  TKxXMLNode* ParentNode;
  TKxXMLValueType ValueType = xvtString;

 private:
  Integer IndexInParent() const;
  mutable Integer FIndexHint = -1;
};

class TKxXMLTree : public TKxXMLNode {
  VCL_DECLARE_CLASS(TKxXMLTree, TKxXMLNode)
 public:
  explicit TKxXMLTree(const String& AName = String(), const Variant& AValue = Variant(),
                      TKxXMLNode* AParentNode = nullptr);
  ~TKxXMLTree() override;

  // Each replaces the whole content; malformed text raises EKxXMLError and
  // leaves tree and lines as they were.
  void LoadFromFile(const String& FileName);
  void LoadFromStream(TStream* Stream);
  void SetText(const String& AText);
  // Builds the tree from the tag lines in Lines.
  void ParseXML();
  // The top-level elements as XML (no root element).
  String GetText() const;
  // The same inside an element named after the tree.
  String AsText() const;
  // Both write GetText, which their loaders read back as it was.
  void SaveToFile(const String& FileName);
  void SaveToStream(TStream* Stream);

  TStrings* GetLines() const { return FLines; }
  void SetLines(TStrings* Value) { FLines->Assign(Value); }
  TStrings* Lines() const { return FLines; }

  Integer ElementCount = 0;

 private:
  void BeginParse();
  void LoadText(const String& AText);
  TStringList* FLines;
};

// Replaces the XML text held in Lines by its tag lines ("OT:", "CT:", "ET:",
// "TX:", "CD:"). Malformed text raises EKxXMLError; Lines stays as it was.
void PreProcessXML(TStrings* Lines);

// The deepest element nesting the reader accepts.
constexpr Integer KxXMLMaxDepth = 1000;

}  // namespace kx

// The schema of one database as a tree of nodes: loaded from the server's
// system tables, written to and read from a byte stream, and turned into a
// script of data-definition statements.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "KxOspreyConst.h"
#include "KxOspreyLib.h"

namespace kx {

class TKxOspreyTransaction;
class TKxOspreyStatement;
struct TMetaQueries;

enum TMetaNodeType {
  MetaNode, MetaDatabase, MetaException, MetaGenerator, MetaCheck, MetaTrigger, MetaUDF, MetaView,
  MetaProcedure, MetaRole, MetaTable, MetaBaseField, MetaUDFField, MetaField, MetaProcInField,
  MetaProcOutField, MetaTableField, MetaDomain, MetaConstraint, MetaForeign, MetaIndex, MetaPrimary,
  MetaUnique,
  // Kinds the server has beyond those above.
  MetaCollation, MetaGrant, MetaFunction, MetaPackage
};
enum TTriggerPrefix { Before, After };
enum TTriggerSuffix { Insert, Update, Delete };
using TTriggerSuffixes = Set<TTriggerSuffix>;
enum TIndexOrder { IoDescending, IoAscending };
enum TUpdateRule { Restrict, Cascade, SetNull, SetDefault };
enum TTableFieldInfo { fPrimary, fForeign, fIndice, fUnique };
using TTableFieldInfos = Set<TTableFieldInfo>;

class TMetaNode;
// A node kind: makes an empty node of that kind, appended to group
// ClassIndex of Owner when an owner is given and ClassIndex is 0 or more.
using TMetaNodeClass = TMetaNode* (*)(TMetaNode* Owner, Integer ClassIndex);

struct TNodeItem {
  std::vector<std::unique_ptr<TMetaNode>> Childs;
  TMetaNodeClass ClassID = nullptr;
};

// Builds a node of the kind and its whole subtree from a stream.
TMetaNode* CreateMetaNode(TMetaNodeClass Kind, TMetaNode* Owner, Integer ClassIndex, TStream* Stream);

class TMetaNode {
 public:
  TMetaNode(TMetaNode* AOwner, Integer ClassIndex);
  virtual ~TMetaNode();
  TMetaNode(const TMetaNode&) = delete;
  TMetaNode& operator=(const TMetaNode&) = delete;

  virtual void LoadFromStream(TStream* Stream);
  virtual void SaveToDDLNode(TStringStream* Stream) const;
  virtual const char* NodeClass() const { return "Node"; }
  virtual TMetaNodeType NodeType() const { return MetaNode; }
  virtual void SaveToStream(TStream* Stream) const;
  virtual void SaveToDDL(TStringStream* Stream) const { SaveToDDLNode(Stream); }
  // The groups a stream holds: all of them, but for the database node in a
  // stream of the plain format.
  virtual Integer StreamGroups() const { return NodeCount(); }
  // Whether the node or a node below it holds what only the extended stream
  // format carries.
  virtual bool HasExtendedData() const;
  // Whether the node or a node below it holds what only the second version
  // of the extended format carries (BOOLEAN, DECIMAL, identities, sequence
  // steps, parameter domains, key indices, NOT NULL names).
  virtual bool HasVersion3Data() const;
  // Whether the node or a node below it holds what only the fourth version
  // carries (triggers of the database, descriptions, parameter defaults).
  virtual bool HasVersion5Data() const;

  void AddClass(TMetaNodeClass ClassID);
  TMetaNode* GetItems(Integer ClassIndex, Integer Index) const;
  Integer GetCount(Integer ClassIndex) const;
  const TNodeItem& GetNodes(Integer Index) const;
  Integer NodeCount() const { return Integer(FNodeItems.size()); }
  String GetAsDDL() const;
  String GetAsDDLNode() const;
  void SaveNode(TStringStream* Stream, Integer ClassIndex, const String& Separator) const;
  static void CheckTransaction(TKxOspreyTransaction* Transaction);

  String Name;
  TMetaNode* Owner() const { return FOwner; }

 protected:
  // Empties group ClassIndex.
  void ClearGroup(Integer ClassIndex);
  // Writes each group: its count and its children.
  void SaveGroups(TStream* Stream) const;
  TMetaNode* FOwner;
  std::vector<TNodeItem> FNodeItems;
  friend TMetaNode* CreateMetaNode(TMetaNodeClass, TMetaNode*, Integer, TStream*);
};

template <class T>
TMetaNode* NewMetaNode(TMetaNode* Owner, Integer ClassIndex) {
  return new T(Owner, ClassIndex);
}

class TMetaGenerator : public TMetaNode {
 public:
  using TMetaNode::TMetaNode;
  const char* NodeClass() const override { return "Generator"; }
  TMetaNodeType NodeType() const override { return MetaGenerator; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  void LoadFromDataBase(TKxOspreyTransaction* Transaction, const String& AName);
  // The current value. Held in 64 bits; the stream keeps 32.
  Int64 Value = 0;
  // The step of each call and the value a restart goes back to; only the
  // extended stream keeps them.
  Integer Increment = 1;
  Int64 InitialValue = 0;
  bool HasVersion3Data() const override { return Increment != 1 || InitialValue != 0; }
};

class TMetaBaseField : public TMetaNode {
 public:
  using TMetaNode::TMetaNode;
  const char* NodeClass() const override { return "Field"; }
  TMetaNodeType NodeType() const override { return MetaBaseField; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  virtual void LoadFromQuery(TKxOspreyStatement* Q, TKxOspreyStatement* C);
  String ShortFieldType() const;

  Word Scale = 0;
  SmallInt Length = 0;
  SmallInt Precision = 0;
  TOspreyFieldType FieldType = uftUnKnown;
  String CharSet;
  SmallInt SegmentLength = 0;
  SmallInt SubType = 0;
  SmallInt BytesPerCharacter = 1;
  // The collation of a text field when it is not its character set's
  // default; empty otherwise.
  String Collation;
  bool HasExtendedData() const override { return !Collation.empty(); }
  // A BOOLEAN, and the sub-type of an exact number (DECIMAL).
  bool HasVersion3Data() const override {
    return FieldType == uftBoolean || (FieldType == uftNumeric && SubType == 2);
  }

 protected:
  String TypeText(bool WithCharSet) const;
};

class TMetaField : public TMetaBaseField {
 public:
  using TMetaBaseField::TMetaBaseField;
  TMetaNodeType NodeType() const override { return MetaField; }
  void LoadFromQuery(TKxOspreyStatement* Q, TKxOspreyStatement* C) override;
  void SaveToDDL(TStringStream* Stream) const override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  bool HasVersion3Data() const override {
    return !ParamDomain.empty() || !ParamColumn.empty() || ParamNotNull || TMetaBaseField::HasVersion3Data();
  }
  // Of a procedure parameter: the user domain it is declared with (empty
  // when none), whether as TYPE OF that domain, and its NOT NULL. The
  // extended stream keeps them.
  String ParamDomain;
  bool ParamTypeOf = false;
  bool ParamNotNull = false;
  // Of a parameter declared TYPE OF COLUMN: the table and the column (both
  // empty otherwise; ParamDomain is empty then).
  String ParamRelation, ParamColumn;
  // A parameter's default as the server keeps it ("= 5", "DEFAULT 'x'"),
  // empty when none; the fourth version of the extended stream keeps it.
  String ParamDefault;
  bool HasVersion5Data() const override { return !ParamDefault.empty(); }
  // The type a parameter is declared with: TYPE OF COLUMN, its domain, or
  // its own type.
  void SaveParamTypeToDDL(TStringStream* Stream) const;

 protected:
  bool IsParameter() const { return NodeType() == MetaProcInField || NodeType() == MetaProcOutField; }
};

class TMetaProcInField : public TMetaField {
 public:
  using TMetaField::TMetaField;
  const char* NodeClass() const override { return "Input parameter"; }
  TMetaNodeType NodeType() const override { return MetaProcInField; }
};

class TMetaProcOutField : public TMetaField {
 public:
  using TMetaField::TMetaField;
  const char* NodeClass() const override { return "Output parameter"; }
  TMetaNodeType NodeType() const override { return MetaProcOutField; }
};

class TMetaDomain;
class TMetaTableField : public TMetaField {
 public:
  using TMetaField::TMetaField;
  TMetaNodeType NodeType() const override { return MetaTableField; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  void LoadFromQuery(TKxOspreyStatement* Q, TKxOspreyStatement* C) override;
  TMetaDomain* Domain() const;

  String DefaultValue;
  bool NotNull = false;
  Integer DomainIndex = -1;
  TTableFieldInfos FieldInfos;
  String ComputedSource;
  // The bounds of an array column ("[1:5]"), empty for others. Read from the
  // database and written in its DDL; the stream does not keep them.
  String Dimensions;
  // The name of the field's NOT NULL constraint when it was named (not
  // INTEG_n); an identity column's kind (-1 none, 0 ALWAYS, 1 BY DEFAULT),
  // start and step. The extended stream keeps them.
  String NotNullName;
  SmallInt IdentityType = -1;
  Int64 IdentityStart = 0;
  Integer IdentityStep = 1;
  bool HasVersion3Data() const override {
    return !NotNullName.empty() || IdentityType >= 0 || TMetaField::HasVersion3Data();
  }
  // The type of a computed field with COMPUTED BY (NULL), so that the table
  // stands before the objects its expression reads; "" for other fields.
  String ComputedStub() const;
  // ALTER TABLE ... ALTER ... TYPE ... COMPUTED BY with the expression.
  void SaveComputedToDDL(TStringStream* Stream) const;
};

class TMetaDomain : public TMetaTableField {
 public:
  using TMetaTableField::TMetaTableField;
  const char* NodeClass() const override { return "Domain"; }
  TMetaNodeType NodeType() const override { return MetaDomain; }
  void SaveToDDLNode(TStringStream* Stream) const override;
  void SaveToDDL(TStringStream* Stream) const override { SaveToDDLNode(Stream); }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  bool HasExtendedData() const override { return !Check.empty() || TMetaTableField::HasExtendedData(); }
  // ALTER DOMAIN ... ADD with the check; nothing without one.
  void SaveCheckToDDL(TStringStream* Stream) const;
  // The domain's check constraint as the server keeps it ("CHECK (...)").
  String Check;
};

class TMetaUDFField : public TMetaBaseField {
 public:
  using TMetaBaseField::TMetaBaseField;
  TMetaNodeType NodeType() const override { return MetaUDFField; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  void LoadFromQuery(TKxOspreyStatement* Q, TKxOspreyStatement* C) override;
  SmallInt Position = 0;
  SmallInt Mechanism = 0;
};

class TMetaTable;
class TMetaConstraint : public TMetaNode {
 public:
  using TMetaNode::TMetaNode;
  const char* NodeClass() const override { return "Constraint"; }
  TMetaNodeType NodeType() const override { return MetaConstraint; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  TMetaTableField* GetFields(Word Index) const;
  Integer GetFieldsCount() const { return Integer(FFields.size()); }
  // Appends the field of the owning table named AName and marks it.
  void AddField(const String& AName);
  // Of a key: the index that backs it and its direction. Written as USING
  // [DESCENDING] INDEX when the index is not the one the server would
  // choose; the extended stream keeps them.
  String IndexName;
  bool IndexDescending = false;
  bool HasVersion3Data() const override { return !IndexName.empty() || IndexDescending; }

 protected:
  TMetaTable* Table() const;
  String FieldList() const;
  // " USING [DESCENDING] INDEX name" where the key needs it, else "".
  String UsingIndex() const;
  // How the constraint marks the table fields it covers.
  virtual void Mark(TMetaTableField*) const {}
  std::vector<Integer> FFields;
};

class TMetaPrimary : public TMetaConstraint {
 public:
  using TMetaConstraint::TMetaConstraint;
  const char* NodeClass() const override { return "Primary key"; }
  TMetaNodeType NodeType() const override { return MetaPrimary; }
  void SaveToDDLNode(TStringStream* Stream) const override;

 protected:
  void Mark(TMetaTableField* F) const override;
};

class TMetaUnique : public TMetaConstraint {
 public:
  using TMetaConstraint::TMetaConstraint;
  const char* NodeClass() const override { return "Unique"; }
  TMetaNodeType NodeType() const override { return MetaUnique; }
  void SaveToDDL(TStringStream* Stream) const override;

 protected:
  void Mark(TMetaTableField* F) const override;
};

class TMetaForeign : public TMetaConstraint {
 public:
  using TMetaConstraint::TMetaConstraint;
  const char* NodeClass() const override { return "Foreign"; }
  TMetaNodeType NodeType() const override { return MetaForeign; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  TMetaTable* GetForTable() const;
  TMetaTableField* GetForFields(Word Index) const;
  Integer GetForFieldsCount() const { return Integer(FForFields.size()); }

  Integer ForTable = -1;
  TUpdateRule OnDelete = Restrict;
  TUpdateRule OnUpdate = Restrict;
  std::vector<Integer> FForFields;

 protected:
  void Mark(TMetaTableField* F) const override;
};

class TMetaIndex : public TMetaConstraint {
 public:
  using TMetaConstraint::TMetaConstraint;
  const char* NodeClass() const override { return "Indice"; }
  TMetaNodeType NodeType() const override { return MetaIndex; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  bool Unique = false;
  bool Active = true;
  TIndexOrder Order = IoAscending;
  // Of an index on an expression (it has no fields then): the expression
  // as the server keeps it, in its parentheses; empty for others. The
  // fourth version of the extended stream keeps it, and such an index's
  // name.
  String Expression;
  bool HasVersion5Data() const override { return !Expression.empty(); }

 protected:
  void Mark(TMetaTableField* F) const override;
};

class TMetaCheck : public TMetaNode {
 public:
  using TMetaNode::TMetaNode;
  const char* NodeClass() const override { return "Check"; }
  TMetaNodeType NodeType() const override { return MetaCheck; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  String Constraint;
};

class TMetaTrigger : public TMetaNode {
 public:
  using TMetaNode::TMetaNode;
  const char* NodeClass() const override { return "Trigger"; }
  TMetaNodeType NodeType() const override { return MetaTrigger; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  void LoadFromQuery(TKxOspreyStatement* Q);
  static TTriggerPrefix DecodePrefix(Integer Value);
  static TTriggerSuffixes DecodeSuffixes(Integer Value);

  TTriggerPrefix Prefix = Before;
  TTriggerSuffixes Suffix;
  SmallInt Position = 0;
  bool Active = true;
  String Source;
};

// A trigger of the database itself, in its group OIDDbTrigger: run at an
// event of a connection or a transaction rather than on a table's rows.
class TMetaDbTrigger : public TMetaTrigger {
 public:
  using TMetaTrigger::TMetaTrigger;
  enum TEvent : Byte { deConnect, deDisconnect, deTransactionStart, deTransactionCommit, deTransactionRollback };
  const char* NodeClass() const override { return "Database trigger"; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  bool HasExtendedData() const override { return true; }
  bool HasVersion5Data() const override { return true; }
  TEvent Event = deConnect;
};

class TMetaTable : public TMetaNode {
 public:
  TMetaTable(TMetaNode* AOwner, Integer ClassIndex);
  const char* NodeClass() const override { return "Table"; }
  TMetaNodeType NodeType() const override { return MetaTable; }
  void SaveToDDLNode(TStringStream* Stream) const override;
  void SaveToDDL(TStringStream* Stream) const override;
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  // A global temporary table and the rows it keeps at a commit; the
  // fourth version of the extended stream carries it.
  enum TTemporary : Byte { ttNone, ttDeleteRows, ttPreserveRows };
  TTemporary Temporary = ttNone;

  TMetaTableField* FindFieldName(const String& AName) const;
  Integer FindFieldIndex(const String& AName) const;
  TMetaTableField* GetFields(Integer I) const;
  Integer GetFieldsCount() const { return GetCount(OIDTableField); }
  TMetaPrimary* GetPrimary(Integer I) const;
  Integer GetPrimaryCount() const { return GetCount(OIDPrimary); }
  TMetaForeign* GetForeign(Integer I) const;
  Integer GetForeignCount() const { return GetCount(OIDForeign); }
  TMetaTrigger* GetTriggers(Integer I) const;
  Integer GetTriggersCount() const { return GetCount(OIDTableTrigger); }
  TMetaUnique* GetUniques(Integer I) const;
  Integer GetUniquesCount() const { return GetCount(OIDUnique); }
  TMetaIndex* GetIndices(Integer I) const;
  Integer GetIndicesCount() const { return GetCount(OIDIndex); }
  TMetaCheck* GetChecks(Integer I) const;
  Integer GetChecksCount() const { return GetCount(OIDCheck); }
};

class TMetaView : public TMetaNode {
 public:
  TMetaView(TMetaNode* AOwner, Integer ClassIndex);
  const char* NodeClass() const override { return "View"; }
  TMetaNodeType NodeType() const override { return MetaView; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  void SaveToDDL(TStringStream* Stream) const override;
  // The view's own row (name, source); its children are read by the
  // database's load.
  void LoadFromQuery(TKxOspreyStatement* Q);
  TMetaField* GetFields(Integer I) const;
  Integer GetFieldsCount() const { return GetCount(OIDViewFields); }
  TMetaTrigger* GetTriggers(Integer I) const;
  Integer GetTriggersCount() const { return GetCount(OIDViewTrigers); }
  String Source;
};

class TMetaProcedure : public TMetaNode {
 public:
  TMetaProcedure(TMetaNode* AOwner, Integer ClassIndex);
  const char* NodeClass() const override { return "Procedure"; }
  TMetaNodeType NodeType() const override { return MetaProcedure; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  void LoadFromQuery(TKxOspreyStatement* Q);
  void InternalSaveToDDL(TStringStream* Stream, const String& Verb) const;
  void SaveToPostDDL(TStringStream* Stream) const;
  void SaveToAlterDDL(TStringStream* Stream) const;
  TMetaProcInField* GetInputFields(Integer I) const;
  Integer GetInputFieldsCount() const { return GetCount(OIDProcFieldIn); }
  TMetaProcOutField* GetOutputFields(Integer I) const;
  Integer GetOutputFieldsCount() const { return GetCount(OIDProcFieldOut); }
  String Source;
};

class TMetaException : public TMetaNode {
 public:
  using TMetaNode::TMetaNode;
  const char* NodeClass() const override { return "Exception"; }
  TMetaNodeType NodeType() const override { return MetaException; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  void LoadFromQuery(TKxOspreyStatement* Q);
  String Message;
  Integer Number = 0;
};

class TMetaUDF : public TMetaNode {
 public:
  TMetaUDF(TMetaNode* AOwner, Integer ClassIndex);
  const char* NodeClass() const override { return "UDF"; }
  TMetaNodeType NodeType() const override { return MetaUDF; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  void LoadFromQuery(TKxOspreyStatement* Q);
  TMetaUDFField* GetFields(Integer I) const;
  Integer GetFieldsCount() const { return GetCount(OIDUDFField); }
  String Module;
  String Entry;
  SmallInt Return = 0;
};

class TMetaRole : public TMetaNode {
 public:
  using TMetaNode::TMetaNode;
  const char* NodeClass() const override { return "Role"; }
  TMetaNodeType NodeType() const override { return MetaRole; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  void LoadFromQuery(TKxOspreyStatement* Q);
  String OwnerName;
};

// A collation made in the database (CREATE COLLATION).
class TMetaCollation : public TMetaNode {
 public:
  using TMetaNode::TMetaNode;
  const char* NodeClass() const override { return "Collation"; }
  TMetaNodeType NodeType() const override { return MetaCollation; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  bool HasExtendedData() const override { return true; }
  String CharSet;
  // The collation it derives from.
  String Base;
  // Bit 0 pad space, bit 1 case insensitive, bit 2 accent insensitive.
  SmallInt Attributes = 0;
  String SpecificAttributes;
};

// One privilege granted to one user, role or object. Name is the object the
// privilege is on (the role, for a role's membership).
class TMetaGrant : public TMetaNode {
 public:
  using TMetaNode::TMetaNode;
  const char* NodeClass() const override { return "Grant"; }
  TMetaNodeType NodeType() const override { return MetaGrant; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  bool HasExtendedData() const override { return true; }
  // The server's letter: S, I, U, D, R (on tables and views), X (execute),
  // G (usage), M (role membership), and C, L, O (to make, alter or drop
  // objects of a kind: Name is then the kind's SQL$ name, such as
  // SQL$TABLES; the fourth version of the extended stream keeps these).
  char Privilege = 'S';
  bool HasVersion5Data() const override { return Privilege == 'C' || Privilege == 'L' || Privilege == 'O'; }
  // The server's object types: of the object (0 relation, 5 procedure,
  // 7 exception, 13 role, 14 generator) and of the grantee (1 view,
  // 2 trigger, 5 procedure, 8 user, 13 role).
  SmallInt ObjectType = 0;
  String Field;
  String Grantee;
  SmallInt GranteeType = 8;
  // 1 with grant option, 2 with admin option.
  SmallInt Option = 0;
};

// A function written in SQL: its parameters in group 0 (OIDProcFieldIn),
// its result, one field without name, in group 1 (OIDProcFieldOut).
class TMetaFunction : public TMetaNode {
 public:
  TMetaFunction(TMetaNode* AOwner, Integer ClassIndex);
  const char* NodeClass() const override { return "Function"; }
  TMetaNodeType NodeType() const override { return MetaFunction; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  void SaveToDDLNode(TStringStream* Stream) const override;
  bool HasExtendedData() const override { return true; }
  void InternalSaveToDDL(TStringStream* Stream, const String& Verb) const;
  // CREATE with a body that returns NULL, so that objects calling the
  // function compile before its body arrives.
  void SaveToPostDDL(TStringStream* Stream) const;
  void SaveToAlterDDL(TStringStream* Stream) const;
  TMetaProcInField* GetInputFields(Integer I) const;
  Integer GetInputFieldsCount() const { return GetCount(OIDProcFieldIn); }
  TMetaProcOutField* GetResult() const;
  String Source;
  bool Deterministic = false;
};

// A package: its header (the declarations) and its body as the server keeps
// them, each from BEGIN to END.
class TMetaPackage : public TMetaNode {
 public:
  using TMetaNode::TMetaNode;
  const char* NodeClass() const override { return "Package"; }
  TMetaNodeType NodeType() const override { return MetaPackage; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  // CREATE PACKAGE with the header.
  void SaveToDDLNode(TStringStream* Stream) const override;
  // CREATE PACKAGE BODY; nothing for a package without body.
  void SaveBodyToDDL(TStringStream* Stream) const;
  bool HasExtendedData() const override { return true; }
  String Header;
  String Body;
};

// The description of one object (COMMENT ON), in the database's group
// OIDDescription. Name is the object's name (empty for the database), Part
// the column's or parameter's name for those kinds (dkParameter is a
// procedure's).
class TMetaDescription : public TMetaNode {
 public:
  using TMetaNode::TMetaNode;
  enum TKind : Byte {
    dkDatabase, dkTable, dkView, dkColumn, dkDomain, dkProcedure, dkParameter, dkTrigger, dkException,
    dkGenerator, dkExternalFunction, dkFunction, dkRole, dkIndex, dkCollation, dkPackage, dkFunctionParameter
  };
  const char* NodeClass() const override { return "Description"; }
  void LoadFromStream(TStream* Stream) override;
  void SaveToStream(TStream* Stream) const override;
  // COMMENT ON kind name IS 'text'.
  void SaveToDDLNode(TStringStream* Stream) const override;
  bool HasExtendedData() const override { return true; }
  bool HasVersion5Data() const override { return true; }
  TKind Kind = dkTable;
  String Part;
  String Text;
};

class TMetaDataBase : public TMetaNode {
 public:
  // The database kind never has an owner, whatever is passed.
  explicit TMetaDataBase(TMetaNode* AOwner = nullptr, Integer ClassIndex = -1);
  // Builds a whole tree from a stream.
  static std::unique_ptr<TMetaDataBase> FromStream(TStream* Stream);
  const char* NodeClass() const override { return "Database"; }
  TMetaNodeType NodeType() const override { return MetaDatabase; }
  // The whole schema script. Raises when a source from the database would
  // end its own statement and add others to the script.
  void SaveToDDL(TStringStream* Stream) const override;
  void LoadFromDatabase(TKxOspreyTransaction* Transaction);

  TMetaTable* FindTableName(const String& AName) const;
  Integer FindTableIndex(const String& AName) const;
  Integer FindDomainIndex(const String& AName) const;
  TMetaProcedure* FindProcName(const String& AName) const;

  TMetaDomain* GetDomains(Integer I) const;
  Integer GetDomainsCount() const { return GetCount(OIDDomain); }
  TMetaTable* GetTables(Integer I) const;
  Integer GetTablesCount() const { return GetCount(OIDTable); }
  TMetaView* GetViews(Integer I) const;
  Integer GetViewsCount() const { return GetCount(OIDView); }
  TMetaProcedure* GetProcedures(Integer I) const;
  Integer GetProceduresCount() const { return GetCount(OIDProcedure); }
  TMetaGenerator* GetGenerators(Integer I) const;
  Integer GetGeneratorsCount() const { return GetCount(OIDGenerator); }
  TMetaException* GetExceptions(Integer I) const;
  Integer GetExceptionsCount() const { return GetCount(OIDException); }
  TMetaUDF* GetUDFS(Integer I) const;
  Integer GetUDFSCount() const { return GetCount(OIDUDF); }
  TMetaRole* GetRoles(Integer I) const;
  Integer GetRolesCount() const { return GetCount(OIDRole); }
  TMetaCollation* GetCollations(Integer I) const;
  Integer GetCollationsCount() const { return GetCount(OIDCollation); }
  TMetaGrant* GetGrants(Integer I) const;
  Integer GetGrantsCount() const { return GetCount(OIDGrant); }
  TMetaFunction* GetFunctions(Integer I) const;
  Integer GetFunctionsCount() const { return GetCount(OIDFunction); }
  TMetaPackage* GetPackages(Integer I) const;
  Integer GetPackagesCount() const { return GetCount(OIDPackage); }
  TMetaDbTrigger* GetDbTriggers(Integer I) const;
  Integer GetDbTriggersCount() const { return GetCount(OIDDbTrigger); }
  TMetaDescription* GetDescriptions(Integer I) const;
  Integer GetDescriptionsCount() const { return GetCount(OIDDescription); }

  // A tree with collations, grants, domain checks or field collations is
  // written in the extended format: a header, then each field record
  // followed by its collation, each domain by its check, and the database's
  // eight groups followed by its collations and grants. Any other tree is
  // written in the plain format. Both read back.
  void SaveToStream(TStream* Stream) const override;
  Integer StreamGroups() const override;

  TOIDDatabases Objects = AllOIDDatabases;
  TOIDTables Tables = AllOIDTables;
  TOIDViews Views = AllOIDViews;
  TOIDProcedures Procedures = AllOIDProcedures;
  TOIDUDFs UDFs = AllOIDUDFs;
  bool SysInfos = false;
  TOIDDatabaseExtras Extras = AllOIDDatabaseExtras;
  // Objects of the database the tree does not hold ("TRIGGER T" on DDL
  // statements), found by
  // the load so that the DDL says what it leaves out. Not in the stream.
  std::vector<String> Omitted;

 private:
  struct TStatementEnd {
    Int64 Position;
    Integer Count;
  };
  void WriteSchema(TStringStream* Stream, std::vector<TStatementEnd>& Ends) const;
  void OrderViewsByDependency(TMetaQueries& Q);
  void LoadDescriptions(TMetaQueries& Q);
};

// The database node above a node, or none.
TMetaDataBase* MetaDataBaseOf(const TMetaNode* Node);

// A name as the statements of a script take it: as it stands when it is a
// plain upper-case identifier and no reserved word, else in double quotes
// with its double quotes doubled.
String MetaQuotedName(const String& Name);

}  // namespace kx

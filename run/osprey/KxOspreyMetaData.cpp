// The metadata tree: nodes, groups, lookups and the stream format.
#include "KxOspreyMetaData.h"

#include <cstring>

#include "KxOsprey.h"
#include "SysUtils.h"

namespace kx {

namespace {

// Little-endian primitives of the stream format.
void PutBytes(TStream* S, uint64_t V, int N) {
  // Writes the lowest N bytes of V, low byte first, whatever the byte order of the machine: 0x0102
  // with N = 2 is written as 02 01. N must not exceed 8, the size of the buffer.
  unsigned char B[8];
  for (int i = 0; i < N; ++i) B[i] = static_cast<unsigned char>(V >> (8 * i));
  S->WriteBuffer(B, N);
}
uint64_t GetBytes(TStream* S, int N) {
  unsigned char B[8];
  S->ReadBuffer(B, N);
  uint64_t V = 0;
  // The cast comes before the shift, because a byte shifted as an int could not reach the upper
  // half. The result is not sign-extended; the typed readers below restore the sign.
  for (int i = 0; i < N; ++i) V |= uint64_t(B[i]) << (8 * i);
  return V;
}
// Going through the unsigned type keeps the bit pattern of negative numbers: -2 is written as FE
// FF FF FF and GetInt turns it back into -2.
void PutInt(TStream* S, Integer V) { PutBytes(S, uint32_t(V), 4); }
// Only the low 16 bits are stored. GetSmall reads them as signed, so -1 survives the round trip.
void PutSmall(TStream* S, Integer V) { PutBytes(S, uint16_t(V), 2); }
void PutByte(TStream* S, Integer V) { PutBytes(S, uint8_t(V), 1); }
Integer GetInt(TStream* S) { return Integer(int32_t(uint32_t(GetBytes(S, 4)))); }
SmallInt GetSmall(TStream* S) { return SmallInt(int16_t(uint16_t(GetBytes(S, 2)))); }
Byte GetByte(TStream* S) { return Byte(GetBytes(S, 1)); }
void PutInt64(TStream* S, Int64 V) { PutBytes(S, uint64_t(V), 8); }
Int64 GetInt64(TStream* S) { return Int64(GetBytes(S, 8)); }

// A string is its byte count in 32 bits followed by the bytes, without a terminator: "AB" takes
// six bytes, 02 00 00 00 41 42.
void PutStr(TStream* S, const String& V) {
  PutInt(S, Integer(V.size()));
  if (!V.empty()) S->WriteBuffer(V.data(), Int64(V.size()));
}
String GetStr(TStream* S) {
  const Integer N = GetInt(S);
  // An empty string has no bytes after its count. A negative count is read as an empty string too.
  if (N <= 0) return String();
  // A count beyond the bytes left is a damaged stream, not an allocation.
  if (Int64(N) > S->Size() - S->Position()) throw EReadError("Stream read error");
  String V(size_t(N), '\0');
  S->ReadBuffer(V.data(), N);
  return V;
}
// An ordinal byte that must name a member of an enumeration of Count members.
Integer GetOrdinal(TStream* S, Integer Count, int Width = 1) {
  // Any width other than 1 means four bytes. Only that form can give a negative value, since a
  // single byte is read unsigned. Count itself is already out of range.
  const Integer V = Width == 1 ? GetByte(S) : GetInt(S);
  if (V < 0 || V >= Count) throw EReadError(Format("Invalid value %d in a metadata stream", {V}));
  return V;
}

// Whether the stream being written or read has the extended format, and
// whether it is the second version of it (Firebird 3's types, identities,
// sequence steps, parameter domains, key indices, NOT NULL names).
thread_local bool StreamExtended = false;
// These flags are how the header reaches the nodes: FromStream and the database's SaveToStream set
// them, and the nested readers and writers consult them instead of taking a parameter. Being per
// thread, they do not disturb a stream handled on another thread.
thread_local bool StreamVersion3 = false;
// Sets the flags for one stream and puts the earlier values back on leaving, even through an
// exception, so a failed read does not change how the next stream is understood.
struct TExtendedScope {
  TExtendedScope(bool On, bool Version3) : Was(StreamExtended), Was3(StreamVersion3) {
    StreamExtended = On;
    // The later version is a superset of the extended format, so it cannot be on while the
    // extended format is off.
    StreamVersion3 = On && Version3;
  }
  ~TExtendedScope() {
    StreamExtended = Was;
    StreamVersion3 = Was3;
  }
  bool Was, Was3;
};
// The extended format's header: a string count no plain stream starts with,
// then a tag. Streams of the first version (tag KXM2) are still read.
constexpr Integer ExtendedMark = -2;
const char ExtendedTag2[4] = {'K', 'X', 'M', '2'};
// The tag without a digit in its name is the KXM3 one. The tags are four bare characters with no
// terminating zero, so they have to be compared by length, as memcmp does.
const char ExtendedTag[4] = {'K', 'X', 'M', '3'};
// The third version adds to the second what a table is (temporary).
const char ExtendedTag4[4] = {'K', 'X', 'M', '4'};
// The versions build on each other: when this flag is on, the callers have also switched on
// version 3 and the extended format.
thread_local bool StreamVersion4 = false;
struct TVersion4Scope {
  explicit TVersion4Scope(bool On) : Was(StreamVersion4) { StreamVersion4 = On; }
  ~TVersion4Scope() { StreamVersion4 = Was; }
  bool Was;
};
// The fourth version adds to the third the database's own triggers and
// the descriptions, two groups after the packages.
const char ExtendedTag5[4] = {'K', 'X', 'M', '5'};
// Implies the version 4 flag in the same way; both places that compute the flags derive the older
// ones from the newer.
thread_local bool StreamVersion5 = false;
struct TVersion5Scope {
  explicit TVersion5Scope(bool On) : Was(StreamVersion5) { StreamVersion5 = On; }
  ~TVersion5Scope() { StreamVersion5 = Was; }
  bool Was;
};
// The groups of the database node in the plain format.
constexpr Integer PlainDatabaseGroups = 8;

// Declared as not returning, so a caller can use it as a guard and go on without a return of its
// own.
[[noreturn]] void NodeAssert(const String& Message) { throw EOspreyError(Message); }

}  // namespace

TMetaDataBase* MetaDataBaseOf(const TMetaNode* Node) {
  while (Node && Node->NodeType() != MetaDatabase) Node = Node->Owner();
  // The search starts at the node itself, so a database node finds itself. The result is null when
  // the chain of owners ends without a database, and callers have to allow for that.
  return const_cast<TMetaDataBase*>(static_cast<const TMetaDataBase*>(Node));
}

// ---------------------------------------------------------------------------
// Node
// ---------------------------------------------------------------------------
TMetaNode::TMetaNode(TMetaNode* AOwner, Integer ClassIndex) : FOwner(AOwner) {
  // With an owner and a group index the node hands itself to the owner's group, whose smart
  // pointer then owns it; that is why callers may ignore the result of new. Without an owner, or
  // with index -1, the node belongs to whoever created it.
  if (AOwner && ClassIndex >= 0) {
    if (ClassIndex >= AOwner->NodeCount())
      NodeAssert(Format("Group %d out of range of %s", {ClassIndex, String(AOwner->NodeClass())}));
    AOwner->FNodeItems[size_t(ClassIndex)].Childs.emplace_back(this);
  }
}

TMetaNode::~TMetaNode() = default;

void TMetaNode::AddClass(TMetaNodeClass ClassID) {
  // The order of the calls gives each group its index, which the OID constants address, and also
  // the order of the groups in a stream. Inserting a call in the middle would shift both.
  FNodeItems.push_back(TNodeItem{});
  FNodeItems.back().ClassID = ClassID;
}

const TNodeItem& TMetaNode::GetNodes(Integer Index) const {
  // A wrong group index is an error raised here, and GetCount, GetItems and ClearGroup rely on
  // this check.
  if (Index < 0 || Index >= NodeCount())
    NodeAssert(Format("Group %d out of range of %s", {Index, String(NodeClass())}));
  return FNodeItems[size_t(Index)];
}

Integer TMetaNode::GetCount(Integer ClassIndex) const { return Integer(GetNodes(ClassIndex).Childs.size()); }

TMetaNode* TMetaNode::GetItems(Integer ClassIndex, Integer Index) const {
  const TNodeItem& G = GetNodes(ClassIndex);
  // The group was already checked by GetNodes; this covers the position within it. The typed
  // accessors further down depend on it for their range check.
  if (Index < 0 || Index >= Integer(G.Childs.size())) throw EOspreyError(Format(EOsprey_INDEXERROR, {Index}));
  return G.Childs[size_t(Index)].get();
}

void TMetaNode::ClearGroup(Integer ClassIndex) {
  // Called only for its range check. Clearing then destroys the nodes, so pointers to them
  // obtained earlier become invalid.
  GetNodes(ClassIndex);
  FNodeItems[size_t(ClassIndex)].Childs.clear();
}

// Reads the name only, whereas SaveToStream below writes the groups as well. On reading,
// CreateMetaNode takes care of the groups once the node's own data is in.
void TMetaNode::LoadFromStream(TStream* Stream) { Name = GetStr(Stream); }

void TMetaNode::SaveToStream(TStream* Stream) const {
  // Kinds with data of their own do not call this method, because their data must stand between
  // the name and the groups. They write the name, then their fields, and call SaveGroups
  // themselves if they have groups.
  PutStr(Stream, Name);
  SaveGroups(Stream);
}

void TMetaNode::SaveGroups(TStream* Stream) const {
  // Each group is written as a count followed by its nodes, and an empty group still writes its 0.
  // The reader needs that, since nothing in the stream names the groups.
  for (Integer g = 0; g < StreamGroups(); ++g) {
    const TNodeItem& G = FNodeItems[size_t(g)];
    PutInt(Stream, Integer(G.Childs.size()));
    for (const auto& C : G.Childs) C->SaveToStream(Stream);
  }
}

bool TMetaNode::HasExtendedData() const {
  // Looks at the children only and stops at the first that answers yes. The answer helps the
  // database node choose the format before it writes anything.
  for (const TNodeItem& G : FNodeItems)
    for (const auto& C : G.Childs)
      if (C->HasExtendedData()) return true;
  return false;
}

bool TMetaNode::HasVersion3Data() const {
  // Same walk for the data that needs the KXM3 tag or a later one.
  for (const TNodeItem& G : FNodeItems)
    for (const auto& C : G.Childs)
      if (C->HasVersion3Data()) return true;
  return false;
}

bool TMetaNode::HasVersion5Data() const {
  // Same walk for the data that needs the KXM5 tag.
  for (const TNodeItem& G : FNodeItems)
    for (const auto& C : G.Childs)
      if (C->HasVersion5Data()) return true;
  return false;
}

TMetaNode* CreateMetaNode(TMetaNodeClass Kind, TMetaNode* Owner, Integer ClassIndex, TStream* Stream) {
  // Builds a node and reads it with everything below it. Kind is the factory registered for the
  // group, so the type of a node follows from its place; the stream holds no type marks.
  TMetaNode* N = Kind(Owner, ClassIndex);
  const bool Owned = Owner && ClassIndex >= 0;
  // Holds a node without an owner so that an exception frees it. An owned node is already held by
  // its group and must not be held twice.
  std::unique_ptr<TMetaNode> Loose(Owned ? nullptr : N);
  try {
    // The node's own data comes first and its groups after it, matching the writers. Constraints
    // depend on the order of the groups too, because they check field numbers against fields read
    // before them.
    N->LoadFromStream(Stream);
    for (Integer g = 0; g < N->StreamGroups(); ++g) {
      const Integer Count = GetInt(Stream);
      // The result can be ignored, as the child's constructor has already attached it to N. A
      // count of zero or less reads no children.
      for (Integer i = 0; i < Count; ++i) CreateMetaNode(N->GetNodes(g).ClassID, N, g, Stream);
    }
  } catch (...) {
    // A node read in part leaves its owner as it was.
    if (Owned) {
      // The node was appended last, so it is looked for only at the end of the group. Removing it
      // destroys the children read so far as well.
      auto& Childs = Owner->FNodeItems[size_t(ClassIndex)].Childs;
      if (!Childs.empty() && Childs.back().get() == N) Childs.pop_back();
    }
    throw;
  }
  // Nothing can fail any more, so an unowned node passes to the caller, who has to delete it or
  // wrap it.
  Loose.release();
  return N;
}

String TMetaNode::GetAsDDL() const {
  TStringStream S;
  SaveToDDL(&S);
  return S.DataString();
}

String TMetaNode::GetAsDDLNode() const {
  TStringStream S;
  SaveToDDLNode(&S);
  return S.DataString();
}

void TMetaNode::CheckTransaction(TKxOspreyTransaction* Transaction) {
  VCL_ASSERT(Transaction != nullptr, "Transaction not assigned");
  VCL_ASSERT(Transaction->GetDataBase() != nullptr, "Transaction without database");
}

// ---------------------------------------------------------------------------
// Kinds with their own fields
// ---------------------------------------------------------------------------
void TMetaGenerator::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  // The stored value has 32 bits although the field is wider. Streams before version 3 hold no
  // step or start, so the usual 1 and 0 are filled in.
  Value = GetInt(Stream);
  Increment = StreamVersion3 ? GetInt(Stream) : 1;
  InitialValue = StreamVersion3 ? GetInt64(Stream) : 0;
}
void TMetaGenerator::SaveToStream(TStream* Stream) const {
  // The format keeps 32 bits; a value beyond them is refused rather than cut.
  if (Value < INT32_MIN || Value > INT32_MAX)
    throw EOspreyError(Format("The value of generator %s does not fit the metadata stream.", {Name}));
  // The range test stands before the first write, so a refused generator leaves no half-written
  // record of its own.
  PutStr(Stream, Name);
  PutInt(Stream, Integer(Value));
  if (StreamVersion3) {
    PutInt(Stream, Increment);
    PutInt64(Stream, InitialValue);
  }
}

void TMetaBaseField::LoadFromStream(TStream* Stream) {
  // The type is read as a four-byte ordinal, as the writer puts it, and its upper limit depends on
  // the version. Everything after the type depends on it.
  TMetaNode::LoadFromStream(Stream);
  // BOOLEAN is known to the second extended version only.
  FieldType = TOspreyFieldType(GetOrdinal(Stream, Integer(StreamVersion3 ? uftBoolean : uftInt64) + 1, 4));
  // The values are cleared first because each type stores only some of them; a node that is read
  // again would otherwise keep leftovers of its former type.
  Scale = 0;
  Precision = 0;
  Length = 0;
  CharSet.clear();
  SegmentLength = 0;
  SubType = 0;
  // Must mirror the switch in SaveToStream case by case, since nothing in the stream marks where a
  // field ends. A numeric with scale 2 and precision 9 takes the four bytes 02 00 09 00; a type
  // without a case stores nothing here.
  switch (FieldType) {
    case uftNumeric:
      Scale = Word(GetSmall(Stream));
      Precision = GetSmall(Stream);
      break;
    case uftChar: case uftVarchar: case uftCstring:
      Length = GetSmall(Stream);
      CharSet = GetStr(Stream);
      BytesPerCharacter = GetSmall(Stream);
      break;
    case uftBlob:
      SegmentLength = GetSmall(Stream);
      SubType = GetSmall(Stream);
      break;
    default: break;
  }
  // Older streams go straight on to the next item, so the collation may be read only when the
  // header announced the extended format.
  Collation = StreamExtended ? GetStr(Stream) : String();
  // NUMERIC or DECIMAL.
  if (StreamVersion3 && FieldType == uftNumeric) SubType = GetSmall(Stream);
}

void TMetaBaseField::SaveToStream(TStream* Stream) const {
  // Writes the name directly instead of calling the base method, which would also write the groups
  // before the type.
  PutStr(Stream, Name);
  PutInt(Stream, FieldType);
  switch (FieldType) {
    case uftNumeric:
      PutSmall(Stream, Scale);
      PutSmall(Stream, Precision);
      break;
    case uftChar: case uftVarchar: case uftCstring:
      PutSmall(Stream, Length);
      PutStr(Stream, CharSet);
      PutSmall(Stream, BytesPerCharacter);
      break;
    case uftBlob:
      PutSmall(Stream, SegmentLength);
      PutSmall(Stream, SubType);
      break;
    default: break;
  }
  // The additions of later versions follow the plain data in the order in which the versions came,
  // and the reader takes them in the same order.
  if (StreamExtended) PutStr(Stream, Collation);
  if (StreamVersion3 && FieldType == uftNumeric) PutSmall(Stream, SubType);
}

void TMetaField::LoadFromStream(TStream* Stream) {
  TMetaBaseField::LoadFromStream(Stream);
  // The parameter data is reset first, because streams of an older version and fields that are not
  // parameters carry none of it.
  ParamDomain.clear();
  ParamTypeOf = ParamNotNull = false;
  ParamRelation.clear();
  ParamColumn.clear();
  ParamDefault.clear();
  // The default of version 5 stands before the domain of version 3, so these two blocks must not
  // change places.
  if (StreamVersion5 && IsParameter()) ParamDefault = GetStr(Stream);
  if (StreamVersion3 && IsParameter()) {
    ParamDomain = GetStr(Stream);
    // Bit 1 is ParamTypeOf, bit 2 ParamNotNull and bit 4 says that a table and a column follow. A
    // value of 6 is thus a column-typed parameter that is not null; anything above 7 has unknown
    // bits and is refused.
    const Byte Flags = GetByte(Stream);
    if (Flags > 7) throw EReadError(Format("Invalid parameter flags %d of %s in a metadata stream", {Integer(Flags), Name}));
    ParamTypeOf = (Flags & 1) != 0;
    ParamNotNull = (Flags & 2) != 0;
    // A parameter typed after a column: its table and column follow.
    if (Flags & 4) {
      ParamRelation = GetStr(Stream);
      ParamColumn = GetStr(Stream);
      // A parameter takes its type from a column or from a domain, never both, and a column type
      // needs both of its names.
      if (ParamRelation.empty() || ParamColumn.empty() || !ParamDomain.empty())
        throw EReadError(Format("Invalid column type of parameter %s in a metadata stream", {Name}));
    }
  }
}

void TMetaField::SaveToStream(TStream* Stream) const {
  TMetaBaseField::SaveToStream(Stream);
  if (StreamVersion5 && IsParameter()) PutStr(Stream, ParamDefault);
  if (StreamVersion3 && IsParameter()) {
    PutStr(Stream, ParamDomain);
    // The column name alone decides whether the pair is written. The flag bit tells the reader to
    // expect it, so both must come from the same test.
    const bool ColumnTyped = !ParamColumn.empty();
    PutByte(Stream, (ParamTypeOf ? 1 : 0) | (ParamNotNull ? 2 : 0) | (ColumnTyped ? 4 : 0));
    if (ColumnTyped) {
      PutStr(Stream, ParamRelation);
      PutStr(Stream, ParamColumn);
    }
  }
}

void TMetaTableField::LoadFromStream(TStream* Stream) {
  // Calls the reader of TMetaBaseField and passes over TMetaField, whose additions concern
  // parameters. The writer skips the same level.
  TMetaBaseField::LoadFromStream(Stream);
  DefaultValue = GetStr(Stream);
  NotNull = GetByte(Stream) != 0;
  // A position in the database's group of domains, or -1 for none. It is turned into a node only
  // when Domain() is called.
  DomainIndex = GetInt(Stream);
  ComputedSource = GetStr(Stream);
  // Values for streams that carry no identity data: an IdentityType of -1, a start of 0 and a step
  // of 1.
  NotNullName.clear();
  IdentityType = -1;
  IdentityStart = 0;
  IdentityStep = 1;
  if (StreamVersion3) {
    NotNullName = GetStr(Stream);
    IdentityType = GetSmall(Stream);
    // Checked by hand because -1 is valid here, and GetOrdinal would refuse a negative value.
    if (IdentityType < -1 || IdentityType > 1) throw EReadError(Format("Invalid value %d in a metadata stream", {Integer(IdentityType)}));
    IdentityStart = GetInt64(Stream);
    IdentityStep = GetInt(Stream);
  }
}
void TMetaTableField::SaveToStream(TStream* Stream) const {
  TMetaBaseField::SaveToStream(Stream);
  PutStr(Stream, DefaultValue);
  PutByte(Stream, NotNull ? 1 : 0);
  PutInt(Stream, DomainIndex);
  PutStr(Stream, ComputedSource);
  if (StreamVersion3) {
    PutStr(Stream, NotNullName);
    PutSmall(Stream, IdentityType);
    PutInt64(Stream, IdentityStart);
    PutInt(Stream, IdentityStep);
  }
}

void TMetaDomain::LoadFromStream(TStream* Stream) {
  // The check text comes after the complete table field record, including the version 3 items at
  // its end.
  TMetaTableField::LoadFromStream(Stream);
  Check = StreamExtended ? GetStr(Stream) : String();
}
void TMetaDomain::SaveToStream(TStream* Stream) const {
  TMetaTableField::SaveToStream(Stream);
  if (StreamExtended) PutStr(Stream, Check);
}

TMetaDomain* TMetaTableField::Domain() const {
  // A null result means that the field has no domain. An index past the end of the group raises
  // the index error of GetItems.
  if (DomainIndex < 0) return nullptr;
  TMetaDataBase* D = MetaDataBaseOf(this);
  if (!D) NodeAssert(Format("Field %s has no database", {Name}));
  return D->GetDomains(DomainIndex);
}

void TMetaUDFField::LoadFromStream(TStream* Stream) {
  // The name made up when loading from a database is stored like any other, so it is not built
  // again here.
  TMetaBaseField::LoadFromStream(Stream);
  Position = GetSmall(Stream);
  Mechanism = GetSmall(Stream);
}
void TMetaUDFField::SaveToStream(TStream* Stream) const {
  TMetaBaseField::SaveToStream(Stream);
  PutSmall(Stream, Position);
  PutSmall(Stream, Mechanism);
}

// ---------------------------------------------------------------------------
// Constraints
// ---------------------------------------------------------------------------
TMetaTable* TMetaConstraint::Table() const {
  // Field numbers make sense only within a table, so a constraint without a table as its owner is
  // refused before they are used.
  if (!FOwner || FOwner->NodeType() != MetaTable) NodeAssert(Format("%s without table", {String(NodeClass())}));
  return static_cast<TMetaTable*>(FOwner);
}

TMetaTableField* TMetaConstraint::GetFields(Word Index) const {
  // Index counts the fields of the constraint, while FFields holds positions in the table. With
  // FFields of {2, 0}, index 1 gives the table's field 0.
  if (Index >= FFields.size()) NodeAssert(Format("Field %d out of range of %s", {Integer(Index), String(NodeClass())}));
  return Table()->GetFields(FFields[Index]);
}

void TMetaConstraint::AddField(const String& AName) {
  TMetaTable* T = Table();
  // The lookup throws on an unknown name before anything is added, so a failed call leaves the
  // constraint unchanged.
  const Integer I = T->FindFieldIndex(AName);
  FFields.push_back(I);
  Mark(T->GetFields(I));
}

// Each kind of constraint adds its own flag to the field, so a field in both a primary and a
// foreign key carries both. The flags are not written to the stream; they are set again whenever a
// constraint is read.
void TMetaPrimary::Mark(TMetaTableField* F) const { F->FieldInfos.Include(fPrimary); }
void TMetaUnique::Mark(TMetaTableField* F) const { F->FieldInfos.Include(fUnique); }
void TMetaForeign::Mark(TMetaTableField* F) const { F->FieldInfos.Include(fForeign); }
void TMetaIndex::Mark(TMetaTableField* F) const { F->FieldInfos.Include(fIndice); }

void TMetaConstraint::LoadFromStream(TStream* Stream) {
  // The field count comes before the name, unlike in other nodes, so the base reader cannot be
  // used here.
  const Integer Count = GetInt(Stream);
  FFields.clear();
  Name.clear();
  // A constraint without fields was written as a bare 0, with no name and no version 3 data.
  // Reading on would consume the bytes of whatever comes next.
  if (Count <= 0) return;
  Name = GetStr(Stream);
  TMetaTable* T = Table();
  for (Integer i = 0; i < Count; ++i) {
    const Integer F = GetInt(Stream);
    // The table's fields are already there, since they are its first group. A number outside them
    // is refused before Mark would reach for the field.
    if (F < 0 || F >= T->GetFieldsCount())
      throw EReadError(Format("Field number %d of %s is not a field of %s", {F, Name, T->Name}));
    FFields.push_back(F);
    Mark(T->GetFields(F));
  }
  // The defaults are set first and replaced only when the stream has the data of version 3.
  IndexName.clear();
  IndexDescending = false;
  if (StreamVersion3) {
    IndexName = GetStr(Stream);
    IndexDescending = GetByte(Stream) != 0;
  }
}

void TMetaConstraint::SaveToStream(TStream* Stream) const {
  PutInt(Stream, Integer(FFields.size()));
  // The reader stops at the same point when it finds a 0. An index on an expression has no fields
  // either, and TMetaIndex adds its name separately for that reason.
  if (FFields.empty()) return;
  PutStr(Stream, Name);
  for (Integer F : FFields) PutInt(Stream, F);
  if (StreamVersion3) {
    PutStr(Stream, IndexName);
    PutByte(Stream, IndexDescending ? 1 : 0);
  }
}

void TMetaForeign::LoadFromStream(TStream* Stream) {
  TMetaConstraint::LoadFromStream(Stream);
  // Kept as a number, because the referenced table may come later in the stream. GetForTable
  // resolves it when asked.
  ForTable = GetInt(Stream);
  // The delete rule is stored before the update rule, each as one byte with four possible values.
  OnDelete = TUpdateRule(GetOrdinal(Stream, 4));
  OnUpdate = TUpdateRule(GetOrdinal(Stream, 4));
  const Integer Count = GetInt(Stream);
  FForFields.clear();
  for (Integer i = 0; i < Count; ++i) FForFields.push_back(GetInt(Stream));
}

void TMetaForeign::SaveToStream(TStream* Stream) const {
  // The base may have written only a 0, but the items below follow in every case, and the reader
  // expects them just as unconditionally.
  TMetaConstraint::SaveToStream(Stream);
  PutInt(Stream, ForTable);
  PutByte(Stream, OnDelete);
  PutByte(Stream, OnUpdate);
  PutInt(Stream, Integer(FForFields.size()));
  for (Integer F : FForFields) PutInt(Stream, F);
}

TMetaTable* TMetaForeign::GetForTable() const {
  TMetaDataBase* D = MetaDataBaseOf(this);
  if (!D) NodeAssert(Format("Foreign key %s has no database", {Name}));
  // The index is resolved at each call, so it depends on the order of the tables staying as it was
  // when the key was loaded.
  return D->GetTables(ForTable);
}

TMetaTableField* TMetaForeign::GetForFields(Word Index) const {
  if (Index >= FForFields.size())
    NodeAssert(Format("Field %d out of range of %s", {Integer(Index), String(NodeClass())}));
  // Position Index in FForFields pairs with the same position in FFields: together they are one
  // column of the key.
  return GetForTable()->GetFields(FForFields[Index]);
}

void TMetaIndex::LoadFromStream(TStream* Stream) {
  TMetaConstraint::LoadFromStream(Stream);
  Unique = GetByte(Stream) != 0;
  Active = GetByte(Stream) != 0;
  Order = TIndexOrder(GetOrdinal(Stream, 2));
  // Cleared for streams older than version 5, which cannot hold an index on an expression.
  Expression.clear();
  if (StreamVersion5) {
    Expression = GetStr(Stream);
    // An index covers either fields or an expression. Both together cannot come from a well-formed
    // tree.
    if (!Expression.empty() && GetFieldsCount() > 0)
      throw EReadError(Format("Index %s has both fields and an expression in a metadata stream", {Name}));
    // With no fields the base reader found no name, so the name of an expression index is stored
    // after the expression.
    if (!Expression.empty()) Name = GetStr(Stream);
  }
}
void TMetaIndex::SaveToStream(TStream* Stream) const {
  TMetaConstraint::SaveToStream(Stream);
  PutByte(Stream, Unique ? 1 : 0);
  PutByte(Stream, Active ? 1 : 0);
  PutByte(Stream, Order);
  if (StreamVersion5) {
    PutStr(Stream, Expression);
    // A constraint without fields is written without its name.
    if (!Expression.empty()) PutStr(Stream, Name);
  }
}

void TMetaCheck::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  Constraint = GetStr(Stream);
}
void TMetaCheck::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  PutStr(Stream, Constraint);
}

// ---------------------------------------------------------------------------
// Triggers
// ---------------------------------------------------------------------------
TTriggerPrefix TMetaTrigger::DecodePrefix(Integer Value) { return TTriggerPrefix(((Value + 1) & 1)); }

// Adding 1 to the type leaves the moment in bit 0, which DecodePrefix reads, and up to three
// events in two-bit pairs above it. Type 17 gives 18, binary 10010: the first pair is 1 and the
// second 2, so the suffixes with ordinals 0 and 1 are included.
TTriggerSuffixes TMetaTrigger::DecodeSuffixes(Integer Value) {
  TTriggerSuffixes R;
  for (int Slot = 1; Slot <= 3; ++Slot) {
    // The shifts are 1, 3 and 5 for the three slots. An empty pair is 0, so the ordinal of the
    // suffix is the pair less one.
    const Integer Pair = ((Value + 1) >> (2 * Slot - 1)) & 3;
    if (Pair != 0) R.Include(TTriggerSuffix(Pair - 1));
  }
  return R;
}

void TMetaTrigger::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  Prefix = TTriggerPrefix(GetOrdinal(Stream, 2));
  // The events are a set of three possible members stored as a bit mask, so 7 means all three and
  // a larger byte is damage. An empty set passes.
  const Byte Bits = GetByte(Stream);
  if (Bits > 7) throw EReadError(Format("Invalid value %d in a metadata stream", {Integer(Bits)}));
  Suffix = TTriggerSuffixes::FromInt(Bits);
  Position = GetSmall(Stream);
  Active = GetByte(Stream) != 0;
  Source = GetStr(Stream);
}
void TMetaTrigger::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  PutByte(Stream, Prefix);
  // The mask keeps the byte within the range that the reader accepts.
  PutByte(Stream, Integer(Suffix.ToInt() & 7));
  PutSmall(Stream, Position);
  PutByte(Stream, Active ? 1 : 0);
  PutStr(Stream, Source);
}

void TMetaDbTrigger::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  // The limit is one more than the last event, so an event added after deTransactionRollback has
  // to move this limit as well.
  Event = TEvent(GetOrdinal(Stream, deTransactionRollback + 1));
  Position = GetSmall(Stream);
  Active = GetByte(Stream) != 0;
  Source = GetStr(Stream);
}
void TMetaDbTrigger::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  PutByte(Stream, Event);
  PutSmall(Stream, Position);
  PutByte(Stream, Active ? 1 : 0);
  PutStr(Stream, Source);
}

void TMetaDescription::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  // The limit follows the last member, dkFunctionParameter, in the same way.
  Kind = TKind(GetOrdinal(Stream, dkFunctionParameter + 1));
  Part = GetStr(Stream);
  Text = GetStr(Stream);
}
void TMetaDescription::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  PutByte(Stream, Kind);
  PutStr(Stream, Part);
  PutStr(Stream, Text);
}

// ---------------------------------------------------------------------------
// Objects with groups
// ---------------------------------------------------------------------------
TMetaTable::TMetaTable(TMetaNode* AOwner, Integer ClassIndex) : TMetaNode(AOwner, ClassIndex) {
  // The position of each line is the group index behind the OID constants and the order in the
  // stream. Fields must stay first, because the keys, foreign keys, uniques and indices read after
  // them refer to fields by number.
  AddClass(&NewMetaNode<TMetaTableField>);
  AddClass(&NewMetaNode<TMetaPrimary>);
  AddClass(&NewMetaNode<TMetaForeign>);
  AddClass(&NewMetaNode<TMetaTrigger>);
  AddClass(&NewMetaNode<TMetaUnique>);
  AddClass(&NewMetaNode<TMetaIndex>);
  AddClass(&NewMetaNode<TMetaCheck>);
}

void TMetaTable::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  // Stands between the name and the groups. Streams before version 4 do not hold it, and their
  // tables are read as not temporary.
  Temporary = StreamVersion4 ? TTemporary(GetOrdinal(Stream, 3)) : ttNone;
}

void TMetaTable::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  if (StreamVersion4) PutByte(Stream, Temporary);
  SaveGroups(Stream);
}

TMetaTableField* TMetaTable::FindFieldName(const String& AName) const {
  // Compares exactly, including case, and takes the first match. An unknown name throws here
  // rather than giving null.
  for (Integer i = 0; i < GetFieldsCount(); ++i)
    if (GetFields(i)->Name == AName) return GetFields(i);
  throw EOspreyError(EOsprey_NOFIELD);
}

Integer TMetaTable::FindFieldIndex(const String& AName) const {
  // The index is what constraints keep, so it is valid only while the order of the fields does not
  // change.
  for (Integer i = 0; i < GetFieldsCount(); ++i)
    if (GetFields(i)->Name == AName) return i;
  throw EOspreyError(Format(EOsprey_FIELDSTRNOTFOUND, {AName}));
}

// These accessors cast without a test at run time. That rests on each group holding only the type
// registered for it by AddClass, so a node must not be added under another group's index.
TMetaTableField* TMetaTable::GetFields(Integer I) const { return static_cast<TMetaTableField*>(GetItems(OIDTableField, I)); }
TMetaPrimary* TMetaTable::GetPrimary(Integer I) const { return static_cast<TMetaPrimary*>(GetItems(OIDPrimary, I)); }
TMetaForeign* TMetaTable::GetForeign(Integer I) const { return static_cast<TMetaForeign*>(GetItems(OIDForeign, I)); }
TMetaTrigger* TMetaTable::GetTriggers(Integer I) const {
  return static_cast<TMetaTrigger*>(GetItems(OIDTableTrigger, I));
}
TMetaUnique* TMetaTable::GetUniques(Integer I) const { return static_cast<TMetaUnique*>(GetItems(OIDUnique, I)); }
TMetaIndex* TMetaTable::GetIndices(Integer I) const { return static_cast<TMetaIndex*>(GetItems(OIDIndex, I)); }
TMetaCheck* TMetaTable::GetChecks(Integer I) const { return static_cast<TMetaCheck*>(GetItems(OIDCheck, I)); }

TMetaView::TMetaView(TMetaNode* AOwner, Integer ClassIndex) : TMetaNode(AOwner, ClassIndex) {
  // Fields are group 0 and triggers group 1. The load passes the matching constants when it
  // creates the nodes.
  AddClass(&NewMetaNode<TMetaField>);
  AddClass(&NewMetaNode<TMetaTrigger>);
}
void TMetaView::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  Source = GetStr(Stream);
}
void TMetaView::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  PutStr(Stream, Source);
  SaveGroups(Stream);
}
TMetaField* TMetaView::GetFields(Integer I) const { return static_cast<TMetaField*>(GetItems(OIDViewFields, I)); }
TMetaTrigger* TMetaView::GetTriggers(Integer I) const {
  return static_cast<TMetaTrigger*>(GetItems(OIDViewTrigers, I));
}

TMetaProcedure::TMetaProcedure(TMetaNode* AOwner, Integer ClassIndex) : TMetaNode(AOwner, ClassIndex) {
  // Inputs and outputs have separate groups, so the direction of a parameter follows from its
  // group and is not stored with it.
  AddClass(&NewMetaNode<TMetaProcInField>);
  AddClass(&NewMetaNode<TMetaProcOutField>);
}
void TMetaProcedure::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  Source = GetStr(Stream);
}
void TMetaProcedure::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  // The source stands before the groups, because the reader takes it before CreateMetaNode turns
  // to the parameters.
  PutStr(Stream, Source);
  SaveGroups(Stream);
}
TMetaProcInField* TMetaProcedure::GetInputFields(Integer I) const {
  return static_cast<TMetaProcInField*>(GetItems(OIDProcFieldIn, I));
}
TMetaProcOutField* TMetaProcedure::GetOutputFields(Integer I) const {
  return static_cast<TMetaProcOutField*>(GetItems(OIDProcFieldOut, I));
}

void TMetaException::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  Message = GetStr(Stream);
  Number = GetInt(Stream);
}
void TMetaException::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  PutStr(Stream, Message);
  PutInt(Stream, Number);
}

TMetaUDF::TMetaUDF(TMetaNode* AOwner, Integer ClassIndex) : TMetaNode(AOwner, ClassIndex) {
  AddClass(&NewMetaNode<TMetaUDFField>);
}
void TMetaUDF::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  Module = GetStr(Stream);
  Entry = GetStr(Stream);
  // Return is stored as a number and not resolved to an argument here.
  Return = GetSmall(Stream);
}
void TMetaUDF::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  PutStr(Stream, Module);
  PutStr(Stream, Entry);
  PutSmall(Stream, Return);
  SaveGroups(Stream);
}
TMetaUDFField* TMetaUDF::GetFields(Integer I) const { return static_cast<TMetaUDFField*>(GetItems(OIDUDFField, I)); }

void TMetaRole::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  OwnerName = GetStr(Stream);
}
void TMetaRole::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  PutStr(Stream, OwnerName);
}

void TMetaCollation::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  CharSet = GetStr(Stream);
  Base = GetStr(Stream);
  Attributes = GetSmall(Stream);
  SpecificAttributes = GetStr(Stream);
}
void TMetaCollation::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  PutStr(Stream, CharSet);
  PutStr(Stream, Base);
  PutSmall(Stream, Attributes);
  PutStr(Stream, SpecificAttributes);
}

void TMetaGrant::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  Privilege = char(GetByte(Stream));
  // The letters C, L and O are accepted only from version 5 on. The test for 0 is needed because
  // strchr also finds the terminating zero and would let that byte pass.
  if (!strchr(StreamVersion5 ? "SIUDRXGMCLO" : "SIUDRXGM", Privilege) || Privilege == 0)
    throw EReadError(Format("Invalid value %d in a metadata stream", {Integer(Byte(Privilege))}));
  ObjectType = GetSmall(Stream);
  Field = GetStr(Stream);
  Grantee = GetStr(Stream);
  GranteeType = GetSmall(Stream);
  // One of three values, 0 to 2; a larger byte is refused.
  Option = SmallInt(GetOrdinal(Stream, 3));
}
void TMetaGrant::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  // The privilege is a single letter kept as one byte, not an ordinal.
  PutByte(Stream, Byte(Privilege));
  PutSmall(Stream, ObjectType);
  PutStr(Stream, Field);
  PutStr(Stream, Grantee);
  PutSmall(Stream, GranteeType);
  PutByte(Stream, Option);
}

TMetaFunction::TMetaFunction(TMetaNode* AOwner, Integer ClassIndex) : TMetaNode(AOwner, ClassIndex) {
  // Uses the same two groups as a procedure, so the OIDProcField constants work here too. The
  // result is held as an output field.
  AddClass(&NewMetaNode<TMetaProcInField>);
  AddClass(&NewMetaNode<TMetaProcOutField>);
}
void TMetaFunction::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  Source = GetStr(Stream);
  Deterministic = GetByte(Stream) != 0;
}
void TMetaFunction::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  PutStr(Stream, Source);
  PutByte(Stream, Deterministic ? 1 : 0);
  SaveGroups(Stream);
}
TMetaProcInField* TMetaFunction::GetInputFields(Integer I) const {
  return static_cast<TMetaProcInField*>(GetItems(OIDProcFieldIn, I));
}
TMetaProcOutField* TMetaFunction::GetResult() const {
  // Only the first output field counts as the result. A function whose output group is empty gives
  // null rather than an index error.
  return GetCount(OIDProcFieldOut) > 0 ? static_cast<TMetaProcOutField*>(GetItems(OIDProcFieldOut, 0)) : nullptr;
}

void TMetaPackage::LoadFromStream(TStream* Stream) {
  TMetaNode::LoadFromStream(Stream);
  Header = GetStr(Stream);
  Body = GetStr(Stream);
}
void TMetaPackage::SaveToStream(TStream* Stream) const {
  PutStr(Stream, Name);
  PutStr(Stream, Header);
  PutStr(Stream, Body);
}

// ---------------------------------------------------------------------------
// Database
// ---------------------------------------------------------------------------
TMetaDataBase::TMetaDataBase(TMetaNode*, Integer) : TMetaNode(nullptr, -1) {
  // The database is the root, so the factory's arguments are ignored and it never has an owner.
  // The first eight groups are those of the plain format. StreamGroups cuts the list by position,
  // so a new kind can only be appended at the end.
  AddClass(&NewMetaNode<TMetaDomain>);
  AddClass(&NewMetaNode<TMetaTable>);
  AddClass(&NewMetaNode<TMetaView>);
  AddClass(&NewMetaNode<TMetaProcedure>);
  AddClass(&NewMetaNode<TMetaGenerator>);
  AddClass(&NewMetaNode<TMetaException>);
  AddClass(&NewMetaNode<TMetaUDF>);
  AddClass(&NewMetaNode<TMetaRole>);
  AddClass(&NewMetaNode<TMetaCollation>);
  AddClass(&NewMetaNode<TMetaGrant>);
  AddClass(&NewMetaNode<TMetaFunction>);
  AddClass(&NewMetaNode<TMetaPackage>);
  AddClass(&NewMetaNode<TMetaDbTrigger>);
  AddClass(&NewMetaNode<TMetaDescription>);
}

Integer TMetaDataBase::StreamGroups() const {
  // A plain stream ends after the roles, an extended one before version 5 stops ahead of the
  // database triggers, and version 5 holds every group. Reader and writer both ask here, so the
  // flags must be set before either starts.
  return !StreamExtended ? PlainDatabaseGroups : StreamVersion5 ? NodeCount() : Integer(OIDDbTrigger);
}

void TMetaDataBase::SaveToStream(TStream* Stream) const {
  // The first extended version while it holds all the tree has, so that
  // readers of that version still read such streams.
  const bool Version5 = HasVersion5Data();
  // Each version includes the ones before it, so the newest data found switches on the older
  // flags. A tree whose only novelty is a temporary table is written with the tag KXM4, with
  // version 3 and the extended format on.
  bool Version4 = Version5;
  for (Integer i = 0; i < GetTablesCount() && !Version4; ++i) Version4 = GetTables(i)->Temporary != TMetaTable::ttNone;
  const bool Version3 = Version4 || HasVersion3Data();
  const bool Extended = Version3 || HasExtendedData();
  // A tree without newer data gets no header at all and starts directly with its name, as a plain
  // stream does.
  if (Extended) {
    PutInt(Stream, ExtendedMark);
    Stream->WriteBuffer(Version5 ? ExtendedTag5 : Version4 ? ExtendedTag4 : Version3 ? ExtendedTag : ExtendedTag2, 4);
  }
  // The scopes must outlive the call below, since every node written asks for these flags.
  TExtendedScope Scope(Extended, Version3);
  TVersion4Scope Scope4(Version4);
  TVersion5Scope Scope5(Version5);
  TMetaNode::SaveToStream(Stream);
}

std::unique_ptr<TMetaDataBase> TMetaDataBase::FromStream(TStream* Stream) {
  // A plain stream starts with the name's byte count, never below zero.
  // The mark is followed by the tag; a mark with anything else is damage,
  // not a plain stream.
  const Int64 Start = Stream->Position();
  bool Extended = false, Version3 = false, Version4 = false, Version5 = false;
  // Fewer than four bytes cannot hold the mark, so the test comes first and leaves a very short
  // stream to fail in the normal reader.
  if (Stream->Size() - Start >= 4 && GetInt(Stream) == ExtendedMark) {
    char Tag[4];
    Stream->ReadBuffer(Tag, 4);
    // The newest tag is compared first and each match implies the older versions, the same chain
    // as in SaveToStream.
    Version5 = memcmp(Tag, ExtendedTag5, 4) == 0;
    Version4 = Version5 || memcmp(Tag, ExtendedTag4, 4) == 0;
    Version3 = Version4 || memcmp(Tag, ExtendedTag, 4) == 0;
    if (!Version3 && memcmp(Tag, ExtendedTag2, 4) != 0) throw EReadError("Unknown metadata stream format");
    Extended = true;
  }
  // In a plain stream the four bytes just read were the length of the name, so the position goes
  // back to let the node read them again.
  if (!Extended) Stream->SetPosition(Start);
  TExtendedScope Scope(Extended, Version3);
  TVersion4Scope Scope4(Version4);
  TVersion5Scope Scope5(Version5);
  // Without an owner the node returned by CreateMetaNode belongs to the caller, and it goes
  // straight into the smart pointer.
  return std::unique_ptr<TMetaDataBase>(
      static_cast<TMetaDataBase*>(CreateMetaNode(&NewMetaNode<TMetaDataBase>, nullptr, -1, Stream)));
}

TMetaTable* TMetaDataBase::FindTableName(const String& AName) const {
  // Returns null for an unknown name, while FindTableIndex throws; the choice depends on whether
  // the caller can go on without the table.
  for (Integer i = 0; i < GetTablesCount(); ++i)
    if (GetTables(i)->Name == AName) return GetTables(i);
  return nullptr;
}

Integer TMetaDataBase::FindTableIndex(const String& AName) const {
  // Foreign keys store this index in ForTable, so tables must not be reordered after the keys are
  // loaded.
  for (Integer i = 0; i < GetTablesCount(); ++i)
    if (GetTables(i)->Name == AName) return i;
  throw Exception(Format(EOsprey_TABLESTRNOTFOUND, {AName}));
}

Integer TMetaDataBase::FindDomainIndex(const String& AName) const {
  // The index goes into the DomainIndex of a field. Like the other lookups it searches linearly
  // and compares case as well.
  for (Integer i = 0; i < GetDomainsCount(); ++i)
    if (GetDomains(i)->Name == AName) return i;
  throw Exception(Format(EOsprey_DOMAINSTRNOTFOUND, {AName}));
}

TMetaProcedure* TMetaDataBase::FindProcName(const String& AName) const {
  for (Integer i = 0; i < GetProceduresCount(); ++i)
    if (GetProcedures(i)->Name == AName) return GetProcedures(i);
  throw Exception(Format(EOsprey_PROCSTRNOTFOUND, {AName}));
}

// As with the table's accessors, the range check lies in GetItems and the cast relies on the type
// registered for the group in the constructor.
TMetaDomain* TMetaDataBase::GetDomains(Integer I) const { return static_cast<TMetaDomain*>(GetItems(OIDDomain, I)); }
TMetaTable* TMetaDataBase::GetTables(Integer I) const { return static_cast<TMetaTable*>(GetItems(OIDTable, I)); }
TMetaView* TMetaDataBase::GetViews(Integer I) const { return static_cast<TMetaView*>(GetItems(OIDView, I)); }
TMetaProcedure* TMetaDataBase::GetProcedures(Integer I) const {
  return static_cast<TMetaProcedure*>(GetItems(OIDProcedure, I));
}
TMetaGenerator* TMetaDataBase::GetGenerators(Integer I) const {
  return static_cast<TMetaGenerator*>(GetItems(OIDGenerator, I));
}
TMetaException* TMetaDataBase::GetExceptions(Integer I) const {
  return static_cast<TMetaException*>(GetItems(OIDException, I));
}
TMetaUDF* TMetaDataBase::GetUDFS(Integer I) const { return static_cast<TMetaUDF*>(GetItems(OIDUDF, I)); }
TMetaRole* TMetaDataBase::GetRoles(Integer I) const { return static_cast<TMetaRole*>(GetItems(OIDRole, I)); }
TMetaCollation* TMetaDataBase::GetCollations(Integer I) const {
  return static_cast<TMetaCollation*>(GetItems(OIDCollation, I));
}
TMetaGrant* TMetaDataBase::GetGrants(Integer I) const { return static_cast<TMetaGrant*>(GetItems(OIDGrant, I)); }
TMetaPackage* TMetaDataBase::GetPackages(Integer I) const {
  return static_cast<TMetaPackage*>(GetItems(OIDPackage, I));
}
TMetaDbTrigger* TMetaDataBase::GetDbTriggers(Integer I) const {
  return static_cast<TMetaDbTrigger*>(GetItems(OIDDbTrigger, I));
}
TMetaDescription* TMetaDataBase::GetDescriptions(Integer I) const {
  return static_cast<TMetaDescription*>(GetItems(OIDDescription, I));
}
TMetaFunction* TMetaDataBase::GetFunctions(Integer I) const {
  return static_cast<TMetaFunction*>(GetItems(OIDFunction, I));
}

}  // namespace kx

/*
 * Calls the value helpers directly, without running a script. Objects, classes, pointers, sets,
 * records and arrays all travel inside a Variant, and the tests check who owns what lies behind
 * it: objects are only referred to, while records are copied by KxInterpreterVarAssignment but
 * shared by a plain Variant copy. Array tests take the TKxInterpreterArrayRec out of the Variant
 * and address elements by their declared bounds. The last tests cover type names, conversions and
 * the text of a function's declaration.
 */
#include "Helpers.h"

using namespace kxtest;

namespace {

// Counts its live instances in an int of the caller, which has to outlive every instance. A test
// can so see whether a Variant deleted the object.
class TCounted : public TObject {
 public:
  explicit TCounted(int& Alive) : FAlive(Alive) { ++FAlive; }
  ~TCounted() override { --FAlive; }
  int& FAlive;
};

// Describes a record of two Integers at offsets 0 and 4 and a String at 8. The casts in the record
// test rely on these offsets, so change both together. The caller owns the description and gives
// it up with Release.
TKxInterpreterRecord* NewPointRecord() {
  auto* R = new TKxInterpreterRecord;
  R->Identifier = "TPt";
  R->InstanceSize = 8 + Integer(sizeof(String));
  R->Fields = {RFD("X", 0, varInteger), RFD("Y", 4, varInteger), RFD("Name", 8, varString)};
  return R;
}

}  // namespace

TEST(Values, ReferenceValuesShareWhatTheyReferTo) {
  int Alive = 0;
  auto* O = new TCounted(Alive);
  {
    Variant A = O2V(O);
    Variant B = A;
    EXPECT_EQ(V2O(B), O);
    VarClear(A);
    EXPECT_EQ(Alive, 1);
  }
  // Both Variants are gone and the object still lives, so the test has to delete it itself.
  EXPECT_EQ(Alive, 1);
  delete O;
  EXPECT_EQ(V2C(C2V(TComponent::StaticClass())), TComponent::StaticClass());
  int X;
  EXPECT_EQ(V2P(P2V(&X)), &X);
  EXPECT_EQ(V2S(S2V(5)), 5);
  EXPECT_EQ(VarType(S2V(5)), varSet());
  // Values that cannot stand for an object are refused rather than taken as addresses.
  EXPECT_EQ(V2O(Variant(0)), nullptr);
  EXPECT_EQ(V2O(Variant()), nullptr);
  EXPECT_THROW(V2O(Variant(12345)), EInvalidCast);
  EXPECT_THROW(V2O(Variant("text")), EInvalidCast);
  EXPECT_THROW(VarToStr(O2V(nullptr)), EVariantError);
}

TEST(Values, RecordsAreCopiedByAssignmentAndFreedWithTheirLastValue) {
  TKxInterpreterRecord* R = NewPointRecord();
  Variant A, B;
  R->NewRecord(A);
  R->NewRecord(B);
  auto* PA = static_cast<char*>(V2R(A));
  *reinterpret_cast<Integer*>(PA) = 7;
  *reinterpret_cast<String*>(PA + 8) = "seven";
  KxInterpreterVarAssignment(B, A);
  // Fetched after the assignment, so it is the storage B has now. The later write of 8 through it
  // must leave the 7 in A alone.
  auto* PB = static_cast<char*>(V2R(B));
  EXPECT_NE(PA, PB);
  EXPECT_EQ(*reinterpret_cast<Integer*>(PB), 7);
  EXPECT_EQ(*reinterpret_cast<String*>(PB + 8), "seven");
  *reinterpret_cast<Integer*>(PB) = 8;
  EXPECT_EQ(*reinterpret_cast<Integer*>(PA), 7);
  // An untyped target gets a copy of its own.
  Variant C;
  KxInterpreterVarAssignment(C, A);
  EXPECT_NE(V2R(C), V2R(A));
  EXPECT_EQ(*reinterpret_cast<String*>(static_cast<char*>(V2R(C)) + 8), "seven");
  // A copy of the value shares the record.
  Variant D = A;
  EXPECT_EQ(V2R(D), V2R(A));
  // D still shares the record, so freeing A must not free the fields.
  KxInterpreterVarFree(A);
  EXPECT_EQ(*reinterpret_cast<Integer*>(V2R(D)), 7);
  // Gives up the test's own reference while B, C and D still hold records.
  R->Release();
  EXPECT_THROW(V2R(Variant(1)), EKxInterpreterError);
}

TEST(Values, ArraysRefuseAssignment) {
  Integer Lo = 1, Hi = 3;
  Variant A = KxInterpreterArrayCreate(1, &Lo, &Hi, varInteger, nullptr);
  Variant B;
  try {
    KxInterpreterVarAssignment(B, A);
    ADD_FAILURE();
  } catch (EKxInterpreterError& E) {
    EXPECT_EQ(E.ErrCode, 2);
    EXPECT_EQ(E.ErrName, RsArrayToArrayAssignment + RsENotImplemented);
  }
}

TEST(Values, ArrayLayoutAndBounds) {
  Integer Lo[2] = {1, 1}, Hi[2] = {2, 3};
  Variant A = KxInterpreterArrayCreate(2, Lo, Hi, varInteger, nullptr);
  TKxInterpreterArrayRec* R = KxInterpreterArrayOf(A);
  // Both bounds count: (2 - 1 + 1) * (3 - 1 + 1) = 6.
  EXPECT_EQ(R->ElemCount, 6);
  Integer Idx[2] = {2, 3};
  KxInterpreterArraySet(R, Idx, 2, 99);
  // The first index varies fastest: (2, 3) is element 1 + 2 * 2.
  EXPECT_EQ(reinterpret_cast<const Integer*>(R->Raw.data())[5], 99);
  EXPECT_EQ(KxInterpreterArrayGet(R, Idx, 2).AsInteger(), 99);
  // Index 3 is past the first dimension's 2, yet (3, 1) would be element 2 of 6. Each index
  // therefore needs a check against its own bounds, not just the final position.
  Integer Bad[2] = {3, 1};
  EXPECT_THROW(KxInterpreterArrayGet(R, Bad, 2), EKxInterpreterError);

  // A range 5..2 has the size 2 - 5 + 1 = -2. With one dimension it counts as empty, with two it
  // is error 175. Two such ranges multiply to +4, so the product alone cannot show the fault. A
  // range 0..-1 has size 0 and is accepted in both. 0 and 11 dimensions give 174.
  struct {
    Integer Dims;
    std::vector<Integer> Lo, Hi;
    Integer Code;  // 0: accepted
    Integer Count;
  } Cases[] = {
      {1, {0}, {-1}, 0, 0},      {1, {5}, {2}, 0, 0},          {2, {5, 1}, {2, 3}, 175, 0},
      {2, {0, 1}, {-1, 3}, 0, 0}, {2, {5, 5}, {2, 2}, 175, 0}, {0, {}, {}, 174, 0},
      {11, std::vector<Integer>(11, 1), std::vector<Integer>(11, 1), 174, 0},
  };
  for (auto& C : Cases) {
    try {
      Variant V = KxInterpreterArrayCreate(C.Dims, C.Lo.data(), C.Hi.data(), varInteger, nullptr);
      // Fails when a case that should raise an error is accepted.
      EXPECT_EQ(C.Code, 0);
      EXPECT_EQ(KxInterpreterArrayOf(V)->ElemCount, C.Count);
    } catch (EKxInterpreterError& E) {
      EXPECT_EQ(E.ErrCode, C.Code);
    }
  }
}

TEST(Values, DynamicArrayOperations) {
  for (Word T : {Word(varInteger), Word(varString), Word(0), Word(varBoolean)}) {
    Integer Lo = 1, Hi = 2;
    Variant A = KxInterpreterArrayCreate(1, &Lo, &Hi, T, nullptr);
    // Taken once and read again after the resize, insert and delete, so these have to change the
    // array in place.
    TKxInterpreterArrayRec* R = KxInterpreterArrayOf(A);
    Integer I1 = 1, I2 = 2;
    KxInterpreterArraySet(R, &I1, 1, 10);
    KxInterpreterArraySet(R, &I2, 1, 20);
    KxInterpreterArraySetLength(A, 4);
    EXPECT_EQ(KxInterpreterArrayLength(A), 4);
    EXPECT_EQ(KxInterpreterArrayLow(A), 1);
    EXPECT_EQ(KxInterpreterArrayHigh(A), 4);
    // The array starts with 10, 20 and two new elements. Inserting 5 at index 1 gives 5, 10, 20
    // and so on; deleting index 2 removes the 10, which leaves 5, 20 and a length of 4 again.
    KxInterpreterArrayElementInsert(A, 1, 5);
    KxInterpreterArrayElementDelete(A, 2);
    EXPECT_EQ(KxInterpreterArrayLength(A), 4);
    // A Boolean element cannot keep 5 or 20, so for that type only the lengths and bounds are
    // checked.
    if (T != varBoolean) {
      EXPECT_EQ(VarToStr(KxInterpreterArrayGet(R, &I1, 1)), "5") << T;
      EXPECT_EQ(VarToStr(KxInterpreterArrayGet(R, &I2, 1)), "20") << T;
    }
    EXPECT_THROW(KxInterpreterArrayElementDelete(A, 5), EKxInterpreterError);
    EXPECT_THROW(KxInterpreterArrayElementInsert(A, 0, 1), EKxInterpreterError);
    KxInterpreterArraySetLength(A, 0);
    // An empty array has its high bound one below its low bound of 1.
    EXPECT_EQ(KxInterpreterArrayHigh(A), 0);
  }
  Integer Lo[2] = {1, 1}, Hi[2] = {2, 2};
  Variant M = KxInterpreterArrayCreate(2, Lo, Hi, varInteger, nullptr);
  // Length, resize and delete work on one dimension only.
  EXPECT_THROW(KxInterpreterArraySetLength(M, 3), EQuillException);
  EXPECT_THROW(KxInterpreterArrayLength(M), EQuillException);
  EXPECT_THROW(KxInterpreterArrayElementDelete(M, 1), EQuillException);
}

TEST(Values, OpenArraysAndSetMasks) {
  Variant A = VarArrayOf({Variant(1.5), Variant("a"), Variant(true), Variant(7)});
  std::vector<TVarRec> Items;
  std::vector<Variant> Values;
  Integer Count = 0;
  V2OA(A, Items, Values, Count);
  ASSERT_EQ(Count, 4);
  EXPECT_EQ(Items[0].VType, TVarRec::vtCurrency);
  // Currency counts ten-thousandths, so 1.5 is 15000.
  EXPECT_EQ(Items[0].VCurrency, 15000);
  EXPECT_EQ(Items[1].VType, TVarRec::vtVariant);
  // The item holds a pointer to a Variant, not the text itself, so that Variant has to live as
  // long as the item is read.
  EXPECT_EQ(Items[1].VVariant->AsString(), "a");
  EXPECT_EQ(Items[2].VType, TVarRec::vtBoolean);
  EXPECT_EQ(Items[3].VType, TVarRec::vtInteger);
  // Element 0 sets bit 0 and 33 sets bit 1, as 33 mod 32 is 1: 1 + 2 = 3.
  EXPECT_EQ(V2S(VarArrayOf({Variant(0), Variant(33)})), 3);
  // Beyond the 33 items of a call buffer, nothing is dropped.
  std::vector<Variant> Many(40, Variant(1));
  V2OA(VarArrayOf(std::span<const Variant>(Many.data(), Many.size())), Items, Values, Count);
  EXPECT_EQ(Count, 40);
}

TEST(Values, TypeNamesAndConversions) {
  struct {
    const char* Name;
    Word Code;
  } Cases[] = {{"Integer", varInteger}, {"longint", varInteger}, {"DWORD", varLongWord},
               {"string", varString},   {"PChar", varString},    {"Char", varString},
               {"Boolean", varBoolean}, {"wordbool", varBoolean}, {"Byte", varByte},
               {"Double", varDouble},   {"word", varWord},       {"SmallInt", varSmallint},
               {"TDateTime", varDate},  {"Extended", 0},         {"", 0},
               {"Integers", 0},         {"Cardinal", varLongWord}};
  // Names match whole and without regard to case; an unknown one such as Integers gives 0.
  for (auto& C : Cases) EXPECT_EQ(TypeName2VarTyp(C.Name), C.Code) << C.Name;
  EXPECT_EQ(TypeName2VarTyp("tobject"), varObject());

  EXPECT_EQ(VarType(KxInterpreterVarAsType(Variant(), varInteger)), varInteger);
  EXPECT_EQ(KxInterpreterVarAsType(Null(), varString).AsString(), "");
  EXPECT_EQ(KxInterpreterVarAsType(Variant(), varBoolean).AsBoolean(), false);
  // Asked for a Variant, an unassigned value becomes Null, while the typed targets above get an
  // empty value of their type.
  EXPECT_TRUE(VarIsNull(KxInterpreterVarAsType(Variant(), varVariant)));
  EXPECT_EQ(KxInterpreterVarAsType(Variant("12"), varInteger).AsInteger(), 12);

  EXPECT_TRUE(Cmp("Begin", "bEGIN"));
  EXPECT_FALSE(Cmp("Begin", "Begins"));
  // Case is ignored beyond ASCII letters too.
  EXPECT_TRUE(Cmp("Äpfel", "äPFEL"));
  EXPECT_FALSE(Cmp("a", "b"));
}

TEST(Values, FunctionDescriptionsRenderTheirDeclaration) {
  TKxInterpreterFunctionDesc D;
  D.Identifier = "F";
  D.ParamCount = 3;
  D.ParamNames = {"a", "b", "c"};
  D.ParamTypeNames = {"Integer", "string", "Boolean"};
  // The flags beside the type code choose the prefix: varByRef gives Var and 0x8000 gives Const.
  D.ParamTypes = {varInteger, Word(varString | varByRef), Word(varBoolean | 0x8000)};
  D.ResTyp = varInteger;
  D.ResTypName = "Integer";
  EXPECT_EQ(D.GetDefine(), "function F(a: Integer; Var b: string; Const c: Boolean): Integer;");
  // ResTypName and ParamNames are still filled. ResTyp 0 alone makes it a procedure, and
  // ParamCount 0 alone empties the parentheses.
  D.ResTyp = 0;
  D.ParamCount = 0;
  EXPECT_EQ(D.GetDefine(), "procedure F();");
}

// Fields of every kind over the native buffer formats, their texts, checks
// and events; field and index definitions; BCD and time-stamp values;
// parameters.
#include <gtest/gtest.h>

#include "DBTestDataSet.h"
#include "gfx/Graphics.h"

using namespace vcl;
using namespace vcl::testing;

namespace {

// Runs Fn and reduces its outcome to text: the message of a caught Exception, or the literal "no
// error" when Fn returns. An expected message therefore never matches a call that threw nothing,
// and the failure output shows which of the two happened. Exceptions of unrelated types are not
// caught here and reach gtest.
template <class F>
String ErrorOf(F&& Fn) {
  try {
    Fn();
  } catch (Exception& E) {
    return E.Message();
  }
  return "no error";
}

// Gives each test its own open dataset with one field per kind and a single posted record, in
// which the setup fills only I. The record is in browse state when a test starts, so a test has to
// call Edit or Append before it writes a field.
class FieldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    DS = std::make_unique<TTestDataSet>();
    DS->SetName("Table1");
    // The definitions have to be complete before Open, because no field objects are created by
    // hand here and opening builds them from this list.
    TFieldDefs* D = DS->FieldDefs();
    D->Add("I", ftInteger);
    D->Add("S", ftSmallint);
    D->Add("W", ftWord);
    D->Add("L", ftLargeint);
    D->Add("F", ftFloat);
    D->Add("C", ftCurrency);
    // The third argument counts decimals for the BCD kinds: with 2, 12.345 is stored as 12.35, and
    // with 4, 12.34567 becomes 12.3457. For the string and byte kinds below it limits the length
    // instead.
    D->Add("B", ftBCD, 2);
    D->Add("M", ftFMTBcd, 4);
    D->Add("Bo", ftBoolean);
    D->Add("D", ftDate);
    D->Add("T", ftTime);
    D->Add("DT", ftDateTime);
    D->Add("Str", ftString, 10);
    D->Add("Fix", ftFixedChar, 6);
    D->Add("WS", ftWideString, 5);
    D->Add("G", ftGuid);
    D->Add("By", ftBytes, 4);
    D->Add("VB", ftVarBytes, 6);
    D->Add("V", ftVariant);
    D->Add("Memo", ftMemo);
    D->Add("Blob", ftBlob);
    D->Add("WM", ftWideMemo);
    D->Add("TS", ftTimeStamp);
    D->Add("Auto", ftAutoInc);
    D->Add("Pic", ftGraphic);
    DS->Open();
    // One posted record gives the tests something to edit. It is also the record for which the
    // Auto field is later expected to hold 1.
    DS->Append();
    DS->FieldByName("I")->SetAsInteger(1);
    DS->Post();
  }
  TField* F(const char* Name) { return DS->FieldByName(Name); }
  // Writes Text into the field of the only record and reads it back from
  // storage after moving off the record.
  void Store(const char* Name, const String& Text) {
    DS->Edit();
    F(Name)->SetAsString(Text);
    DS->Post();
    // Append leaves the posted record and Cancel drops the blank one again, so the dataset still
    // has one record when First returns to it. Without this detour the read could be served from
    // the buffer that was just edited.
    DS->Append();
    DS->Cancel();
    DS->First();
  }
  std::unique_ptr<TTestDataSet> DS;
};

TEST_F(FieldTest, EveryTypeRoundTripsThroughItsNativeFormat) {
  // In is the text written and Out the text expected back. They differ where the field normalizes,
  // as with "true" and "True". Class is the field class that the definition's data type must have
  // produced.
  struct Case {
    const char* Field;
    const char* In;
    const char* Out;
    TClass Class;
  };
  // B shows a half rounded up at two places: 12.345 gives 12.35, where rounding to even would give
  // 12.34. DT appears twice because days before 1899-12-30 are negative TDateTime values whose
  // time part still counts forward: 1899-12-29 06:00 is -1.25, not -0.75.
  const Case Cases[] = {
      {"I", "42", "42", TIntegerField::StaticClass()},
      {"S", "-123", "-123", TSmallintField::StaticClass()},
      {"W", "65535", "65535", TWordField::StaticClass()},
      {"L", "9000000000", "9000000000", TLargeintField::StaticClass()},
      {"F", "1.5", "1.5", TFloatField::StaticClass()},
      {"C", "2.25", "2.25", TCurrencyField::StaticClass()},
      {"B", "12.345", "12.35", TBCDField::StaticClass()},
      {"M", "123456.1234", "123456.1234", TFMTBCDField::StaticClass()},
      {"Bo", "true", "True", TBooleanField::StaticClass()},
      {"D", "2024-02-29", "2024-02-29", TDateField::StaticClass()},
      {"T", "13:45:10", "13:45:10", TTimeField::StaticClass()},
      {"DT", "1899-12-29 06:00:00", "1899-12-29 06:00:00", TDateTimeField::StaticClass()},
      {"DT", "2024-02-29 13:45:10", "2024-02-29 13:45:10", TDateTimeField::StaticClass()},
      {"Str", "hello", "hello", TStringField::StaticClass()},
      {"Fix", "ab", "ab", TStringField::StaticClass()},
      {"WS", "Grüße", "Grüße", TWideStringField::StaticClass()},
      {"G", "{0A1B2C3D-0000-1111-2222-333344445555}", "{0A1B2C3D-0000-1111-2222-333344445555}",
       TGuidField::StaticClass()},
      {"VB", "abc", "abc", TVarBytesField::StaticClass()},
      {"V", "any", "any", TVariantField::StaticClass()},
      {"Memo", "line1\nline2", "line1\nline2", TMemoField::StaticClass()},
      {"WM", "wide memo ∑", "wide memo ∑", TWideMemoField::StaticClass()},
      {"TS", "2024-02-29 13:45:10", "2024-02-29 13:45:10", TSQLTimeStampField::StaticClass()},
  };
  for (const Case& C : Cases) {
    EXPECT_EQ(F(C.Field)->ClassType(), C.Class) << C.Field;
    Store(C.Field, C.In);
    EXPECT_EQ(F(C.Field)->AsString(), C.Out) << C.Field;
    EXPECT_FALSE(F(C.Field)->IsNull()) << C.Field;
  }
  // These two cases stay out of the table because its const char* texts end at the first zero
  // byte, so the length is passed explicitly. By is a fixed four bytes wide and pads two written
  // bytes with zeros, while VB above returns just the three it was given.
  Store("By", String("\1\2", 2));
  EXPECT_EQ(F("By")->AsString(), String("\1\2\0\0", 4));
  // The leading zero byte shows that blob data is carried by length and not cut as a C string.
  Store("Blob", String("\0\1\2", 3));
  EXPECT_EQ(F("Blob")->AsString(), String("\0\1\2", 3));
}

TEST_F(FieldTest, ValuesHaveTheVariantTypeOfTheField) {
  DS->Edit();
  F("I")->SetAsInteger(7);
  // 1LL << 40 is 1099511627776, which needs more than 32 bits, so a detour through Integer would
  // lose it.
  F("L")->SetAsLargeInt(1LL << 40);
  F("F")->SetAsFloat(0.25);
  F("B")->SetAsCurrency(Currency(3));
  F("Bo")->SetAsBoolean(false);
  // Day 45000 at noon. The fraction .5 is exact in binary, which is why the value can be compared
  // with EXPECT_EQ below.
  F("DT")->SetAsDateTime(45000.5);
  F("VB")->SetAsString("xy");
  F("V")->SetAsVariant(VarArrayOf({1, "two"}));
  DS->Post();
  EXPECT_EQ(VarType(F("I")->Value()), varInteger);
  EXPECT_EQ(F("L")->Value().AsInt64(), 1LL << 40);
  EXPECT_EQ(VarType(F("F")->Value()), varDouble);
  EXPECT_EQ(VarType(F("B")->Value()), varCurrency);
  EXPECT_EQ(VarType(F("Bo")->Value()), varBoolean);
  EXPECT_EQ(VarType(F("DT")->Value()), varDate);
  EXPECT_EQ(F("DT")->AsDateTime(), 45000.5);
  // A variable-length byte field hands out its value as a variant array of bytes, even though it
  // was set from a string.
  EXPECT_EQ(VarType(F("VB")->Value()), varArray | varByte);
  Variant Arr = F("V")->Value();
  ASSERT_TRUE(VarIsArray(Arr));
  EXPECT_EQ(VarToStr(Arr[1]), "two");
  EXPECT_EQ(F("Auto")->AsInteger(), 1) << "the dataset numbered the new record";
}

TEST_F(FieldTest, NewRecordsAreNullUntilSet) {
  DS->Append();
  // The loop covers Auto as well: a new record has no number while it is still being inserted.
  for (TField* Field : *DS->Fields()) {
    EXPECT_TRUE(Field->IsNull()) << Field->FieldName();
    EXPECT_TRUE(VarIsNull(Field->Value())) << Field->FieldName();
  }
  // Reading a null field does not throw; it yields the empty text and zero. Only IsNull or a null
  // Value tells null apart from a real 0.
  EXPECT_EQ(F("I")->AsString(), "");
  EXPECT_EQ(F("I")->AsInteger(), 0);
  F("Str")->SetAsString("x");
  F("Str")->Clear();
  EXPECT_TRUE(F("Str")->IsNull());
  // The memo repeats the set and clear steps of Str because its content is blob data, not a plain
  // value in the record.
  F("Memo")->SetAsString("text");
  EXPECT_FALSE(F("Memo")->IsNull());
  F("Memo")->Clear();
  EXPECT_TRUE(F("Memo")->IsNull());
  // Assigning a Null variant has the same effect as Clear.
  F("I")->SetAsVariant(Null());
  EXPECT_TRUE(F("I")->IsNull());
}

TEST_F(FieldTest, BadValuesAreRefusedAndTheOldOneKept) {
  DS->Edit();
  // Known values are put in first, so the loop can prove that a refused text leaves the earlier
  // value in place and not just a null.
  F("S")->SetAsInteger(5);
  F("W")->SetAsInteger(5);
  F("I")->SetAsInteger(5);
  F("F")->SetAsFloat(5);
  F("Bo")->SetAsBoolean(true);
  struct Case {
    const char* Field;
    const char* Text;
    const char* Message;
  };
  const Case Cases[] = {
      {"S", "40000", "40000 is not a valid value for field 'S'. The allowed range is -32768 to 32767"},
      {"W", "-1", "-1 is not a valid value for field 'W'. The allowed range is 0 to 65535"},
      {"I", "abc", "'abc' is not a valid integer value for field 'I'"},
      {"I", "99999999999",
       "99999999999 is not a valid value for field 'I'. The allowed range is -2147483648 to 2147483647"},
      {"F", "x", "'x' is not a valid floating point value for field 'F'"},
      {"Bo", "maybe", "'maybe' is not a valid boolean value for field 'Bo'"},
  };
  for (const Case& C : Cases) {
    // Taken anew for each case, directly before the refused write, so the comparison does not
    // depend on the cases before it.
    String Before = F(C.Field)->AsString();
    EXPECT_EQ(ErrorOf([&] { F(C.Field)->SetAsString(C.Text); }), C.Message);
    EXPECT_EQ(F(C.Field)->AsString(), Before);
  }
  // These errors concern the kind of access, not the value: a boolean has no date reading, and an
  // integer field takes no date even though 1 would fit it.
  EXPECT_EQ(ErrorOf([&] { F("Bo")->AsDateTime(); }), "Cannot access field 'Bo' as type DateTime");
  EXPECT_EQ(ErrorOf([&] { F("I")->SetAsDateTime(1); }), "Cannot access field 'I' as type DateTime");
  EXPECT_EQ(ErrorOf([&] { F("VB")->SetAsVariant(1.5); }), "Invalid variant type or size for field 'VB'");
  auto* I = static_cast<TIntegerField*>(F("I"));
  // Limits set on the field replace those of the type in the check and in the message. They are
  // inclusive: 11 is refused and 10 is accepted.
  I->SetMinValue(1);
  I->SetMaxValue(10);
  EXPECT_EQ(ErrorOf([&] { I->SetAsInteger(11); }), "11 is not a valid value for field 'I'. The allowed range is 1 to 10");
  I->SetAsInteger(10);
  EXPECT_EQ(I->AsInteger(), 10);
  auto* Fl = static_cast<TFloatField*>(F("F"));
  // Only the maximum is set, so the minimum stays at 0 and the message reports the range as 0 to
  // 2.5.
  Fl->SetMaxValue(2.5);
  EXPECT_EQ(ErrorOf([&] { Fl->SetAsFloat(3); }), "3 is not a valid value for field 'F'. The allowed range is 0 to 2.5");
}

TEST_F(FieldTest, StringsAreCutToTheirSizeOnCharacterBoundaries) {
  DS->Edit();
  F("Str")->SetAsString("0123456789ABC");
  EXPECT_EQ(F("Str")->AsString(), "0123456789");
  // Str holds ten bytes. The "a" takes one and each "é" two in UTF-8, so four of them end at byte
  // 9 and a fifth would end at byte 11. The cut falls back to byte 9 instead of splitting a
  // character.
  F("Str")->SetAsString("aéééééé");
  EXPECT_EQ(F("Str")->AsString(), "aéééé");
  // A wide field counts characters, not bytes: five are kept here, and "Grüße" in the round-trip
  // test fits whole.
  F("WS")->SetAsString("abcdefg");
  EXPECT_EQ(F("WS")->AsString(), "abcde");
  // Trailing blanks of a fixed-width field are padding and do not come back when it is read.
  F("Fix")->SetAsString("a  ");
  EXPECT_EQ(F("Fix")->AsString(), "a");
}

TEST_F(FieldTest, ConversionsBetweenKinds) {
  DS->Edit();
  F("Str")->SetAsInteger(12);
  EXPECT_EQ(F("Str")->AsInteger(), 12);
  F("Str")->SetAsBoolean(true);
  EXPECT_TRUE(F("Str")->AsBoolean());
  F("F")->SetAsString("2.5");
  EXPECT_EQ(F("F")->AsInteger(), 2) << "halves round to even";
  EXPECT_EQ(F("F")->AsCurrency(), Currency(2.5));
  F("L")->SetAsLargeInt(1LL << 40);
  // A value too large for Integer raises an error when read; it is not silently truncated.
  EXPECT_EQ(ErrorOf([&] { F("L")->AsInteger(); }), "Value of field 'L' is out of range");
  F("I")->SetAsFloat(7.6);
  EXPECT_EQ(F("I")->AsInteger(), 8);
  F("M")->SetAsFloat(0.1);
  EXPECT_EQ(F("M")->AsString(), "0.1");
  F("M")->SetAsString("12.34567");
  EXPECT_EQ(F("M")->AsString(), "12.3457") << "rounded to the field's four places";
  // The same moment is written to both fields, and each keeps its own part: D the whole day 45000,
  // T the fraction 0.75, which is 18:00.
  F("D")->SetAsDateTime(45000.75);
  EXPECT_EQ(F("D")->AsDateTime(), 45000.0) << "a date field keeps the date only";
  F("T")->SetAsDateTime(45000.75);
  EXPECT_EQ(F("T")->AsDateTime(), 0.75);
  F("WS")->SetAsWideString(u"Ωmega");
  EXPECT_EQ(F("WS")->AsWideString(), u"Ωmega");
}

TEST_F(FieldTest, DisplayAndEditTexts) {
  DS->Edit();
  auto* Fl = static_cast<TFloatField*>(F("F"));
  Fl->SetAsFloat(1234.5);
  EXPECT_EQ(Fl->DisplayText(), "1234.5");
  Fl->SetDisplayFormat("#,##0.00");
  EXPECT_EQ(Fl->DisplayText(), "1,234.50");
  EXPECT_EQ(Fl->Text(), "1,234.50") << "the edit text uses the display format without an edit format";
  // Once an edit format exists, Text uses it and DisplayText keeps the display format, so the
  // thousands separator disappears from the text being edited.
  Fl->SetEditFormat("0.0");
  EXPECT_EQ(Fl->Text(), "1234.5");
  F("C")->SetAsFloat(2.25);
  EXPECT_EQ(F("C")->DisplayText(), "$2.25");
  EXPECT_EQ(F("C")->Text(), "2.25");
  static_cast<TIntegerField*>(F("I"))->SetDisplayFormat("000");
  F("I")->SetAsInteger(42);
  EXPECT_EQ(F("I")->DisplayText(), "042");
  auto* Bo = static_cast<TBooleanField*>(F("Bo"));
  // The text for true comes first, then the one for false. SetText accepts a shortened entry in
  // either case, so "n" selects "No".
  Bo->SetDisplayValues("Yes;No");
  Bo->SetText("n");
  EXPECT_FALSE(Bo->AsBoolean());
  EXPECT_EQ(Bo->DisplayText(), "No");
  // In a date format the slash stands for the configured date separator and is not a literal,
  // which is why the result shows dashes. The edit text ignores this format and keeps the
  // year-first form.
  static_cast<TDateTimeField*>(F("D"))->SetDisplayFormat("dd/mm/yyyy");
  F("D")->SetAsString("2024-02-29");
  EXPECT_EQ(F("D")->DisplayText(), "29-02-2024");
  EXPECT_EQ(F("D")->Text(), "2024-02-29");
  // The placeholder also tells whether there is content: mixed case means null, capitals mean the
  // memo holds data.
  EXPECT_EQ(F("Memo")->DisplayText(), "(Memo)");
  F("Memo")->SetAsString("x");
  EXPECT_EQ(F("Memo")->DisplayText(), "(MEMO)");
  EXPECT_EQ(F("Blob")->DisplayText(), "(Blob)");

  // One handler serves both texts and learns from Display which one is wanted. It builds on
  // AsString, which does not pass through the handler, as the plain "ABC" below shows.
  F("Str")->SetOnGetText([](TField* Sender, String& Text, bool Display) {
    Text = (Display ? "<" : "[") + Sender->AsString() + (Display ? ">" : "]");
  });
  // This handler takes the place of the normal conversion, so it has to store the value itself.
  // Typed "abc" is therefore stored as "ABC".
  F("Str")->SetOnSetText([](TField* Sender, const String& Text) { Sender->SetAsString(UpperCase(Text)); });
  F("Str")->SetText("abc");
  EXPECT_EQ(F("Str")->AsString(), "ABC");
  EXPECT_EQ(F("Str")->DisplayText(), "<ABC>");
  EXPECT_EQ(F("Str")->Text(), "[ABC]");
}

TEST_F(FieldTest, ValidateRunsBeforeTheWriteAndChangeAfterIt) {
  std::vector<String> Log;
  TField* Str = F("Str");
  // While OnValidate runs, the Sender already reads as the proposed value, so a handler can judge
  // "one" before it is written. Clear goes through the same two events with an empty text.
  Str->SetOnValidate([&](TField* Sender) { Log.push_back("validate " + Sender->AsString()); });
  Str->SetOnChange([&](TField* Sender) { Log.push_back("change " + Sender->AsString()); });
  DS->Edit();
  Str->SetAsString("one");
  Str->Clear();
  EXPECT_EQ(Log, (std::vector<String>{"validate one", "change one", "validate ", "change "}));
}

TEST_F(FieldTest, BlobsStreamAndRestoreOnCancel) {
  auto* Memo = static_cast<TBlobField*>(F("Memo"));
  DS->Edit();
  TStringStream In("streamed text");
  Memo->LoadFromStream(&In);
  EXPECT_TRUE(Memo->Modified());
  DS->Post();
  EXPECT_FALSE(Memo->Modified());
  // The size is that of the content: "streamed text" has 13 bytes.
  EXPECT_EQ(Memo->BlobSize(), 13);
  TStringStream Out;
  Memo->SaveToStream(&Out);
  EXPECT_EQ(Out.DataString(), "streamed text");
  DS->Edit();
  // Blob content takes part in the edit like any other field: Cancel throws "changed" away and the
  // posted text is back.
  Memo->SetAsString("changed");
  DS->Cancel();
  EXPECT_EQ(Memo->AsString(), "streamed text");
  TStringList Lines;
  Lines.SetText("a\nb\n");
  DS->Edit();
  // A string list is assigned as its whole text, including the line break after the last line.
  Memo->Assign(&Lines);
  DS->Post();
  EXPECT_EQ(Memo->AsString(), "a\nb\n");
  EXPECT_EQ(ErrorOf([&] { Memo->SetAsString("outside edit"); }), "Table1: Dataset not in edit or insert mode");
  EXPECT_EQ(Memo->AsString(), "a\nb\n");
}

TEST_F(FieldTest, GraphicFieldsHoldAPicture) {
  TBitmap Bmp(3, 2);
  DS->Edit();
  F("Pic")->Assign(&Bmp);
  DS->Post();
  EXPECT_EQ(F("Pic")->DisplayText(), "(GRAPHIC)");
  TPicture Pic;
  // The picture reads the image back out of the field, so width 3 and height 2 prove that the
  // stored bytes are a complete image and not merely non-null.
  Pic.Assign(F("Pic"));
  EXPECT_EQ(Pic.Width(), 3);
  EXPECT_EQ(Pic.Height(), 2);
  DS->Edit();
  F("Pic")->Assign(nullptr);
  DS->Post();
  EXPECT_TRUE(F("Pic")->IsNull());
  // Pic still holds the earlier bitmap here. Assigning from a null field has to empty it, not
  // leave the old image showing.
  Pic.Assign(F("Pic"));
  EXPECT_EQ(Pic.GetGraphic(), nullptr);
}

TEST_F(FieldTest, AssignCopiesValuesBetweenFields) {
  DS->Edit();
  F("I")->SetAsInteger(9);
  // Assign between fields copies the value and converts it to the target's kind, so the integer 9
  // arrives as text. Assigning nullptr clears the field.
  F("Str")->Assign(F("I"));
  EXPECT_EQ(F("Str")->AsString(), "9");
  F("Str")->Assign(nullptr);
  EXPECT_TRUE(F("Str")->IsNull());
  F("Str")->AssignValue(TVarRec(3.5));
  EXPECT_EQ(F("Str")->AsString(), "3.5");
}

TEST_F(FieldTest, PresentationPropertiesTellTheControls) {
  TDataSource Source(nullptr);
  Source.SetDataSet(DS.get());
  TEventLog Log;
  // Link is declared after the log and the source it uses, so it is destroyed before both of them.
  TLogLink Link(Log, "");
  Link.SetDataSource(&Source);
  // Attaching the link may already have logged events. Clearing here leaves only what the four
  // property changes below cause.
  Log.Clear();
  TField* Str = F("Str");
  Str->SetDisplayLabel("Text");
  Str->SetVisible(false);
  Str->SetDisplayWidth(30);
  Str->SetAlignment(taCenter);
  // One event per setter, in call order. Label, visibility and width affect only the layout, while
  // alignment is reported as a change of the data set.
  EXPECT_EQ(Log.Text(), "LayoutChanged LayoutChanged LayoutChanged DataSetChanged");
  EXPECT_EQ(Str->DisplayName(), "Text");
  EXPECT_EQ(Str->DisplayWidth(), 30);
  Str->SetDisplayLabel("Str");
  EXPECT_EQ(Str->DisplayLabel(), "Str");
  // Eleven characters are just enough for the longest Integer, -2147483648.
  EXPECT_EQ(F("I")->DisplayWidth(), 11);
  EXPECT_EQ(F("I")->Alignment(), taRightJustify);
  EXPECT_TRUE(F("I")->IsValidChar('5'));
  EXPECT_FALSE(F("I")->IsValidChar('x'));
  EXPECT_TRUE(F("F")->IsValidChar('.'));
}

// ---------------------------------------------------------------------------
// Field and index definitions
// ---------------------------------------------------------------------------
class FieldDefsTest : public ::testing::Test {
 protected:
  // The dataset stays closed and without definitions, since each test builds its own. Its name
  // matters because the error texts expected below begin with "Table1: ".
  void SetUp() override {
    DS = std::make_unique<TTestDataSet>();
    DS->SetName("Table1");
  }
  std::unique_ptr<TTestDataSet> DS;
};

TEST_F(FieldDefsTest, NamesAreUniqueAndFoundWithoutRegardToCase) {
  TFieldDefs* D = DS->FieldDefs();
  D->Add("ID", ftInteger, 0, true);
  D->Add("Name", ftString);
  EXPECT_EQ(D->Find("name")->Size(), 20) << "strings default to 20 characters";
  EXPECT_TRUE(D->Find("ID")->Required());
  EXPECT_EQ(ErrorOf([&] { D->Add("id", ftString); }), "Table1: Duplicate name 'id' in TFieldDefs");
  EXPECT_EQ(ErrorOf([&] { D->Find("Q"); }), "Table1: Field 'Q' not found");
  // Renaming goes through the same uniqueness check as adding, and a refused rename leaves the old
  // name in place.
  EXPECT_EQ(ErrorOf([&] { D->GetItem(1)->SetName("ID"); }), "Table1: Duplicate name 'ID' in TFieldDefs");
  EXPECT_EQ(D->GetItem(1)->Name(), "Name");
  EXPECT_EQ(D->Count(), 2);
}

TEST_F(FieldDefsTest, ChildDefinitionsFlattenIntoDottedNames) {
  TFieldDefs* D = DS->FieldDefs();
  D->Add("ID", ftInteger);
  TFieldDef* Addr = D->AddFieldDef();
  Addr->SetName("Addr");
  Addr->SetDataType(ftADT);
  Addr->ChildDefs()->Add("City", ftString, 15);
  Addr->ChildDefs()->Add("Zip", ftInteger);
  D->Add("Hidden", ftInteger);
  D->Find("Hidden")->SetAttributes({faHiddenCol});
  TFieldDefList* L = DS->FieldDefList();
  // The list holds ID, Addr, Addr.City, Addr.Zip and Hidden. The parent takes an entry and a field
  // number of its own, which puts Addr.Zip at number 4.
  ASSERT_EQ(L->Count(), 5);
  EXPECT_EQ(L->Strings(2), "Addr.City");
  EXPECT_EQ(L->Find("addr.zip")->FieldNo(), 4);
  EXPECT_EQ(L->Find("Hidden")->FieldNo(), 5);

  DS->Open();
  TStringList Names;
  DS->GetFieldNames(&Names);
  // Without object view the children stand as ordinary fields under dotted names. The parent gets
  // no field, and neither does the hidden column, so AppendRecord takes exactly three values.
  EXPECT_EQ(Names.CommaText(), "ID,Addr.City,Addr.Zip");
  DS->AppendRecord({1, "Lund", 22100});
  EXPECT_EQ(DS->FieldByName("Addr.City")->AsString(), "Lund");
  DS->Close();

  // Both switches decide which fields Open builds, so they are set while the dataset is closed.
  // The record appended before the close is still there afterwards.
  DS->SetObjectView(true);
  DS->FieldDefs()->SetHiddenFields(true);
  DS->Open();
  // Only top-level fields are counted: ID, Addr and Hidden. City and Zip now belong to Addr but
  // can still be found by their dotted names.
  ASSERT_EQ(DS->FieldCount(), 3);
  auto* Obj = dynamic_cast<TADTField*>(DS->FieldByName("Addr"));
  ASSERT_NE(Obj, nullptr);
  EXPECT_EQ(Obj->FieldCount(), 2);
  EXPECT_EQ(DS->FieldByName("Addr.Zip")->AsInteger(), 22100);
  // The value of an object field is an array of its children's values in definition order, so
  // element 0 is City.
  EXPECT_EQ(VarToStr(Obj->Value()[0]), "Lund");
  EXPECT_TRUE(DS->FieldByName("Hidden")->IsNull());
}

TEST_F(FieldDefsTest, PersistentFieldsAreCheckedAgainstTheDefinitions) {
  DS->FieldDefs()->Add("ID", ftInteger);
  DS->FieldDefs()->Add("Name", ftString, 20);
  // CreateField attaches the new field to the dataset, so a second call for the same definition is
  // refused as a duplicate. The dataset is the owner and frees the field; the test must not.
  auto* ID = DS->FieldDefs()->Find("ID")->CreateField(DS.get());
  EXPECT_EQ(ErrorOf([&] { DS->FieldDefs()->Find("ID")->CreateField(DS.get()); }), "Table1: Duplicate field name 'ID'");
  auto* Name = new TStringField(DS.get());
  Name->SetFieldName("Name");
  Name->SetSize(10);
  Name->SetDataSet(DS.get());
  // "Expecting" is the size of the persistent field and "actual" the size in the definition. The
  // dataset is not opened, so the size can be corrected and Open tried again.
  EXPECT_EQ(ErrorOf([&] { DS->Open(); }), "Table1: Size mismatch for field 'Name', expecting: 10 actual: 20");
  Name->SetSize(20);
  // Index is the position among the fields, FieldNo the number of the matching definition. Moving
  // Name to the front pushes ID to index 1, while their field numbers stay 2 and 1.
  Name->SetIndex(0);
  DS->Open();
  EXPECT_EQ(DS->Fields()->GetField(0), Name);
  EXPECT_EQ(ID->Index(), 1);
  EXPECT_EQ(ID->FieldNo(), 1);
  EXPECT_EQ(Name->FieldNo(), 2);
  EXPECT_EQ(ErrorOf([&] { Name->SetFieldName("Other"); }), "Table1: Cannot perform this operation on an open dataset");
  EXPECT_EQ(ErrorOf([&] { DS->Fields()->GetField(5); }), "Table1: Field index out of range");
}

TEST_F(FieldDefsTest, DefinitionsComeFromPersistentFieldsWhenThereAreNone) {
  auto* ID = new TIntegerField(DS.get());
  ID->SetFieldName("ID");
  ID->SetRequired(true);
  ID->SetDataSet(DS.get());
  auto* Price = new TBCDField(DS.get());
  Price->SetFieldName("Price");
  Price->SetPrecision(10);
  Price->SetDataSet(DS.get());
  // With no definitions present, Open derives them from the attached fields and carries over name,
  // type, required flag and precision.
  DS->Open();
  TFieldDefs* D = DS->FieldDefs();
  ASSERT_EQ(D->Count(), 2);
  EXPECT_TRUE(D->Find("ID")->Required());
  EXPECT_EQ(D->Find("Price")->DataType(), ftBCD);
  EXPECT_EQ(D->Find("Price")->Precision(), 10);
  DS->AppendRecord({1, 9.99});
  EXPECT_EQ(Price->AsString(), "9.99");
}

TEST_F(FieldDefsTest, PersistentFieldsStreamAsChildrenOfTheirDataset) {
  DS->FieldDefs()->Add("ID", ftInteger);
  DS->FieldDefs()->Add("Name", ftString, 20);
  // Only Name gets a persistent field; ID exists just as a definition. That is why the copy below
  // has two definitions but one field.
  TField* Name = DS->FieldDefs()->Find("Name")->CreateField(DS.get());
  // The component name, unlike the field name, is what the stream writes after "object".
  Name->SetName("Table1Name");
  Name->SetDisplayLabel("Customer");
  Name->SetVisible(false);
  TMemoryStream M;
  M.WriteComponent(DS.get());
  // Writing leaves the position at the end, so the stream has to be rewound before each read.
  M.SetPosition(0);
  TStringStream Text;
  ObjectBinaryToText(&M, &Text);
  EXPECT_NE(Text.DataString().find("object Table1Name: TStringField"), String::npos) << Text.DataString();
  EXPECT_NE(Text.DataString().find("FieldName = 'Name'"), String::npos);
  EXPECT_NE(Text.DataString().find("DisplayLabel = 'Customer'"), String::npos);

  // A closed dataset writes no Active property, and the copy read from this stream therefore stays
  // closed.
  EXPECT_EQ(Text.DataString().find("Active"), String::npos);

  TTestDataSet Copy;
  M.SetPosition(0);
  M.ReadComponent(&Copy);
  EXPECT_FALSE(Copy.Active());
  ASSERT_EQ(Copy.FieldDefs()->Count(), 2);
  EXPECT_EQ(Copy.FieldDefs()->Find("Name")->Size(), 20);
  EXPECT_EQ(Copy.FieldDefs()->Find("ID")->DataType(), ftInteger);
  ASSERT_EQ(Copy.FieldCount(), 1);
  TField* F = Copy.FieldByName("Name");
  EXPECT_EQ(F->ClassType(), TStringField::StaticClass());
  EXPECT_EQ(F->Owner(), &Copy);
  EXPECT_EQ(F->DisplayLabel(), "Customer");
  EXPECT_FALSE(F->Visible());

  // an active dataset opens again once it has been read
  Copy.Open();
  TMemoryStream Active;
  Active.WriteComponent(&Copy);
  // The stream now carries the active state, and the dataset read from it opens with the streamed
  // field still attached, label included.
  TTestDataSet Opened;
  Active.SetPosition(0);
  Active.ReadComponent(&Opened);
  EXPECT_TRUE(Opened.Active());
  EXPECT_EQ(Opened.FieldByName("Name")->DisplayLabel(), "Customer");
}

TEST_F(FieldDefsTest, IndexDefinitionsAreFoundByTheirFields) {
  TIndexDefs Indexes(DS.get());
  Indexes.Add("PK", "ID", {ixPrimary, ixUnique});
  Indexes.Add("ByName", "Name;ID", {ixCaseInsensitive});
  Indexes.Add("Expr", "Upper(Name)", {ixExpression});
  // A match needs the requested fields to lead the index's list, without regard to case. "Name"
  // finds "Name;ID", but "Nam" finds nothing because whole field names are compared. Passing true
  // accepts only case-insensitive indexes, which rules out PK.
  EXPECT_EQ(Indexes.GetIndexForFields("id", false)->Name(), "PK");
  EXPECT_EQ(Indexes.GetIndexForFields("Name", false)->Name(), "ByName");
  EXPECT_EQ(Indexes.GetIndexForFields("Name", true)->Name(), "ByName");
  EXPECT_EQ(Indexes.GetIndexForFields("ID", true), nullptr);
  EXPECT_EQ(Indexes.GetIndexForFields("Nam", false), nullptr);
  EXPECT_EQ(Indexes.Find("expr")->Expression(), "Upper(Name)");
  // This lookup throws when no index fits, where GetIndexForFields returns nullptr.
  EXPECT_EQ(ErrorOf([&] { Indexes.FindIndexForFields("Amount"); }), "Table1: No index for fields 'Amount'");
  EXPECT_EQ(ErrorOf([&] { Indexes.Find("X"); }), "Table1: Index 'X' not found");
  EXPECT_EQ(ErrorOf([&] { Indexes.Add("pk", "Name", {}); }), "Table1: Duplicate index name 'pk'");
}

// ---------------------------------------------------------------------------
// Values: BCD, time stamps, field-name lists
// ---------------------------------------------------------------------------
TEST(DBValuesTest, BcdTextRoundTrips) {
  // Each value has one canonical text: no blanks, plus sign, leading zeros or trailing decimals, a
  // zero before a bare point, and no negative zero. The 40-digit case exceeds what Int64 or a
  // double can hold exactly.
  const std::pair<const char*, const char*> Cases[] = {
      {"0", "0"},           {"-0.00", "0"},       {"123.4500", "123.45"}, {"-0.001", "-0.001"},
      {"000012", "12"},     {" +7.5 ", "7.5"},    {".5", "0.5"},
      {"1234567890123456789012345678901234567890", "1234567890123456789012345678901234567890"},
  };
  for (auto& [In, Out] : Cases) EXPECT_EQ(BcdToStr(StrToBcd(In)), Out) << In;
  TBcd B;
  EXPECT_FALSE(TryStrToBcd("1.2.3", B));
  EXPECT_FALSE(TryStrToBcd("", B));
  EXPECT_EQ(ErrorOf([] { StrToBcd("12a"); }), "12a is not a valid BCD value");
  // 65 digits are one more than a TBcd can store.
  EXPECT_EQ(ErrorOf([] { StrToBcd(String(65, '9')); }), "BCD overflow");
}

TEST(DBValuesTest, BcdArithmeticHelpers) {
  const std::tuple<const char*, const char*, int> Compares[] = {
      {"1.5", "1.50", 0}, {"-2", "1", -1}, {"10", "9.99", 1}, {"-10", "-9", -1}, {"0", "-0", 0}};
  for (auto& [A, B, R] : Compares) EXPECT_EQ(BcdCompare(StrToBcd(A), StrToBcd(B)), R) << A << " " << B;
  TBcd B;
  // The last two arguments are precision and decimals, so 12.3456 is rounded to 12.35.
  ASSERT_TRUE(CurrToBCD(Currency(12.3456), B, 32, 2));
  EXPECT_EQ(BcdToStr(B), "12.35");
  Currency C;
  ASSERT_TRUE(BCDToCurr(StrToBcd("123.45678"), C));
  // Currency is an integer scaled by 10000: 123.45678 rounds to 123.4568, which is stored as
  // 1234568. The next value is far beyond its limit of about 922 trillion, and the conversion
  // reports this by returning false.
  EXPECT_EQ(C, Currency::FromScaled(1234568));
  EXPECT_FALSE(BCDToCurr(StrToBcd("100000000000000000000"), C));
  // The conversion yields the short decimal text of the double, not the long binary expansion that
  // 0.1 really has.
  EXPECT_EQ(BcdToStr(DoubleToBcd(0.1)), "0.1");
  EXPECT_EQ(BcdToStr(DoubleToBcd(1e-5)), "0.00001");
  EXPECT_EQ(BcdToStr(DoubleToBcd(-123456.789)), "-123456.789");
  EXPECT_EQ(BcdToDouble(StrToBcd("-2.5")), -2.5);
  ASSERT_TRUE(NormalizeBcd(StrToBcd("123.456"), B, 5, 2));
  EXPECT_EQ(BcdToStr(B), "123.46");
  // Precision 4 with two decimals leaves room for only two whole digits, and 123 needs three. With
  // precision 5 above, 123.46 just fits.
  EXPECT_FALSE(NormalizeBcd(StrToBcd("123.456"), B, 4, 2));
  // By default the fraction is rounded, with -7.5 going away from zero to -8. Passing true cuts it
  // off instead, so 7.9 gives 7.
  EXPECT_EQ(BcdToInteger(StrToBcd("-7.5")), -8);
  EXPECT_EQ(BcdToInteger(StrToBcd("7.9"), true), 7);
  EXPECT_EQ(BcdScale(StrToBcd("1.250")), 2);
}

TEST(DBValuesTest, SQLTimeStampsConvert) {
  TDateTime D = EncodeDate(2024, 2, 29) + EncodeTime(13, 45, 10, 250);
  TSQLTimeStamp T = DateTimeToSQLTimeStamp(D);
  EXPECT_EQ(T.Year, 2024);
  EXPECT_EQ(T.Month, 2);
  EXPECT_EQ(T.Day, 29);
  EXPECT_EQ(T.Hour, 13);
  EXPECT_EQ(T.Fractions, 250u);
  // Day fractions are binary doubles, so the round trip is compared with a tolerance of 1e-9 days,
  // about 86 microseconds.
  EXPECT_NEAR(SQLTimeStampToDateTime(T), D, 1e-9);
  T.Month = 13;
  EXPECT_EQ(ErrorOf([&] { SQLTimeStampToDateTime(T); }), "Invalid SQL date/time values");
  EXPECT_EQ(ErrorOf([] { StrToSQLTimeStamp("not a date"); }), "Could not parse SQL TimeStamp string");
  EXPECT_EQ(SQLTimeStampToDateTime(NullSQLTimeStamp), 0);
}

TEST(DBValuesTest, ExtractFieldNameWalksASemicolonList) {
  String List = " A; B ;;C";
  // Pos is 1-based and is moved past each semicolon by the call. Over the nine characters it goes
  // 1, 4, 8, 9 and 10, which ends the loop. Names are trimmed, and the gap between the two
  // adjacent semicolons comes back as an empty name.
  Integer Pos = 1;
  std::vector<String> Names;
  while (Pos <= Length(List)) Names.push_back(ExtractFieldName(List, Pos));
  EXPECT_EQ(Names, (std::vector<String>{"A", "B", "", "C"}));
}

// ---------------------------------------------------------------------------
// Parameters
// ---------------------------------------------------------------------------
TEST(DBParamsTest, ParseSQLFindsParametersOutsideQuotes) {
  TParams P;
  // A quoted name may contain a blank. The colon inside the string literal and the double colon of
  // the cast start no parameter and pass through unchanged.
  String SQL = P.ParseSQL("select * from t where a = :a and b = :\"b c\" and c = 'x:y' and d::int = :a", true);
  EXPECT_EQ(SQL, "select * from t where a = ? and b = ? and c = 'x:y' and d::int = ?");
  // The repeated :a gets an entry of its own, so the list matches the question marks one to one by
  // position.
  ASSERT_EQ(P.Count(), 3);
  EXPECT_EQ(P[0]->Name(), "a");
  EXPECT_EQ(P[1]->Name(), "b c");
  EXPECT_EQ(P.ParamByName("B C"), P[1]);
  EXPECT_EQ(ErrorOf([&] { P.ParamByName("zz"); }), "Parameter 'zz' not found");
}

TEST(DBParamsTest, ValuesSetTheirTypeAndConvert) {
  TParams P;
  // The type is left unknown so that the first value assigned decides it.
  TParam* A = P.CreateParam(ftUnknown, "A", ptInput);
  EXPECT_TRUE(A->IsNull());
  A->SetAsInteger(5);
  EXPECT_EQ(A->DataType(), ftInteger);
  EXPECT_EQ(A->AsString(), "5");
  A->Clear();
  EXPECT_TRUE(A->IsNull());
  EXPECT_EQ(A->AsString(), "");
  const std::pair<Variant, TFieldType> Inferred[] = {{Variant(short(1)), ftSmallint}, {Variant(1), ftInteger},
                                                      {Variant(1.5), ftFloat},        {Variant(true), ftBoolean},
                                                      {Variant("s"), ftString},        {Variant(1LL << 40), ftLargeint},
                                                      {Variant(Currency(1)), ftBCD}};
  for (auto& [V, T] : Inferred) {
    TParam* Q = P.CreateParam(ftUnknown, "Q", ptInput);
    Q->SetAsVariant(V);
    EXPECT_EQ(Q->DataType(), T) << VarToStr(V);
    // Free removes this Q before the next pair creates another parameter of the same name.
    Q->Free();
  }
  TParam* B = P.CreateParam(ftUnknown, "B", ptInput);
  B->SetText("12");
  // Setting the type converts the value already held: the text "12" becomes an integer.
  B->SetDataType(ftInteger);
  EXPECT_EQ(VarType(B->Value()), varInteger);
  B->SetAsBoolean(true);
  EXPECT_EQ(B->AsString(), "True");
  Integer Native = 0;
  B->SetAsInteger(77);
  // GetData and SetData copy raw native bytes, so the caller's buffer must be at least this size;
  // an Integer has exactly these four bytes.
  EXPECT_EQ(B->GetDataSize(), 4);
  B->GetData(&Native);
  EXPECT_EQ(Native, 77);
  Integer In = 91;
  B->SetData(&In);
  EXPECT_EQ(B->AsInteger(), 91);
}

TEST(DBParamsTest, AssignValuesAndFields) {
  TParams Target, Source;
  Target.CreateParam(ftUnknown, "X", ptInput);
  Target.CreateParam(ftUnknown, "Y", ptInput);
  Source.CreateParam(ftString, "y", ptInput)->SetAsString("from source");
  Source.CreateParam(ftString, "Z", ptInput)->SetAsString("ignored");
  // Values are matched by name without regard to case. X has no partner and stays null, and Z
  // exists only in the source, so it is not added.
  Target.AssignValues(&Source);
  EXPECT_TRUE(Target.ParamByName("X")->IsNull());
  EXPECT_EQ(Target.ParamByName("Y")->AsString(), "from source");
  EXPECT_EQ(Target.Count(), 2);

  TTestDataSet DS;
  DS.FieldDefs()->Add("Qty", ftSmallint);
  DS.Open();
  DS.AppendRecord({12});
  TParam* P = Target.ParamByName("X");
  // The parameter takes over the field's name as well as its type and value, so it is found as
  // "Qty" from here on and no longer as "X".
  P->AssignField(DS.FieldByName("Qty"));
  EXPECT_EQ(P->Name(), "Qty");
  EXPECT_EQ(P->DataType(), ftSmallint);
  EXPECT_EQ(P->AsInteger(), 12);
  EXPECT_EQ(Target.GetParamValues("Qty;Y")[1].AsString(), "from source");
}

}  // namespace

#include <cstring>

#include "OspreyTestSupport.h"

namespace kx::test {
namespace {

// A cached result of every fixed-size type, a varying text, a blob and a Boolean, saved to a stream.
String SavedResult() {
  struct Col { int16_t Type, Len, Scale; };
  const Col Cols[] = {{SQL_SHORT + 1, 2, 0},      {SQL_LONG + 1, 4, -2},   {SQL_INT64, 8, -6},
                      {SQL_FLOAT, 4, 0},          {SQL_DOUBLE + 1, 8, 0},  {SQL_TIMESTAMP, 8, 0},
                      {SQL_TYPE_DATE, 4, 0},      {SQL_TYPE_TIME, 4, 0},   {SQL_VARYING + 1, 5, 0},
                      {SQL_TEXT, 3, 0},           {SQL_BLOB + 1, 8, 0},    {SQL_BOOLEAN + 1, 1, 0}};
  TSQLResult R(SmallInt(std::size(Cols)), true, true, 4);
  for (Word i = 0; i < std::size(Cols); ++i) {
    R.Var(i).sqltype = Cols[i].Type;
    R.Var(i).sqllen = Cols[i].Len;
    R.Var(i).sqlscale = Cols[i].Scale;
    R.Var(i).aliasname_length = 1;
    R.Var(i).aliasname[0] = char('A' + i);
  }
  R.AllocateDataBuffer();
  for (int Row = 0; Row < 2; ++Row) {
    std::memset(R.DataBuffer(), 0x11 * (Row + 1), R.RecordLength() - sizeof(TBlobSlot));
    uint16_t Len = 4;
    std::memcpy(R.Var(8).sqldata, &Len, 2);
    *R.Var(10).sqlind = 0;
    void* Blob = std::malloc(3);
    std::memcpy(Blob, "xyz", 3);
    R.BlobSlot(0) = {3, Blob};
    R.AddCurrentRecord();
  }
  TMemoryStream S;
  R.SaveToStream(&S);
  return String(static_cast<const char*>(S.Memory()), size_t(S.Size()));
}

// Loads Bytes and reads every column of every row in every way; a load may raise, a getter
// may raise a conversion error, but nothing may read outside the record.
void LoadAndReadAll(const String& Bytes) {
  TMemoryStream S;
  S.WriteBuffer(Bytes.data(), Int64(Bytes.size()));
  S.Seek(0, soBeginning);
  TSQLResult R(0, false, false, 10);
  try {
    R.LoadFromStream(&S);
  } catch (const Exception&) {
    return;
  }
  for (Integer Row = 0; Row < R.GetRecordCount(); ++Row) {
    R.GetRecord(Row);
    for (Word i = 0; i < Word(R.GetFieldCount()); ++i) {
      auto Try = [](auto F) {
        try {
          F();
        } catch (const Exception&) {
        }
      };
      Try([&] { R.GetAsString(i); });
      Try([&] { R.GetAsVariant(i); });
      Try([&] { R.GetAsInt64(i); });
      Try([&] { R.GetAsDouble(i); });
      Try([&] { R.GetAsBoolean(i); });
      Try([&] { R.GetAsCurrency(i); });
      Try([&] { R.GetAsQuad(i); });
      Try([&] { R.GetSqlName(i); R.GetAliasName(i); R.GetRelName(i); R.GetOwnName(i); });
      Try([&] {
        String B;
        R.ReadBlob(i, B);
      });
    }
  }
}

// The bytes of a saved result worth damaging: all but the name texts and the
// entries' data and indicator addresses, which a reader ignores.
std::vector<size_t> DamageablePositions(const String& Saved, size_t Columns) {
  std::vector<size_t> At;
  const size_t AreaStart = 4 + 20, Entry = 152;
  for (size_t i = 0; i < Saved.size(); ++i) {
    if (i >= AreaStart && i < AreaStart + Entry * Columns) {
      size_t Off = (i - AreaStart) % Entry;
      bool Name = Off >= 16 && (Off - 16) % 34 >= 2;
      if (Name || (Off >= 8 && Off < 16)) continue;
    }
    At.push_back(i);
  }
  return At;
}

TEST(OspreySavedResultDamage, DamagedStreamsRaiseOrReadInsideTheRecord) {
  String Good = SavedResult();
  LoadAndReadAll(Good);
  for (size_t Cut = 0; Cut < Good.size(); ++Cut) LoadAndReadAll(Good.substr(0, Cut));
  for (size_t At : DamageablePositions(Good, 12)) {
    for (unsigned char V : {0x00, 0x80, 0xFF}) {
      String Bad = Good;
      Bad[At] = char(V);
      LoadAndReadAll(Bad);
    }
  }
}

TEST(OspreySavedResultDamage, ColumnsNarrowerThanTheirTypeAreRefused) {
  for (int16_t T : {SQL_SHORT, SQL_LONG, SQL_INT64, SQL_DOUBLE, SQL_TIMESTAMP, SQL_TYPE_TIME, SQL_BLOB}) {
    TSQLResult R(1, true, false, 4);
    R.Var(0).sqltype = T;
    R.Var(0).sqllen = 1;
    R.AllocateDataBuffer();
    R.AddCurrentRecord();
    TMemoryStream S;
    R.SaveToStream(&S);
    S.Seek(0, soBeginning);
    TSQLResult Back(0, false, false, 10);
    EXPECT_THROW(Back.LoadFromStream(&S), EReadError) << T;
    EXPECT_EQ(Back.GetRecordCount(), 0);
    EXPECT_THROW(Back.GetAsInt64(0), EOspreyConvertError);
  }
  // Rows of a result without columns: a count and nothing to bound it.
  String NoColumns(4 + 20, '\0');
  NoColumns += String("\xFF\xFF\xFF\x7F", 4);
  TMemoryStream S;
  S.WriteBuffer(NoColumns.data(), Int64(NoColumns.size()));
  S.Seek(0, soBeginning);
  TSQLResult Back(0, false, false, 10);
  EXPECT_THROW(Back.LoadFromStream(&S), EReadError);
}

}  // namespace
}  // namespace kx::test

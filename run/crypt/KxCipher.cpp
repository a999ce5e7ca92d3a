/*
 * Applies keyed byte transforms to strings, string lists, streams and files. Each public call
 * passes a direction to a private helper, which gathers the bytes in memory and hands them to
 * Apply; that picks the virtual Encode or Decode of the concrete cipher. The transforms keep the
 * length, so streams and files can be rewritten in place. The object itself holds a key and the
 * encoded text, and the decoded text is worked out from both on each read.
 */
#include "KxCipher.h"

#include <vector>

#include "SysUtils.h"

namespace kx {

// There is no factory because the pure virtual Encode and Decode make this class abstract.
VCL_CLASS_EX(TKxCustomCipher, TKxComponent, nullptr, {
  Published<TKxCustomCipher>(Rec)
      .Prop("Key", &TKxCustomCipher::GetKey, &TKxCustomCipher::SetKey)
      .Stored(false)
      .Prop("Encoded", &TKxCustomCipher::GetEncoded, &TKxCustomCipher::SetEncoded)
      .Stored(false)
      .Prop("Decoded", &TKxCustomCipher::GetDecoded, &TKxCustomCipher::SetDecoded)
      .Stored(false)
      .Prop("IsStored", &TKxCustomCipher::GetIsStored, &TKxCustomCipher::SetIsStored)
      .Default(1)
      .Prop("StoreKey", &TKxCustomCipher::GetStoreKey, &TKxCustomCipher::SetStoreKey)
      .Default(0);
})
VCL_CLASS(TKxCaesarCipher, TKxCustomCipher)
VCL_CLASS(TKxXORCipher, TKxCustomCipher)
VCL_CLASS(TKxVigenereCipher, TKxCustomCipher)

namespace {

// Takes the rest of the stream; the clamp to 0 keeps a position past the end from becoming a huge
// unsigned size.
void CpReadBytes(TStream* S, String& Into) {
  Int64 N = S->Size() - S->Position();
  Into.assign(size_t(std::max<Int64>(N, 0)), '\0');
  if (N > 0) S->ReadBuffer(Into.data(), N);
}

void CpWriteBytes(TStream* S, const String& From) {
  if (!From.empty()) S->WriteBuffer(From.data(), Int64(From.size()));
}

}  // namespace

void TKxCustomCipher::DefineProperties(TFiler* Filer) {
  TKxComponent::DefineProperties(Filer);
  // The last argument decides whether the entry is written, so an empty value leaves none.
  Filer->DefineBinaryProperty(
      "EncodedData", [this](TStream* S) { CpReadBytes(S, FEncoded); },
      [this](TStream* S) { CpWriteBytes(S, FEncoded); }, EncodedStored() && !FEncoded.empty());
  Filer->DefineBinaryProperty(
      "KeyData", [this](TStream* S) { CpReadBytes(S, FKey); }, [this](TStream* S) { CpWriteBytes(S, FKey); },
      KeyStored() && !FKey.empty());
}

void TKxCustomCipher::Apply(TDirection D, const String& Key, Byte* Buffer, size_t Size) {
  if (D == TDirection::Encode)
    Encode(Key, Buffer, Size);
  else
    Decode(Key, Buffer, Size);
}

String TKxCustomCipher::ApplyString(TDirection D, const String& Key, const String& Value) {
  String Result = Value;
  Apply(D, Key, reinterpret_cast<Byte*>(Result.data()), Result.size());
  return Result;
}

String TKxCustomCipher::EncodeString(const String& Key, const String& Value) {
  return ApplyString(TDirection::Encode, Key, Value);
}
String TKxCustomCipher::DecodeString(const String& Key, const String& Value) {
  return ApplyString(TDirection::Decode, Key, Value);
}

void TKxCustomCipher::ApplyList(TDirection D, const String& Key, TStrings* List) {
  List->BeginUpdate();
  try {
    // The key starts again at its first byte on each line, so lines can be decoded independently.
    for (Integer I = 0; I < List->Count(); ++I) {
      String Line = List->Get(I);
      if (Line.empty()) continue;
      List->Put(I, ApplyString(D, Key, Line));
    }
  } catch (...) {
    // Pairs with BeginUpdate when a line throws; lines already replaced stay replaced.
    List->EndUpdate();
    throw;
  }
  List->EndUpdate();
}

void TKxCustomCipher::EncodeList(const String& Key, TStrings* List) { ApplyList(TDirection::Encode, Key, List); }
void TKxCustomCipher::DecodeList(const String& Key, TStrings* List) { ApplyList(TDirection::Decode, Key, List); }

void TKxCustomCipher::ApplyStream(TDirection D, const String& Key, TStream* Stream) {
  Int64 Start = Stream->Position();
  Int64 Count = Stream->Size() - Start;
  if (Count <= 0) return;
  std::vector<Byte> Buf(static_cast<size_t>(Count));
  Stream->ReadBuffer(Buf.data(), Count);
  Apply(D, Key, Buf.data(), Buf.size());
  // Reading moved the position to the end. With position 4 and size 10, six bytes are read and
  // must go back to 4. Decoding has to begin at the same position, since the key is counted from
  // there.
  Stream->Seek(Start, soBeginning);
  Stream->WriteBuffer(Buf.data(), Count);
}

void TKxCustomCipher::EncodeStream(const String& Key, TStream* Stream) {
  ApplyStream(TDirection::Encode, Key, Stream);
}
void TKxCustomCipher::DecodeStream(const String& Key, TStream* Stream) {
  ApplyStream(TDirection::Decode, Key, Stream);
}

void TKxCustomCipher::ApplyFile(TDirection D, const String& Key, const String& FileName) {
  TFileStream F(FileName, fmOpenReadWrite | fmShareExclusive);
  ApplyStream(D, Key, &F);
}

void TKxCustomCipher::EncodeFile(const String& Key, const String& FileName) {
  ApplyFile(TDirection::Encode, Key, FileName);
}
void TKxCustomCipher::DecodeFile(const String& Key, const String& FileName) {
  ApplyFile(TDirection::Decode, Key, FileName);
}

String TKxCustomCipher::GetDecoded() const {
  return const_cast<TKxCustomCipher*>(this)->DecodeString(FKey, FEncoded);
}

// Uses the key held now, so set Key first; a later key change does not re-encode FEncoded.
void TKxCustomCipher::SetDecoded(const String& Value) { FEncoded = EncodeString(FKey, Value); }

// ---------------------------------------------------------------------------

Integer TKxCaesarCipher::Shift(const String& Key) {
  // "5" gives 5, while "abc", "0" and "300" all give 13.
  Integer S = StrToIntDef(Key, 13);
  return (S <= 0 || S >= 256) ? 13 : S;
}

void TKxCaesarCipher::Encode(const String& Key, Byte* Buffer, size_t Size) {
  Integer S = Shift(Key);
  for (size_t I = 0; I < Size; ++I) Buffer[I] = Byte((Buffer[I] + S) & 0xFF);
}

void TKxCaesarCipher::Decode(const String& Key, Byte* Buffer, size_t Size) {
  Integer S = Shift(Key);
  // The mask undoes the wrap: 250 + 13 is stored as 7, and 7 - 13 = -6 becomes 250 again.
  for (size_t I = 0; I < Size; ++I) Buffer[I] = Byte((Buffer[I] - S) & 0xFF);
}

void TKxXORCipher::Encode(const String& Key, Byte* Buffer, size_t Size) {
  // An empty key leaves the data unchanged and would otherwise make the modulo divide by zero.
  if (Key.empty()) return;
  for (size_t I = 0; I < Size; ++I) Buffer[I] ^= Byte(Key[I % Key.size()]);
}

void TKxXORCipher::Decode(const String& Key, Byte* Buffer, size_t Size) { Encode(Key, Buffer, Size); }

void TKxVigenereCipher::Encode(const String& Key, Byte* Buffer, size_t Size) {
  if (Key.empty()) return;
  for (size_t I = 0; I < Size; ++I) Buffer[I] = Trans(Buffer[I], Byte(Key[I % Key.size()]));
}

void TKxVigenereCipher::Decode(const String& Key, Byte* Buffer, size_t Size) {
  if (Key.empty()) return;
  // The Byte cast comes before negation because char may be signed. With key byte 200, 100 encodes
  // to 44, and 44 - 200 = -156 masks back to 100.
  for (size_t I = 0; I < Size; ++I) Buffer[I] = Trans(Buffer[I], -Integer(Byte(Key[I % Key.size()])));
}

}  // namespace kx

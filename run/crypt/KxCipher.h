// Byte ciphers that scramble texts, string lists, streams and files with a
// text key: a Caesar shift, XOR with the repeated key and Vigenere addition.
// They hide text from a casual look; they are not encryption and protect
// nothing against anyone who wants to read it.
//
// The key is written to a form file only when StoreKey is set (and IsStored
// is): by default a form file holds the scrambled text without the key.
// Both go into the form file as binary data ("EncodedData", "KeyData"), so
// every byte comes back as it was; form files that hold "Key" or "Encoded"
// as text still read.
#pragma once

#include "KxComponent.h"

namespace kx {

class TKxCustomCipher : public TKxComponent {
  VCL_DECLARE_CLASS(TKxCustomCipher, TKxComponent)
 public:
  explicit TKxCustomCipher(TComponent* AOwner) : TKxComponent(AOwner) {}

  // Transform Size bytes of Buffer in place with the key's bytes.
  virtual void Decode(const String& Key, Byte* Buffer, size_t Size) = 0;
  virtual void Encode(const String& Key, Byte* Buffer, size_t Size) = 0;

  String EncodeString(const String& Key, const String& Value);
  String DecodeString(const String& Key, const String& Value);
  // Each non-empty line, over the bytes of its text, inside one update.
  void EncodeList(const String& Key, TStrings* List);
  void DecodeList(const String& Key, TStrings* List);
  // From the stream's position to its end, written back over the same bytes.
  void EncodeStream(const String& Key, TStream* Stream);
  void DecodeStream(const String& Key, TStream* Stream);
  // The whole file, in place.
  void EncodeFile(const String& Key, const String& FileName);
  void DecodeFile(const String& Key, const String& FileName);

  String GetKey() const { return FKey; }
  void SetKey(const String& Value) { FKey = Value; }
  String GetEncoded() const { return FEncoded; }
  void SetEncoded(const String& Value) { FEncoded = Value; }
  String GetDecoded() const;
  void SetDecoded(const String& Value);
  bool GetIsStored() const { return FIsStored; }
  void SetIsStored(bool Value) { FIsStored = Value; }
  bool GetStoreKey() const { return FStoreKey; }
  void SetStoreKey(bool Value) { FStoreKey = Value; }
  // Whether the form file gets Key and Encoded.
  bool KeyStored() const { return FIsStored && FStoreKey; }
  bool EncodedStored() const { return FIsStored; }

 protected:
  void DefineProperties(TFiler* Filer) override;

 private:
  enum class TDirection { Encode, Decode };
  void Apply(TDirection D, const String& Key, Byte* Buffer, size_t Size);
  String ApplyString(TDirection D, const String& Key, const String& Value);
  void ApplyList(TDirection D, const String& Key, TStrings* List);
  void ApplyStream(TDirection D, const String& Key, TStream* Stream);
  void ApplyFile(TDirection D, const String& Key, const String& FileName);

  String FKey;
  String FEncoded;
  bool FIsStored = true;
  bool FStoreKey = false;
};

// Adds the key read as a number (1 to 255; anything else counts as 13) to
// every byte.
class TKxCaesarCipher : public TKxCustomCipher {
  VCL_DECLARE_CLASS(TKxCaesarCipher, TKxCustomCipher)
 public:
  using TKxCustomCipher::TKxCustomCipher;
  void Decode(const String& Key, Byte* Buffer, size_t Size) override;
  void Encode(const String& Key, Byte* Buffer, size_t Size) override;
  static Integer Shift(const String& Key);
};

// XORs each byte with its key byte; encoding and decoding are the same.
class TKxXORCipher : public TKxCustomCipher {
  VCL_DECLARE_CLASS(TKxXORCipher, TKxCustomCipher)
 public:
  using TKxCustomCipher::TKxCustomCipher;
  void Decode(const String& Key, Byte* Buffer, size_t Size) override;
  void Encode(const String& Key, Byte* Buffer, size_t Size) override;
};

// Adds (encoding) or subtracts (decoding) each key byte modulo 256.
class TKxVigenereCipher : public TKxCustomCipher {
  VCL_DECLARE_CLASS(TKxVigenereCipher, TKxCustomCipher)
 public:
  using TKxCustomCipher::TKxCustomCipher;
  void Decode(const String& Key, Byte* Buffer, size_t Size) override;
  void Encode(const String& Key, Byte* Buffer, size_t Size) override;
  static Byte Trans(Byte C, Integer B) { return Byte((Integer(C) + B) & 0xFF); }
};

}  // namespace kx

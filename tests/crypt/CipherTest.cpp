// The byte ciphers on strings, string lists, streams and files, and what a
// form file keeps of them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "../platform/FormTextSupport.h"
#include "KxCipher.h"

using namespace vcl;
using namespace kx;

namespace {

// Runs three byte ciphers through their common base class, so one set of loops covers strings,
// lists, streams and files. CpMake picks the cipher by letter, with 'C' and 'X' named and every
// other letter giving the Vigenere one. Fixed byte tables pin down EncodeString first; the list,
// stream and file checks then use it as their reference. The last test writes a form with three
// ciphers to text, reads it back and compares keys and encoded data.
std::unique_ptr<TKxCustomCipher> CpMake(char Kind) {
  switch (Kind) {
    case 'C': return std::make_unique<TKxCaesarCipher>(nullptr);
    case 'X': return std::make_unique<TKxXORCipher>(nullptr);
    default: return std::make_unique<TKxVigenereCipher>(nullptr);
  }
}

// Each number becomes one byte, so zero bytes and values above 127 can stand in the expected
// strings; a plain literal would end at the first zero.
String CpBytes(std::initializer_list<int> B) {
  String S;
  for (int C : B) S += char(C);
  return S;
}

// Caesar adds the key to each byte modulo 256: with 255, byte 1 gives 256 and so 0, and 0xFF gives
// 510 and so 0xFE. The empty key, "key", "0", "256" and "-4" all fall back to a shift of 13, which
// turns "abc" into "nop". Vigenere adds the key bytes in turn: 0xFF + 2 wraps to 0x01, 0x10 + 1 is
// 0x11, 0xFE + 2 wraps to 0x00.
TEST(CipherTest, KnownBytesAndTheWayBack) {
  struct Case {
    char Kind;
    String Key, Plain, Coded;
  } Cases[] = {
      {'C', "3", "abc", "def"},
      {'C', "", "abc", "nop"},
      {'C', "key", "abc", "nop"},
      {'C', "0", "abc", "nop"},
      {'C', "256", "abc", "nop"},
      {'C', "-4", "abc", "nop"},
      {'C', "255", CpBytes({0, 1, 0xFF}), CpBytes({0xFF, 0, 0xFE})},
      {'X', "ab", "abab", CpBytes({0, 0, 0, 0})},
      {'X', "", "plain", "plain"},
      {'X', "\x01", "abc", "`cb"},
      {'V', CpBytes({2, 1}), CpBytes({0xFF, 0x10, 0xFE}), CpBytes({0x01, 0x11, 0x00})},
      {'V', "", "plain", "plain"},
      {'C', "7", "", ""},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(String(1, C.Kind) + " key '" + C.Key + "' text '" + C.Plain + "'");
    auto Cipher = CpMake(C.Kind);
    EXPECT_EQ(Cipher->EncodeString(C.Key, C.Plain), C.Coded);
    EXPECT_EQ(Cipher->DecodeString(C.Key, C.Coded), C.Plain);
  }
}

// The text starts with the key itself, so XOR turns its first six bytes into zeros. The encoded
// string must therefore be carried by its length of 15 and not as a zero-terminated string.
TEST(CipherTest, DecodedSurvivesZeroBytes) {
  TKxXORCipher X(nullptr);
  X.SetKey("secret");
  X.SetDecoded("secret and more");
  EXPECT_EQ(X.GetEncoded().substr(0, 6), String(6, '\0'));
  EXPECT_EQ(X.GetEncoded().size(), 15u);
  EXPECT_EQ(X.GetDecoded(), "secret and more");
}

TEST(CipherTest, ListsStreamsAndFilesBothWays) {
  for (char Kind : {'C', 'X', 'V'}) {
    SCOPED_TRACE(Kind);
    auto Cipher = CpMake(Kind);
    const String Key = "K3y";
    TStringList L;
    L.AddStrings({"first line", "", "zweite Zeile – ü", "x"});
    const String Before = L.GetTextStr();
    int Changes = 0;
    L.SetOnChange([&](TObject*) { ++Changes; });
    Cipher->EncodeList(Key, &L);
    EXPECT_EQ(Changes, 1);  // one update for the whole list
    EXPECT_EQ(L[1], "");
    EXPECT_NE(L[0], "first line");
    // The key starts afresh for each line, so a line in the list encodes just like the same string
    // on its own.
    EXPECT_EQ(L[3], Cipher->EncodeString(Key, "x"));
    Cipher->DecodeList(Key, &L);
    EXPECT_EQ(L.GetTextStr(), Before);

    // From the middle of a stream: the bytes before stay.
    TStringStream S("HEADERpayload bytes");
    // Position 6 is the length of "HEADER". Encoding runs from the current position to the end and
    // leaves the stream there, which is why the position is set back before decoding.
    S.SetPosition(6);
    Cipher->EncodeStream(Key, &S);
    EXPECT_EQ(S.Position(), S.Size());
    EXPECT_EQ(S.DataString().substr(0, 6), "HEADER");
    EXPECT_EQ(S.DataString().substr(6), Cipher->EncodeString(Key, "payload bytes"));
    S.SetPosition(6);
    Cipher->DecodeStream(Key, &S);
    EXPECT_EQ(S.DataString(), "HEADERpayload bytes");
    Cipher->EncodeStream(Key, &S);  // at the end: nothing happens
    EXPECT_EQ(S.DataString(), "HEADERpayload bytes");

    char Tmpl[] = "/tmp/kx-cipher-XXXXXX";
    int Fd = mkstemp(Tmpl);
    ASSERT_GE(Fd, 0);
    close(Fd);
    String Data;
    // Since 7 is odd, the low byte of I * 7 runs through all 256 values, zeros and line ends
    // included. The stream on the next line is a temporary, so the file is closed before the
    // cipher opens it.
    for (int I = 0; I < 5000; ++I) Data += char(I * 7);
    { std::ofstream(Tmpl, std::ios::binary) << Data; }
    auto Read = [&] {
      std::ifstream In(Tmpl, std::ios::binary);
      return String(std::istreambuf_iterator<char>(In), {});
    };
    Cipher->EncodeFile(Key, Tmpl);
    EXPECT_EQ(Read(), Cipher->EncodeString(Key, Data));
    Cipher->DecodeFile(Key, Tmpl);
    EXPECT_EQ(Read(), Data);
    unlink(Tmpl);
  }
}

TEST(CipherTest, FormFilesKeepTheTextButNotTheKeyUnlessAsked) {
  // The reader creates components by class name, so the classes have to be registered before the
  // form text is read.
  RegisterClasses({TKxCaesarCipher::StaticClass(), TKxXORCipher::StaticClass(), TKxVigenereCipher::StaticClass()});
  for (const char* P : {"Key", "Encoded", "Decoded", "IsStored", "StoreKey"})
    EXPECT_NE(GetPropInfo(TKxXORCipher::StaticClass(), P), nullptr) << P;
  EXPECT_EQ(GetPropInfo(TKxXORCipher::StaticClass(), "IsStored")->Default, 1);
  EXPECT_EQ(GetPropInfo(TKxXORCipher::StaticClass(), "StoreKey")->Default, 0);

  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* X = new TKxXORCipher(F.get());
  X->SetName("Hidden");
  X->SetKey("topsecret");
  // Length 19 takes in the zero after "top" and also the literal's own terminating zero; without a
  // length the string would stop at "top".
  X->SetDecoded(String("top\0secret \xFF\x80 text", 19));
  auto* V = new TKxVigenereCipher(F.get());
  V->SetName("WithKey");
  V->SetStoreKey(true);
  V->SetKey("k");
  V->SetDecoded("shown");
  auto* N = new TKxCaesarCipher(F.get());
  N->SetName("NotStored");
  // With IsStored off nothing of the content is written, and StoreKey being on does not change
  // that: the key comes back empty too.
  N->SetIsStored(false);
  N->SetStoreKey(true);
  N->SetKey("5");
  N->SetDecoded("nothing");

  String Text = formtext::TextOf(F.get());
  EXPECT_EQ(Text.find("topsecret"), String::npos) << Text;
  auto Back = formtext::ReadForm(Text);
  auto* X2 = dynamic_cast<TKxXORCipher*>(Back->FindComponent("Hidden"));
  auto* V2 = dynamic_cast<TKxVigenereCipher*>(Back->FindComponent("WithKey"));
  auto* N2 = dynamic_cast<TKxCaesarCipher*>(Back->FindComponent("NotStored"));
  ASSERT_TRUE(X2 && V2 && N2);
  EXPECT_EQ(X2->GetKey(), "");
  EXPECT_EQ(X2->GetEncoded(), X->GetEncoded());
  // The form file brought back only the encoded bytes. Supplying the key afterwards is enough to
  // get the text, because it is derived from those bytes.
  X2->SetKey("topsecret");
  EXPECT_EQ(X2->GetDecoded(), X->GetDecoded());
  EXPECT_EQ(V2->GetKey(), "k");
  EXPECT_EQ(V2->GetDecoded(), "shown");
  EXPECT_EQ(N2->GetKey(), "");
  EXPECT_EQ(N2->GetEncoded(), "");
  EXPECT_FALSE(N2->GetIsStored());
}

}  // namespace

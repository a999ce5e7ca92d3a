// The character mapper: text and markup to segment states, and the binary
// mapping file with the default tables of the three digit classes.
#include <algorithm>
#include <cstring>

#include "KxHMIResources.h"
#include "KxSegmentedLEDDisplay.h"

namespace kx {

namespace {

// The first flag byte of a mapping file packs two things. The low three bits give the number of
// bytes stored per mask, and 0x10 says that the glyphs at "." and "," stand for the decimal and
// thousands separators. So 0x12 reads as two-byte masks with separators, and 0x13 as three-byte
// masks with separators.
constexpr Byte FlagSeparators = 0x10;
constexpr Byte FlagWidthMask = 0x07;

// One character of UTF-8 text: its code point (0xFFFD for a broken byte, which
// takes one byte) and its length in bytes.
Integer DecodeChar(const char* P, Integer& Length) {
  const auto* U = reinterpret_cast<const unsigned char*>(P);
  Length = 1;
  if (U[0] < 0x80) return U[0];
  // Need is the number of continuation bytes that the lead byte calls for. A byte from 0x80 to
  // 0xBF cannot start a character and gives -1.
  Integer Need = U[0] >= 0xF0 ? 3 : U[0] >= 0xE0 ? 2 : U[0] >= 0xC0 ? 1 : -1;
  if (Need < 0 || U[0] > 0xF4) return 0xFFFD;
  // The shifted mask strips the length bits from the lead byte: 0x1F, 0x0F or 0x07 for one, two or
  // three continuation bytes. For C2 B0, 0xC2 & 0x1F is 2, and (2 << 6) | 0x30 gives 0xB0.
  Integer Cp = U[0] & (0x3F >> Need);
  for (Integer I = 1; I <= Need; ++I) {
    // The terminating zero fails this test too, so a sequence cut off by the end of the text is
    // not read past its end. Length is still 1 here, which lets the caller step over just the
    // broken lead byte.
    if ((U[I] & 0xC0) != 0x80) return 0xFFFD;
    Cp = (Cp << 6) | (U[I] & 0x3F);
  }
  Length = Need + 1;
  return Cp;
}

Byte DecimalSep() { return Byte(DecimalSeparator()); }

// The default tables: character and mask, in the order of the files.
struct TDefaultEntry {
  Integer Ch;
  UInt64 Mask;
};
// Bit n of a mask lights the segment with index n, so 0x3F for "0" lights segments 0 to 5. Entries
// must stay in ascending character order without duplicates, because the file stores masks without
// their codes and the reader hands them out in code order. Codes must stay below 256, the range of
// the character set bitmap.
const TDefaultEntry Default7[] = {
    {0x22, 0x22},  {0x27, 0x20}, {'-', 0x40}, {'.', 0x100}, {'0', 0x3F}, {'1', 0x6},  {'2', 0x5B}, {'3', 0x4F},
    {'4', 0x66},   {'5', 0x6D},  {'6', 0x7D}, {'7', 0x7},   {'8', 0x7F}, {'9', 0x6F}, {':', 0x300}, {'A', 0x77},
    {'B', 0x7C},   {'C', 0x39},  {'D', 0x5E}, {'E', 0x79},  {'F', 0x71}, {'H', 0x76}, {'L', 0x38}, {'O', 0x5C},
    {'P', 0x73},   {'R', 0x50},  {'U', 0x3E}, {'Y', 0x6A},  {'a', 0x77}, {'b', 0x7C}, {'c', 0x58}, {'d', 0x5E},
    {'e', 0x79},   {'f', 0x71},  {'h', 0x74}, {'l', 0x38},  {'o', 0x5C}, {'p', 0x73}, {'u', 0x1C}, {'y', 0x6A},
    {0xB0, 0x63},  {0xF8, 0x63}};
const TDefaultEntry Default14[] = {
    {'&', 0x255D}, {'*', 0x3FC0}, {'+', 0x12C0}, {'-', 0xC0},   {'/', 0xC00},  {'0', 0xC3F},  {'1', 0x6},
    {'2', 0xDB},   {'3', 0xCF},   {'4', 0xE6},   {'5', 0xED},   {'6', 0xFD},   {'7', 0x7},    {'8', 0xFF},
    {'9', 0xEF},   {'<', 0x2400}, {'=', 0xC8},   {'>', 0x900},  {'?', 0x1401}, {0x40, 0x2BB}, {'A', 0xF7},
    {'B', 0x128F}, {'C', 0x39},   {'D', 0x120F}, {'E', 0x79},   {'F', 0x71},   {'G', 0xBD},   {'H', 0xF6},
    {'I', 0x1209}, {'J', 0x1F},   {'K', 0x2470}, {'L', 0x38},   {'M', 0x536},  {'N', 0x2136}, {'O', 0x3F},
    {'P', 0xF3},   {'Q', 0x203F}, {'R', 0x20F3}, {'S', 0x2109}, {'T', 0x1201}, {'U', 0x3E},   {'V', 0xC30},
    {'W', 0x2836}, {'X', 0x2D00}, {'Y', 0x1500}, {'Z', 0xC09},  {'\\', 0x2100}, {'_', 0x8},   {'a', 0xF7},
    {'b', 0xFC},   {'c', 0xD8},   {'d', 0xDE},   {'e', 0xFB},   {'f', 0x71},   {'g', 0xBD},   {'h', 0xF4},
    {'i', 0x1209}, {'j', 0x1E},   {'k', 0x2470}, {'l', 0x38},   {'m', 0x1237}, {'n', 0x2136}, {'o', 0xDC},
    {'p', 0xF3},   {'q', 0x203F}, {'r', 0x50},   {'s', 0x2109}, {'t', 0x2101}, {'u', 0x3E},   {'v', 0xC30},
    {'w', 0x103E}, {'x', 0x2D00}, {'y', 0x1500}, {'z', 0xC09},  {'|', 0x1200}};
// The mask for "N", 0x384CC, needs 18 bits. That is why this table is built with three bytes per
// mask while the other two manage with two.
const TDefaultEntry Default16[] = {
    {'$', 0x4BBB},  {'%', 0x7BA9},  {'&', 0x957B}, {'*', 0xFF00},  {'+', 0x4B00}, {'-', 0x300},  {'/', 0x3000},
    {'0', 0x30FF},  {'1', 0xC},     {'2', 0x377},  {'3', 0x33F},   {'4', 0x38C},  {'5', 0x3BB},  {'6', 0x3FB},
    {'7', 0xF},     {'8', 0x3FF},   {'9', 0x3BF},  {'<', 0x9000},  {'=', 0x330},  {'>', 0x2400}, {'?', 0x5003},
    {0x40, 0xAF7},  {'A', 0x3CF},   {'B', 0x4A3F}, {'C', 0xF3},    {'D', 0x483F}, {'E', 0x1F3},  {'F', 0x1C3},
    {'G', 0x2FB},   {'H', 0x3CC},   {'I', 0x4833}, {'J', 0x7C},    {'K', 0x91C0}, {'L', 0xF0},   {'M', 0x14CC},
    {'N', 0x384CC}, {'O', 0xFF},    {'P', 0x3C7},  {'Q', 0x80FF},  {'R', 0x83C7}, {'S', 0x8433}, {'T', 0x4803},
    {'U', 0xFC},    {'V', 0x30C0},  {'W', 0xA0CC}, {'X', 0xB400},  {'Y', 0x5400}, {'Z', 0x3033}, {'[', 0x4822},
    {'\\', 0x8400}, {']', 0x2E},    {'_', 0x30},   {'a', 0x3CF},   {'b', 0x4A28}, {'c', 0x4220}, {'d', 0x422C},
    {'e', 0x4A26},  {'f', 0x4A02},  {'g', 0xA2E},  {'h', 0x4A08},  {'i', 0x4800}, {'j', 0x402C}, {'k', 0xD800},
    {'l', 0x4820},  {'m', 0x4348},  {'n', 0x4208}, {'o', 0x4228},  {'p', 0x4A06}, {'q', 0x80FF}, {'r', 0x4200},
    {'s', 0x8433},  {'t', 0x4B20},  {'u', 0x4028}, {'v', 0x2040},  {'w', 0x4078}, {'x', 0xB400}, {'y', 0xA2C},
    {'z', 0x2110},  {'{', 0x4922},  {'|', 0x4800}, {'}', 0x4A11}};

template <size_t N>
String BuildMappingFile(const char* ID, Byte Flags, const TDefaultEntry (&Entries)[N]) {
  // The header starts zeroed because the bitmap bits are only ORed in below, and because the rest
  // of a short ID has to be zero bytes.
  TSegCharMapHeader H{};
  std::memcpy(H.ID, ID, std::min<size_t>(std::strlen(ID), sizeof H.ID));
  H.Flags[0] = Flags;
  String Body;
  for (const auto& E : Entries) {
    // One bit per character marks that a mask follows for it. For "-", code 45, that is bit 5 of
    // byte 5.
    H.CharSet[E.Ch / 8] |= Byte(1u << (E.Ch % 8));
    // Masks are written low byte first, so 0x100 at width 2 becomes 00 01. PrimReadMapping puts
    // the bytes together in the same order.
    for (Integer B = 0; B < (Flags & FlagWidthMask); ++B) Body += char((E.Mask >> (8 * B)) & 0xFF);
  }
  return String(reinterpret_cast<const char*>(&H), sizeof H) + Body;
}

void EnsureDefaultResources() {
  // The static local runs the registration on the first call and skips it afterwards, so every
  // LoadDefaultMapping can call this without registering the tables again.
  static const bool Done = [] {
    RegisterResourceData(RT_RCDATA, "SLDCM_7SEG_DEFAULT", BuildMappingFile("SLDCM_7SEG", 0x12, Default7));
    RegisterResourceData(RT_RCDATA, "SLDCM_14SEG_DEFAULT", BuildMappingFile("SLDCM_14SEG", 0x12, Default14));
    RegisterResourceData(RT_RCDATA, "SLDCM_16SEG_DEFAULT", BuildMappingFile("SLDCM_16SEG", 0x13, Default16));
    return true;
  }();
  (void)Done;
}

}  // namespace

TKxSegmentedLEDCharacterMapper::TKxSegmentedLEDCharacterMapper(TKxCustomSegmentedLEDDisplay* Display)
    : FTable(TableSize, 0), FDisplay(Display) {
  // The digit class of the display is asked for here already, so Display must be able to answer
  // GetDigitClass when it creates its mapper. With no display the table stays empty.
  LoadDefaultMapping();
}

UInt64 TKxSegmentedLEDCharacterMapper::GetCharMapping(Integer Ch) const {
  // Reading is lenient where SetCharMapping throws: a code outside the table, such as a four-byte
  // UTF-8 character in the text, simply lights nothing.
  if (Ch < 0 || Ch >= TableSize) return 0;
  return FTable[size_t(Ch)];
}

void TKxSegmentedLEDCharacterMapper::SetCharMapping(Integer Ch, UInt64 Mask) {
  if (Ch < 0 || Ch >= TableSize) throw ERangeError(Format("Character code %d is out of range", {Ch}));
  FTable[size_t(Ch)] = Mask;
  Modified();
}

// A changed mask must show in text already on the display, so the display maps its text again.
// Clear and the load methods do not come through here, which leaves the remapping to their caller.
void TKxSegmentedLEDCharacterMapper::Modified() {
  FModified = true;
  if (FDisplay) FDisplay->RemapText();
}

void TKxSegmentedLEDCharacterMapper::Clear() { std::fill(FTable.begin(), FTable.end(), 0); }

Integer TKxSegmentedLEDCharacterMapper::MaxSegments() const {
  const TKxCustomSegmentedLEDDigit* P = FDisplay ? DigitClassPrototype(FDisplay->GetDigitClass()) : nullptr;
  return P ? P->SegmentCount() : 0;
}

// The result tells whether any bit really changed, and the callers use it to keep items without
// effect out of the mapped text. Adding 0x02 to 0x06 returns false. With FClearing set, 0x40 taken
// from 0x7F leaves 0x3F and returns true.
bool TKxSegmentedLEDCharacterMapper::UpdateStates(UInt64& States, UInt64 Mask) const {
  UInt64 Old = States;
  if (FClearing)
    States &= ~Mask;
  else
    States |= Mask;
  return States != Old;
}

// ---------------------------------------------------------------------------
// Mapping text
// ---------------------------------------------------------------------------
void TKxSegmentedLEDCharacterMapper::MapText(const char*& P, TKxCustomSegmentedLEDDigit* Digit) {
  // One call fills one digit and leaves P behind the text it used, so the caller passes the same
  // pointer on for the next digit. FCurrentDigit is set only for the length of the call, because
  // segment names and the decimal point are looked up on it. At the end of the text P stays put
  // and the digit becomes blank.
  FCurrentDigit = Digit;
  FMappedText.clear();
  FClearing = false;
  UInt64 States = 0;
  PrimMapText(P, States);
  Digit->SetSegmentStates(States);
  if (FMappedText.empty()) FMappedText = " ";
  Digit->UpdateText(FMappedText);
  FCurrentDigit = nullptr;
}

void TKxSegmentedLEDCharacterMapper::PrimMapText(const char*& P, UInt64& States) {
  if (!*P) return;
  // A whole bracket group goes into one digit, however many items it holds, whereas plain text
  // takes one character per digit.
  if (*P == '[')
    MapControlItems(P, States);
  else
    MapSimpleText(P, States);
}

bool TKxSegmentedLEDCharacterMapper::CharToSegments(Integer Ch, UInt64& States) {
  bool Changed = UpdateStates(States, GetCharMapping(Ch));
  // A blank lights nothing yet counts as mapped, so it stays in the digit's text. Another
  // character without effect returns false and is left out of it.
  return Changed || Ch == ' ';
}

void TKxSegmentedLEDCharacterMapper::MapSimpleText(const char*& P, UInt64& States) {
  Integer Len = 1;
  Integer Ch = DecodeChar(P, Len);
  if (CharToSegments(Ch, States)) FMappedText.append(P, size_t(Len));
  P += Len;
  // A separator right behind a character shares that character's digit, so "1.5" needs two digits.
  // One that begins the digit's text has already been decoded above as a character of its own.
  if (*P && Byte(*P) == DecimalSep()) HandleDecimalSeparator(P, States);
}

void TKxSegmentedLEDCharacterMapper::HandleDecimalSeparator(const char*& P, UInt64& States) {
  auto* Base = dynamic_cast<TKxBaseSegmentedLEDDigit*>(FCurrentDigit);
  // A digit that does not use its decimal point leaves the separator unread, and it is then mapped
  // as the first character of the next digit.
  if (!Base || !Base->GetUseDP()) return;
  Integer DP = Base->GetSegmentIndex("DP");
  if (DP >= 0 && DP < 64 && UpdateStates(States, UInt64(1) << DP)) {
    // After a character that lit nothing the separator would stand first and
    // map as a character of its own: a blank keeps the digit's place.
    if (FMappedText.empty()) FMappedText = " ";
    FMappedText += char(DecimalSep());
  }
  while (*P && Byte(*P) == DecimalSep()) ++P;
}

// Segment names run on until ";" or "]": text of another item that follows a
// name in the mapped text gets a ";" first, so mapping the text again gives
// the same states.
void TKxSegmentedLEDCharacterMapper::AppendItemText(const String& Text, bool IsName) {
  if (Text.empty()) return;
  if (FNameOpen && !IsName) FMappedText += ";";
  FMappedText += Text;
  FNameOpen = IsName;
}

void TKxSegmentedLEDCharacterMapper::MapControlItems(const char*& P, UInt64& States) {
  ++P;
  FMappedText += "[";
  FNameOpen = false;
  while (*P && *P != ']') ControlItemToSegments(P, States);
  // A group without its closing bracket is accepted and ends with the text. The mapped text then
  // lacks the bracket as well.
  if (*P == ']') {
    ++P;
    FMappedText += "]";
  }
  if (*P && Byte(*P) == DecimalSep()) HandleDecimalSeparator(P, States);
}

// Called with P on a character that is neither the end nor "]". Each pass moves P forward, which
// the loop in MapControlItems relies on to finish: a stray ";" is skipped by the last loop here,
// and an unknown character by MapSegNamesToSegments.
void TKxSegmentedLEDCharacterMapper::ControlItemToSegments(const char*& P, UInt64& States) {
  switch (*P) {
    case '#': {
      ++P;
      Integer Code = 0;
      while (*P >= '0' && *P <= '9') {
        // Leading digits are dropped before the number can exceed 255, so a digit string of any
        // length ends in 0 to 255 without overflow. "#65" gives 65. "#1234" reaches 123, is cut to
        // 23 and gives 234. "#300" reaches 30, is cut to 0 and gives 0.
        if (Code >= 100) Code %= 100;
        if (Code >= 26) Code %= 10;
        Code = (Code * 10 + (*P - '0')) % 256;
        ++P;
      }
      // Codes from 32 to 127 are written back in the "&" form, so "#65" is kept as "&A", while
      // "#200" stays a number.
      if (CharToSegments(Code, States))
        AppendItemText(Code >= 32 && Code <= 127 ? String("&") + char(Code) : "#" + IntToStr(Code), false);
      break;
    }
    // The character after "&" is taken literally, which is how "]", ";" or "#" can be shown from
    // inside a group.
    case '&': {
      ++P;
      if (!*P) break;
      Integer Len = 1;
      Integer Ch = DecodeChar(P, Len);
      if (CharToSegments(Ch, States)) AppendItemText("&" + String(P, size_t(Len)), false);
      P += Len;
      break;
    }
    case '+':
      ++P;
      // The sign is recorded only when it switches the mode. The mode then holds for the following
      // items of the group, until the other sign.
      if (FClearing) AppendItemText("+", false);
      FClearing = false;
      break;
    case '-':
      ++P;
      if (!FClearing) AppendItemText("-", false);
      FClearing = true;
      break;
    default:
      MapSegNamesToSegments(P, States);
      break;
  }
  while (*P == ';') ++P;
}

void TKxSegmentedLEDCharacterMapper::MapSegNamesToSegments(const char*& P, UInt64& States) {
  const TKxCustomSegmentedLEDDigit* Digit = FCurrentDigit;
  std::vector<String> Names;
  for (Integer I = 0; I < Digit->SegmentCount(); ++I) Names.push_back(Digit->GetSegmentName(I));
  // Sorting and then walking backwards tries a longer name before any name it begins with. With
  // names D and DP, the text "DP" is thus read as DP and not as D followed by a stray P.
  std::sort(Names.begin(), Names.end(), [](const String& A, const String& B) { return CompareText(A, B) < 0; });
  while (*P && *P != ';' && *P != ']') {
    bool Matched = false;
    for (auto It = Names.rbegin(); It != Names.rend(); ++It) {
      const String& N = *It;
      // An empty name would match everywhere without moving P, and the outer loop would not end.
      if (N.empty() || strncasecmp(P, N.c_str(), N.size()) != 0) continue;
      Integer Index = Digit->GetSegmentIndex(N);
      // The index must be below 64 to fit the state word. The name is recorded in the digit's own
      // spelling, and P moves on even if the segment was already in the wanted state.
      if (Index >= 0 && Index < 64 && UpdateStates(States, UInt64(1) << Index)) AppendItemText(N, true);
      P += N.size();
      Matched = true;
      break;
    }
    // Text that matches no name is skipped by whole UTF-8 characters, so the next comparison does
    // not start inside one.
    if (!Matched) {
      Integer Len = 1;
      DecodeChar(P, Len);
      P += Len;
    }
    if (*P == ',') ++P;
  }
}

// ---------------------------------------------------------------------------
// Mapping files
// ---------------------------------------------------------------------------
void TKxSegmentedLEDCharacterMapper::LoadDefaultMapping() {
  // Registration has to come before ResourceExists, or the first mapper would find no default and
  // start empty.
  EnsureDefaultResources();
  const TKxCustomSegmentedLEDDigit* P = FDisplay ? DigitClassPrototype(FDisplay->GetDigitClass()) : nullptr;
  String Name = P ? P->MapperFileID() + "_DEFAULT" : String();
  if (Name.empty() || Name == "_DEFAULT" || !ResourceExists(RT_RCDATA, Name.c_str())) {
    Clear();
    return;
  }
  TResourceStream S(0, Name, RT_RCDATA);
  LoadFromStream(&S);
  // LoadFromStream marks the table as modified, but a default table does not count as a change, so
  // the flag is taken back afterwards.
  FModified = false;
}

void TKxSegmentedLEDCharacterMapper::PrimReadMapping(TStream* Stream, const TSegCharMapHeader& Header,
                                                     std::vector<UInt64>& Table) {
  // A file covers codes 0 to 255 only. Codes above that, and those whose bit is not set, end up
  // without segments after a load.
  std::fill(Table.begin(), Table.end(), 0);
  const Integer Width = Header.Flags[0] & FlagWidthMask;
  for (Integer C = 0; C < 256; ++C) {
    if (!(Header.CharSet[C / 8] & (1u << (C % 8)))) continue;
    Byte Buf[8] = {};
    // Masks follow one another without codes, so one must be read for each set bit, in ascending
    // order. The width is at most 7 and fits the buffer.
    Stream->ReadBuffer(Buf, Width);
    UInt64 Mask = 0;
    for (Integer B = 0; B < Width; ++B) Mask |= UInt64(Buf[B]) << (8 * B);
    Table[size_t(C)] = Mask;
  }
  // The file keeps the decimal glyph at "." and the thousands glyph at ",";
  // exchange them back as the writer exchanged them.
  if ((Header.Flags[0] & FlagSeparators) && DecimalSep() != '.') std::swap(Table['.'], Table[',']);
}

void TKxSegmentedLEDCharacterMapper::LoadFromStream(TStream* Stream) {
  // On any failure the stream goes back to this position before the exception is passed on, so the
  // caller can try to read the same data as something else.
  const Int64 Start = Stream->Position();
  try {
    TSegCharMapHeader H;
    Stream->ReadBuffer(&H, sizeof H);
    const TKxCustomSegmentedLEDDigit* P = FDisplay ? DigitClassPrototype(FDisplay->GetDigitClass()) : nullptr;
    String ID = P ? P->MapperFileID() : String();
    // The size test keeps the comparison inside the ID field. A mapper without a display has no ID
    // to compare and accepts no file.
    if (ID.empty() || ID.size() > sizeof H.ID ||
        strncasecmp(reinterpret_cast<const char*>(H.ID), ID.c_str(), ID.size()) != 0)
      throw EQuillSegmentedLEDException(RsEInvalidMappingFile);
    // Only the width and the separator flag are defined; a file with other
    // bits, or with entries but no width, is not one of ours.
    if ((H.Flags[0] & ~(FlagWidthMask | FlagSeparators)) || H.Flags[1] || H.Flags[2] || H.Flags[3])
      throw EQuillSegmentedLEDException(RsEInvalidMappingFile);
    bool Any = false;
    for (Byte B : H.CharSet) Any = Any || B;
    if (Any && !(H.Flags[0] & FlagWidthMask)) throw EQuillSegmentedLEDException(RsEInvalidMappingFile);
    // Read into a copy: a file cut short leaves the table as it was.
    std::vector<UInt64> Table(TableSize, 0);
    PrimReadMapping(Stream, H, Table);
    // The new table takes over only after the last mask has been read.
    FTable.swap(Table);
    FModified = true;
  } catch (...) {
    Stream->SetPosition(Start);
    throw;
  }
}

void TKxSegmentedLEDCharacterMapper::LoadFromFile(const String& FileName) {
  TFileStream S(FileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(&S);
}

void TKxSegmentedLEDCharacterMapper::SaveToStream(TStream* Stream) {
  const TKxCustomSegmentedLEDDigit* P = FDisplay ? DigitClassPrototype(FDisplay->GetDigitClass()) : nullptr;
  String ID = P ? P->MapperFileID() : String();
  // The width is rounded up to whole bytes: 10 segments take 2 bytes and 18 take 3. More than 56
  // segments would need a width of 8, which does not fit the three width bits.
  const Integer Width = (MaxSegments() + 7) / 8;
  if (Width > 7)
    throw EQuillSegmentedLEDException(Format("A digit class of %d segments cannot be stored", {MaxSegments()}));
  TSegCharMapHeader H{};
  // A cut ID would make a file that no display of the class reads back.
  if (ID.size() > sizeof H.ID)
    throw EQuillSegmentedLEDException(Format("The mapping ID \"%s\" is longer than the %d characters a mapping file holds",
                                             {ID, Integer(sizeof H.ID)}));
  std::memcpy(H.ID, ID.data(), std::min(ID.size(), sizeof H.ID));
  H.Flags[0] = Byte(Width | (MapToSeparators() ? FlagSeparators : 0));
  // Work on a copy, so that exchanging the separators does not disturb the live table. Codes from
  // 256 up have no place in the format and are not written.
  std::vector<UInt64> Table(FTable.begin(), FTable.begin() + 256);
  if (DecimalSep() != '.') std::swap(Table['.'], Table[',']);
  String Body;
  for (Integer C = 0; C < 256; ++C) {
    // Characters without segments are left out. The reader starts from an empty table, so they
    // come back as 0.
    if (!Table[size_t(C)]) continue;
    H.CharSet[C / 8] |= Byte(1u << (C % 8));
    for (Integer B = 0; B < Width; ++B) Body += char((Table[size_t(C)] >> (8 * B)) & 0xFF);
  }
  // The header goes out after the loop because the loop completes its character set.
  Stream->WriteBuffer(&H, sizeof H);
  if (!Body.empty()) Stream->WriteBuffer(Body.data(), Integer(Body.size()));
}

void TKxSegmentedLEDCharacterMapper::SaveToFile(const String& FileName) {
  // Built in memory first, so a mapping that cannot be stored leaves the file alone.
  TMemoryStream M;
  SaveToStream(&M);
  TFileStream S(FileName, fmCreate);
  S.WriteBuffer(M.Memory(), Integer(M.Size()));
}

}  // namespace kx

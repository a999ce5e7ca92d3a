/*
 * Composes, sends, stores and reads mail: sending goes through libcurl's SMTP, while the message
 * store is a Maildir folder with tmp, new and cur. ComposeMessage builds the MIME text from the
 * component's fields for both SendMail and SaveMail. For reading, LogOn must come first;
 * FindFirstMail and FindNextMail then move FSeedMessageID through the folder, and ReadMail parses
 * that message back into the same fields, replacing what they held. Failures raise EZebMapiError,
 * except that codes passed through ErrorCheck go to OnError when it is assigned.
 */
#include "KxMail.h"

#include <curl/curl.h>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <fstream>
#include <random>

#include "DateUtils.h"
#include "KxNetConst.h"
#include "vcl/Forms.h"

namespace kx {

// The Default values have to match what the TKxMail constructor sets: VCL streaming leaves out a
// property that equals its default, so a mismatch would change the value on loading. Password is
// marked as not stored, so it has to be set at run time.
VCL_ENUM(TKxMailLogonOption, loLogonUI, loNewSession, loDownloadMail)
VCL_SET(TKxMailLogonOptions, TKxMailLogonOption)
VCL_ENUM(TKxMailReadOption, roUnreadOnly, roFifo, roPeek, roHeaderOnly, roAttachments)
VCL_SET(TKxMailReadOptions, TKxMailReadOption)

VCL_CLASS_EX(TKxMailRecipient, TCollectionItem, &DefaultFactory<TKxMailRecipient>, {
  using C = TKxMailRecipient;
  Published<C>(Rec)
      .Prop("Address", &C::GetAddress, &C::SetAddress)
      .Prop("Name", &C::GetName, &C::SetName)
      .Prop("Valid", &C::GetValid, nullptr);
})
VCL_CLASS_EX(TKxMailRecipients, TCollection, nullptr, (void)0)
VCL_CLASS_EX(TKxMail, TKxComponent, &DefaultFactory<TKxMail>, {
  using C = TKxMail;
  Published<C>(Rec)
      .Prop("Attachment", &C::GetAttachment, &C::SetAttachment)
      .Prop("BlindCopy", &C::GetBlindCopy, &C::SetBlindCopy)
      .Prop("Body", &C::GetBody, &C::SetBody)
      .Prop("CarbonCopy", &C::GetCarbonCopy, &C::SetCarbonCopy)
      .Prop("LogonOptions", &C::GetLogonOptions, &C::SetLogonOptions)
      .Default(TKxMailLogonOptions{loLogonUI, loNewSession})
      .Prop("LongMsgId", &C::GetLongMsgId, &C::SetLongMsgId)
      .Default(true)
      .Prop("Password", &C::GetPassword, &C::SetPassword)
      .Stored(false)
      .Prop("ProfileName", &C::GetProfileName, &C::SetProfileName)
      .Prop("ReadOptions", &C::GetReadOptions, &C::SetReadOptions)
      .Default(TKxMailReadOptions{roFifo, roPeek})
      .Prop("Recipient", &C::GetRecipient, &C::SetRecipient)
      .Prop("Subject", &C::GetSubject, &C::SetSubject)
      .Prop("SmtpServer", &C::GetSmtpServer, &C::SetSmtpServer)
      .Prop("SmtpUserName", &C::GetSmtpUserName, &C::SetSmtpUserName)
      .Prop("SenderAddress", &C::GetSenderAddress, &C::SetSenderAddress)
      .Prop("SenderName", &C::GetSenderName, &C::SetSenderName)
      .Prop("MailFolder", &C::GetMailFolder, &C::SetMailFolder)
      .Prop("AttachmentFolder", &C::GetAttachmentFolder, &C::SetAttachmentFolder)
      .Prop("AddressBook", &C::GetAddressBook, &C::SetAddressBook)
      .Prop("OnError", &C::OnError);
})

namespace {

const char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Three bytes become four characters: "Man" gives TWFu, and "Ma" gives TWE= with one filler. With
// Wrap a line ends after 76 characters, which is 57 bytes, and the text ends with a line break;
// header words are built without Wrap.
String Base64(const std::string& In, bool Wrap) {
  String R;
  Integer Col = 0;
  for (size_t I = 0; I < In.size(); I += 3) {
    uint32_t V = uint8_t(In[I]) << 16;
    if (I + 1 < In.size()) V |= uint8_t(In[I + 1]) << 8;
    if (I + 2 < In.size()) V |= uint8_t(In[I + 2]);
    R += Base64Chars[(V >> 18) & 63];
    R += Base64Chars[(V >> 12) & 63];
    R += I + 1 < In.size() ? Base64Chars[(V >> 6) & 63] : '=';
    R += I + 2 < In.size() ? Base64Chars[V & 63] : '=';
    if (Wrap && (Col += 4) >= 76) {
      R += "\r\n";
      Col = 0;
    }
  }
  if (Wrap && Col > 0) R += "\r\n";
  return R;
}

// Collects six bits a character and puts out a byte whenever eight are there. Characters outside
// the alphabet, among them line breaks and "=", are skipped, and bits left over at the end are
// dropped: TWE= has 18 bits and gives two bytes.
std::string FromBase64(const String& In) {
  std::string R;
  uint32_t V = 0;
  Integer Bits = 0;
  for (char C : In) {
    // strchr also finds the terminating zero, so a zero character in the input would count as a
    // value without this test.
    const char* P = C ? strchr(Base64Chars, C) : nullptr;
    if (!P) continue;
    V = (V << 6) | uint32_t(P - Base64Chars);
    Bits += 6;
    if (Bits >= 8) {
      Bits -= 8;
      R += char((V >> Bits) & 0xFF);
    }
  }
  return R;
}

Integer HexValue(char C) {
  if (C >= '0' && C <= '9') return C - '0';
  if (C >= 'A' && C <= 'F') return C - 'A' + 10;
  if (C >= 'a' && C <= 'f') return C - 'a' + 10;
  return -1;
}

// "=E4" becomes the byte 228 (14 * 16 + 4), and "=" at a line end joins the lines. An "=" with no
// two hex digits behind it stays as it is. With Header set, "_" stands for a blank, as in encoded
// words.
std::string FromQuotedPrintable(const String& In, bool Header) {
  std::string R;
  for (size_t I = 0; I < In.size(); ++I) {
    char C = In[I];
    if (Header && C == '_') {
      R += ' ';
    } else if (C == '=' && I + 1 < In.size() && (In[I + 1] == '\r' || In[I + 1] == '\n')) {
      ++I;
      if (In[I] == '\r' && I + 1 < In.size() && In[I + 1] == '\n') ++I;
    } else if (C == '=' && I + 2 < In.size() && HexValue(In[I + 1]) >= 0 && HexValue(In[I + 2]) >= 0) {
      R += char(HexValue(In[I + 1]) * 16 + HexValue(In[I + 2]));
      I += 2;
    } else {
      R += C;
    }
  }
  return R;
}

bool IsAscii(const String& S) {
  return std::all_of(S.begin(), S.end(), [](char C) { return uint8_t(C) < 0x80; });
}

// A header text: as it stands when plain ASCII and short enough for one
// line, else encoded words of at most 45 bytes each (cut where a character
// starts), one a line: a header line may not pass 998 characters.
String HeaderText(const String& S) {
  if (IsAscii(S) && S.size() <= 900) return S;
  String R;
  for (size_t I = 0; I < S.size();) {
    // 45 bytes make 60 characters, and with the 12 of the frame 72, which stays under the 75
    // allowed for an encoded word. The loop below moves the cut back from UTF-8 continuation
    // bytes.
    size_t N = std::min<size_t>(45, S.size() - I);
    while (N > 1 && I + N < S.size() && (uint8_t(S[I + N]) & 0xC0) == 0x80) --N;
    if (!R.empty()) R += "\r\n ";
    R += "=?UTF-8?B?" + Base64(S.substr(I, N), false) + "?=";
    I += N;
  }
  return R;
}

// A name equal to the address adds nothing and is left out. An ASCII name is quoted, so commas and
// dots in it do no harm, with quotation marks and backslashes escaped.
String Mailbox(const String& Name, const String& Address) {
  if (Name.empty() || Name == Address) return "<" + Address + ">";
  // Stands outside quotation marks, because encoded words are not decoded inside a quoted string.
  if (!IsAscii(Name)) return HeaderText(Name) + " <" + Address + ">";
  String Q = "\"";
  for (char C : Name) {
    if (C == '"' || C == '\\') Q += '\\';
    Q += C;
  }
  return Q + "\" <" + Address + ">";
}

// Decodes the encoded words of a header value.
String DecodeHeader(const String& S) {
  String R;
  size_t I = 0;
  bool LastWasWord = false;
  while (I < S.size()) {
    size_t Start = S.find("=?", I);
    if (Start == String::npos) {
      R += S.substr(I);
      break;
    }
    size_t Q1 = S.find('?', Start + 2);
    size_t Q2 = Q1 == String::npos ? String::npos : S.find('?', Q1 + 1);
    // Searched from behind the second question mark: in =?utf-8?Q?=41?= the "?=" in front of 41
    // would otherwise pass for the end.
    size_t End = Q2 == String::npos ? String::npos : S.find("?=", Q2 + 1);
    // The encoding has to be a single letter. What is no encoded word is copied up to and
    // including its "=?", and the search goes on behind that, so each round advances.
    if (End == String::npos || Q2 != Q1 + 2) {
      R += S.substr(I, Start + 2 - I);
      I = Start + 2;
      LastWasWord = false;
      continue;
    }
    String Between = S.substr(I, Start - I);
    // Blanks between two encoded words are dropped.
    if (!(LastWasWord && Trim(Between).empty())) R += Between;
    char Enc = char(toupper(uint8_t(S[Q1 + 1])));
    String Text = S.substr(Q2 + 1, End - Q2 - 1);
    if (Enc == 'B')
      R += FromBase64(Text);
    else if (Enc == 'Q')
      R += FromQuotedPrintable(Text, true);
    else
      R += S.substr(Start, End + 2 - Start);
    I = End + 2;
    LastWasWord = true;
  }
  return R;
}

struct TMimePart {
  std::vector<std::pair<String, String>> Headers;  // name lower-cased, value unfolded
  String Body;
  // Name must be given in lower case, as the stored names are. The first of several headers of
  // that name wins, and a missing one gives an empty text.
  String Header(const String& Name) const {
    for (const auto& [N, V] : Headers)
      if (N == Name) return V;
    return String();
  }
};

// Splits a message or part into headers and body.
TMimePart ParsePart(const String& Text) {
  TMimePart P;
  size_t I = 0;
  String Name, Value;
  // Stores the header collected so far; it can be stored only when the next line shows that no
  // continuation follows, and once more after the loop for the last one.
  auto Flush = [&] {
    if (!Name.empty()) P.Headers.push_back({LowerCase(Trim(Name)), Trim(Value)});
    Name.clear();
    Value.clear();
  };
  while (I < Text.size()) {
    size_t E = Text.find('\n', I);
    if (E == String::npos) E = Text.size();
    String Line = Text.substr(I, E - I);
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    I = E + 1;
    if (Line.empty()) break;
    // A line starting with a blank continues the header before it: its trimmed text is joined on
    // with one blank.
    if ((Line[0] == ' ' || Line[0] == '\t') && !Name.empty()) {
      Value += " " + Trim(Line);
    } else {
      Flush();
      size_t C = Line.find(':');
      if (C == String::npos) continue;
      Name = Line.substr(0, C);
      Value = Line.substr(C + 1);
    }
  }
  Flush();
  P.Body = I < Text.size() ? Text.substr(I) : String();
  return P;
}

// A parameter of a structured header ("boundary", "filename").
String HeaderParam(const String& Header, const String& Param) {
  String Lower = LowerCase(Header);
  size_t At = 0;
  while ((At = Lower.find(Param, At)) != String::npos) {
    // The parameter must begin at a separator: looking for "name" must not stop inside "filename".
    bool Starts = At == 0 || Lower[At - 1] == ';' || Lower[At - 1] == ' ' || Lower[At - 1] == '\t';
    size_t Eq = At + Param.size();
    while (Eq < Lower.size() && Lower[Eq] == ' ') ++Eq;
    if (!Starts || Eq >= Lower.size() || Lower[Eq] != '=') {
      At += Param.size();
      continue;
    }
    size_t V = Eq + 1;
    while (V < Header.size() && Header[V] == ' ') ++V;
    if (V < Header.size() && Header[V] == '"') {
      String R;
      // A quoted value may hold semicolons; a backslash makes the next character count as it is.
      for (size_t K = V + 1; K < Header.size() && Header[K] != '"'; ++K) {
        if (Header[K] == '\\' && K + 1 < Header.size()) ++K;
        R += Header[K];
      }
      return DecodeHeader(R);
    }
    size_t End = Header.find(';', V);
    return DecodeHeader(Trim(Header.substr(V, End == String::npos ? String::npos : End - V)));
  }
  return String();
}

// Other encodings, such as 7bit and 8bit, leave the body as it stands.
std::string DecodeBody(const TMimePart& P) {
  String Enc = LowerCase(P.Header("content-transfer-encoding"));
  if (Enc == "base64") return FromBase64(P.Body);
  if (Enc == "quoted-printable") return FromQuotedPrintable(P.Body, false);
  return P.Body;
}

struct TParsedMail {
  String Text;
  bool HaveText = false;
  std::vector<std::pair<String, std::string>> Files;  // name, bytes
};

void CollectParts(const TMimePart& P, TParsedMail& M, Integer Depth) {
  String Type = LowerCase(P.Header("content-type"));
  String Disposition = P.Header("content-disposition");
  // Ten levels bound the recursion, so a message nested without end cannot exhaust the stack;
  // deeper down a multipart is handled like a plain part.
  if (Depth < 10 && Type.rfind("multipart/", 0) == 0) {
    String B = HeaderParam(P.Header("content-type"), "boundary");
    // Without a boundary the parts cannot be told apart, and nothing is taken.
    if (B.empty()) return;
    String Delim = "--" + B;
    size_t At = P.Body.find(Delim);
    while (At != String::npos) {
      size_t Start = P.Body.find('\n', At);
      // The boundary followed by "--" closes the multipart; text behind it is ignored.
      if (Start == String::npos || P.Body.compare(At + Delim.size(), 2, "--") == 0) break;
      size_t Next = P.Body.find("\n" + Delim, Start);
      String Part = P.Body.substr(Start + 1, Next == String::npos ? String::npos : Next - Start - 1);
      // The line break before a boundary belongs to the boundary and not to the part, so its CR
      // goes too.
      if (!Part.empty() && Part.back() == '\r') Part.pop_back();
      CollectParts(ParsePart(Part), M, Depth + 1);
      At = Next == String::npos ? Next : Next + 1;
    }
    return;
  }
  String FileName = HeaderParam(Disposition, "filename");
  // Some mails name the file in the content type only.
  if (FileName.empty()) FileName = HeaderParam(P.Header("content-type"), "name");
  // A file name alone makes a part an attachment, also when it is marked as inline or is plain
  // text.
  bool IsAttachment = LowerCase(Disposition).rfind("attachment", 0) == 0 || !FileName.empty();
  // The first unnamed plain text becomes the message text; a missing content type counts as plain
  // text. Later texts and other unnamed parts, such as HTML, are left out.
  if (!IsAttachment && (Type.empty() || Type.rfind("text/plain", 0) == 0) && !M.HaveText) {
    std::string T = DecodeBody(P);
    M.Text = String(T);
    M.HaveText = true;
  } else if (IsAttachment) {
    M.Files.push_back({FileName, DecodeBody(P)});
  }
}

// "Name <address>" lists: each mailbox's name and address.
std::vector<std::pair<String, String>> ParseAddressList(const String& S) {
  std::vector<std::pair<String, String>> R;
  std::vector<String> Items;
  String Cur;
  bool Quoted = false;
  Integer Angle = 0;
  // First cuts the list at commas outside quotation marks and angle brackets, so "Doe, Ann" stays
  // one name. The marks and backslashes are kept here and taken off item by item below.
  for (size_t I = 0; I < S.size(); ++I) {
    char C = S[I];
    // The escaped character is copied along with its backslash, so an escaped quotation mark does
    // not end the quotation.
    if (C == '\\' && Quoted && I + 1 < S.size()) {
      Cur += C;
      Cur += S[++I];
      continue;
    }
    if (C == '"') Quoted = !Quoted;
    if (!Quoted && C == '<') ++Angle;
    if (!Quoted && C == '>' && Angle > 0) --Angle;
    if (C == ',' && !Quoted && Angle == 0) {
      Items.push_back(Cur);
      Cur.clear();
    } else {
      Cur += C;
    }
  }
  Items.push_back(Cur);
  for (String It : Items) {
    It = Trim(It);
    if (It.empty()) continue;
    // The last brackets count, since a quoted name may hold some of its own. Without a pair the
    // whole item is the address.
    size_t L = It.rfind('<'), G = It.rfind('>');
    String Name, Address;
    if (L != String::npos && G != String::npos && G > L) {
      Address = Trim(It.substr(L + 1, G - L - 1));
      Name = Trim(It.substr(0, L));
    } else {
      Address = It;
    }
    if (Name.size() >= 2 && Name.front() == '"' && Name.back() == '"') {
      String Q;
      for (size_t K = 1; K + 1 < Name.size(); ++K) {
        // Stops short of the closing quotation mark, which a trailing backslash must not swallow.
        if (Name[K] == '\\' && K + 2 < Name.size()) ++K;
        Q += Name[K];
      }
      Name = Q;
    } else {
      Name = DecodeHeader(Name);
    }
    R.push_back({Name, Address});
  }
  return R;
}

// An RFC 5322 date as local time; 0 when it does not read.
TDateTime ParseMailDate(const String& S) {
  static const char* const Months[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                       "jul", "aug", "sep", "oct", "nov", "dec"};
  String T = S;
  // The weekday before the comma is optional and is not checked.
  size_t Comma = T.find(',');
  if (Comma != String::npos) T = T.substr(Comma + 1);
  int Day = 0, Year = 0, H = 0, M = 0, Sec = 0;
  char Mon[4] = {0}, Zone[8] = {0};
  // Day, month, year, hour and minute are required; the seconds may be missing.
  if (sscanf(T.c_str(), " %d %3s %d %d:%d:%d %7s", &Day, Mon, &Year, &H, &M, &Sec, Zone) < 5) return 0;
  int MonthIndex = -1;
  for (int I = 0; I < 12; ++I)
    if (strcasecmp(Mon, Months[I]) == 0) MonthIndex = I;
  // A leap second, 60, is let through here and set to 59 below, because the time encoding knows no
  // second 60.
  if (MonthIndex < 0 || Day < 1 || Day > 31 || H > 23 || M > 59 || Sec > 60) return 0;
  struct tm Tm = {};
  Tm.tm_year = Year - 1900;
  Tm.tm_mon = MonthIndex;
  Tm.tm_mday = Day;
  Tm.tm_hour = H;
  Tm.tm_min = M;
  Tm.tm_sec = Sec > 59 ? 59 : Sec;
  time_t Utc = timegm(&Tm);
  if ((Zone[0] == '+' || Zone[0] == '-') && strlen(Zone) == 5) {
    // The zone says how far the clock is ahead of UTC, so it is taken off: "+0200" is 7200
    // seconds, and 10:00 becomes 08:00 UTC. localtime_r then turns that into local time.
    int Off = ((Zone[1] - '0') * 10 + (Zone[2] - '0')) * 3600 + ((Zone[3] - '0') * 10 + (Zone[4] - '0')) * 60;
    Utc -= Zone[0] == '+' ? Off : -Off;
  }
  struct tm Local;
  if (!localtime_r(&Utc, &Local)) return 0;
  TDateTime D, Tt;
  if (!TryEncodeDate(Word(Local.tm_year + 1900), Word(Local.tm_mon + 1), Word(Local.tm_mday), D) ||
      !TryEncodeTime(Word(Local.tm_hour), Word(Local.tm_min), Word(Local.tm_sec), 0, Tt))
    return 0;
  return D + Tt;
}

String MailDateNow() {
  time_t T = time(nullptr);
  struct tm Local;
  localtime_r(&T, &Local);
  char Buf[64];
  strftime(Buf, sizeof Buf, "%a, %d %b %Y %H:%M:%S %z", &Local);
  return Buf;
}

// Seconds, microseconds, process, counter and host together keep names apart; the counter does so
// for two calls within one microsecond. The name serves as Maildir file name, as message id and in
// the MIME boundary.
String UniqueName() {
  static std::atomic<unsigned> Counter{0};
  struct timespec Ts;
  clock_gettime(CLOCK_REALTIME, &Ts);
  char Host[64] = "localhost";
  // One byte less than the buffer, so the zero from the initialisation stays at the end when the
  // name is cut. Slashes and colons are replaced below, as one would split the path and the other
  // would start the Maildir flags.
  gethostname(Host, sizeof Host - 1);
  for (char* P = Host; *P; ++P)
    if (*P == '/' || *P == ':') *P = '_';
  return Format("%d.M%dP%dQ%d.%s", {Int64(Ts.tv_sec), Integer(Ts.tv_nsec / 1000), Integer(getpid()),
                                    Integer(++Counter), String(Host)});
}

bool ReadWhole(const String& File, std::string& Out) {
  std::ifstream In(File, std::ios::binary);
  if (!In) return false;
  Out.assign(std::istreambuf_iterator<char>(In), std::istreambuf_iterator<char>());
  return !In.bad();
}

// The file name part of a path (after the last '/' or ':').
String LastPart(const String& Path) {
  size_t P = Path.find_last_of("/:");
  return P == String::npos ? Path : Path.substr(P + 1);
}

// A name the attachment may take in a folder of ours.
String SafeFileName(const String& Name) {
  String R = LastPart(Name);
  for (char& C : R)
    if (uint8_t(C) < 0x20 || C == '\\') C = '_';
  if (R.empty() || R == "." || R == "..") R = "attachment";
  return R;
}

}  // namespace

// ---------------------------------------------------------------------------
// Recipients
// ---------------------------------------------------------------------------
void TKxMailRecipient::Assign(TPersistent* Source) {
  if (auto* S = dynamic_cast<TKxMailRecipient*>(Source)) {
    FAddress = S->FAddress;
    FName = S->FName;
    return;
  }
  TCollectionItem::Assign(Source);
}

String TKxMailRecipient::GetAddressAndName() const {
  // Without a name the address stands in both places.
  return "\"" + (FName.empty() ? FAddress : FName) + "\" <" + FAddress + ">";
}

String TKxMailRecipient::GetDisplayName() const {
  return GetValid() ? GetAddressAndName() : TCollectionItem::GetDisplayName();
}

// ComposeMessage and SendMail tell the lists apart by object; the TKxMail constructor passes 1 for
// recipients, 2 for carbon copies and 3 for blind copies.
TKxMailRecipients::TKxMailRecipients(TKxMail* AOwner, Cardinal RecipClass)
    : TCollection(TKxMailRecipient::StaticClass()), FOwner(AOwner), FRecipClass(RecipClass) {}

TPersistent* TKxMailRecipients::GetOwner() const { return FOwner; }

Integer TKxMailRecipients::AddRecipient(const String& Address, const String& Name) {
  TKxMailRecipient* R = Add();
  R->SetAddress(Address);
  R->SetName(Name);
  return R->Index();
}

// A string list supplies addresses only. EndUpdate is called on the error path as well, so the
// update count stays balanced.
void TKxMailRecipients::Assign(TPersistent* Source) {
  if (auto* L = dynamic_cast<TStrings*>(Source)) {
    BeginUpdate();
    try {
      for (Integer I = 0; I < L->Count(); ++I) AddRecipient(L->Strings(I));
    } catch (...) {
      EndUpdate();
      throw;
    }
    EndUpdate();
    return;
  }
  TCollection::Assign(Source);
}

// Names are lost in this direction: the string list receives the addresses.
void TKxMailRecipients::AssignTo(TPersistent* Dest) {
  if (auto* L = dynamic_cast<TStrings*>(Dest)) {
    for (Integer I = 0; I < Count(); ++I) L->Add(GetItem(I)->GetAddress());
    return;
  }
  TCollection::AssignTo(Dest);
}

// ---------------------------------------------------------------------------
// The component
// ---------------------------------------------------------------------------
TKxMail::TKxMail(TComponent* AOwner)
    : TKxComponent(AOwner),
      FAttachment(std::make_unique<TStringList>()),
      FBlindCopy(std::make_unique<TKxMailRecipients>(this, 3)),
      FBody(std::make_unique<TStringList>()),
      FCarbonCopy(std::make_unique<TKxMailRecipients>(this, 2)),
      FLogonOptions{loLogonUI, loNewSession},
      FReadOptions{roFifo, roPeek},
      FRecipient(std::make_unique<TKxMailRecipients>(this, 1)),
      FAddressBook(std::make_unique<TStringList>()) {}

TKxMail::~TKxMail() = default;

// Either a server or a folder is enough here; the methods test separately for the one they need.
void TKxMail::CheckLoadLib() const {
  if (FSmtpServer.empty() && FMailFolder.empty()) throw EZebMapiError(RsNoClientInstalled);
}

void TKxMail::CheckUserLogged() const {
  if (!FSession) throw EZebMapiError(RsNoUserLogged);
}

// The flags are 0 during a session; before it the default options give 3, and with loDownloadMail
// added 0x1003.
Cardinal TKxMail::LogonFlags() const {
  if (FSession) return 0;
  Cardinal F = 0;
  if (FLogonOptions.Contains(loLogonUI)) F |= 1;
  if (FLogonOptions.Contains(loNewSession)) F |= 2;
  if (FLogonOptions.Contains(loDownloadMail)) F |= 0x1000;
  return F;
}

// With OnError assigned this returns normally, also for a failure, so callers have to leave on
// their own right after it. Without a handler a user's abort stays silent and other codes raise.
Cardinal TKxMail::ErrorCheck(Cardinal Code, const String& Message) {
  if (Code == KX_MAIL_SUCCESS) return Code;
  if (OnError) {
    OnError(this, Code);
    return Code;
  }
  if (Code == KX_MAIL_E_USER_ABORT) return Code;
  throw EZebMapiError(Message);
}

// Disables the forms for the length of a transfer and notes which were enabled. Each call needs
// its RestoreTaskWindowsState, or the forms stay disabled.
void TKxMail::SaveTaskWindowsState() {
  FActiveForm = Screen ? Screen->ActiveCustomForm() : nullptr;
  FTaskWindows.clear();
  if (!Screen) return;
  for (Integer I = 0; I < Screen->CustomFormCount(); ++I) {
    TCustomForm* F = Screen->CustomForms(I);
    FTaskWindows.push_back({F, F->Enabled()});
    F->SetEnabled(false);
  }
}

void TKxMail::RestoreTaskWindowsState() {
  if (Screen && Integer(FTaskWindows.size()) >= Screen->CustomFormCount()) {
    // Only forms that still exist: one freed meanwhile is skipped.
    for (Integer I = 0; I < Screen->CustomFormCount(); ++I) {
      TCustomForm* F = Screen->CustomForms(I);
      for (const auto& [Saved, Enabled] : FTaskWindows)
        if (Saved == F) F->SetEnabled(Enabled);
    }
  }
  FTaskWindows.clear();
  TCustomForm* Active = FActiveForm;
  FActiveForm = nullptr;
  // The form may have been freed meanwhile, so the pointer is compared with the listed forms
  // before it is used.
  if (Active && Screen)
    for (Integer I = 0; I < Screen->CustomFormCount(); ++I)
      if (Screen->CustomForms(I) == Active && Active->CanFocus()) Active->SetFocus();
}

// A line break in a value would end its header, and the rest would be read as headers of its own.
void TKxMail::CheckHeaderText(const String& S) const {
  if (S.find_first_of("\r\n") != String::npos) throw EZebMapiError(Format(RsMailBadHeaderFmt, {S}));
}

// Checks everything before it builds the text and raises on the first fault, so its callers have
// sent or stored nothing by then. Blind copies are checked too but get no header; SendMail passes
// them to the server in the envelope.
String TKxMail::ComposeMessage() const {
  std::vector<const TKxMailRecipient*> To, Cc, All;
  for (TKxMailRecipients* L : {FBlindCopy.get(), FCarbonCopy.get(), FRecipient.get()})
    for (Integer I = 0; I < L->Count(); ++I) {
      TKxMailRecipient* R = L->GetItem(I);
      if (!R->GetValid()) throw EZebMapiError(Format(RsRecipNotValid, {R->GetNamePath()}));
      CheckHeaderText(R->GetAddress());
      CheckHeaderText(R->GetName());
      // These characters would break the "<address>" form used in the headers and for the server.
      if (R->GetAddress().find_first_of("<>,\" ") != String::npos)
        throw EZebMapiError(Format(RsMailBadHeaderFmt, {R->GetAddress()}));
      All.push_back(R);
      if (L == FRecipient.get()) To.push_back(R);
      if (L == FCarbonCopy.get()) Cc.push_back(R);
    }
  std::vector<std::pair<String, std::string>> Files;
  for (Integer I = 0; I < FAttachment->Count(); ++I) {
    String Path = FAttachment->Strings(I);
    std::string Bytes;
    struct stat St;
    // Folders, devices and unreadable files are refused like missing ones.
    if (stat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode) || !ReadWhole(Path, Bytes))
      throw EZebMapiError(Format(RsAttachmentNotFound, {Path}));
    Files.push_back({LastPart(Path), Bytes});
  }
  CheckHeaderText(FSubject);
  CheckHeaderText(FSenderName);
  CheckHeaderText(FSenderAddress);
  auto List = [](const std::vector<const TKxMailRecipient*>& L) {
    String R;
    // Each further mailbox goes on a folded line of its own, which keeps header lines short
    // however many there are.
    for (const TKxMailRecipient* X : L) R += (R.empty() ? "" : ",\r\n ") + Mailbox(X->GetName(), X->GetAddress());
    return R;
  };
  String M;
  if (!FSenderAddress.empty()) M += "From: " + Mailbox(FSenderName, FSenderAddress) + "\r\n";
  if (!To.empty()) M += "To: " + List(To) + "\r\n";
  if (!Cc.empty()) M += "Cc: " + List(Cc) + "\r\n";
  M += "Subject: " + HeaderText(FSubject) + "\r\n";
  M += "Date: " + MailDateNow() + "\r\n";
  M += "Message-ID: <" + UniqueName() + "@kxmail>\r\n";
  M += "MIME-Version: 1.0\r\n";
  String BodyText;
  // The line break is put between the lines, so the last one has none behind it.
  for (Integer I = 0; I < FBody->Count(); ++I) BodyText += (I ? "\r\n" : "") + FBody->Strings(I);
  // Base64 keeps long lines and UTF-8 intact on the way. The text brings its own headers and blank
  // line, so it can follow the message headers directly or stand as the first part of a multipart.
  String TextPart = "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n" +
                    Base64(BodyText, true);
  if (Files.empty()) return M + TextPart;
  // The underscore does not occur in base64, so no encoded content can contain the boundary.
  String Boundary = "=_kxmail_" + UniqueName();
  M += "Content-Type: multipart/mixed; boundary=\"" + Boundary + "\"\r\n\r\n";
  M += "--" + Boundary + "\r\n" + TextPart;
  for (const auto& [Name, Bytes] : Files) {
    // Encoded words hold no quotation mark or backslash, and their line
    // breaks fold the header.
    String Q;
    if (IsAscii(Name)) {
      for (char C : Name) {
        if (C == '"' || C == '\\') Q += '\\';
        // A file name may hold line breaks on this platform; in the header they would end the
        // line.
        Q += (C == '\r' || C == '\n') ? '_' : C;
      }
    } else {
      Q = HeaderText(Name);
    }
    M += "--" + Boundary + "\r\nContent-Type: application/octet-stream; name=\"" + Q +
         "\"\r\nContent-Disposition: attachment; filename=\"" + Q +
         "\"\r\nContent-Transfer-Encoding: base64\r\n\r\n" + Base64(Bytes, true);
  }
  M += "--" + Boundary + "--\r\n";
  return M;
}

// Nothing is contacted: the session is only a flag that FindNextMail and ReadMail insist on.
// SendMail and SaveMail work without it.
void TKxMail::LogOn() {
  CheckLoadLib();
  FSession = true;
}

void TKxMail::LogOff() {
  CheckLoadLib();
  FSession = false;
}

void TKxMail::SendMail(bool ShowDialog) {
  CheckLoadLib();
  // There is no dialog to show, so asking for one always raises.
  if (ShowDialog) throw EZebMapiError(Format(RsMailNotSupportedFmt, {String("The mail client's send dialog")}));
  if (FSmtpServer.empty()) throw EZebMapiError(RsMailNoServer);
  // Composed before any curl object exists: an exception from here would otherwise leave the
  // handle unfreed.
  String Message = ComposeMessage();
  std::vector<String> Rcpt;
  // The server is told about all three lists; this is the only way a blind copy reaches its
  // reader.
  for (TKxMailRecipients* L : {FBlindCopy.get(), FCarbonCopy.get(), FRecipient.get()})
    for (Integer I = 0; I < L->Count(); ++I) Rcpt.push_back("<" + L->GetItem(I)->GetAddress() + ">");
  if (Rcpt.empty()) {
    ErrorCheck(KX_MAIL_E_INVALID_RECIPS, Format(RsMailFailedFmt, {String("no recipient")}));
    return;
  }
  // A function-local static is initialised once, also with several threads calling, and its result
  // is kept: a failed initialisation is not tried again.
  static const bool CurlOk = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  if (!CurlOk) {
    ErrorCheck(KX_MAIL_E_FAILURE, RsENoTransferLayer);
    return;
  }
  CURL* E = curl_easy_init();
  curl_slist* Recipients = nullptr;
  for (const String& R : Rcpt) Recipients = curl_slist_append(Recipients, R.c_str());
  // The read callback's position in the message. It points to Message, so both must live until the
  // transfer is over.
  struct TReader {
    const String* Text;
    size_t Pos = 0;
  } Reader{&Message};
  char ErrorText[CURL_ERROR_SIZE] = "";
  // Without a sender address this is "<>", the empty return path of SMTP.
  String From = "<" + FSenderAddress + ">";
  curl_easy_setopt(E, CURLOPT_URL, FSmtpServer.c_str());
  // SmtpServer is used as a URL, so other schemes, such as file, are shut out.
  curl_easy_setopt(E, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
  // Keeps libcurl from using signals for its timeouts, which would disturb other threads.
  curl_easy_setopt(E, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(E, CURLOPT_USE_SSL, long(CURLUSESSL_TRY));
  curl_easy_setopt(E, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(E, CURLOPT_SSL_VERIFYHOST, 2L);
  curl_easy_setopt(E, CURLOPT_MAIL_FROM, From.c_str());
  curl_easy_setopt(E, CURLOPT_MAIL_RCPT, Recipients);
  curl_easy_setopt(E, CURLOPT_UPLOAD, 1L);
  curl_easy_setopt(E, CURLOPT_ERRORBUFFER, ErrorText);
  curl_easy_setopt(E, CURLOPT_CONNECTTIMEOUT, 30L);
  // A server silent for StallTimeout seconds, waited on for an answer or
  // while the message goes out (less than a byte a second), ends the send.
  curl_easy_setopt(E, CURLOPT_SERVER_RESPONSE_TIMEOUT, long(FStallTimeout));
  curl_easy_setopt(E, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(E, CURLOPT_LOW_SPEED_TIME, long(FStallTimeout));
  curl_easy_setopt(E, CURLOPT_READDATA, &Reader);
  // The plus sign turns the lambda into a plain function pointer, which a variadic C function
  // needs. Each call copies what fits, and once the message is used up it returns 0, which tells
  // libcurl that the upload is complete.
  curl_easy_setopt(E, CURLOPT_READFUNCTION, +[](char* Buf, size_t S, size_t N, void* P) -> size_t {
    auto* R = static_cast<TReader*>(P);
    size_t Take = std::min(S * N, R->Text->size() - R->Pos);
    memcpy(Buf, R->Text->data() + R->Pos, Take);
    R->Pos += Take;
    return Take;
  });
  // Without a user name no login is attempted.
  if (!FSmtpUserName.empty()) {
    curl_easy_setopt(E, CURLOPT_USERNAME, FSmtpUserName.c_str());
    curl_easy_setopt(E, CURLOPT_PASSWORD, FPassword.c_str());
  }
  // Placed directly around the transfer, so that no exception can leave the forms disabled.
  SaveTaskWindowsState();
  CURLcode Rc = curl_easy_perform(E);
  RestoreTaskWindowsState();
  curl_slist_free_all(Recipients);
  curl_easy_cleanup(E);
  if (Rc == CURLE_OK) return;
  Cardinal Code = Rc == CURLE_LOGIN_DENIED ? KX_MAIL_E_LOGIN_FAILURE : KX_MAIL_E_FAILURE;
  // A timeout is reported with the configured seconds; otherwise libcurl's detailed text is used,
  // or its general text for the code when that is empty.
  String Why = Rc == CURLE_OPERATION_TIMEDOUT ? Format(RsMailStalledFmt, {FStallTimeout})
                                              : String(*ErrorText ? ErrorText : curl_easy_strerror(Rc));
  ErrorCheck(Code, Format(RsMailFailedFmt, {Why}));
}

// Gives id and path of each message, oldest first. The id is the file name up to the colon, so it
// stays the same when a message moves from new to cur or its flags change.
std::vector<std::pair<String, String>> TKxMail::MailFiles(bool UnreadOnly) const {
  struct TEntry {
    String Id, Path;
    int64_t Time;
  };
  std::vector<TEntry> E;
  for (const char* Sub : {"new", "cur"}) {
    String Dir = IncludeTrailingPathDelimiter(FMailFolder) + Sub;
    DIR* D = opendir(Dir.c_str());
    // A folder that does not exist holds no messages and is no error.
    if (!D) continue;
    while (dirent* Ent = readdir(D)) {
      String Name = Ent->d_name;
      if (Name.empty() || Name[0] == '.') continue;
      size_t Colon = Name.find(':');
      String Flags = Colon == String::npos ? String() : Name.substr(Colon);
      // Flags still begins with ":2,", so the search for S starts at index 3. In cur,
      // "17.M5.host:2,FS" has been seen; a file in new never counts as seen.
      bool Seen = String(Sub) == "cur" && Flags.rfind(":2,", 0) == 0 && Flags.find('S', 3) != String::npos;
      if (UnreadOnly && Seen) continue;
      String Path = Dir + "/" + Name;
      struct stat St;
      // Another program may have moved the file since it was listed; it is then skipped.
      if (stat(Path.c_str(), &St) != 0 || !S_ISREG(St.st_mode)) continue;
      // Seconds and nanoseconds in one number, so that mails arriving within the same second keep
      // their order.
      E.push_back({Name.substr(0, Colon), Path, int64_t(St.st_mtim.tv_sec) * 1000000000 + St.st_mtim.tv_nsec});
    }
    closedir(D);
  }
  // Arrival order: oldest first, by file time and then by name.
  std::sort(E.begin(), E.end(), [](const TEntry& A, const TEntry& B) {
    return A.Time != B.Time ? A.Time < B.Time : A.Id < B.Id;
  });
  std::vector<std::pair<String, String>> R;
  for (const TEntry& X : E) R.push_back({X.Id, X.Path});
  return R;
}

// Looks through read and unread messages alike. A file name cannot contain a slash, so such an id
// is turned down without listing the folder.
String TKxMail::MessageFile(const String& Id) const {
  if (Id.empty() || Id.find('/') != String::npos) return String();
  for (const auto& [I, Path] : MailFiles(false))
    if (I == Id) return Path;
  return String();
}

bool TKxMail::FindFirstMail() {
  // An empty id makes FindNextMail start with the oldest message.
  FSeedMessageID.clear();
  return FindNextMail();
}

bool TKxMail::FindNextMail() {
  CheckUserLogged();
  if (FMailFolder.empty()) throw EZebMapiError(RsMailNoFolder);
  // Listed anew on each call: the position is the id of the last message found and not an index,
  // so mail arriving in between does not shift it.
  auto Files = MailFiles(FReadOptions.Contains(roUnreadOnly));
  size_t Next = 0;
  if (!FSeedMessageID.empty()) {
    Next = Files.size();
    for (size_t I = 0; I < Files.size(); ++I)
      if (Files[I].first == FSeedMessageID) Next = I + 1;
  }
  if (Next < Files.size()) {
    FSeedMessageID = Files[Next].first;
    return true;
  }
  // After the last message the position is empty again, and a further call starts from the
  // beginning.
  FSeedMessageID.clear();
  return false;
}

void TKxMail::ReadMail() {
  CheckUserLogged();
  if (FMailFolder.empty()) throw EZebMapiError(RsMailNoFolder);
  String File = MessageFile(FSeedMessageID);
  std::string Raw;
  // Read before Clear below, so a message that cannot be found leaves the fields as they were.
  if (File.empty() || !ReadWhole(File, Raw)) {
    ErrorCheck(KX_MAIL_E_INVALID_MESSAGE, Format(RsMailMessageNotFoundFmt, {FSeedMessageID}));
    return;
  }
  // Empties the recipient lists and attachments too, which are added to below. FSeedMessageID is
  // not touched, so the search can go on afterwards.
  Clear();
  TMimePart Top = ParsePart(String(Raw));
  auto From = ParseAddressList(Top.Header("from"));
  if (!From.empty()) {
    // Only the first mailbox of the From header is kept.
    FReadedMail.OriginatorName = From[0].first;
    FReadedMail.OriginatorAddress = From[0].second;
  }
  struct {
    const char* Header;
    TKxMailRecipients* List;
  } Classes[] = {{"to", FRecipient.get()}, {"cc", FCarbonCopy.get()}, {"bcc", FBlindCopy.get()}};
  for (const auto& C : Classes)
    for (const auto& [Name, Address] : ParseAddressList(Top.Header(C.Header))) C.List->AddRecipient(Address, Name);
  FSubject = DecodeHeader(Top.Header("subject"));
  FReadedMail.DateReceived = ParseMailDate(Top.Header("date"));
  // The references name the thread's first message first, so its replies share that id: "<a1>
  // <b2>" gives "a1". A mail without references uses the one it answers, and a new thread its own
  // id.
  String Conv = Top.Header("references");
  if (Conv.empty()) Conv = Top.Header("in-reply-to");
  if (Conv.empty()) Conv = Top.Header("message-id");
  Conv = Trim(Conv.substr(0, Conv.find(' ')));
  if (Conv.size() >= 2 && Conv.front() == '<' && Conv.back() == '>') Conv = Conv.substr(1, Conv.size() - 2);
  FReadedMail.ConversationID = Conv;
  if (!FReadOptions.Contains(roHeaderOnly)) {
    TParsedMail M;
    CollectParts(Top, M, 0);
    FBody->SetText(M.Text);
    // Attachments are written to disk only on request; otherwise their bytes are dropped.
    if (FReadOptions.Contains(roAttachments) && !M.Files.empty()) {
      String Folder = FAttachmentFolder;
      if (Folder.empty()) {
        String Tmpl = GetTempDirectory() + "kx-mail-XXXXXX";
        // mkdtemp replaces the X characters in the text itself and makes a directory only the user
        // can enter. It is not removed here, as the attachment list refers to its files.
        if (!mkdtemp(&Tmpl[0])) throw EZebMapiError(Format(RsMailWriteFailedFmt, {String(strerror(errno))}));
        Folder = Tmpl;
      }
      for (const auto& [Name, Bytes] : M.Files) {
        String Path = IncludeTrailingPathDelimiter(Folder) + SafeFileName(Name);
        // Existing files are not overwritten: a second "a.txt" becomes "1_a.txt", the next
        // "2_a.txt".
        for (Integer N = 1; FileExists(Path); ++N)
          Path = IncludeTrailingPathDelimiter(Folder) + IntToStr(N) + "_" + SafeFileName(Name);
        std::ofstream Out(Path, std::ios::binary);
        Out.write(Bytes.data(), std::streamsize(Bytes.size()));
        if (!Out) throw EZebMapiError(Format(RsMailWriteFailedFmt, {Path}));
        // The list then holds the paths on disk, in the form ComposeMessage expects, so the mail
        // can be sent on with its attachments.
        FAttachment->Add(Path);
      }
    }
  }
  // With roPeek, the default, the file keeps its place and the mail counts as unread.
  if (!FReadOptions.Contains(roPeek)) {
    // Seen: into cur with the S flag.
    String Name = ExtractFileName(File);
    size_t Colon = Name.find(':');
    String Flags;
    if (Colon != String::npos && Name.compare(Colon, 3, ":2,") == 0) Flags = Name.substr(Colon + 3);
    if (Flags.find('S') == String::npos) Flags += 'S';
    // Maildir wants the flags in ASCII order: "FR" becomes "FRS". For a mail already marked as
    // seen the target is the same file, and nothing is renamed.
    std::sort(Flags.begin(), Flags.end());
    String Target = IncludeTrailingPathDelimiter(FMailFolder) + "cur/" + Name.substr(0, Colon) + ":2," + Flags;
    if (Target != File) rename(File.c_str(), Target.c_str());
  }
}

// Stores the message as a draft and returns its id, which MessageFile finds again. A MessageID
// given names the stored message that this one replaces. An empty result means that OnError has
// dealt with a failure.
String TKxMail::SaveMail(const String& MessageID) {
  CheckLoadLib();
  if (FMailFolder.empty()) throw EZebMapiError(RsMailNoFolder);
  String Message = ComposeMessage();
  // Looked up before the new file exists; an unknown id gives an empty path, and nothing is
  // removed later.
  String Old = MessageID.empty() ? String() : MessageFile(MessageID.substr(0, 512));
  String Id = UniqueName();
  String Base = IncludeTrailingPathDelimiter(FMailFolder);
  for (const char* Sub : {"tmp", "new", "cur"}) {
    String D = Base + Sub;
    mkdir(FMailFolder.c_str(), 0700);
    // The result is not looked at, since the folder usually exists already; if it could not be
    // made, opening the file below fails. The mode leaves access to the user alone.
    mkdir(D.c_str(), 0700);
  }
  String Tmp = Base + "tmp/" + Id;
  {
    // The stream lives in a block of its own so that it is closed, and its buffer written out,
    // before the file is renamed.
    std::ofstream Out(Tmp, std::ios::binary);
    Out << Message;
    if (!Out) {
      remove(Tmp.c_str());
      ErrorCheck(KX_MAIL_E_FAILURE, Format(RsMailWriteFailedFmt, {Tmp}));
      return String();
    }
  }
  // Mail readers look into new and cur but not into tmp, so they do not meet a half-written
  // message. D marks a draft and S a seen message.
  if (rename(Tmp.c_str(), (Base + "cur/" + Id + ":2,DS").c_str()) != 0) {
    remove(Tmp.c_str());
    ErrorCheck(KX_MAIL_E_FAILURE, Format(RsMailWriteFailedFmt, {Tmp}));
    return String();
  }
  // The old version goes last: if writing or renaming fails, it is still there.
  if (!Old.empty()) remove(Old.c_str());
  return Id;
}

bool TKxMail::Address(const String&, Integer) {
  CheckLoadLib();
  throw EZebMapiError(Format(RsMailNotSupportedFmt, {String("The address book dialog")}));
}

// Looks the name up in the address book without regard to letter case. Full matches of name or
// address take precedence: "ann" finds Ann even if Annette is listed too. The answer is the
// entry's name, or its address when it has none.
String TKxMail::ResolveName(const String& Name) {
  CheckLoadLib();
  String Key = LowerCase(Trim(Name));
  if (Key.empty()) return String();
  std::vector<std::pair<String, String>> Exact, Partial;
  for (Integer I = 0; I < FAddressBook->Count(); ++I)
    for (const auto& Entry : ParseAddressList(FAddressBook->Strings(I))) {
      String N = LowerCase(Entry.first), A = LowerCase(Entry.second);
      if (N == Key || A == Key)
        Exact.push_back(Entry);
      else if (N.find(Key) != String::npos || A.find(Key) != String::npos)
        Partial.push_back(Entry);
    }
  const auto& Found = Exact.empty() ? Partial : Exact;
  // One match has to remain; two full matches give an empty text just like none.
  if (Found.size() != 1) return String();  // unknown or ambiguous
  return Found[0].first.empty() ? Found[0].second : Found[0].first;
}

// Resets the message, including what ReadMail found out about it. Server, sender, folders, options
// and the search position stay.
void TKxMail::Clear() {
  FBody->Clear();
  FRecipient->Clear();
  FCarbonCopy->Clear();
  FBlindCopy->Clear();
  FAttachment->Clear();
  FSubject.clear();
  FReadedMail = TKxMailReadedData();
}

}  // namespace kx

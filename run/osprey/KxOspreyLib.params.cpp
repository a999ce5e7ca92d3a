// Database parameter blocks and character-set names.
#include <cerrno>
#include <cstdlib>

#include "KxOspreyLib.h"
#include "SysUtils.h"

namespace kx {

// Turns delimited name=value text into a binary parameter block, and character-set names into
// enumeration values. CreateDBParams splits the text, looks each name up in DPBInfos and encodes
// the value by the type listed there, with ParseCard checking the numbers. Position carries
// meaning in both tables: a parameter's index is the code byte written to the block, and a
// character set's index is cast to TCharacterSet. Entries must therefore keep their places.
const TDPBInfo DPBInfos[68] = {
    {"", prIgno},
    {"cdd_pathname", prIgno}, {"allocation", prIgno}, {"journal", prIgno}, {"page_size", prCard},
    {"num_buffers", prCard}, {"buffer_length", prIgno}, {"debug", prCard}, {"garbage_collect", prIgno},
    {"verify", prCard}, {"sweep", prCard}, {"enable_journal", prStrg}, {"disable_journal", prNone},
    {"dbkey_scope", prCard}, {"number_of_users", prIgno}, {"trace", prNone}, {"no_garbage_collect", prIgno},
    {"damaged", prNone}, {"license", prStrg}, {"sys_user_name", prStrg}, {"encrypt_key", prStrg},
    {"activate_shadow", prNone}, {"sweep_interval", prCard}, {"delete_shadow", prNone},
    {"force_write", prCard}, {"begin_log", prStrg}, {"quit_log", prNone}, {"no_reserve", prCard},
    {"user_name", prStrg}, {"password", prStrg}, {"password_enc", prStrg}, {"sys_user_name_enc", prNone},
    {"interp", prCard}, {"online_dump", prCard}, {"old_file_size", prCard}, {"old_num_files", prCard},
    {"old_file", prStrg}, {"old_start_page", prCard}, {"old_start_seqno", prCard},
    {"old_start_file", prCard}, {"drop_walfile", prCard}, {"old_dump_id", prCard},
    {"wal_backup_dir", prStrg}, {"wal_chkptlen", prCard}, {"wal_numbufs", prCard},
    {"wal_bufsize", prCard}, {"wal_grp_cmt_wait", prCard}, {"lc_messages", prStrg}, {"lc_ctype", prStrg},
    {"cache_manager", prIgno}, {"shutdown", prCard}, {"online", prNone}, {"shutdown_delay", prCard},
    {"reserved", prStrg}, {"overwrite", prCard}, {"sec_attach", prCard}, {"disable_wal", prNone},
    {"connect_timeout", prCard}, {"dummy_packet_interval", prCard}, {"gbak_attach", prStrg},
    {"sql_role_name", prStrg}, {"set_page_buffers", prCard}, {"working_directory", prStrg},
    {"sql_dialect", prCard}, {"set_db_readonly", prCard}, {"set_db_sql_dialect", prCard},
    {"gfix_attach", prNone}, {"gstat_attach", prNone},
};

const char* const CharacterSetStr[CharacterSetCount] = {
    "NONE",      "ASCII",     "BIG_5",     "CYRL",        "DOS437",    "DOS850",    "DOS852",
    "DOS857",    "DOS860",    "DOS861",    "DOS863",      "DOS865",    "EUCJ_0208", "GB_2312",
    "ISO8859_1", "ISO8859_2", "KSC_5601",  "NEXT",        "OCTETS",    "SJIS_0208", "UNICODE_FSS",
    "WIN1250",   "WIN1251",   "WIN1252",   "WIN1253",     "WIN1254",
    "UTF8",      "WIN1255",   "WIN1256",   "WIN1257",     "WIN1258",   "DOS737",    "DOS775",
    "DOS858",    "DOS862",    "DOS864",    "DOS866",      "DOS869",    "ISO8859_3", "ISO8859_4",
    "ISO8859_5", "ISO8859_6", "ISO8859_7", "ISO8859_8",   "ISO8859_9", "ISO8859_13", "KOI8R",
    "KOI8U",     "TIS620",    "GBK",       "CP943C",      "GB18030"};

namespace {

// Plain decimal (with an optional sign) that fits 32 bits.
bool ParseCard(const String& S, Int64& Value) {
  // Without this test strtoll would stop at the terminator at once and an empty value would pass
  // as 0.
  if (S.empty()) return false;
  // strtoll sets errno on overflow but does not clear it, so a stale error would reject a good
  // number.
  errno = 0;
  char* End = nullptr;
  long long V = std::strtoll(S.c_str(), &End, 10);
  // Trailing text leaves End short of the terminator, so "12k" fails instead of counting as 12.
  if (errno != 0 || *End != '\0' || V < INT32_MIN || V > INT32_MAX) return false;
  Value = V;
  return true;
}

}  // namespace

String CreateDBParams(const String& Params, Char Delimiter) {
  String Result(1, '\1');
  // The text ends at its first zero character.
  String Text = Params.substr(0, Params.find('\0'));
  size_t Start = 0;
  // After a trailing delimiter Start equals the length and gives one empty entry, which is
  // skipped. The last entry moves Start one further, which ends the loop.
  while (Start <= Text.size()) {
    // A zero delimiter makes the whole text a single entry.
    size_t Stop = Delimiter == '\0' ? String::npos : Text.find(Delimiter, Start);
    String Entry = Text.substr(Start, Stop == String::npos ? String::npos : Stop - Start);
    Start = Stop == String::npos ? Text.size() + 1 : Stop + 1;
    if (Entry.empty()) continue;
    size_t Eq = Entry.find('=');
    // Only the first equals sign splits, so a value may itself contain one. Without a sign Eq is
    // npos and the whole entry is the name.
    String Name = Trim(LowerCase(Entry.substr(0, Eq)));
    String Value = Eq == String::npos ? String() : Trim(Entry.substr(Eq + 1));
    if (Name.empty()) continue;
    int Code = 0;
    // The search starts at 1 because index 0 is the empty entry, and Code 0 stands for "not found"
    // below.
    for (int i = 1; i <= 67; ++i)
      if (Name == DPBInfos[i].Name) {
        Code = i;
        break;
      }
    // A misspelt name would silently drop a setting (a security one, say).
    if (Code == 0) throw Exception(Format(EOsprey_DPBUNKNOWN, {Name}));
    switch (DPBInfos[Code].ParamType) {
      case prNone:
        Result += char(Code);
        break;
      case prCard: {
        Int64 V = 0;
        // ParseCard lets negative numbers through, so they are refused here. An empty value raises
        // too.
        if (!ParseCard(Value, V) || V < 0) throw Exception(Format(EOsprey_DPBVALUE, {Name}));
        uint32_t U = uint32_t(V);
        // The value takes 1, 2 or 4 bytes, low byte first: page_size=4096 becomes code 4, length
        // 2, then the bytes 0x00 and 0x10.
        int L = U < 256 ? 1 : U < 65536 ? 2 : 4;
        Result += char(Code);
        Result += char(L);
        for (int k = 0; k < L; ++k) Result += char((U >> (8 * k)) & 0xFF);
        break;
      }
      case prStrg:
        // An empty value writes nothing, as if the entry had been left out.
        if (Value.empty()) break;
        // The length is stored in one byte, so 255 is the limit.
        if (Value.size() > 255) throw Exception(Format(EOsprey_DPBTOOLONG, {Name}));
        Result += char(Code);
        Result += char(Value.size());
        Result += Value;
        break;
      case prByte:
      // These names are known, so they raise no error, but they add nothing to the block.
      case prIgno:
        break;
    }
  }
  return Result;
}

TCharacterSet StrToCharacterSet(const String& CharacterSet) {
  for (int i = 0; i < CharacterSetCount; ++i) {
    String Name = CharacterSetStr[i];
    if (Name.size() == CharacterSet.size() && SameText(Name, CharacterSet)) return TCharacterSet(i);
  }
  throw Exception(Format(EOsprey_CHARSETNOTFOUND, {CharacterSet}));
}

}  // namespace kx

/* A stand-in for the database server's client library: it exports every name
   the binding looks up, and the calls the tests make answer with statuses the
   test scripted beforehand. */
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Keeps a name visible for lookup at run time even when the library is built with hidden symbols. */
#define FAKE_EXPORT __attribute__((visibility("default")))

/* The binding finds these functions by name, so no compiler compares the two sides: the widths of
   both types must match the binding's declarations. */
typedef intptr_t ISC_STATUS;
typedef unsigned int HANDLE;

#include "FakeUnused.inc"

/* One answer for one call: the function it is meant for, the value to return and the status vector
   to hand out. It is removed once used. */
typedef struct {
  char Name[48];
  ISC_STATUS Result;
  ISC_STATUS Vector[20];
} Scripted;

/* Waiting answers in the order they were pushed. Entries 0 to ScriptCount - 1 are in use. */
static Scripted Script[64];
static int ScriptCount;
static char Log[16384];
/* Every statement text and the parameter block of the last create, as the
   tests see what reached the client. */
static char Texts[16384];
static char CreateDpb[1024];
static int CreateDpbLen;

static char Lines[8][128];
static int LineCount, LineNext;
static int SqlCode;
static char SqlText[256];
static char BlobData[200000];
/* BlobPos is the next byte to serve. BlobReported is kept apart from BlobLen so that isc_blob_info
   can claim another length than the segments deliver. */
static int BlobLen, BlobPos, BlobReported;
static unsigned short Segments[64];
/* SegmentNext is the index of the segment being read, and SegmentLeft the bytes of it not yet
   served. */
static int SegmentCount, SegmentNext, SegmentLeft;
/* A client that answers past the blob's end with Stall and no bytes instead
   of the end of the segments, StallLeft times before it owns up. */
static ISC_STATUS Stall;
static int StallLeft;
static int StatementType = 1; /* 0: the reply lacks the item */
static char Plan[40000] = "\nPLAN (T NATURAL)";
static int Counts[4]; /* select, insert, update, delete */

static void Note(const char* Name, long Arg) {
  size_t Used = strlen(Log);
  /* An entry is written only while at least 64 bytes would remain, otherwise it is dropped. Tests
     that make a great many calls therefore fill the log without running past it. */
  if (Used + 64 < sizeof Log) snprintf(Log + Used, sizeof Log - Used, "%s(%ld);", Name, Arg);
}

/* The next scripted answer of Name, or success. */
static ISC_STATUS Answer(const char* Name, ISC_STATUS* Status, long Arg) {
  Note(Name, Arg);
  /* The first waiting entry with this name wins, and entries for other functions are passed over.
     With a fetch and then a commit pushed, a commit called first still gets its own answer. */
  for (int i = 0; i < ScriptCount; ++i) {
    if (strcmp(Script[i].Name, Name) != 0) continue;
    ISC_STATUS R = Script[i].Result;
    if (Status) memcpy(Status, Script[i].Vector, sizeof Script[i].Vector);
    /* Closing the gap keeps the order of the rest, so two answers pushed for the same function
       come out in turn. */
    memmove(&Script[i], &Script[i + 1], sizeof(Scripted) * (size_t)(ScriptCount - i - 1));
    --ScriptCount;
    return R;
  }
  /* Success also overwrites the vector, so an error from an earlier call does not linger in it. */
  if (Status) {
    memset(Status, 0, sizeof(ISC_STATUS) * 20);
    Status[0] = 1;
  }
  return 0;
}

/* Puts back the defaults between scenarios. The statement kind and the plan return to usable
   values rather than to nothing, so a test that scripts neither still gets a complete reply. */
FAKE_EXPORT void fake_reset(void) {
  ScriptCount = 0;
  Log[0] = 0;
  Texts[0] = 0;
  CreateDpbLen = 0;
  LineCount = LineNext = 0;
  SqlCode = 0;
  SqlText[0] = 0;
  BlobLen = BlobPos = BlobReported = 0;
  SegmentCount = SegmentNext = SegmentLeft = 0;
  Stall = 0;
  StallLeft = 0;
  StatementType = 1;
  memset(Counts, 0, sizeof Counts);
  strcpy(Plan, "\nPLAN (T NATURAL)");
}

/* Only Count elements are copied, up to 20. The rest stay zero from the memset, so a short vector
   such as {1, 0, 0} is properly ended. */
FAKE_EXPORT void fake_push(const char* Name, ISC_STATUS Result, const ISC_STATUS* Vector, int Count) {
  Scripted* S = &Script[ScriptCount++];
  memset(S, 0, sizeof *S);
  snprintf(S->Name, sizeof S->Name, "%s", Name);
  S->Result = Result;
  for (int i = 0; i < Count && i < 20; ++i) S->Vector[i] = Vector[i];
}

FAKE_EXPORT const char* fake_log(void) { return Log; }

FAKE_EXPORT void fake_set_texts(const char* Text, int Code, const char* CodeText) {
  LineCount = LineNext = 0;
  /* Each pass takes one line: "a\nb" gives "a", then "b". The step past the newline is added only
     if there was one, so the last line stops at the terminator. A null Text gives no lines. */
  while (Text && *Text && LineCount < 8) {
    const char* End = strchr(Text, '\n');
    size_t Len = End ? (size_t)(End - Text) : strlen(Text);
    snprintf(Lines[LineCount++], sizeof Lines[0], "%.*s", (int)Len, Text);
    Text += Len + (End ? 1 : 0);
  }
  SqlCode = Code;
  snprintf(SqlText, sizeof SqlText, "%s", CodeText ? CodeText : "");
}

/* The blob isc_get_segment serves, cut into the segment sizes given;
   Reported is the total length isc_blob_info claims. */
FAKE_EXPORT void fake_set_blob(const char* Data, int Len, const unsigned short* Sizes, int Count, int Reported) {
  if (Len > 0) memcpy(BlobData, Data, (size_t)Len);
  BlobLen = Len;
  BlobPos = 0;
  BlobReported = Reported;
  SegmentCount = Count;
  if (Count > 0) memcpy(Segments, Sizes, sizeof(unsigned short) * (size_t)Count);
  SegmentNext = 0;
  /* The first segment is primed here because isc_get_segment loads a size only when it moves on to
     the next one. */
  SegmentLeft = Count > 0 ? Sizes[0] : 0;
}

FAKE_EXPORT void fake_set_blob_stall(ISC_STATUS Status, int Times) {
  Stall = Status;
  StallLeft = Times;
}

FAKE_EXPORT void fake_set_plan(const char* Text) { snprintf(Plan, sizeof Plan, "%s", Text); }

/* Type 0 makes the reply to the statement kind leave its item out, so a test can see how the
   binding takes an incomplete reply. */
FAKE_EXPORT void fake_set_statement(int Type, int Selected, int Inserted, int Updated, int Deleted) {
  StatementType = Type;
  Counts[0] = Selected;
  Counts[1] = Inserted;
  Counts[2] = Updated;
  Counts[3] = Deleted;
}

#ifndef FAKE_WITHOUT_PRINT_BLR
/* Building with FAKE_WITHOUT_PRINT_BLR gives a library that lacks just this name. */
FAKE_EXPORT int isc_print_blr(void) { return 0; }
#endif

FAKE_EXPORT ISC_STATUS isc_attach_database(ISC_STATUS* St, short NameLen, const char* Name, HANDLE* Db, short DpbLen,
                                           const char* Dpb) {
  ISC_STATUS R = Answer("isc_attach_database", St, DpbLen);
  /* Handles are fixed numbers that differ by kind, and set only on success. The log shows them
     again: isc_detach_database(3) is a detach of a created database, not of this one. */
  if (R == 0) *Db = 7;
  return R;
}

static void KeepText(const char* Text, int Len) {
  size_t Used = strlen(Texts);
  /* The text, its newline and the terminator must all fit, hence the 2. A text that does not fit
     is left out whole. */
  if (Used + (size_t)Len + 2 < sizeof Texts) {
    memcpy(Texts + Used, Text, (size_t)Len);
    Texts[Used + (size_t)Len] = '\n';
    Texts[Used + (size_t)Len + 1] = 0;
  }
}

FAKE_EXPORT const char* fake_texts(void) { return Texts; }
FAKE_EXPORT const char* fake_create_dpb(int* Len) {
  *Len = CreateDpbLen;
  return CreateDpb;
}

FAKE_EXPORT ISC_STATUS isc_create_database(ISC_STATUS* St, short NameLen, const char* Name, HANDLE* Db, short DpbLen,
                                           const char* Dpb, short Type) {
  ISC_STATUS R = Answer("isc_create_database", St, DpbLen);
  /* Recorded even if the call is scripted to fail. A block that is empty or larger than the buffer
     is kept as length 0, which makes the copy below a no-op. */
  CreateDpbLen = DpbLen > 0 && DpbLen <= (short)sizeof CreateDpb ? DpbLen : 0;
  memcpy(CreateDpb, Dpb, (size_t)CreateDpbLen);
  if (R == 0) *Db = 3;
  return R;
}

/* These calls log the handle but leave it as it is. A handle that reads 0 after a commit was
   therefore cleared by the binding, which is what the tests check. */
#define FAKE_HANDLE_CALL(Name_)                                  \
  FAKE_EXPORT ISC_STATUS Name_(ISC_STATUS* St, HANDLE* H) {      \
    return Answer(#Name_, St, (long)*H);                         \
  }
FAKE_HANDLE_CALL(isc_detach_database)
FAKE_HANDLE_CALL(isc_commit_transaction)
FAKE_HANDLE_CALL(isc_rollback_transaction)
FAKE_HANDLE_CALL(isc_commit_retaining)
FAKE_HANDLE_CALL(isc_rollback_retaining)
FAKE_HANDLE_CALL(isc_prepare_transaction)
FAKE_HANDLE_CALL(isc_close_blob)

FAKE_EXPORT ISC_STATUS isc_start_multiple(ISC_STATUS* St, HANDLE* Tr, short Count, void* Vector) {
  ISC_STATUS R = Answer("isc_start_multiple", St, Count);
  if (R == 0) *Tr = 5;
  return R;
}

FAKE_EXPORT ISC_STATUS isc_dsql_allocate_statement(ISC_STATUS* St, HANDLE* Db, HANDLE* Stmt) {
  ISC_STATUS R = Answer("isc_dsql_allocate_statement", St, 0);
  if (R == 0) *Stmt = 9;
  return R;
}

FAKE_EXPORT ISC_STATUS isc_dsql_prepare(ISC_STATUS* St, HANDLE* Tr, HANDLE* Stmt, unsigned short Len,
                                        const char* Sql, unsigned short Dialect, void* Da) {
  /* Kept before the answer is looked up, so the text of a prepare that fails can be read too. */
  KeepText(Sql, Len);
  /* The logged argument is 1 if a result area was passed and 0 if not. */
  return Answer("isc_dsql_prepare", St, Da != 0);
}

/* Appends seven bytes: the item, the length 4 in two bytes, and the value, low byte first. Item 14
   with value 11 becomes 14 4 0 11 0 0 0. Returns the place for the next item. */
static char* PutItem(char* P, char Item, int Value) {
  *P++ = Item;
  *P++ = 4;
  *P++ = 0;
  for (int i = 0; i < 4; ++i) *P++ = (char)((unsigned)Value >> (8 * i));
  return P;
}

FAKE_EXPORT ISC_STATUS isc_dsql_sql_info(ISC_STATUS* St, HANDLE* Stmt, short ItemCount, const char* Items,
                                         short BufLen, char* Buf) {
  ISC_STATUS R = Answer("isc_dsql_sql_info", St, Items[0]);
  if (R != 0) return R;
  static char Reply[sizeof Plan + 16];
  char* P = Reply;
  if (Items[0] == 21) {
    if (StatementType != 0) P = PutItem(P, 21, StatementType);
  } else if (Items[0] == 23) {
    /* Counts in an order of the fake's own: delete, select, update, insert. */
    char* Start = P;
    /* Leaves room for the header, which can be filled in only when the length of the nested items
       is known. */
    P += 3;
    P = PutItem(P, 16, Counts[3]);
    P = PutItem(P, 13, Counts[0]);
    P = PutItem(P, 15, Counts[2]);
    P = PutItem(P, 14, Counts[1]);
    *P++ = 1;
    /* Four items of 7 bytes and the closing 1 make 29, the three header bytes not counted. */
    int Len = (int)(P - Start - 3);
    Start[0] = 23;
    Start[1] = (char)Len;
    Start[2] = (char)(Len >> 8);
  } else if (Items[0] == 22) {
    int Len = (int)strlen(Plan);
    *P++ = 22;
    *P++ = (char)Len;
    *P++ = (char)(Len >> 8);
    memcpy(P, Plan, (size_t)Len);
    P += Len;
  }
  *P++ = 1;
  int Len = (int)(P - Reply);
  if (Len > BufLen) { /* as the server does: the plan cut to fit, then "truncated" */
    /* Four bytes go to the header and the closing mark. With BufLen 1024 the plan is cut to 1020
       bytes and the mark lands at index 1023. The other items are not cut: the reply is the mark
       alone, at index 0. */
    int Cut = Items[0] == 22 ? BufLen - 4 : 0;
    if (Cut > 0) {
      Buf[0] = 22;
      Buf[1] = (char)Cut;
      Buf[2] = (char)(Cut >> 8);
      memcpy(Buf + 3, Reply + 3, (size_t)Cut);
    }
    Buf[Cut > 0 ? 3 + Cut : 0] = 2;
    return 0;
  }
  memcpy(Buf, Reply, (size_t)Len);
  return 0;
}

FAKE_EXPORT ISC_STATUS isc_dsql_fetch(ISC_STATUS* St, HANDLE* Stmt, unsigned short Dialect, void* Da) {
  /* No row data is written, so a test sets the column values itself. Without a scripted 100 the
     rows never end. */
  return Answer("isc_dsql_fetch", St, 0);
}

FAKE_EXPORT ISC_STATUS isc_dsql_execute(ISC_STATUS* St, HANDLE* Tr, HANDLE* Stmt, unsigned short D, void* Da) {
  return Answer("isc_dsql_execute", St, 0);
}

FAKE_EXPORT ISC_STATUS isc_dsql_execute2(ISC_STATUS* St, HANDLE* Tr, HANDLE* Stmt, unsigned short D, void* In,
                                         void* Out) {
  return Answer("isc_dsql_execute2", St, 0);
}

FAKE_EXPORT ISC_STATUS isc_dsql_execute_immediate(ISC_STATUS* St, HANDLE* Db, HANDLE* Tr, unsigned short Len,
                                                  const char* Sql, unsigned short D, void* Da) {
  ISC_STATUS R = Answer("isc_dsql_execute_immediate", St, Len);
  KeepText(Sql, Len);
  if (R == 0) *Db = 3; /* a call that attaches leaves a handle behind */
  return R;
}

FAKE_EXPORT ISC_STATUS isc_dsql_describe(ISC_STATUS* St, HANDLE* Stmt, unsigned short D, void* Da) {
  return Answer("isc_dsql_describe", St, 0);
}

FAKE_EXPORT ISC_STATUS isc_dsql_describe_bind(ISC_STATUS* St, HANDLE* Stmt, unsigned short D, void* Da) {
  return Answer("isc_dsql_describe_bind", St, 0);
}

FAKE_EXPORT ISC_STATUS isc_dsql_free_statement(ISC_STATUS* St, HANDLE* Stmt, unsigned short Option) {
  return Answer("isc_dsql_free_statement", St, Option);
}

FAKE_EXPORT ISC_STATUS isc_open_blob2(ISC_STATUS* St, HANDLE* Db, HANDLE* Tr, HANDLE* Blob, void* Id,
                                      unsigned short Len, const char* Bpb) {
  ISC_STATUS R = Answer("isc_open_blob2", St, 0);
  if (R == 0) *Blob = 11;
  return R;
}

FAKE_EXPORT ISC_STATUS isc_create_blob2(ISC_STATUS* St, HANDLE* Db, HANDLE* Tr, HANDLE* Blob, void* Id, short Len,
                                        const char* Bpb) {
  ISC_STATUS R = Answer("isc_create_blob2", St, 0);
  /* Differs from the 11 of an opened blob, so a logged isc_close_blob tells which of the two was
     closed. */
  if (R == 0) *Blob = 12;
  return R;
}

FAKE_EXPORT ISC_STATUS isc_put_segment(ISC_STATUS* St, HANDLE* Blob, unsigned short Len, const char* Data) {
  return Answer("isc_put_segment", St, Len);
}

FAKE_EXPORT ISC_STATUS isc_get_segment(ISC_STATUS* St, HANDLE* Blob, unsigned short* Len, unsigned short Asked,
                                       char* Buf) {
  /* A scripted answer replaces the whole call and leaves the blob position alone. The search comes
     first because a result of 0 from Answer could mean a scripted success or no script at all. */
  for (int i = 0; i < ScriptCount; ++i)
    if (strcmp(Script[i].Name, "isc_get_segment") == 0) return Answer("isc_get_segment", St, Asked);
  Answer("isc_get_segment", St, Asked);
  *Len = 0;
  if (BlobPos >= BlobLen || SegmentNext >= SegmentCount) {
    if (StallLeft > 0) {
      --StallLeft;
      St[1] = Stall;
      return Stall;
    }
    St[1] = 335544367; /* no more segments */
    return St[1];
  }
  /* Serves the least of what the segment has left, what was asked for and what the data still
     holds. A segment of 40000 read 16384 at a time gives 16384 and 16384, both reported as
     continuing, then 7232 with success. */
  int N = SegmentLeft < Asked ? SegmentLeft : Asked;
  if (N > BlobLen - BlobPos) N = BlobLen - BlobPos;
  memcpy(Buf, BlobData + BlobPos, (size_t)N);
  BlobPos += N;
  SegmentLeft -= N;
  *Len = (unsigned short)N;
  if (SegmentLeft > 0) {
    St[1] = 335544366; /* the segment continues */
    return St[1];
  }
  /* Reached only when a segment is used up, so one read never joins bytes of two segments. */
  if (++SegmentNext < SegmentCount) SegmentLeft = Segments[SegmentNext];
  return 0;
}

FAKE_EXPORT ISC_STATUS isc_blob_info(ISC_STATUS* St, HANDLE* Blob, short ItemCount, const char* Items, short BufLen,
                                     char* Buf) {
  ISC_STATUS R = Answer("isc_blob_info", St, BufLen);
  if (R != 0) return R;
  int MaxSeg = 0;
  for (int i = 0; i < SegmentCount; ++i)
    if (Segments[i] > MaxSeg) MaxSeg = Segments[i];
  char Reply[128];
  char* P = Reply;
  for (int i = 0; i < ItemCount; ++i) {
    switch (Items[i]) {
      case 4: P = PutItem(P, 4, SegmentCount); break;
      case 5: P = PutItem(P, 5, MaxSeg); break;
      case 6:
        if (BlobReported >= 0) P = PutItem(P, 6, BlobReported); /* below 0: the reply lacks it */
        break;
      case 7: P = PutItem(P, 7, 1); break;
    }
  }
  *P++ = 1;
  int Len = (int)(P - Reply);
  /* A reply too long for the buffer is cut without a mark, unlike in isc_dsql_sql_info. */
  memcpy(Buf, Reply, (size_t)(Len < BufLen ? Len : BufLen));
  return 0;
}

FAKE_EXPORT int isc_interprete(char* Buf, ISC_STATUS** Cursor) {
  if (LineNext >= LineCount) {
    /* Rewinding at the end lets the next error deliver the same lines again. */
    LineNext = 0;
    return 0;
  }
  strcpy(Buf, Lines[LineNext++]);
  *Cursor += 2;
  return (int)strlen(Buf);
}

FAKE_EXPORT int isc_sqlcode(const ISC_STATUS* St) { return SqlCode; }

FAKE_EXPORT void isc_sql_interprete(short Code, char* Buf, short Len) { snprintf(Buf, (size_t)Len, "%s", SqlText); }

FAKE_EXPORT int BLOB_get(void* Stream) {
  Note("BLOB_get", 0);
  return 'G';
}

FAKE_EXPORT int BLOB_put(char Ch, void* Stream) {
  Note("BLOB_put", Ch);
  /* The cast keeps a byte such as 0xFF at 255, where a signed char would return -1. */
  return (unsigned char)Ch;
}

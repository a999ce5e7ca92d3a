// Run-time binding of the database server's client library and the client
// API's record types. The layouts are those of the client library built for
// this process (LP64: 64-bit status words, 32-bit handles, 8-byte pointers
// inside descriptor areas).
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "KxOspreyEntryPoints.h"
#include "System.h"

namespace kx {
using namespace vcl;

// One word of a status vector (pointer-sized in the client library).
using ISC_STATUS = intptr_t;
constexpr int ISC_STATUS_LENGTH = 20;
// Handles of the client API: 32-bit values on 64-bit builds, 0 = none.
using isc_handle = uint32_t;
using isc_db_handle = isc_handle;
using isc_tr_handle = isc_handle;
using isc_stmt_handle = isc_handle;
using isc_blob_handle = isc_handle;
using isc_svc_handle = isc_handle;

struct GDS_QUAD {
  int32_t gds_quad_high = 0;
  uint32_t gds_quad_low = 0;
};
using ISC_QUAD = GDS_QUAD;

struct ISC_TIMESTAMP {
  int32_t timestamp_date = 0;
  uint32_t timestamp_time = 0;
};

struct ISC_ARRAY_BOUND {
  int16_t array_bound_lower;
  int16_t array_bound_upper;
};

struct ISC_ARRAY_DESC {
  uint8_t array_desc_dtype;
  int8_t array_desc_scale;
  uint16_t array_desc_length;
  char array_desc_field_name[32];
  char array_desc_relation_name[32];
  int16_t array_desc_dimensions;
  int16_t array_desc_flags;
  ISC_ARRAY_BOUND array_desc_bounds[16];
};

struct ISC_BLOB_DESC {
  int16_t blob_desc_subtype;
  int16_t blob_desc_charset;
  int16_t blob_desc_segment_size;
  uint8_t blob_desc_field_name[32];
  uint8_t blob_desc_relation_name[32];
};

// Transaction-existence block of isc_start_multiple.
struct TISCTEB {
  isc_db_handle* Handle;
  intptr_t Len;  // the client library reads a long here
  const char* Address;
};

// Buffered blob stream of the client library.
struct BSTREAM {
  isc_blob_handle bstr_blob;
  char* bstr_buffer;
  char* bstr_ptr;
  int16_t bstr_length;
  int16_t bstr_cnt;
  char bstr_mode;
};

// One column or parameter of a descriptor area.
struct XSQLVAR {
  int16_t sqltype;
  int16_t sqlscale;
  int16_t sqlsubtype;
  int16_t sqllen;
  char* sqldata;
  int16_t* sqlind;
  int16_t sqlname_length;
  char sqlname[32];
  int16_t relname_length;
  char relname[32];
  int16_t ownname_length;
  char ownname[32];
  int16_t aliasname_length;
  char aliasname[32];
};

struct XSQLDA {
  int16_t version;
  char sqldaid[8];
  int32_t sqldabc;
  int16_t sqln;
  int16_t sqld;
  XSQLVAR sqlvar[1];
};

constexpr int SQLDA_VERSION1 = 1;
constexpr Integer XSQLDA_HEADER = Integer(offsetof(XSQLDA, sqlvar));

// Byte size of a descriptor area with n entries.
constexpr Integer XSQLDA_LENGTH(Integer n) { return XSQLDA_HEADER + n * Integer(sizeof(XSQLVAR)); }

enum info_db_class {
  isc_info_db_class_INVALID_0,
  isc_info_db_class_access,
  isc_info_db_class_y_valve,
  isc_info_db_class_rem_int,
  isc_info_db_class_rem_srvr,
  isc_info_db_class_INVALID_5,
  isc_info_db_class_INVALID_6,
  isc_info_db_class_pipe_int,
  isc_info_db_class_pipe_srvr,
  isc_info_db_class_sam_int,
  isc_info_db_class_sam_srvr,
  isc_info_db_class_gateway,
  isc_info_db_class_cache,
  isc_info_db_class_last_value
};

// Index of every entry point in the binding table.
enum TOspreyEntry : int {
#define KX_OSPREY_ENUM(N) ep_##N,
  KX_OSPREY_ENTRY_POINTS(KX_OSPREY_ENUM)
#undef KX_OSPREY_ENUM
  ep_Count
};

class TOspreyBaseLibrary : public TObject {
  VCL_DECLARE_CLASS(TOspreyBaseLibrary, TObject)
 public:
  TOspreyBaseLibrary();
  ~TOspreyBaseLibrary() override;

  // Loads the library and binds every entry point. The name is either a
  // bare file name, which the system's loader looks up in its own library
  // directories, or an absolute path; a relative path is refused.
  bool Load(const String& LibraryName);
  bool Unload();
  bool Loaded() const { return FHandle != 0; }
  void Lock() { FLock.lock(); }
  void UnLock() { FLock.unlock(); }

  // Address of entry point E; null while unloaded.
  void* Entry(TOspreyEntry E) const { return FEntries[E]; }
  // Entry point E as a function of type F.
  template <class F>
  F* Call(TOspreyEntry E) const;
  // An optional export that is not part of the bound table (null when absent).
  void* OptionalEntry(const char* Name) const;

  static const char* EntryName(TOspreyEntry E);

  // Buffered blob-stream steps over BLOB_get and BLOB_put; no lock taken.
  int getb(BSTREAM* Stream) const;
  int putb(char Ch, BSTREAM* Stream) const;
  int putbx(char Ch, BSTREAM* Stream) const;

 protected:
  std::recursive_mutex FLock;

 private:
  HMODULE FHandle = 0;
  void* FEntries[ep_Count] = {};
};

// Scoped hold of a binding's lock.
class TOspreyLock {
 public:
  explicit TOspreyLock(TOspreyBaseLibrary& Lib) : FLib(Lib) { FLib.Lock(); }
  ~TOspreyLock() { FLib.UnLock(); }
  TOspreyLock(const TOspreyLock&) = delete;
  TOspreyLock& operator=(const TOspreyLock&) = delete;

 private:
  TOspreyBaseLibrary& FLib;
};

template <class F>
F* TOspreyBaseLibrary::Call(TOspreyEntry E) const {
  return reinterpret_cast<F*>(FEntries[E]);
}

// Writes Length as 2 bytes, low byte first, and advances P.
void ADD_SPB_LENGTH(uint8_t*& P, SmallInt Length);
// Writes Value as 4 bytes, low byte first, and advances P.
void ADD_SPB_NUMERIC(uint8_t*& P, Integer Value);

}  // namespace kx

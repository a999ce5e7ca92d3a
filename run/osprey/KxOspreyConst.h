// Messages and object-type identifiers of the database server client.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

// The definitions are in KxOspreyConst.cpp. A name added here needs its definition there, or code
// that uses it will not link.
extern const String sOspreyTrue;
extern const String sOspreyFalse;
extern const String EOsprey_INVALIDEIBVERSION;
extern const String EOsprey_CANTLOADLIB;
extern const String EOsprey_DBHANDLEALLREADYSET;
extern const String EOsprey_TRANSACTIONNOTDEF;
extern const String EOsprey_DATABASENOTDEF;
extern const String EOsprey_QUERYNOTOPEN;
extern const String EOsprey_CASTERROR;
extern const String EOsprey_UNEXPECTEDERROR;
extern const String EOsprey_FIELDNUMNOTFOUND;
extern const String EOsprey_FIELDSTRNOTFOUND;
extern const String EOsprey_PARAMSTRNOTFOUND;
extern const String EOsprey_BLOBFIELDNOTFOUND;
extern const String EOsprey_FETCHBLOBNOTSET;
extern const String EOsprey_INDEXERROR;
extern const String EOsprey_SIZENAME;
extern const String EOsprey_MUSTBEPREPARED;
extern const String EOsprey_MUSTBEOPEN;
extern const String EOsprey_EXPLICITTRANS;
extern const String EOsprey_EXCEPTIONNOTFOUND;
extern const String EOsprey_EXPTIONREGISTERED;
extern const String EOsprey_NOAUTOSTOP;
extern const String EOsprey_NOGENERATOR;
extern const String EOsprey_NOFIELD;
extern const String EOsprey_TABLESTRNOTFOUND;
extern const String EOsprey_DOMAINSTRNOTFOUND;
extern const String EOsprey_PROCSTRNOTFOUND;
extern const String EOsprey_CACHEDFETCHNOTSET;
extern const String EOsprey_PARSESQLDIALECT;
extern const String EOsprey_PARSESETNAMES;
extern const String EOsprey_BADAUTODLL;
extern const String EOsprey_CHARSETNOTFOUND;
extern const String EOsprey_UNEXPECTEDCASTERROR;
extern const String EKxOsprey_CantConnect;
extern const String EKxOsprey_ClassNotFound;
extern const String EKxOsprey_DataType;
extern const String EOsprey_DPBUNKNOWN;
extern const String EOsprey_DPBVALUE;
extern const String EOsprey_DPBTOOLONG;
extern const String EOsprey_NOTLOADED;
extern const String EOsprey_INFOITEMMISSING;
extern const String EOsprey_TOOMANYPARAMS;
extern const String EOsprey_VALUETOOLONG;
extern const String EOsprey_UNCLOSEDCOMMENT;

enum TServerCommand { scGetClassObject, scInvokeMethod };
// The values run from 0 for OIDDomain to 7 for OIDRole, and TOIDDatabaseExtra goes on at 8. A
// ninth kind added here would take the number of OIDCollation, so new kinds belong in the other
// enumeration.
enum TOIDDatabase { OIDDomain, OIDTable, OIDView, OIDProcedure, OIDGenerator, OIDException, OIDUDF, OIDRole };
using TOIDDatabases = Set<TOIDDatabase>;
// These enumerations are unscoped, so their members share the namespace: a member name can't be
// used again in another of them.
enum TOIDTable { OIDTableField, OIDPrimary, OIDForeign, OIDTableTrigger, OIDUnique, OIDIndex, OIDCheck };
using TOIDTables = Set<TOIDTable>;
// The spelling OIDViewTrigers is the identifier itself; AllOIDViews below uses it as well.
enum TOIDView { OIDViewFields, OIDViewTrigers };
using TOIDViews = Set<TOIDView>;
enum TOIDProcedure { OIDProcFieldIn, OIDProcFieldOut };
using TOIDProcedures = Set<TOIDProcedure>;
enum TOIDUDF { OIDUDFField };
using TOIDUDFs = Set<TOIDUDF>;
// Kinds of the database node beyond the eight of TOIDDatabase: their group
// numbers, and the set that selects them for loading.
enum TOIDDatabaseExtra { OIDCollation = 8, OIDGrant = 9, OIDFunction = 10, OIDPackage = 11, OIDDbTrigger = 12,
                         // The numbers are written out because they continue those of
                         // TOIDDatabase, and a Set of one enumeration cannot hold members of the
                         // other. That is why the database node has two sets.
                         OIDDescription = 13 };
using TOIDDatabaseExtras = Set<TOIDDatabaseExtra>;

// What a metadata tree loads unless told otherwise: every kind and part.
inline constexpr TOIDDatabases AllOIDDatabases{OIDDomain, OIDTable, OIDView, OIDProcedure, OIDGenerator,
                                               OIDException, OIDUDF, OIDRole};
// The lists are written by hand: a part added to TOIDTable is not loaded by default until it is
// named here too. The same holds for the other sets of this group.
inline constexpr TOIDTables AllOIDTables{OIDTableField, OIDPrimary, OIDForeign, OIDTableTrigger, OIDUnique,
                                         OIDIndex, OIDCheck};
inline constexpr TOIDViews AllOIDViews{OIDViewFields, OIDViewTrigers};
inline constexpr TOIDProcedures AllOIDProcedures{OIDProcFieldIn, OIDProcFieldOut};
inline constexpr TOIDUDFs AllOIDUDFs{OIDUDFField};
// Selects the kinds numbered 8 to 13. It goes together with AllOIDDatabases, which covers 0 to 7;
// neither set alone names all the kinds of a database node.
inline constexpr TOIDDatabaseExtras AllOIDDatabaseExtras{OIDCollation, OIDGrant, OIDFunction, OIDPackage,
                                                            OIDDbTrigger, OIDDescription};

}  // namespace kx

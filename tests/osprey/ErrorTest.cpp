/*
 * Checks how a status code from the client library becomes an exception: which class is raised,
 * what its message and codes hold, and when nothing is raised. Most tests prepare a fake client
 * with texts, a status vector or a failing call, then pass a status to CheckOspreyApiCall and
 * inspect what they catch. Handlers on the library object can choose the class of a user exception
 * or react to a lost connection before the raise. The last test builds a parser error directly.
 */
#include "OspreyTestSupport.h"

namespace kx::test {
namespace {

using ErrorModel = FakeClientTest;

// Status with class 0, the facility and code given.
ISC_STATUS StatusOf(int Facility, int Code) { return ISC_STATUS((0x14000000u) | (uint32_t(Facility) << 16) | uint32_t(Code)); }

// StatusOf(7, 17) gives 0x14070011: the facility sits above bit 16, the code in the low 16 bits.
// Facilities without a class of their own, here 0, 20 and 22, raise the base class.
TEST_F(ErrorModel, FacilityPicksTheExceptionClass) {
  struct Case {
    int Facility;
    TClass Class;
  } Cases[] = {{1, EOspreyError::StaticClass()},       {3, EOspreyGFixError::StaticClass()},
               {7, EOspreyDSQLError::StaticClass()},   {8, EOspreyDynError::StaticClass()},
               {12, EOspreyGBakError::StaticClass()},  {18, EOspreyGSecError::StaticClass()},
               {19, EOspreyLicenseError::StaticClass()}, {21, EOspreyGStatError::StaticClass()},
               {20, EOspreyError::StaticClass()},      {22, EOspreyError::StaticClass()},
               {0, EOspreyError::StaticClass()}};
  for (const Case& C : Cases) {
    try {
      Lib->CheckOspreyApiCall(StatusOf(C.Facility, 17));
      ADD_FAILURE() << "facility " << C.Facility << " raised nothing";
    } catch (const EOspreyError& E) {
      // The catch takes any descendant, so the exact class has to be compared.
      EXPECT_EQ(E.ClassType(), C.Class) << "facility " << C.Facility;
      EXPECT_EQ(E.ErrorCode, 17);
    }
  }
}

TEST_F(ErrorModel, WarningsAndSwitchedOffErrorsRaiseNothing) {
  EXPECT_NO_THROW(Lib->CheckOspreyApiCall(0));
  // The top two bits hold the class: 0x54 starts with 01, 0x94 with 10. Class 0 is the one that
  // raises.
  EXPECT_NO_THROW(Lib->CheckOspreyApiCall(ISC_STATUS(0x54000000u | (7u << 16) | 5u)));  // class 1
  EXPECT_NO_THROW(Lib->CheckOspreyApiCall(ISC_STATUS(0x94000000u | (12u << 16) | 5u)));  // class 2
  Lib->RaiseOnError = false;
  EXPECT_NO_THROW(Lib->CheckOspreyApiCall(StatusOf(7, 5)));
}

TEST_F(ErrorModel, MessageJoinsInterpretedLinesSqlTextAndCode) {
  Texts("first line\nsecond line", -104, "Invalid token");
  try {
    Lib->CheckOspreyApiCall(StatusOf(7, 41));
    FAIL();
  } catch (const EOspreyDSQLError& E) {
    EXPECT_EQ(E.Message(), "first line\nsecond line\nInvalid token\nError Code: 41");
    EXPECT_EQ(E.SQLCode, -104);
  }
  // Empty texts must leave no blank lines in front of the code.
  Texts("", 0, "");
  try {
    Lib->CheckOspreyApiCall(StatusOf(7, 41));
    FAIL();
  } catch (const EOspreyError& E) {
    EXPECT_EQ(E.Message(), "Error Code: 41");  // nothing interpreted, no SQL code
    EXPECT_EQ(E.SQLCode, 0);
  }
}

// Has no StaticClass of its own here, so the test recognizes it with dynamic_cast.
class EMyServerException : public EOspreyException {
 public:
  using EOspreyException::EOspreyException;
};

TEST_F(ErrorModel, UserExceptionCarriesItsNumberAndClass) {
  // For isc_except the vector holds the exception's number in element 3; it stays set for all
  // three calls below.
  Lib->StatusVector[3] = 1234;
  try {
    Lib->CheckOspreyApiCall(isc_except);
    FAIL();
  } catch (const EOspreyException& E) {
    EXPECT_EQ(E.Number, 1234);
    EXPECT_EQ(E.ErrorCode, isc_except & 0xFFFF);
  }
  Integer Asked = 0;
  Lib->OnGetDBExceptionClass = [&](Integer Number, EOspreyExceptionClass& Cls) {
    Asked = Number;
    Cls = &RaiseOspreyException<EMyServerException>;
  };
  try {
    Lib->CheckOspreyApiCall(isc_except);
    FAIL();
  } catch (const EOspreyException& E) {
    EXPECT_EQ(Asked, 1234);
    EXPECT_NE(dynamic_cast<const EMyServerException*>(&E), nullptr);
    EXPECT_EQ(E.Number, 1234);
  }
  // A handler that names no class: the family's own class, not a crash.
  Lib->OnGetDBExceptionClass = [](Integer, EOspreyExceptionClass& Cls) { Cls = nullptr; };
  try {
    Lib->CheckOspreyApiCall(isc_except);
    FAIL();
  } catch (const EOspreyException& E) {
    EXPECT_EQ(E.ClassType(), EOspreyException::StaticClass());
    EXPECT_EQ(E.Number, 1234);
  }
}

TEST_F(ErrorModel, LostConnectionIsReportedOnceBeforeTheRaise) {
  int Calls = 0;
  bool RaisedAfter = false;
  Lib->OnConnectionLost = [&](TOspreyLibrary* L) {
    ++Calls;
    // Runs inside the failing AttachDatabase. The nested detach fails with the same network error,
    // yet Calls must stay 1.
    EXPECT_EQ(L, Lib.get());
    // The owner disconnects with errors switched off; the failing detach is ignored.
    L->RaiseOnError = false;
    isc_db_handle Db = 7;
    Fail("isc_detach_database", isc_network_error);
    L->DetachDatabase(Db);
    // Switched back on before returning, because the attach error still has to be raised.
    L->RaiseOnError = true;
  };
  isc_db_handle Db = 7;
  Fail("isc_attach_database", isc_network_error);
  try {
    Lib->AttachDatabase("/db", Db, "", '\r');
  } catch (const EOspreyError& E) {
    RaisedAfter = true;
    // The low 16 bits of isc_network_error, 0x14000191: 0x191 is 401.
    EXPECT_EQ(E.ErrorCode, 401);
  }
  EXPECT_TRUE(RaisedAfter);
  EXPECT_EQ(Calls, 1);
}

TEST(OspreyErrors, ParserErrorNamesLineAndColumn) {
  EOspreyParser E(3, 14);
  EXPECT_EQ(E.Message(), "Parse error Line 3, Char 14");
  EXPECT_EQ(E.Line, 3);
  EXPECT_EQ(E.Column, 14);
}

}  // namespace
}  // namespace kx::test

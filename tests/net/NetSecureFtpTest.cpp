// HTTPS with certificate and host-name checks, and FTP with and without a
// user, against the private servers.
#include <gtest/gtest.h>

#include <memory>

#include "NetTestSupport.h"
#include "SysUtils.h"

using namespace vcl;
using namespace kx;
using nettest::TGrabLog;

namespace {

// Fetches files over HTTPS and FTP from local servers that share one served folder, and checks the
// data and events collected in a TGrabLog. Each fixture writes its files and starts its server
// once, before its first test. The tests then run tables of cases with a fresh grabber and log per
// case, so no setting or count carries over from one to the next.
class SecureGrab : public testing::Test {
 protected:
  // Starting the server here also makes the certificate, so that cost is not counted against the
  // first grab's time limit.
  static void SetUpTestSuite() {
    nettest::WriteFile(nettest::ServedDir() + "/secure.bin", nettest::Pattern(50000));
    nettest::HttpsServer();
  }
};

TEST_F(SecureGrab, TheServerIsCheckedUnlessTheApplicationSaysOtherwise) {
  struct Case {
    const char* Host;
    bool TrustTestAuthority;
    bool Verify;
    bool Succeeds;
  } Cases[] = {
      {"localhost", false, true, false},  // unknown authority
      {"localhost", true, true, true},    // trusted, name matches
      {"127.0.0.1", true, true, false},   // trusted, but not the certificate's name
      {"127.0.0.1", false, false, true},  // checks turned off
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Host << " " << C.TrustTestAuthority << " " << C.Verify);
    TKxHttpsUrlGrabber G(nullptr);
    G.SetUrl(nettest::HttpsUrl(C.Host, "/files/secure.bin"));
    G.SetOutputMode(omStream);
    G.SetVerifyCertificate(C.Verify);
    if (C.TrustTestAuthority) G.SetCertificateAuthorityFile(nettest::CertificateFile());
    TGrabLog L;
    L.Attach(&G);
    ASSERT_TRUE(L.Run(&G));
    EXPECT_EQ(L.Done, C.Succeeds ? 1 : 0) << L.Error;
    EXPECT_EQ(L.Errors, C.Succeeds ? 0 : 1);
    if (C.Succeeds) {
      EXPECT_EQ(L.Data, nettest::Pattern(50000));
    }
    EXPECT_EQ(L.Closed, 1);
  }
}

class FtpGrab : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    nettest::WriteFile(nettest::ServedDir() + "/ftp.bin", nettest::Pattern(120000));
    nettest::WriteFile(nettest::ServedDir() + "/lines.txt", "one\ntwo\n");
    nettest::FtpServer();
  }
};

TEST_F(FtpGrab, FetchesWithAUserAnonymouslyAndInActiveMode) {
  struct Case {
    // The text goes straight in front of the host, so it carries its own "@"; an empty one gives a
    // URL with no user, for an anonymous login.
    std::string Auth;
    bool Passive;
  } Cases[] = {{"alice:s3cret-pw@", true}, {"", true}, {"alice:s3cret-pw@", false}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Auth + (C.Passive ? " passive" : " active"));
    TKxFtpUrlGrabber G(nullptr);
    G.SetUrl(nettest::FtpUrl(C.Auth, "/ftp.bin"));
    G.SetPassive(C.Passive);
    G.SetOutputMode(omStream);
    TGrabLog L;
    L.Attach(&G);
    ASSERT_TRUE(L.Run(&G));
    ASSERT_EQ(L.Done, 1) << L.Error;
    EXPECT_EQ(L.Data, nettest::Pattern(120000));
    EXPECT_EQ(G.GetSize(), 120000);
    EXPECT_EQ(L.Closed, 1);
    ASSERT_FALSE(L.Statuses.empty());
    // Only the first and last status are fixed; the steps between them are left open.
    EXPECT_EQ(L.Statuses.front(), "ResolvingName");
    EXPECT_EQ(L.Statuses.back(), "ClosingConnection");
  }
}

TEST_F(FtpGrab, FailuresNameTheServersAnswerButNoPassword) {
  struct Case {
    std::string Auth, Path;
  } Cases[] = {{"", "/no-such-file.bin"}, {"alice:wrong-pw-5@", "/ftp.bin"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Path);
    TKxFtpUrlGrabber G(nullptr);
    G.SetUrl(nettest::FtpUrl(C.Auth, C.Path));
    TGrabLog L;
    L.Attach(&G);
    ASSERT_TRUE(L.Run(&G));
    EXPECT_EQ(L.Done, 0);
    EXPECT_EQ(L.Errors, 1);
    EXPECT_NE(L.Error.find("server said"), std::string::npos) << L.Error;
    // The password is part of the URL, so a message that quoted the URL whole would reveal it.
    EXPECT_EQ(L.Error.find("wrong-pw-5"), std::string::npos) << L.Error;
  }
}

TEST_F(FtpGrab, AsciiModeFetchesText) {
  TKxFtpUrlGrabber G(nullptr);
  G.SetUrl(nettest::FtpUrl("", "/lines.txt"));
  G.SetMode(hmAscii);
  G.SetOutputMode(omStream);
  TGrabLog L;
  L.Attach(&G);
  ASSERT_TRUE(L.Run(&G));
  ASSERT_EQ(L.Done, 1) << L.Error;
  // ASCII transfers may change line ends, so the test looks for a word instead of comparing exact
  // bytes.
  EXPECT_NE(L.Data.find("two"), std::string::npos);
}

}  // namespace

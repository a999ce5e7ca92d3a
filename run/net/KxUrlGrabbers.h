// The concrete grabbers: HTTP, HTTPS and FTP (through libcurl) and local
// files. Loading the library registers FTP, HTTP, HTTPS and the local-file
// grabber, in that order, in the grabber class registry.
#pragma once

#include "KxUrlListGrabber.h"

namespace kx {

enum TKxProxyMode { pmNoProxy, pmSysConfig, pmManual };
VCL_DECLARE_ENUM(TKxProxyMode)

enum TKxFtpDownloadMode { hmBinary, hmAscii };
VCL_DECLARE_ENUM(TKxFtpDownloadMode)

// The status codes the network grabbers report (LastStatus) and the event
// each raises besides OnStatusChange.
enum : Integer {
  KX_STATUS_RESOLVING_NAME = 10,
  KX_STATUS_NAME_RESOLVED = 11,
  KX_STATUS_CONNECTING_TO_SERVER = 20,
  KX_STATUS_CONNECTED_TO_SERVER = 21,
  KX_STATUS_SENDING_REQUEST = 30,
  KX_STATUS_REQUEST_SENT = 31,
  KX_STATUS_RECEIVING_RESPONSE = 40,
  KX_STATUS_RESPONSE_RECEIVED = 41,
  KX_STATUS_CLOSING_CONNECTION = 50,
  KX_STATUS_CONNECTION_CLOSED = 51,
  KX_STATUS_REQUEST_COMPLETE = 100,
  KX_STATUS_REDIRECT = 110,
  KX_STATUS_STATE_CHANGE = 200,
};

// ---------------------------------------------------------------------------
// Settings a network grabber and its default settings share
// ---------------------------------------------------------------------------
class TKxProxySettings {
 public:
  const String& GetProxyAddresses() const { return FProxyAddresses; }
  void SetProxyAddresses(const String& Value) { FProxyAddresses = Value; }
  TKxProxyMode GetProxyMode() const { return FProxyMode; }
  void SetProxyMode(TKxProxyMode Value) { FProxyMode = Value; }
  const String& GetProxyIgnoreList() const { return FProxyIgnoreList; }
  void SetProxyIgnoreList(const String& Value) { FProxyIgnoreList = Value; }
  const String& GetProxyUserName() const { return FProxyUserName; }
  void SetProxyUserName(const String& Value) { FProxyUserName = Value; }
  const String& GetProxyPassword() const { return FProxyPassword; }
  void SetProxyPassword(const String& Value) { FProxyPassword = Value; }

 protected:
  // The system's proxy, through "proxyserver", local addresses left out.
  TKxProxySettings() : FProxyAddresses("proxyserver"), FProxyIgnoreList("<local>") {}
  // A copy of Source's settings; without one, no address and no ignore list.
  explicit TKxProxySettings(const TKxProxySettings* Source) {
    if (Source) *this = *Source;
  }
  TKxProxySettings(const TKxProxySettings&) = default;
  TKxProxySettings& operator=(const TKxProxySettings&) = default;
  ~TKxProxySettings() = default;

  String FProxyAddresses;
  TKxProxyMode FProxyMode = pmSysConfig;
  String FProxyIgnoreList;
  String FProxyUserName, FProxyPassword;
};

// The server's certificate and host name are checked unless this is turned
// off; CertificateAuthorityFile names extra trusted authorities (PEM), empty
// for the system's.
class TKxCertificateSettings {
 public:
  bool GetVerifyCertificate() const { return FVerifyCertificate; }
  void SetVerifyCertificate(bool Value) { FVerifyCertificate = Value; }
  const String& GetCertificateAuthorityFile() const { return FCertificateAuthorityFile; }
  void SetCertificateAuthorityFile(const String& Value) { FCertificateAuthorityFile = Value; }

 protected:
  // A copy of Source's settings, or the defaults without one.
  explicit TKxCertificateSettings(const TKxCertificateSettings* Source = nullptr) {
    if (Source) *this = *Source;
  }
  TKxCertificateSettings(const TKxCertificateSettings&) = default;
  TKxCertificateSettings& operator=(const TKxCertificateSettings&) = default;
  ~TKxCertificateSettings() = default;

 private:
  bool FVerifyCertificate = true;
  String FCertificateAuthorityFile;
};

// ---------------------------------------------------------------------------
// Default settings of the network grabbers
// ---------------------------------------------------------------------------
class TKxProxyingUrlGrabberDefaultProperties : public TKxCustomUrlGrabberDefaultProperties, public TKxProxySettings {
  VCL_DECLARE_CLASS(TKxProxyingUrlGrabberDefaultProperties, TKxCustomUrlGrabberDefaultProperties)
 public:
  explicit TKxProxyingUrlGrabberDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner);
  void Assign(TPersistent* Source) override;
  void AssignKeepingSecrets(TPersistent* Source) override;
};

class TKxFtpUrlGrabberDefaultProperties : public TKxProxyingUrlGrabberDefaultProperties {
  VCL_DECLARE_CLASS(TKxFtpUrlGrabberDefaultProperties, TKxProxyingUrlGrabberDefaultProperties)
 public:
  explicit TKxFtpUrlGrabberDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner);
  String GetSupportedURLName() const override;
  void Assign(TPersistent* Source) override;
  bool GetPassive() const { return FPassive; }
  void SetPassive(bool Value) { FPassive = Value; }
  TKxFtpDownloadMode GetMode() const { return FMode; }
  void SetMode(TKxFtpDownloadMode Value) { FMode = Value; }

 private:
  bool FPassive = true;
  TKxFtpDownloadMode FMode = hmBinary;
};

class TKxHttpUrlGrabberDefaultProperties : public TKxProxyingUrlGrabberDefaultProperties {
  VCL_DECLARE_CLASS(TKxHttpUrlGrabberDefaultProperties, TKxProxyingUrlGrabberDefaultProperties)
 public:
  explicit TKxHttpUrlGrabberDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner);
  String GetSupportedURLName() const override;
  void Assign(TPersistent* Source) override;
  const String& GetReferer() const { return FReferer; }
  void SetReferer(const String& Value) { FReferer = Value; }

 private:
  String FReferer;
};

class TKxHttpsUrlGrabberDefaultProperties : public TKxHttpUrlGrabberDefaultProperties, public TKxCertificateSettings {
  VCL_DECLARE_CLASS(TKxHttpsUrlGrabberDefaultProperties, TKxHttpUrlGrabberDefaultProperties)
 public:
  explicit TKxHttpsUrlGrabberDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner);
  String GetSupportedURLName() const override;
  void Assign(TPersistent* Source) override;
};

class TKxLocalFileUrlGrabberProperties : public TKxCustomUrlGrabberDefaultProperties {
  VCL_DECLARE_CLASS(TKxLocalFileUrlGrabberProperties, TKxCustomUrlGrabberDefaultProperties)
 public:
  explicit TKxLocalFileUrlGrabberProperties(TKxUrlGrabberDefaultPropertiesList* AOwner);
  String GetSupportedURLName() const override;
  void Assign(TPersistent* Source) override;
  bool GetPreserveAttributes() const { return FPreserveAttributes; }
  void SetPreserveAttributes(bool Value) { FPreserveAttributes = Value; }

 private:
  bool FPreserveAttributes = true;
};

// ---------------------------------------------------------------------------
// Network grabbers
// ---------------------------------------------------------------------------
class TKxProxyingUrlGrabber : public TKxCustomUrlGrabber, public TKxProxySettings {
  VCL_DECLARE_CLASS(TKxProxyingUrlGrabber, TKxCustomUrlGrabber)
 public:
  explicit TKxProxyingUrlGrabber(TComponent* AOwner);

  // Raises the event of the worker's last status code after OnStatusChange.
  void DoStatus() override;

  // Like Password: set at run time only, never stored, dropped when read.
  void SetProxyPassword(const String& Value) {
    if (!ComponentState().Contains(csReading)) TKxProxySettings::SetProxyPassword(Value);
  }

 protected:
  TKxProxyingUrlGrabber(TComponent* AOwner, TKxCustomUrlGrabberDefaultProperties* DefaultProperties);
};

class TKxHttpUrlGrabber : public TKxProxyingUrlGrabber {
  VCL_DECLARE_CLASS(TKxHttpUrlGrabber, TKxProxyingUrlGrabber)
 public:
  // Port starts at 0: the scheme's own port.
  explicit TKxHttpUrlGrabber(TComponent* AOwner) : TKxProxyingUrlGrabber(AOwner) {}
  TKxHttpUrlGrabber(TComponent* AOwner, const String& AUrl, TKxCustomUrlGrabberDefaultProperties* DefaultProperties);

  static bool CanGrab(const String& Url);
  static String GetSupportedProtocolMarker() { return "http://"; }
  static String GetSupportedURLName() { return "HTTP"; }
  static TKxCustomUrlGrabberDefaultProperties* CreateDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner);
  TKxUrlGrabberClass GetGrabberClass() const override;

  const String& GetReferer() const { return FReferer; }
  void SetReferer(const String& Value) { FReferer = Value; }
  // The status code of the last response ("200", "404"), empty before one.
  String GetHttpStatus() const;
  // The worker reports the status code here, in the main thread.
  void SetHttpStatus(const String& Value) { FHttpStatus = Value; }

 protected:
  TKxHttpUrlGrabber(TComponent* AOwner, TKxCustomUrlGrabberDefaultProperties* DefaultProperties);
  TKxCustomUrlGrabberThread* CreateGrabberThread() override;

 private:
  String FReferer;
  String FHttpStatus;  // written in the main thread only
};

class TKxHttpsUrlGrabber : public TKxHttpUrlGrabber, public TKxCertificateSettings {
  VCL_DECLARE_CLASS(TKxHttpsUrlGrabber, TKxHttpUrlGrabber)
 public:
  explicit TKxHttpsUrlGrabber(TComponent* AOwner) : TKxHttpUrlGrabber(AOwner) {}
  TKxHttpsUrlGrabber(TComponent* AOwner, const String& AUrl, TKxCustomUrlGrabberDefaultProperties* DefaultProperties);

  static bool CanGrab(const String& Url);
  static String GetSupportedProtocolMarker() { return "https://"; }
  static String GetSupportedURLName() { return "Secure HTTP"; }
  static TKxCustomUrlGrabberDefaultProperties* CreateDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner);
  TKxUrlGrabberClass GetGrabberClass() const override;
};

class TKxFtpUrlGrabber : public TKxProxyingUrlGrabber {
  VCL_DECLARE_CLASS(TKxFtpUrlGrabber, TKxProxyingUrlGrabber)
 public:
  explicit TKxFtpUrlGrabber(TComponent* AOwner);
  TKxFtpUrlGrabber(TComponent* AOwner, const String& AUrl, TKxCustomUrlGrabberDefaultProperties* DefaultProperties);

  static bool CanGrab(const String& Url);
  static String GetSupportedProtocolMarker() { return "ftp://"; }
  static String GetSupportedURLName() { return "FTP"; }
  static TKxCustomUrlGrabberDefaultProperties* CreateDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner);
  TKxUrlGrabberClass GetGrabberClass() const override;

  bool GetPassive() const { return FPassive; }
  void SetPassive(bool Value) { FPassive = Value; }
  TKxFtpDownloadMode GetMode() const { return FMode; }
  void SetMode(TKxFtpDownloadMode Value) { FMode = Value; }

 protected:
  TKxCustomUrlGrabberThread* CreateGrabberThread() override;

 private:
  bool FPassive = true;
  TKxFtpDownloadMode FMode = hmBinary;
};

// ---------------------------------------------------------------------------
// Local files
// ---------------------------------------------------------------------------
class TKxLocalFileUrlGrabber : public TKxCustomUrlGrabber {
  VCL_DECLARE_CLASS(TKxLocalFileUrlGrabber, TKxCustomUrlGrabber)
 public:
  explicit TKxLocalFileUrlGrabber(TComponent* AOwner) : TKxCustomUrlGrabber(AOwner) {}
  TKxLocalFileUrlGrabber(TComponent* AOwner, const String& AUrl,
                         TKxCustomUrlGrabberDefaultProperties* DefaultProperties);

  // "file://" URLs, absolute paths and names of existing files, of the
  // files the application allows (see AllowFolder).
  static bool CanGrab(const String& Url);

  // Which local files the local-file grabbers read. By default none, so a
  // URL list from elsewhere cannot read the machine's files: the
  // application names the folders it allows (a file below one of them,
  // symbolic links resolved, may be read), or allows every file.
  static void AllowFolder(const String& Folder);
  static void ClearAllowedFolders();
  static void SetAllowAnyFile(bool Value);
  static bool GetAllowAnyFile();
  // Whether the file Path may be read now.
  static bool IsAllowed(const String& Path);
  static String GetSupportedProtocolMarker() { return "file://"; }
  static String GetSupportedURLName() { return "LocalFile"; }
  static TKxCustomUrlGrabberDefaultProperties* CreateDefaultProperties(TKxUrlGrabberDefaultPropertiesList* AOwner);
  // Sets only FileName, to the local path of URL.
  static void ParseUrl(const String& URL, const String& Protocol, String& Host, String& FileName, String& UserName,
                       String& Password, Cardinal& Port);
  // The local path of a URL: the text after "file://", or the name made
  // absolute against the current directory.
  static void ParseUrl(const String& URL, String& FileName);
  TKxUrlGrabberClass GetGrabberClass() const override;

  // The copy gets the source's permission bits.
  bool GetPreserveAttributes() const { return FPreserveAttributes; }
  void SetPreserveAttributes(bool Value) { FPreserveAttributes = Value; }

 protected:
  TKxCustomUrlGrabberThread* CreateGrabberThread() override;

 private:
  bool FPreserveAttributes = true;
};

}  // namespace kx

// The mail component: keeps one message (recipients in three classes,
// subject, body, attached files) and sends it, finds, reads and saves mail
// and resolves names.
//
// Transports. SendMail hands the message to the SMTP server SmtpServer names
// ("smtp://host:port", or "smtps://" for TLS from the start; a plain server
// is asked to switch to TLS when it offers it) as a MIME message from
// SenderAddress; with SmtpUserName set it logs in with Password. Finding,
// reading and saving work on the Maildir folder MailFolder (its new, cur and
// tmp folders): a message's identifier is its file's unique name, and
// reading a message without roPeek marks it as seen. ResolveName looks the
// name up in AddressBook, one "Name <address>" (or bare address) a line.
//
// Failures raise EZebMapiError, or, with OnError assigned, failures of the
// transports go to OnError with their code instead (a recipient without an
// address, a missing attachment and a header text holding a line break
// always raise). What the system mail interface does through the mail
// client's own dialogs has no counterpart here and raises (see docs/net.md).
#pragma once

#include "Classes.h"
#include "KxComponent.h"
#include "SysUtils.h"

namespace vcl {
class TCustomForm;
}  // namespace vcl

namespace kx {

VCL_DECLARE_EXCEPTION(EZebMapiError, EQuillException)

// The result codes OnError receives.
enum : Cardinal {
  KX_MAIL_SUCCESS = 0,
  KX_MAIL_E_USER_ABORT = 1,
  KX_MAIL_E_FAILURE = 2,
  KX_MAIL_E_LOGIN_FAILURE = 3,
  KX_MAIL_E_ATTACHMENT_NOT_FOUND = 11,
  KX_MAIL_E_UNKNOWN_RECIPIENT = 14,
  KX_MAIL_E_NO_MESSAGES = 16,
  KX_MAIL_E_INVALID_MESSAGE = 17,
  KX_MAIL_E_AMBIGUOUS_RECIPIENT = 21,
  KX_MAIL_E_INVALID_RECIPS = 25,
  KX_MAIL_E_NOT_SUPPORTED = 26,
};

class TKxMail;

class TKxMailRecipient : public TCollectionItem {
  VCL_DECLARE_CLASS(TKxMailRecipient, TCollectionItem)
 public:
  explicit TKxMailRecipient(TCollection* Collection) : TCollectionItem(Collection) {}
  void Assign(TPersistent* Source) override;
  const String& GetAddress() const { return FAddress; }
  void SetAddress(const String& Value) { FAddress = Value; }
  const String& GetName() const { return FName; }
  void SetName(const String& Value) { FName = Value; }
  bool GetValid() const { return !FAddress.empty(); }
  // "Name" <Address>, the address standing in for a missing name.
  String GetAddressAndName() const;
  String GetDisplayName() const override;

 private:
  String FAddress, FName;
};

class TKxMailRecipients : public TCollection {
  VCL_DECLARE_CLASS(TKxMailRecipients, TCollection)
 public:
  // RecipClass: 1 to, 2 carbon copy, 3 blind carbon copy.
  TKxMailRecipients(TKxMail* AOwner, Cardinal RecipClass);
  TPersistent* GetOwner() const override;
  TKxMailRecipient* Add() { return static_cast<TKxMailRecipient*>(TCollection::Add()); }
  Integer AddRecipient(const String& Address, const String& Name = String());
  TKxMailRecipient* GetItem(Integer Index) const { return static_cast<TKxMailRecipient*>(TCollection::GetItem(Index)); }
  void SetItem(Integer Index, TKxMailRecipient* Value) { GetItem(Index)->Assign(Value); }
  TKxMailRecipient* Items(Integer Index) const { return GetItem(Index); }
  Cardinal RecipientClass() const { return FRecipClass; }
  // A string list adds one recipient a line (address only), keeping those
  // there are.
  void Assign(TPersistent* Source) override;

 protected:
  void AssignTo(TPersistent* Dest) override;

 private:
  TKxMail* FOwner;
  Cardinal FRecipClass;
};

enum TKxMailLogonOption { loLogonUI, loNewSession, loDownloadMail };
VCL_DECLARE_ENUM(TKxMailLogonOption)
using TKxMailLogonOptions = Set<TKxMailLogonOption>;
VCL_DECLARE_SET(TKxMailLogonOptions)
enum TKxMailReadOption { roUnreadOnly, roFifo, roPeek, roHeaderOnly, roAttachments };
VCL_DECLARE_ENUM(TKxMailReadOption)
using TKxMailReadOptions = Set<TKxMailReadOption>;
VCL_DECLARE_SET(TKxMailReadOptions)

using TKxMailErrorEvent = TEvent<void(TKxMail* Sender, Cardinal ErrorCode)>;

struct TKxMailReadedData {
  String OriginatorAddress;
  String OriginatorName;
  String ConversationID;
  TDateTime DateReceived = 0;
};

class TKxMail : public TKxComponent {
  VCL_DECLARE_CLASS(TKxMail, TKxComponent)
 public:
  explicit TKxMail(TComponent* AOwner);
  ~TKxMail() override;

  void LogOn();
  void LogOff();
  // With ShowDialog the mail client's compose dialog would show: there is
  // none here, so that raises.
  void SendMail(bool ShowDialog = false);
  // Writes the message into the mail folder (replacing MessageID when that
  // names a message there); the saved message's identifier.
  String SaveMail(const String& MessageID);
  bool FindFirstMail();
  bool FindNextMail();
  void ReadMail();
  // The address book dialog has no counterpart here: raises.
  bool Address(const String& Caption = String(), Integer EditFields = 3);
  String ResolveName(const String& Name);
  void Clear();

  // The message as it goes out (MIME text), built from the properties;
  // raises for a recipient without address or a missing attachment.
  String ComposeMessage() const;

  TStrings* GetAttachment() const { return FAttachment.get(); }
  void SetAttachment(TStrings* Value) { FAttachment->Assign(Value); }
  TKxMailRecipients* GetBlindCopy() const { return FBlindCopy.get(); }
  void SetBlindCopy(TKxMailRecipients* Value) { FBlindCopy->Assign(Value); }
  TStrings* GetBody() const { return FBody.get(); }
  void SetBody(TStrings* Value) { FBody->Assign(Value); }
  TKxMailRecipients* GetCarbonCopy() const { return FCarbonCopy.get(); }
  void SetCarbonCopy(TKxMailRecipients* Value) { FCarbonCopy->Assign(Value); }
  TKxMailLogonOptions GetLogonOptions() const { return FLogonOptions; }
  void SetLogonOptions(TKxMailLogonOptions Value) { FLogonOptions = Value; }
  bool GetLongMsgId() const { return FLongMsgId; }
  void SetLongMsgId(bool Value) { FLongMsgId = Value; }
  const String& GetPassword() const { return FPassword; }
  void SetPassword(const String& Value) { FPassword = Value; }
  const String& GetProfileName() const { return FProfileName; }
  void SetProfileName(const String& Value) { FProfileName = Value; }
  TKxMailReadOptions GetReadOptions() const { return FReadOptions; }
  void SetReadOptions(TKxMailReadOptions Value) { FReadOptions = Value; }
  TKxMailRecipients* GetRecipient() const { return FRecipient.get(); }
  void SetRecipient(TKxMailRecipients* Value) { FRecipient->Assign(Value); }
  const String& GetSubject() const { return FSubject; }
  void SetSubject(const String& Value) { FSubject = Value; }
  const String& GetSmtpServer() const { return FSmtpServer; }
  void SetSmtpServer(const String& Value) { FSmtpServer = Value; }
  const String& GetSmtpUserName() const { return FSmtpUserName; }
  void SetSmtpUserName(const String& Value) { FSmtpUserName = Value; }
  const String& GetSenderAddress() const { return FSenderAddress; }
  void SetSenderAddress(const String& Value) { FSenderAddress = Value; }
  const String& GetSenderName() const { return FSenderName; }
  void SetSenderName(const String& Value) { FSenderName = Value; }
  const String& GetMailFolder() const { return FMailFolder; }
  void SetMailFolder(const String& Value) { FMailFolder = Value; }
  TStrings* GetAddressBook() const { return FAddressBook.get(); }
  void SetAddressBook(TStrings* Value) { FAddressBook->Assign(Value); }
  // Folder the attachments of a read message are written to; empty: a
  // folder of the system's temporary folder.
  const String& GetAttachmentFolder() const { return FAttachmentFolder; }
  void SetAttachmentFolder(const String& Value) { FAttachmentFolder = Value; }
  // Seconds SendMail waits without any progress of the exchange with the
  // server (a server that accepts and then stops answering) before it fails;
  // 30 by default, values below 1 count as 1.
  Integer GetStallTimeout() const { return FStallTimeout; }
  void SetStallTimeout(Integer Value) { FStallTimeout = Value < 1 ? 1 : Value; }

  const TKxMailReadedData& ReadedMail() const { return FReadedMail; }
  const String& GetSeedMessageID() const { return FSeedMessageID; }
  void SetSeedMessageID(const String& Value) { FSeedMessageID = Value; }
  bool UserLogged() const { return FSession; }

  TKxMailErrorEvent OnError;

 protected:
  void CheckLoadLib() const;
  void CheckUserLogged() const;
  Cardinal LogonFlags() const;
  // Raises for a failing code, or hands it to OnError; the code either way.
  Cardinal ErrorCheck(Cardinal Code, const String& Message);
  void SaveTaskWindowsState();
  void RestoreTaskWindowsState();

 private:
  // Message files of the mail folder in search order: unique name, path.
  std::vector<std::pair<String, String>> MailFiles(bool UnreadOnly) const;
  String MessageFile(const String& Id) const;
  void CheckHeaderText(const String& S) const;

  std::unique_ptr<TStringList> FAttachment;
  std::unique_ptr<TKxMailRecipients> FBlindCopy;
  std::unique_ptr<TStringList> FBody;
  std::unique_ptr<TKxMailRecipients> FCarbonCopy;
  TKxMailLogonOptions FLogonOptions;
  bool FLongMsgId = true;
  String FPassword;
  String FProfileName;
  TKxMailReadOptions FReadOptions;
  std::unique_ptr<TKxMailRecipients> FRecipient;
  String FSubject;
  String FSmtpServer, FSmtpUserName, FSenderAddress, FSenderName, FMailFolder, FAttachmentFolder;
  std::unique_ptr<TStringList> FAddressBook;
  TKxMailReadedData FReadedMail;
  String FSeedMessageID;
  bool FSession = false;
  Integer FStallTimeout = 30;
  std::vector<std::pair<TCustomForm*, bool>> FTaskWindows;
  TCustomForm* FActiveForm = nullptr;
};

}  // namespace kx

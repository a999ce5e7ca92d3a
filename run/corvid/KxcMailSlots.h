// Mail slots: short text messages between programs of this computer.
//
// A slot is a Unix datagram socket in the user's runtime folder
// ($XDG_RUNTIME_DIR/kx-mailslots, mode 0700; without a usable XDG_RUNTIME_DIR a
// private folder under /tmp owned by the user), one message per datagram:
// the text's bytes and one NUL. The server polls its slot with a timer and
// hands each message to OnNewMessage; the client writes one message per
// Send. Slots on other computers do not exist here: a ServerName naming one
// raises EKxcMailSlotError.
#pragma once

#include <memory>

#include "KxComponent.h"
#include "vcl/ExtCtrls.h"
#include "vcl/Forms.h"

namespace kx {

extern const String RsETKxcMailSlotServerErrorCreatingChan;
extern const String RsETKxcMailSlotServerErrorGatheringInf;
extern const String RsETKxcMailSlotServerErrorReadingMessa;

VCL_DECLARE_EXCEPTION(EKxcMailSlotError, Exception)

using TOnNewMessage = TEvent<void(TObject* Sender, const String& MessageText)>;

// The folder Sub of the user's private runtime folder: $XDG_RUNTIME_DIR
// when that is the user's own and open to nobody else, else
// /tmp/kx-runtime-<uid> (made when missing, refused when not the user's own
// or open to others); raises EKxcMailSlotError.
String KxcUserRuntimeFolder(const String& Sub);
// The socket path of a local slot; raises EKxcMailSlotError for a name that
// is empty, holds a path separator, is "." or "..", or is too long.
String KxcMailSlotPath(const String& SlotName);

class TKxcMailSlotServer : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcMailSlotServer, TKxComponent)
 public:
  explicit TKxcMailSlotServer(TComponent* AOwner);
  ~TKxcMailSlotServer() override;

  const String& GetMailSlotName() const { return FMailSlotName; }
  // A new name takes effect at the next Open.
  void SetMailSlotName(const String& V) { FMailSlotName = V; }
  TOnNewMessage OnNewMessage;

  // Creates the slot and starts polling; raises when the slot cannot be
  // made (a bad name, or another server already holds it). Open on an open
  // server closes it first.
  void Open();
  void Close();
  bool IsOpen() const { return FHandle >= 0; }
  // The text of the last message read ("" when the last poll found none
  // or an empty one).
  const String& LastMessage() const { return FLastMessage; }
  TTimer* Timer() const { return FTimer; }
  // One poll, as the timer's tick runs it: every message waiting now, each
  // handed to OnNewMessage in the order sent.
  void CheckMessages();

 protected:
  void Loaded() override;

 private:
  void TimerTick(TObject* Sender);
  // False when no message is waiting.
  bool ReadMessage();
  String FMailSlotName = "MailSlot";
  String FLastMessage;
  String FPath;
  TTimer* FTimer = nullptr;
  int FHandle = -1;
  // The socket file this server bound (device and inode): Close removes
  // the file only while it is still that one.
  UInt64 FFileDev = 0, FFileIno = 0;
  // Cleared by the destructor, so a poll learns that a handler freed us.
  std::shared_ptr<bool> FAlive = std::make_shared<bool>(true);
};

class TKxcMailSlotClient : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcMailSlotClient, TKxComponent)
 public:
  explicit TKxcMailSlotClient(TComponent* AOwner);
  ~TKxcMailSlotClient() override;

  const String& GetServerName() const { return FServerName; }
  void SetServerName(const String& V) { FServerName = V; }
  const String& GetMailSlotName() const { return FMailSlotName; }
  void SetMailSlotName(const String& V) { FMailSlotName = V; }
  TOnNewMessage OnNewMessage;  // not fired by the client

  // Writes Text and its NUL as one message. False when no server holds the
  // slot or the message could not be written whole (the slot is full, or
  // the message too long for it). Raises EKxcMailSlotError for a slot on
  // another computer or a bad slot name.
  bool Send(const String& Text);
  // Whether ServerName means this computer ("", ".", "localhost" or this
  // computer's name).
  bool IsLocal() const;
  // Sends "/user/hh:mm/message" and shows the exception as the application
  // does; the client's exception handler.
  void ErrorCatch(TObject* Sender, Exception* E);
  // The user name the messages carry.
  static String UserName();

 protected:
  // Installs ErrorCatch as the application's exception handler (not while
  // designing); the destructor takes it out again.
  void Loaded() override;

 private:
  String FServerName;
  String FMailSlotName = "MailSlot";
};

}  // namespace kx

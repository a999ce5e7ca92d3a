#!/usr/bin/env python3
"""Private SMTP server for the mail tests.

  mail_server.py MAILDIR

Binds a free loopback port, prints "PORT <n>" and delivers every message it
accepts into the Maildir folder MAILDIR, with a first header line
"X-Envelope-To:" naming the envelope's recipients.
"""
import mailbox
import os
import socket
import sys
import time

from aiosmtpd.controller import Controller


class Deliver:
    def __init__(self, path):
        for sub in ("tmp", "new", "cur"):
            os.makedirs(os.path.join(path, sub), exist_ok=True)
        self.box = mailbox.Maildir(path, create=False)

    async def handle_DATA(self, server, session, envelope):
        head = ("X-Envelope-To: " + ", ".join(envelope.rcpt_tos) + "\r\n").encode()
        self.box.add(head + envelope.original_content)
        return "250 OK"


def main():
    path = sys.argv[1]
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    port = s.getsockname()[1]
    s.close()
    c = Controller(Deliver(path), hostname="127.0.0.1", port=port)
    c.start()
    print("PORT %d" % port, flush=True)
    try:
        while True:
            time.sleep(3600)
    finally:
        c.stop()


main()

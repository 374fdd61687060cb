"""The mail tests' peer: a real SMTP server (aiosmtpd) and a reader of what it received.

serve SPOOL MODE MECHANISMS CERT KEY [SIZE_LIMIT]
    Listens on 127.0.0.1, prints "PORT <n>" when ready and serves until standard input
    closes. Logging in is required (user "ann", password "s3cret-pässword") with only the
    blank separated MECHANISMS offered (PLAIN, LOGIN, CRAM-MD5, CRAM-SHA1). MODE:
      starttls  STARTTLS with the certificate CERT/KEY, logging in only after it
      implicit  TLS from the first byte
      closedata closes the connection after the first bytes of a message
    Each message is kept as SPOOL/<n>.eml with its envelope in SPOOL/<n>.env.

parse MESSAGE OUT
    Reads MESSAGE with Python's email package and writes OUT/subject, OUT/body,
    OUT/from, OUT/to, and every attachment as OUT/attachment-<n>-<file name>.
"""

import asyncio
import hashlib
import hmac
import os
import secrets
import socket
import ssl
import sys
import warnings

warnings.filterwarnings("ignore")

USER = b"ann"
PASSWORD = "s3cret-pässword".encode()


def serve(spool, mode, mechanisms, cert, key, size_limit):
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import SMTP, AuthResult, auth_mechanism, MISSING

    class Handler:
        count = 0

        async def handle_DATA(self, server, session, envelope):
            Handler.count += 1
            base = os.path.join(spool, str(Handler.count))
            with open(base + ".env", "w", encoding="utf-8") as env:
                env.write("\n".join([envelope.mail_from] + envelope.rcpt_tos) + "\n")
            with open(base + ".eml", "wb") as eml:
                eml.write(envelope.original_content)
            return "250 OK"

        async def cram(self, server, digest):
            challenge = f"<{secrets.token_hex(8)}@mail.test>".encode()
            answer = await server.challenge_auth(challenge)
            if answer is MISSING:
                return AuthResult(success=False)
            user, _, mac = answer.partition(b" ")
            expected = hmac.new(PASSWORD, challenge, digest).hexdigest().encode()
            ok = user == USER and hmac.compare_digest(mac, expected)
            return AuthResult(success=ok, handled=False)

        @auth_mechanism("CRAM-MD5")
        async def auth_cram_md5(self, server, args):
            return await self.cram(server, hashlib.md5)

        @auth_mechanism("CRAM-SHA1")
        async def auth_cram_sha1(self, server, args):
            return await self.cram(server, hashlib.sha1)

    class ClosingSMTP(SMTP):
        async def smtp_DATA(self, arg):
            await self.push("354 End data with <CR><LF>.<CR><LF>")
            await self._reader.read(10)
            self.transport.abort()

    def authenticator(server, session, envelope, mechanism, data):
        ok = data.login == USER and data.password == PASSWORD
        return AuthResult(success=ok, handled=False)

    class TestController(Controller):
        def factory(self):
            smtp = ClosingSMTP if mode == "closedata" else SMTP
            return smtp(self.handler, **self.SMTP_kwargs)

    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)
    known = {"PLAIN", "LOGIN", "CRAM-MD5", "CRAM-SHA1"}
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        port = probe.getsockname()[1]
    controller = TestController(
        Handler(), hostname="127.0.0.1", port=port, server_hostname="mail.test",
        ssl_context=context if mode == "implicit" else None,
        tls_context=context if mode == "starttls" else None,
        require_starttls=mode == "starttls", auth_required=True,
        auth_require_tls=mode == "starttls", authenticator=authenticator,
        auth_exclude_mechanism=known - set(mechanisms.split()),
        data_size_limit=size_limit or 33554432)
    controller.start()
    print(f"PORT {port}", flush=True)
    sys.stdin.read()
    controller.stop()


def parse(message, out):
    import email
    from email import policy
    with open(message, "rb") as f:
        mail = email.message_from_binary_file(f, policy=policy.default)
    body = mail.get_body(preferencelist=("plain",))
    texts = {"subject": mail["subject"], "from": mail["from"], "to": mail["to"],
             "body": body.get_content() if body else ""}
    for name, text in texts.items():
        with open(os.path.join(out, name), "w", encoding="utf-8") as f:
            f.write(str(text))
    for n, part in enumerate(mail.iter_attachments()):
        path = os.path.join(out, f"attachment-{n}-{part.get_filename()}")
        with open(path, "wb") as f:
            f.write(part.get_payload(decode=True))


if __name__ == "__main__":
    if sys.argv[1] == "serve":
        serve(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5], sys.argv[6],
              int(sys.argv[7]) if len(sys.argv) > 7 else 0)
    else:
        parse(sys.argv[2], sys.argv[3])

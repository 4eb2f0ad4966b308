#!/usr/bin/python3
"""A real SMTP server for the mail tests, on 127.0.0.1 only.

Listens on a free port, prints "PORT <n>" on stdout once it accepts connections, and
stores every message it accepts in --dir as NNN.eml (the bytes received) and NNN.json
(the envelope and the message as Python's own e-mail parser reads it, with each part's
decoded bytes in NNN.part-K.bin). Stops on SIGTERM, or by itself after --max-seconds.

Variants: --reject-rcpt (every RCPT gets 550), --auth USER:PASSWORD (AUTH required; over
a plain connection too unless --auth-require-tls), --starttls / --implicit-tls with
--cert and --key.
"""
import argparse
import asyncio
import email
import json
import os
import signal
import ssl
import sys
from email import policy

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Store:
    def __init__(self, folder, reject_rcpt):
        self.folder = folder
        self.reject_rcpt = reject_rcpt
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.reject_rcpt:
            return "550 5.1.1 <%s>: Recipient address rejected: User unknown" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        stem = os.path.join(self.folder, "%03d" % self.count)
        raw = envelope.original_content or envelope.content
        write_atomic(stem + ".eml", raw)
        msg = email.message_from_bytes(raw, policy=policy.default)
        parts = []
        for k, part in enumerate(p for p in msg.walk() if not p.is_multipart()):
            payload = part.get_payload(decode=True) or b""
            name = "%s.part-%d.bin" % (stem, k)
            write_atomic(name, payload)
            parts.append({
                "content_type": part.get_content_type(),
                "charset": part.get_content_charset(),
                "transfer_encoding": part.get("Content-Transfer-Encoding", ""),
                "disposition": part.get_content_disposition(),
                "filename": part.get_filename(),
                "file": name,
            })
        summary = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "login": session.auth_data.decode() if session.authenticated and isinstance(session.auth_data, bytes) else None,
            "tls": session.ssl is not None or server.transport.get_extra_info("sslcontext") is not None,
            "headers": {k.lower(): str(v) for k, v in msg.items()},
            "raw_headers": {k.lower(): v for k, v in email.message_from_bytes(raw, policy=policy.compat32).items()},
            "from": [[a.display_name, a.addr_spec] for a in msg["from"].addresses] if msg["from"] else [],
            "to": [[a.display_name, a.addr_spec] for a in msg["to"].addresses] if msg["to"] else [],
            "cc": [[a.display_name, a.addr_spec] for a in msg["cc"].addresses] if msg["cc"] else [],
            "defects": [type(d).__name__ for d in msg.defects],
            "parts": parts,
        }
        write_atomic(stem + ".json", json.dumps(summary, indent=1).encode())
        return "250 2.0.0 OK stored as %03d" % self.count


def write_atomic(path, data):
    with open(path + ".tmp", "wb") as f:
        f.write(data)
    os.replace(path + ".tmp", path)


class Authenticator:
    def __init__(self, user, password):
        self.user = user.encode()
        self.password = password.encode()

    def __call__(self, server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login == self.user and auth_data.password == self.password
        return AuthResult(success=ok, handled=False, auth_data=auth_data.login if ok else None)


async def main(args):
    tls_context = None
    if args.cert:
        tls_context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        tls_context.load_cert_chain(args.cert, args.key)
    store = Store(args.dir, args.reject_rcpt)
    options = {"hostname": "mail.test"}
    if args.auth:
        user, _, password = args.auth.partition(":")
        # With TLS from the first byte the whole session is secure already.
        options.update(authenticator=Authenticator(user, password), auth_required=True,
                       auth_require_tls=args.auth_require_tls and not args.implicit_tls)
    if args.starttls:
        options.update(tls_context=tls_context, require_starttls=True)

    loop = asyncio.get_running_loop()
    server = await loop.create_server(lambda: SMTP(store, **options), host="127.0.0.1", port=0,
                                      ssl=tls_context if args.implicit_tls else None)
    print("PORT %d" % server.sockets[0].getsockname()[1], flush=True)
    stop = asyncio.Event()
    loop.add_signal_handler(signal.SIGTERM, stop.set)
    loop.add_signal_handler(signal.SIGINT, stop.set)
    try:
        await asyncio.wait_for(stop.wait(), args.max_seconds)
    except asyncio.TimeoutError:
        pass
    server.close()
    await server.wait_closed()


if __name__ == "__main__":
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--reject-rcpt", action="store_true")
    parser.add_argument("--auth")
    parser.add_argument("--auth-require-tls", action="store_true")
    parser.add_argument("--starttls", action="store_true")
    parser.add_argument("--implicit-tls", action="store_true")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--max-seconds", type=float, default=600)
    sys.exit(asyncio.run(main(parser.parse_args())))

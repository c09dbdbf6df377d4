#!/usr/bin/python3
"""An SMTP relay on 127.0.0.1 for tests: implicit TLS, a login required, and every accepted mail
kept as N.eml (raw) and N.json (envelope and the mail as Python's email package reads it).
Prints its port on the first line of standard output; ends when standard input closes."""
import argparse
import base64
import email
import json
import logging
import os
import socket
import ssl
import sys
import warnings
from email import policy

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword

ap = argparse.ArgumentParser()
ap.add_argument('--cert', required=True)
ap.add_argument('--key', required=True)
ap.add_argument('--user', required=True)
ap.add_argument('--password', required=True)
ap.add_argument('--out', required=True)
ap.add_argument('--refuse', default='', help='recipients at this domain are refused')
args = ap.parse_args()
REFUSED_SUBJECT = 'Refuse at DATA'  # smtp_peer.h
# Loopback tests log in over implicit TLS, which aiosmtpd does not count as TLS: no warnings.
warnings.filterwarnings('ignore')
logging.getLogger('mail.log').setLevel(logging.ERROR)


def summary(envelope):
    raw = envelope.original_content or envelope.content
    msg = email.message_from_bytes(raw, policy=policy.default)
    headers = {}
    for name in msg.keys():
        headers[name] = [str(v) for v in msg.get_all(name)]

    def mailboxes(name):
        h = msg[name]
        return [[a.display_name, a.addr_spec] for a in h.addresses] if h is not None else []

    parts = []
    for part in (msg.iter_parts() if msg.is_multipart() else []):
        payload = part.get_payload(decode=True) or b''
        parts.append({
            'contentType': part.get('Content-Type', ''),
            'type': part.get_content_type(),
            'charset': part.get_content_charset(),
            'filename': part.get_filename(),
            'disposition': part.get_content_disposition(),
            'encoding': part.get('Content-Transfer-Encoding', ''),
            'data': base64.b64encode(payload).decode('ascii'),
        })
    return {
        'mailFrom': envelope.mail_from,
        'rcptTos': envelope.rcpt_tos,
        'headers': headers,
        'from': mailboxes('From'),
        'to': mailboxes('To'),
        'replyTo': mailboxes('Reply-To'),
        'type': msg.get_content_type(),
        'parts': parts,
        'longestLine': max((len(line) for line in raw.split(b'\r\n')), default=0),
        'defects': [type(d).__name__ for d in msg.defects] +
                   [type(d).__name__ for p in msg.walk() for d in p.defects],
    }


class Handler:
    def __init__(self):
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if args.refuse and address.lower().endswith('@' + args.refuse):
            return '550 5.1.1 No such mailbox here'
        envelope.rcpt_tos.append(address)
        return '250 OK'

    async def handle_DATA(self, server, session, envelope):
        raw = envelope.original_content or envelope.content
        if email.message_from_bytes(raw, policy=policy.default)['Subject'] == REFUSED_SUBJECT:
            return '554 5.7.1 Message refused as spam'
        self.count += 1
        base = os.path.join(args.out, '%03d' % self.count)
        with open(base + '.eml', 'wb') as f:
            f.write(envelope.original_content or envelope.content)
        with open(base + '.json.tmp', 'w') as f:
            json.dump(summary(envelope), f)
        os.rename(base + '.json.tmp', base + '.json')
        return '250 Message accepted'


def authenticator(server, session, envelope, mechanism, auth_data):
    ok = (isinstance(auth_data, LoginPassword) and auth_data.login == args.user.encode()
          and auth_data.password == args.password.encode())
    return AuthResult(success=ok, handled=False)


def free_port():
    with socket.socket() as s:
        s.bind(('127.0.0.1', 0))
        return s.getsockname()[1]


ctx = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
ctx.load_cert_chain(args.cert, args.key)
port = free_port()
controller = Controller(Handler(), hostname='127.0.0.1', port=port, ssl_context=ctx,
                        authenticator=authenticator, auth_required=True, auth_require_tls=False,
                        data_size_limit=64 * 1024 * 1024)
controller.start()
print(port, flush=True)
sys.stdin.read()
controller.stop()

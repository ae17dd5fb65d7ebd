#!/usr/bin/env python3
"""Scripted FTP peer (pyftpdlib) for what vsftpd does not show: another listing form, no
resume, and faults. All on 127.0.0.1, ports chosen by the system.

FTP_SCRIPTED_PORT   anonymous or user "dos" / password "dos-pw"; any other login gets 530.
                    Listings are in the DOS form ("MM-DD-YY  hh:mmAM  <DIR>|size name"); REST is
                    refused (502), so nothing resumes. Faults by folder, for every file in it:
                      /refuse     PASV/EPSV name a port where nothing listens
                      /nonsense   PASV answers "(300,1,2,3,999,1)", EPSV is refused
                      /halfway    RETR sends half of the file, then "226" as if all went well
                      /reset      SIZE is refused; RETR sends half of the file, resets the data
                                  connection (RST) and still answers "226"
                      /stall      RETR is never answered
                      /garbage    LIST sends bytes in no listing form
                      /hugeline   CWD into it is answered with a 3 MB reply line
                      /endless    CWD into it gets 3 MB of continuation lines and no last line
FTP_SCRIPTED6_PORT  the same on [::1]; empty when the machine has no IPv6 loopback.
FTP_GREETING_421_PORT  greets every connection with "421" and closes it.
FTP_FIREWALL_PORT   an FTP firewall's login: USER fwuser / PASS fw-pw, then "USER name@host:port"
                    and that name's password; the welcome reply names the host and port asked for.

  scripted_ftp.py --run-dir DIR --root FOLDER
writes DIR/scripted-ftp.env with the ports once everything listens.
"""
import argparse
import os
import socket
import struct
import threading
import time

from pyftpdlib.authorizers import AuthenticationFailed, DummyAuthorizer
from pyftpdlib.filesystems import AbstractedFS
from pyftpdlib.handlers import DTPHandler, FTPHandler
from pyftpdlib.servers import FTPServer

FW_USER, FW_PASS = "fwuser", "fw-pw"


class DosFS(AbstractedFS):
    def format_list(self, basedir, listing, ignore_err=True):
        for name in listing:
            path = os.path.join(basedir, name)
            try:
                st = self.lstat(path)
            except OSError:
                if ignore_err:
                    continue
                raise
            stamp = time.strftime("%m-%d-%y  %I:%M%p", time.gmtime(st.st_mtime))
            if os.path.isdir(path):
                line = "%s       <DIR>          %s\r\n" % (stamp, name)
            else:
                line = "%s %20d %s\r\n" % (stamp, st.st_size, name)
            yield line.encode("utf8", self.cmd_channel.unicode_errors)


class ResettingDTP(DTPHandler):
    """In the /reset folder the data connection ends with a reset instead of an orderly end."""

    def close(self):
        if not self._closed and self.cmd_channel.fault() == "reset":
            try:
                self.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            except OSError:
                pass
        DTPHandler.close(self)


class ScriptedHandler(FTPHandler):
    abstracted_fs = DosFS
    dtp_handler = ResettingDTP
    unicode_errors = "surrogateescape"  # names pass as the bytes they are
    auth_failed_timeout = 0.1
    firewall = False

    def fault(self):
        return self.fs.cwd.strip("/").split("/")[0]

    def refused_port(self):
        s = socket.socket()
        s.bind(("127.0.0.1", 0))
        port = s.getsockname()[1]
        s.close()  # nothing listens there any more
        return port

    def ftp_PASV(self, line):
        if self.fault() == "refuse":
            port = self.refused_port()
            self.respond("227 Entering passive mode (127,0,0,1,%d,%d)." % (port >> 8, port & 255))
        elif self.fault() == "nonsense":
            self.respond("227 Entering passive mode (300,1,2,3,999,1).")
        else:
            FTPHandler.ftp_PASV(self, line)

    def ftp_EPSV(self, line):
        if self.fault() == "refuse":
            self.respond("229 Entering extended passive mode (|||%d|)." % self.refused_port())
        elif self.fault() == "nonsense":
            self.respond("500 EPSV not understood.")
        else:
            FTPHandler.ftp_EPSV(self, line)

    def ftp_SIZE(self, path):
        if self.fault() == "reset":
            self.respond("550 SIZE not available here.")
            return None
        return FTPHandler.ftp_SIZE(self, path)

    def ftp_REST(self, line):
        self.respond("502 REST not implemented.")

    def ftp_CWD(self, path):
        if os.path.basename(path.rstrip("/")) == "hugeline":
            self.respond("250 " + "x" * (3 * 1024 * 1024))
            return
        if os.path.basename(path.rstrip("/")) == "endless":
            self.push(("250-" + "x" * 1000 + "\r\n") * 3000)  # and never the last line
            return
        return FTPHandler.ftp_CWD(self, path)

    def ftp_LIST(self, path):
        if self.fault() == "garbage":
            junk = b"total 12\r\n\x00\xff\xfe garbage -rw-r--r-- x\r\n99-99-99 99:99XM <DIR> a\r\n" \
                   b"-rw-r--r-- 1 a b notanumber Foo 99 12:00 name\r\n" + bytes(range(256)) * 4
            self.push_dtp_data(junk, isproducer=False, cmd="LIST")
            return path
        return FTPHandler.ftp_LIST(self, path)

    def ftp_RETR(self, file):
        fault = self.fault()
        if fault == "stall":
            return None
        if fault in ("halfway", "reset"):
            with open(file, "rb") as f:
                data = f.read()
            self.push_dtp_data(data[: len(data) // 2], isproducer=False, cmd="RETR")
            return file
        return FTPHandler.ftp_RETR(self, file)

    # The firewall's own login comes first; then "name@host:port" logs in as name.
    def ftp_USER(self, line):
        if self.firewall and not getattr(self, "fw_passed", False):
            self.fw_user = line
            self.respond("331 Firewall user ok, send password.")
            return
        if self.firewall:
            name, _, target = line.partition("@")
            self.fw_target = target
            line = name
        FTPHandler.ftp_USER(self, line)

    def ftp_PASS(self, line):
        if self.firewall and not getattr(self, "fw_passed", False):
            if self.fw_user == FW_USER and line == FW_PASS:
                self.fw_passed = True
                self.respond("230 Firewall login ok.")
            else:
                self.respond("530 Firewall login refused.")
            return
        if self.firewall:
            self.push("230-Connected through the firewall to %s\r\n" % self.fw_target)
        FTPHandler.ftp_PASS(self, line)


class FirewallHandler(ScriptedHandler):
    firewall = True


def greeting_421(listener):
    while True:
        conn, _ = listener.accept()
        try:
            conn.sendall(b"421 Too many connections, try again later.\r\n")
        finally:
            conn.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--run-dir", required=True)
    parser.add_argument("--root", required=True)
    args = parser.parse_args()

    authorizer = DummyAuthorizer()
    authorizer.add_anonymous(args.root)
    authorizer.add_user("dos", "dos-pw", args.root, perm="elr")
    servers = []
    for handler in (ScriptedHandler, FirewallHandler):
        handler.authorizer = authorizer
        handler.passive_ports = None
        handler.permit_foreign_addresses = False
        server = FTPServer(("127.0.0.1", 0), handler)
        servers.append(server)

    # The same server on [::1] where the machine has it, for the extended commands IPv6 needs.
    try:
        server6 = FTPServer(("::1", 0), ScriptedHandler)
        port6 = str(server6.address[1])
    except OSError:
        port6 = ""

    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(8)
    threading.Thread(target=greeting_421, args=(listener,), daemon=True).start()

    env = os.path.join(args.run_dir, "scripted-ftp.env")
    with open(env + ".tmp", "w") as out:
        out.write("FTP_SCRIPTED_PORT=%d\n" % servers[0].address[1])
        out.write("FTP_FIREWALL_PORT=%d\n" % servers[1].address[1])
        out.write("FTP_GREETING_421_PORT=%d\n" % listener.getsockname()[1])
        out.write("FTP_SCRIPTED6_PORT=%s\n" % port6)
    os.rename(env + ".tmp", env)
    servers[0].serve_forever()  # one loop serves both servers


if __name__ == "__main__":
    main()

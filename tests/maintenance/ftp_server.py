# The off-site backup server of the tests: pyftpdlib on 127.0.0.1, a free port
# printed on the first line of stdout, every command received appended to a
# log file (the password's value left out).
#   ftp_server.py HOME LOG USER PASSWORD PERMISSIONS
import sys

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler
from pyftpdlib.servers import FTPServer

home, log, user, password, perm = sys.argv[1:6]


class Handler(FTPHandler):
    def pre_process_command(self, line, cmd, arg):
        with open(log, "a") as f:
            f.write((cmd if cmd == "PASS" else (cmd + " " + arg).strip()) + "\n")
        return super().pre_process_command(line, cmd, arg)


authorizer = DummyAuthorizer()
authorizer.add_user(user, password, home, perm=perm)
Handler.authorizer = authorizer
server = FTPServer(("127.0.0.1", 0), Handler)
print(server.address[1], flush=True)
server.serve_forever()

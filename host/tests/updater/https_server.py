"""A small HTTPS server for the updater's tests.

Serves the files of a folder at /files/NAME (with Content-Length) and
/unsized/NAME (without it), answers /status/CODE with that status,
/redirect/NAME with a redirect to /files/NAME, /redirect-http/NAME with a
redirect to a plain-HTTP address, /stall with a body that stops after a
few bytes, and /huge with a stated length of a terabyte and a few bytes. Prints the port it listens on, then serves until it is killed.
"""
import http.server
import os
import ssl
import sys
import time


def main():
    folder, cert, key = sys.argv[1:4]

    class Handler(http.server.BaseHTTPRequestHandler):
        def log_message(self, *args):
            pass

        def send_file(self, name, sized):
            path = os.path.join(folder, os.path.basename(name))
            if not os.path.isfile(path):
                self.send_error(404)
                return
            with open(path, 'rb') as f:
                data = f.read()
            self.send_response(200)
            self.send_header('Content-Type', 'application/octet-stream')
            if sized:
                self.send_header('Content-Length', str(len(data)))
            self.end_headers()
            # Several writes, so that the client sees several chunks.
            for i in range(0, len(data), 4096):
                self.wfile.write(data[i:i + 4096])
                self.wfile.flush()

        def do_GET(self):
            parts = self.path.split('/', 2)
            route = parts[1] if len(parts) > 1 else ''
            rest = parts[2] if len(parts) > 2 else ''
            if route == 'files':
                self.send_file(rest, True)
            elif route == 'unsized':
                self.send_file(rest, False)
            elif route == 'status':
                self.send_response(int(rest))
                self.send_header('Content-Length', '0')
                self.end_headers()
            elif route == 'redirect':
                self.send_response(302)
                self.send_header('Location', '/files/' + rest)
                self.send_header('Content-Length', '0')
                self.end_headers()
            elif route == 'redirect-http':
                self.send_response(302)
                self.send_header('Location', 'http://127.0.0.1:%d/files/%s' % (self.server.server_port, rest))
                self.send_header('Content-Length', '0')
                self.end_headers()
            elif route == 'stall':
                self.send_response(200)
                self.send_header('Content-Length', '1000000')
                self.end_headers()
                self.wfile.write(b'\x7fELF')
                self.wfile.flush()
                time.sleep(3600)
            elif route == 'huge':
                self.send_response(200)
                self.send_header('Content-Length', str(1 << 40))
                self.end_headers()
                self.wfile.write(b'\x7fELF')
                self.wfile.flush()
            else:
                self.send_error(404)

    server = http.server.ThreadingHTTPServer(('127.0.0.1', 0), Handler)
    server.daemon_threads = True
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_port, flush=True)
    server.serve_forever()


if __name__ == '__main__':
    main()

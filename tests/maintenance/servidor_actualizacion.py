#!/usr/bin/env python3
"""The vendor's update service and download folder on 127.0.0.1 over HTTPS, for the tests.

    servidor_actualizacion.py CONFIG.json

CONFIG: {"ca_dir": folder of the CA (created when missing, as the PAC server's), "puerto": file
the port is written to, "bitacora": log file (one JSON object a line: method, path, headers,
body), "rutas": {path: {"estado": status, "cuerpo": text, "espera": seconds}}}. A path not
listed answers 404.
"""
import json
import os
import ssl
import subprocess
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer


def openssl(*args):
    subprocess.run(["openssl", *args], capture_output=True, check=True)


def certificados(carpeta):
    """A CA of the test's own and a server certificate for 127.0.0.1 signed by it."""
    os.makedirs(carpeta, exist_ok=True)
    ca, ca_key = os.path.join(carpeta, "ca.pem"), os.path.join(carpeta, "ca.key")
    srv, srv_key = os.path.join(carpeta, "srv.pem"), os.path.join(carpeta, "srv.key")
    if not os.path.exists(srv):
        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        openssl("req", "-x509", *ec, "-keyout", ca_key, "-out", ca, "-days", "3",
                "-subj", "/CN=CA de pruebas", "-addext", "basicConstraints=critical,CA:TRUE")
        csr = os.path.join(carpeta, "srv.csr")
        openssl("req", *ec, "-keyout", srv_key, "-out", csr, "-subj", "/CN=127.0.0.1")
        ext = os.path.join(carpeta, "ext.cnf")
        with open(ext, "w") as f:
            f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
        openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
                "-out", srv, "-days", "3", "-extfile", ext)
    return srv, srv_key


config = json.load(open(sys.argv[1]))


class Manejador(BaseHTTPRequestHandler):
    def log_message(self, *args):
        pass

    def atiende(self, metodo):
        largo = int(self.headers.get("Content-Length") or 0)
        cuerpo = self.rfile.read(largo).decode("utf-8", "replace") if largo else ""
        with open(config["bitacora"], "a") as f:
            f.write(json.dumps({"metodo": metodo, "ruta": self.path, "cuerpo": cuerpo,
                                "cabeceras": {k: v for k, v in self.headers.items()}}) + "\n")
        ruta = config["rutas"].get(self.path.split("?")[0])
        if ruta and ruta.get("espera"):
            time.sleep(ruta["espera"])
        estado = ruta["estado"] if ruta else 404
        datos = (ruta["cuerpo"] if ruta else "<html>No encontrado</html>").encode("utf-8")
        self.send_response(estado)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(datos)))
        self.end_headers()
        self.wfile.write(datos)

    def do_GET(self):
        self.atiende("GET")

    def do_POST(self):
        self.atiende("POST")


srv, srv_key = certificados(config["ca_dir"])
servidor = ThreadingHTTPServer(("127.0.0.1", 0), Manejador)
contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
contexto.load_cert_chain(srv, srv_key)
servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True)
with open(config["puerto"] + ".tmp", "w") as f:
    f.write(str(servidor.server_address[1]))
os.rename(config["puerto"] + ".tmp", config["puerto"])
servidor.serve_forever()

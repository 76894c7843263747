#!/usr/bin/python3
"""The mail tests' peers: a real SMTP server (aiosmtpd) on 127.0.0.1 that stores what it
receives, and a reader that parses a stored message with Python's email package.

  smtp_prueba.py servir CARPETA MODO [--cert C --key K] [--usuario U --password P]
                       [--rechaza DIRECCION] [--sin-relay DIRECCION] [--tras-punto callar|rechazar|gotear|deletrear]
                       [--tras-rcpt callar]
      MODO: plano (no STARTTLS offered), starttls, tls (TLS from the first byte).
      --rechaza: that recipient is refused as an unknown mailbox; --sin-relay: refused with
      "550 Relay ...", as a server that sends only for its own accounts. --tras-punto: after
      the message's final dot the server says nothing (callar), refuses it with a 554 line
      (rechazar), sends a "250-" continuation line every second without ever ending its reply
      (gotear), or sends its final reply one byte a second (deletrear); none stores it.
      --tras-rcpt callar: the server never answers a RCPT TO command.
      Prints "PUERTO n" once listening; runs until its standard input closes.
      Each message: CARPETA/N.eml exactly as received and CARPETA/N.json (envelope).
      CARPETA/conexiones.log gets one line per connection, CARPETA/auth.log one per AUTH.
  smtp_prueba.py leer ARCHIVO.eml
      Prints the parsed message as JSON.
  smtp_prueba.py uudecodificar ARCHIVO.eml
      Prints a message without MIME parts as JSON: its headers, its text and the files
      uuencoded in it ("begin 644 NAME" ... "end"), decoded by Python's binascii.
"""
import base64
import json
import os
import socket
import ssl
import sys


RECHAZO_FINAL = "554 5.7.1 Mensaje rechazado: contenido no permitido"


def servir(carpeta, modo, cert, key, usuario, password, rechaza=None, sin_relay=None, tras_punto=None,
           tras_rcpt=None):
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import SMTP, AuthResult

    os.makedirs(carpeta, exist_ok=True)
    conexiones = os.path.join(carpeta, "conexiones.log")
    registro_auth = os.path.join(carpeta, "auth.log")
    contador = [0]

    def anota(archivo, linea):
        with open(archivo, "a", encoding="utf-8") as f:
            f.write(linea + "\n")

    class Manejador:
        async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
            if tras_rcpt == "callar":
                import asyncio
                await asyncio.sleep(3600)
            if rechaza and address.lower() == rechaza.lower():
                return "550 5.1.1 Buzon inexistente: <%s>" % address
            if sin_relay and address.lower() == sin_relay.lower():
                return "550 Relay access denied"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            if tras_punto == "callar":
                import asyncio
                await asyncio.sleep(3600)
            if tras_punto == "rechazar":
                return RECHAZO_FINAL
            if tras_punto in ("gotear", "deletrear"):
                import asyncio
                # Each piece comes well within any wait for a single line, never the whole reply.
                piezas = ([b"250-Sigo procesando su mensaje\r\n"] * 3600 if tras_punto == "gotear" else
                          [bytes([b]) for b in b"250 2.0.0 Ok: mensaje aceptado en la cola 4F2A9C1B7E0D\r\n"])
                for pieza in piezas:
                    if server.transport is None or server.transport.is_closing():
                        break
                    server._writer.write(pieza)
                    await server._writer.drain()
                    await asyncio.sleep(1)
                await asyncio.sleep(3600)
            contador[0] += 1
            n = contador[0]
            with open(os.path.join(carpeta, "%d.eml" % n), "wb") as f:
                f.write(envelope.original_content)
            with open(os.path.join(carpeta, "%d.json" % n), "w", encoding="utf-8") as f:
                json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                           "login": (session.auth_data.login.decode("utf-8")
                                     if session.authenticated and session.auth_data else None),
                           "tls": session.ssl is not None or modo == "tls",
                           "helo": session.host_name}, f)
            return "250 OK"

    def autentica(server, session, envelope, mechanism, auth_data):
        ok = (auth_data.login.decode("utf-8") == usuario and
              auth_data.password.decode("utf-8") == password)
        anota(registro_auth, "LOGIN %s %s" % (auth_data.login.decode("utf-8"), "ok" if ok else "rechazado"))
        return AuthResult(success=ok, handled=False, auth_data=auth_data)

    class Servidor(SMTP):
        def connection_made(self, transport):
            anota(conexiones, "conexion")
            super().connection_made(transport)

        async def smtp_AUTH(self, arg):
            anota(registro_auth, "AUTH " + (arg or ""))
            return await super().smtp_AUTH(arg)

    contexto = None
    if cert:
        contexto = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        contexto.load_cert_chain(cert, key)

    class Controlador(Controller):
        def factory(self):
            parametros = dict(hostname="prueba.local", authenticator=autentica if usuario else None,
                              auth_required=bool(usuario))
            if modo == "starttls":
                parametros.update(tls_context=contexto, require_starttls=True, auth_require_tls=True)
            else:
                # A plain server that would take a password in the clear: the client must not.
                parametros.update(auth_require_tls=False)
            return Servidor(self.handler, **parametros)

    # A free port: the system picks one, the server takes it right after.
    s = socket.socket()
    s.bind(("127.0.0.1", 0))
    puerto = s.getsockname()[1]
    s.close()
    argumentos = dict(hostname="127.0.0.1", port=puerto)
    if modo == "tls":
        argumentos["ssl_context"] = contexto
    controlador = Controlador(Manejador(), **argumentos)
    import warnings
    warnings.simplefilter("ignore")
    controlador.start()
    # The controller's own start-up probe is not a client.
    open(conexiones, "w").close()
    print("PUERTO %d" % puerto, flush=True)
    try:
        sys.stdin.read()
    finally:
        controlador.stop()


def leer(archivo):
    import email
    import email.policy

    with open(archivo, "rb") as f:
        mensaje = email.message_from_bytes(f.read(), policy=email.policy.default)
    cuerpo = mensaje.get_body(preferencelist=("plain",))
    adjuntos = []
    for parte in mensaje.iter_attachments():
        adjuntos.append({"nombre": parte.get_filename(), "tipo": parte.get_content_type(),
                         "datos": base64.b64encode(parte.get_payload(decode=True)).decode("ascii")})
    print(json.dumps({
        "from": str(mensaje["From"]),
        "to": [str(a) for a in mensaje["To"].addresses] if mensaje["To"] else [],
        "subject": str(mensaje["Subject"]),
        "date": str(mensaje["Date"]),
        "message_id": str(mensaje["Message-ID"]),
        "bcc": mensaje["Bcc"] is not None,
        "cuerpo": cuerpo.get_content() if cuerpo is not None else None,
        "adjuntos": adjuntos,
        "defectos": [type(d).__name__ for p in mensaje.walk() for d in p.defects],
    }, ensure_ascii=False))


def uudecodificar(archivo):
    import binascii

    with open(archivo, "rb") as f:
        crudo = f.read()
    cabeza, _, cuerpo = crudo.partition(b"\r\n\r\n")
    cabeceras = []
    for linea in cabeza.split(b"\r\n"):
        nombre, _, valor = linea.partition(b":")
        cabeceras.append([nombre.decode("utf-8"), valor[1:].decode("utf-8") if valor.startswith(b" ") else valor.decode("utf-8")])
    texto, adjuntos, actual = [], [], None
    for linea in cuerpo.split(b"\r\n"):
        if actual is None and linea.startswith(b"begin 644 "):
            actual = {"nombre": linea[10:].decode("utf-8"), "datos": b""}
        elif actual is not None and linea == b"end":
            actual["datos"] = base64.b64encode(actual["datos"]).decode("ascii")
            adjuntos.append(actual)
            actual = None
        elif actual is not None:
            if linea:
                actual["datos"] += binascii.a2b_uu(linea)
        else:
            texto.append(linea.decode("utf-8"))
    while texto and texto[-1] == "":
        texto.pop()
    print(json.dumps({"cabeceras": cabeceras, "texto": texto, "adjuntos": adjuntos,
                      "sin_cerrar": actual is not None}, ensure_ascii=False))


def main():
    if sys.argv[1] == "servir":
        carpeta, modo = sys.argv[2], sys.argv[3]
        opciones = dict(zip(sys.argv[4::2], sys.argv[5::2]))
        servir(carpeta, modo, opciones.get("--cert"), opciones.get("--key"),
               opciones.get("--usuario"), opciones.get("--password"),
               opciones.get("--rechaza"), opciones.get("--sin-relay"), opciones.get("--tras-punto"),
               opciones.get("--tras-rcpt"))
    elif sys.argv[1] == "leer":
        leer(sys.argv[2])
    elif sys.argv[1] == "uudecodificar":
        uudecodificar(sys.argv[2])


if __name__ == "__main__":
    main()

#!/usr/bin/env python3
"""A PAC's SOAP service on 127.0.0.1 over HTTPS, for the stamping tests.

It checks each request against what the PAC expects, answers from a script of answers, seals
real stamps with the SAT's test key AAA010101AAA and writes every request it received to a log
(one JSON object a line).

    servidor_pac.py CONFIG.json

CONFIG: {"pac": "DFACTURE", "ca_dir": dir with ca.pem (created when missing), "puerto": file
the port is written to, "bitacora": log file, "csd": folder of the SAT's test CSD, "esperado":
{...}, "respuestas": [answer, ...], "estado": file of the stamps issued}. Answers are used in
order; the last one repeats.

Like a PAC, it remembers the stamps it issued by the document's seal (SelloCFD), in the "estado"
file, so that a server started again on the same file knows them too, and it answers a document
it stamped before as that PAC does: DFACTURE with code 506 and the stamped document, PRODIGIA
with code 307 and the stamped document, ATEB with "El documento ya fue timbrado." and, at its
recovery service, the earlier stamp. The file also counts the stamps issued ("emitidos").

An answer "enorme" is "bytes" bytes long. A hostile PAC: an answer that carries a stamp may also name "otro" (the file of another
document, whose stamp and stamped XML the answer carries instead), "timbre" (attributes of the
stamp replaced after it was sealed), "crudo" (attributes written without escaping) and, for
PRODIGIA, "datos" (children of servicioTimbrado replaced). "falla" answers HTTP 200 with a SOAP
fault. "suelta" holds an answer, once made, until that file exists ("maximo" seconds at most).
A hostile answer is given as scripted, repeat or not; a hostile "recuperacion" only once,
the recovery then being the PAC's own. "muere" ends the server once it has read the request,
without answering; "corta" closes the request's connection once it has read it, without answering
(a kept connection dropped under a request: a client's transport may send it again, and the log
shows it); an answer with "cierra" closes its connection once it is sent.

Connections are kept open between requests, as a PAC's service does; "conexiones" in CONFIG
names a file that holds how many connections it accepted (each one a TLS handshake). Each logged
request carries the number of the connection it came on ("conexion", from 1) and the server's own
time on it in seconds ("segundos": from the request read to the answer ready).
"""
import base64
import datetime
import json
import os
import re
import ssl
import subprocess
import sys
import threading
import time
import uuid as uuidlib
import xml.etree.ElementTree as ET
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import padding

SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
TFD = "http://www.sat.gob.mx/TimbreFiscalDigital"


def openssl(*args, entrada=None):
    return subprocess.run(["openssl", *args], input=entrada, capture_output=True, check=True).stdout


def certificados(carpeta, host="127.0.0.1"):
    """A CA of the test's own and a server certificate for 127.0.0.1 signed by it."""
    os.makedirs(carpeta, exist_ok=True)
    ca, ca_key = os.path.join(carpeta, "ca.pem"), os.path.join(carpeta, "ca.key")
    srv, srv_key = os.path.join(carpeta, "srv.pem"), os.path.join(carpeta, "srv.key")
    if not os.path.exists(srv):
        ec = ["-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"]
        openssl("req", "-x509", *ec, "-keyout", ca_key, "-out", ca, "-days", "3",
                "-subj", "/CN=CA de pruebas", "-addext", "basicConstraints=critical,CA:TRUE")
        csr = os.path.join(carpeta, "srv.csr")
        openssl("req", *ec, "-keyout", srv_key, "-out", csr, "-subj", "/CN=" + host)
        ext = os.path.join(carpeta, "ext.cnf")
        with open(ext, "w") as f:
            f.write("subjectAltName=IP:127.0.0.1,DNS:localhost\n")
        openssl("x509", "-req", "-in", csr, "-CA", ca, "-CAkey", ca_key, "-CAcreateserial",
                "-out", srv, "-days", "3", "-extfile", ext)
    return srv, srv_key


class Sat:
    """The SAT's test certificate AAA010101AAA, which seals the stamps."""

    def __init__(self, csd, carpeta):
        # Kept beside the CA, so that only the first server of a run pays for it.
        self.pem = os.path.join(carpeta, "sat.pem")
        numero = os.path.join(carpeta, "sat.numero")
        if not os.path.exists(numero):
            der = open(os.path.join(csd, "AAA010101AAA.key"), "rb").read()
            with open(self.pem + ".tmp", "wb") as f:
                f.write(openssl("pkcs8", "-inform", "DER", "-passin", "pass:12345678a",
                                entrada=der))
            os.rename(self.pem + ".tmp", self.pem)
            serie = openssl("x509", "-inform", "DER", "-in",
                            os.path.join(csd, "AAA010101AAA.cer"), "-noout",
                            "-serial").decode().strip().split("=")[1]
            with open(numero + ".tmp", "w") as f:
                f.write(bytes.fromhex(serie).decode("ascii"))
            os.rename(numero + ".tmp", numero)
        self.numero = open(numero).read()
        # Signed here: a signing process per stamp would cost more than the rest of the answer.
        with open(self.pem, "rb") as f:
            self.llave = serialization.load_pem_private_key(f.read(), password=None)

    def timbre(self, sello_cfd, leyenda=None):
        t = {"UUID": str(uuidlib.uuid4()).upper(),
             "FechaTimbrado": datetime.datetime.now().strftime("%Y-%m-%dT%H:%M:%S"),
             "RfcProvCertif": "AAA010101AAA", "SelloCFD": sello_cfd,
             "NoCertificadoSAT": self.numero}
        if leyenda:
            t["Leyenda"] = leyenda
        cadena = "||1.1|{UUID}|{FechaTimbrado}|{RfcProvCertif}|".format(**t)
        if leyenda:
            cadena += leyenda + "|"
        cadena += "{SelloCFD}|{NoCertificadoSAT}||".format(**t)
        firma = self.llave.sign(cadena.encode("utf-8"), padding.PKCS1v15(), hashes.SHA256())
        t["SelloSAT"] = base64.b64encode(firma).decode()
        return t


class Memoria:
    """The stamps issued, by the document's seal, and how many; kept in a file when one is given."""

    def __init__(self, archivo):
        self.archivo = archivo
        self.candado = threading.Lock()
        self.timbres, self.emitidos = {}, 0
        if archivo and os.path.exists(archivo):
            datos = json.load(open(archivo))
            self.timbres, self.emitidos = datos["timbres"], datos["emitidos"]

    def previo(self, sello):
        with self.candado:
            return self.timbres.get(sello)

    def timbre(self, sello, leyenda=None):
        """The document's stamp: the one issued before, or a new one (counted)."""
        with self.candado:
            if sello not in self.timbres:
                self.timbres[sello] = SAT.timbre(sello, leyenda)
                self.emitidos += 1
                self.guarda()
            return self.timbres[sello]

    def guarda(self):
        if not self.archivo:
            return
        with open(self.archivo + ".tmp", "w") as f:
            json.dump({"timbres": self.timbres, "emitidos": self.emitidos}, f)
            f.flush()
            os.fsync(f.fileno())
        os.rename(self.archivo + ".tmp", self.archivo)


def escapa(v):
    return (v.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def elemento_timbre(t, crudos=()):
    """The stamp element as a PAC issues it: its own attribute order, Leyenda kept."""
    orden = ["Version", "UUID", "FechaTimbrado", "RfcProvCertif", "Leyenda", "SelloCFD",
             "NoCertificadoSAT", "SelloSAT"]
    valores = dict({"Version": "1.1", "xmlns:tfd": TFD}, **t)
    attrs = " ".join('%s="%s"' % (k, valores[k] if k in crudos else escapa(valores[k]))
                     for k in orden if k in valores)
    return ('<tfd:TimbreFiscalDigital xmlns:tfd="%s" '
            'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance" '
            'xsi:schemaLocation="%s http://www.sat.gob.mx/sitio_internet/cfd/TimbreFiscalDigital/'
            'TimbreFiscalDigitalv11.xsd" %s/>' % (valores["xmlns:tfd"], TFD, attrs))


def documento_timbrado(cfdi, t, crudos=()):
    texto = cfdi.decode("utf-8-sig")
    return texto.replace("</cfdi:Complemento>", elemento_timbre(t, crudos) + "</cfdi:Complemento>", 1)


def documento(cfdi, r):
    """The document an answer is about: the one sent, or another document's file."""
    return open(r["otro"], "rb").read() if "otro" in r else cfdi


def honesta(r):
    """Whether an answer is the PAC's own, not one of the hostile ones."""
    return not any(k in r for k in ("otro", "timbre", "crudo", "datos"))


def altera(t, r):
    """The stamp as the answer carries it, with the attributes it replaces."""
    return dict(t, **r.get("timbre", {}))


def falla_soap(texto):
    return ('<s:Envelope xmlns:s="%s"><s:Body><s:Fault><faultcode>s:Server</faultcode>'
            '<faultstring>%s</faultstring></s:Fault></s:Body></s:Envelope>' % (SOAP, escapa(texto)))


def sello_de(cfdi):
    m = re.search(rb'<cfdi:Comprobante[^>]*\sSello="([^"]*)"', cfdi)
    return m.group(1).decode() if m else ""


class Dfacture:
    def revisa(self, cabeceras, cuerpo, problemas, ruta):
        esperado = CONFIG["esperado"]
        if cabeceras.get("SOAPAction") != esperado["soapAction"]:
            problemas.append("SOAPAction %r" % cabeceras.get("SOAPAction"))
        if not cabeceras.get("Content-Type", "").startswith("text/xml; charset=utf-8"):
            problemas.append("Content-Type %r" % cabeceras.get("Content-Type"))
        raiz = ET.fromstring(cuerpo)
        op = raiz.find("{%s}Body/{%s}TimbrarCFDI33" % (SOAP, esperado["espacio"]))
        if raiz.tag != "{%s}Envelope" % SOAP or op is None:
            problemas.append("sobre")
            return b""
        ns = "{%s}" % esperado["espacio"]
        if [h.tag for h in op] != [ns + "user", ns + "password", ns + "xml"]:
            problemas.append("hijos %r" % [h.tag for h in op])
        if op.findtext(ns + "user") != esperado["usuario"] or \
                op.findtext(ns + "password") != esperado["password"]:
            problemas.append("cuenta")
        carga = op.findtext(ns + "xml") or ""
        if "=" in carga or "\n" in carga:
            problemas.append("relleno o saltos en la carga")
        cfdi = base64.b64decode(carga + "=" * (-len(carga) % 4))
        # A run over many documents (the benchmark) names no one file.
        if "archivo" in esperado:
            archivo = open(esperado["archivo"], "rb").read().replace(b"\r", b"").replace(b"\n", b"")
            if cfdi != archivo:
                problemas.append("la carga no es el archivo sin saltos")
        return cfdi

    def responde(self, r, cfdi, ruta):
        ns = 'xmlns:a="http://schemas.datacontract.org/2004/07/TES.TFD.V33.RespuestaTFD33"'
        cuerpo = ""
        tipo = r["tipo"]
        cfdi = documento(cfdi, r)
        # A document stamped before gets its earlier stamp back, with code 506.
        if tipo == "100" and honesta(r) and MEMORIA.previo(sello_de(cfdi)):
            tipo = "506"
        if tipo == "100":
            t = altera(MEMORIA.timbre(sello_de(cfdi)), r)
            self.emitido = elemento_timbre(t)
            campos = "".join("<a:%s>%s</a:%s>" % (k, escapa(t[k]), k) for k in
                             ["FechaTimbrado", "NoCertificadoSAT", "RfcProvCertif", "SelloCFD",
                              "SelloSAT", "UUID"] if k not in r.get("sin", []))
            cuerpo = "<a:codigo>%s</a:codigo><a:mensaje>Timbrado</a:mensaje>" \
                     "<a:Timbre>%s</a:Timbre>" % (r.get("codigo", "100"), campos)
        elif tipo == "506":
            t = altera(MEMORIA.timbre(sello_de(cfdi), r.get("leyenda")), r)
            self.emitido = elemento_timbre(t, r.get("crudo", ()))
            xml = base64.b64encode(documento_timbrado(cfdi, t, r.get("crudo", ())).encode("utf-8")).decode()
            cuerpo = "<a:codigo>506</a:codigo><a:mensaje>Comprobante timbrado previamente" \
                     "</a:mensaje><a:xml>%s</a:xml>" % xml
        elif tipo == "rechazo":
            # The code as written, unescaped; "con_timbre" adds this document's stamp to it.
            timbre = ""
            if r.get("con_timbre"):
                t = MEMORIA.timbre(sello_de(cfdi))
                self.emitido = elemento_timbre(t)
                timbre = "<a:Timbre>%s</a:Timbre>" % "".join(
                    "<a:%s>%s</a:%s>" % (k, escapa(t[k]), k) for k in
                    ["FechaTimbrado", "NoCertificadoSAT", "RfcProvCertif", "SelloCFD", "SelloSAT",
                     "UUID"])
            cuerpo = "<a:codigo>%s</a:codigo><a:mensaje>%s</a:mensaje>" \
                     "<a:mensajedetallado>%s</a:mensajedetallado>%s" % (
                         r["codigo"], escapa(r["mensaje"]), escapa(r["detalle"]), timbre)
        return ('<s:Envelope xmlns:s="%s"><s:Body><TimbrarCFDI33Response xmlns="%s">'
                '<TimbrarCFDI33Result %s xmlns:i="http://www.w3.org/2001/XMLSchema-instance">'
                '%s</TimbrarCFDI33Result></TimbrarCFDI33Response></s:Body></s:Envelope>'
                % (SOAP, CONFIG["esperado"]["espacio"], ns, cuerpo))


class Ateb:
    """ATEB's GeneraTimbre, and GeneraTimbreRec at /wsTimbradoRec.asmx."""

    def revisa(self, cabeceras, cuerpo, problemas, ruta):
        esperado = CONFIG["esperado"]
        rec = ruta.endswith("/wsTimbradoRec.asmx")
        operacion = "GeneraTimbreRec" if rec else "GeneraTimbre"
        accion = esperado["espacio"] + "/GeneraTimbreRec" if rec else esperado["soapAction"]
        if cabeceras.get("SOAPAction") != accion:
            problemas.append("SOAPAction %r" % cabeceras.get("SOAPAction"))
        if not cabeceras.get("Content-Type", "").startswith("text/xml; charset=utf-8"):
            problemas.append("Content-Type %r" % cabeceras.get("Content-Type"))
        ns = "{%s}" % esperado["espacio"]
        raiz = ET.fromstring(cuerpo)
        aut = raiz.find("{%s}Header/%sAuthenticationHeader" % (SOAP, ns))
        op = raiz.find("{%s}Body/%s%s" % (SOAP, ns, operacion))
        if raiz.tag != "{%s}Envelope" % SOAP or aut is None or op is None:
            problemas.append("sobre")
            return b""
        if [h.tag for h in aut] != [ns + "UserName", ns + "Password"] or \
                aut.findtext(ns + "UserName") != esperado["usuario"] or \
                aut.findtext(ns + "Password") != esperado["password"]:
            problemas.append("cuenta")
        carga = op.findtext(ns + "cfdiBytes") or ""
        cfdi = base64.b64decode(carga, validate=True)
        # A run over many documents names no one file.
        if "archivo" in esperado:
            archivo = open(esperado["archivo"], "rb").read().replace(b"\r", b"").replace(b"\n", b"")
            if cfdi != archivo:
                problemas.append("cfdiBytes no es el archivo sin saltos")
        return cfdi

    def timbre(self, cfdi, r):
        cfdi = documento(cfdi, r)
        t = altera(MEMORIA.timbre(sello_de(cfdi), r.get("leyenda")), r)
        self.emitido = elemento_timbre(t, r.get("crudo", ()))
        return self.emitido

    def resultado(self, r, cfdi):
        if r["tipo"] in ("texto", "timbre"):
            return escapa(self.timbre(cfdi, r))
        if r["tipo"] == "marcado":
            return self.timbre(cfdi, r)
        if r["tipo"] == "error":
            # "codigo" (its markup kept in the result) replaces the numbering of the errors;
            # "con_timbre" adds this document's stamp.
            errores = "".join('&lt;Error Codigo="%s" Descripcion="%s"/&gt;' % (
                escapa(r["codigo"]) if "codigo" in r else i, escapa(escapa(d)))
                for i, d in enumerate(r["descripciones"]))
            return errores + (escapa(self.timbre(cfdi, r)) if r.get("con_timbre") else "")
        return ""

    def responde(self, r, cfdi, ruta):
        esperado = CONFIG["esperado"]
        if ruta.endswith("/wsTimbradoRec.asmx"):
            if r["tipo"] == "recuperacion":
                # Unscripted, the recovery gives the stamp issued before, or says there is none.
                r = {"tipo": "timbre"} if MEMORIA.previo(sello_de(cfdi)) else \
                    {"tipo": "error", "descripciones": ["No existe un timbre previo"]}
            return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s">'
                    '<soap:Body><GeneraTimbreRecResponse xmlns="%s"><GeneraTimbreRecResult>%s'
                    '</GeneraTimbreRecResult></GeneraTimbreRecResponse></soap:Body></soap:Envelope>'
                    % (SOAP, esperado["espacio"], self.resultado(r, cfdi)))
        cabecera = ""
        if r.get("encabezado", True):
            cabecera = ('<soap:Header><ResponseHeader trackId="T-1" RequestDateTime="2024-03-15T10:06:00"'
                        ' IPCaller="127.0.0.1" ClienteId="C-7" Estatus="OK" ID="42" Detail="%s"'
                        ' Ambiente="Pruebas" xmlns="%s"><CFDI Id="NOM1" FechaHora="2024-03-15T10:06:01"'
                        ' RFCEmisor="EKU9003173C9" RFCReceptor="NUPJ800101AB1" /></ResponseHeader>'
                        '</soap:Header>' % (escapa(r.get("detalle", "Sin detalle")), esperado["espacio"]))
        # A document stamped before is refused as such; its stamp is had from the recovery.
        if r["tipo"] in ("texto", "timbre", "marcado") and honesta(r) and MEMORIA.previo(sello_de(cfdi)):
            r = {"tipo": "error", "descripciones": ["El documento ya fue timbrado."]}
        if r["tipo"] == "sin_resultado":
            cuerpo = '<GeneraTimbreResponse xmlns="%s"/>' % esperado["espacio"]
        else:
            cuerpo = ('<GeneraTimbreResponse xmlns="%s"><GeneraTimbreResult>%s'
                      '</GeneraTimbreResult></GeneraTimbreResponse>'
                      % (esperado["espacio"], self.resultado(r, cfdi)))
        return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s">%s'
                '<soap:Body>%s</soap:Body></soap:Envelope>' % (SOAP, cabecera, cuerpo))


class Prodigia:
    """PRODIGIA's timbrado: the CFDI in one CDATA section, the stamped CFDI back in xmlBase64."""

    def revisa(self, cabeceras, cuerpo, problemas, ruta):
        esperado = CONFIG["esperado"]
        # Present and empty.
        if "SOAPAction" not in cabeceras or cabeceras.get("SOAPAction") != "":
            problemas.append("SOAPAction %r" % cabeceras.get("SOAPAction"))
        if not cabeceras.get("Content-Type", "").startswith("text/xml; charset=utf-8"):
            problemas.append("Content-Type %r" % cabeceras.get("Content-Type"))
        raiz = ET.fromstring(cuerpo)
        cabecera = raiz.find("{%s}Header" % SOAP)
        op = raiz.find("{%s}Body/{%s}timbrado" % (SOAP, esperado["espacio"]))
        if raiz.tag != "{%s}Envelope" % SOAP or cabecera is None or len(cabecera) or op is None:
            problemas.append("sobre")
            return b""
        if [h.tag for h in op] != ["contrato", "usuario", "passwd", "cfdiXml", "opciones"]:
            problemas.append("hijos %r" % [h.tag for h in op])
        for campo in ("contrato", "usuario", "passwd"):
            if op.findtext(campo) != esperado[campo]:
                problemas.append("cuenta: " + campo)
        if op.findtext("opciones") != "REGRESAR_CON_ERROR_307_XML":
            problemas.append("opciones %r" % op.findtext("opciones"))
        texto = cuerpo.decode("utf-8")
        secciones = re.findall(r"<cfdiXml><!\[CDATA\[(.*?)\]\]></cfdiXml>", texto, re.S)
        if texto.count("<![CDATA[") != 1 or len(secciones) != 1:
            problemas.append("cfdiXml no es una sola seccion CDATA")
            return b""
        cfdi = secciones[0]
        # A run over many documents names no one file.
        if "corregido" in esperado:
            corregido = open(esperado["corregido"], encoding="utf-8").read()
            if cfdi != corregido:
                problemas.append("cfdiXml no es el documento corregido")
        # Every complement's namespace declared once, on the root.
        inicio = re.search(r"<cfdi:Comprobante\b[^>]*>", cfdi)
        if not inicio or "xmlns:nomina12=" not in inicio.group(0) or \
                cfdi.count("xmlns:nomina12=") != 1:
            problemas.append("xmlns:nomina12 fuera de la raiz")
        return cfdi.encode("utf-8")

    def responde(self, r, cfdi, ruta):
        tipo = r["tipo"]
        datos = {"id": "1"}
        cfdi = documento(cfdi, r)
        # A document stamped before comes back with code 307 and the stamped document.
        if tipo in ("true", "prueba") and honesta(r) and MEMORIA.previo(sello_de(cfdi)):
            tipo = "307"
        if tipo in ("true", "307", "prueba", "sin_timbre"):
            t = altera(MEMORIA.timbre(sello_de(cfdi)), r)
            crudos = r.get("crudo", ())
            timbrado = documento_timbrado(cfdi, t, crudos) if tipo != "sin_timbre" else cfdi.decode()
            if tipo != "sin_timbre":
                self.emitido = elemento_timbre(t, crudos)
            datos.update({
                "timbradoOk": "false" if tipo == "307" else r.get("ok", "true"),
                "contrato": CONFIG["esperado"]["contrato"],
                "codigo": "307" if tipo == "307" else r.get("codigo", "0"),
                "mensaje": ("*** generado en modo de pruebas ***" if tipo == "prueba"
                            else "El CFDI ya fue timbrado previamente" if tipo == "307"
                            else "Timbrado exitoso"),
                "FechaTimbrado": t["FechaTimbrado"], "UUID": t["UUID"],
                "noCertificadoSAT": t["NoCertificadoSAT"], "selloSAT": t["SelloSAT"],
                "versionTFD": "1.1",
                "xmlBase64": base64.b64encode(timbrado.encode("utf-8")).decode()})
            if tipo == "prueba":
                datos["mensaje"] = "  " + datos["mensaje"] + "  "
            datos.update(r.get("datos", {}))
        elif tipo == "rechazo":
            datos.update({"timbradoOk": r.get("ok", "false"), "codigo": r["codigo"],
                          "mensaje": r["mensaje"]})
        # "sin_escapar": children written as given.
        crudos = r.get("sin_escapar", [])
        interior = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?><servicioTimbrado>%s' \
                   '</servicioTimbrado>' % "".join(
                       "<%s>%s</%s>" % (k, v if k in crudos else escapa(v), k)
                       for k, v in datos.items())
        retorno = "" if tipo == "sin_return" else "<return>%s</return>" % escapa(interior)
        return ('<S:Envelope xmlns:S="%s"><S:Body><ns2:timbradoResponse xmlns:ns2="%s">%s'
                '</ns2:timbradoResponse></S:Body></S:Envelope>'
                % (SOAP, CONFIG["esperado"]["espacio"], retorno))


class Directorio:
    """The vendor's directory: ConsultaMultipac, ConsultaURLMultipac, ConsultaUsuariosPacs."""

    def revisa(self, cabeceras, cuerpo, problemas, ruta):
        m = re.fullmatch(r"/tolvexfac/tolvex/(\w+)\.php\?wsdl", ruta)
        if not m:
            problemas.append("ruta %r" % ruta)
            return b""
        op = m.group(1)
        servicio = "https://%s/tolvexfac/tolvex/%s.php" % (cabeceras.get("Host"), op)
        if cabeceras.get("SOAPAction") != servicio + "#" + op:
            problemas.append("SOAPAction %r" % cabeceras.get("SOAPAction"))
        texto = cuerpo.decode("utf-8")
        if 'xmlns:ns1="%s"' % servicio not in texto or \
                'SOAP-ENV:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/"' not in texto:
            problemas.append("sobre")
        cuerpo_op = ET.fromstring(cuerpo).find("{%s}Body/%s" % (SOAP, op))
        if cuerpo_op is None:
            problemas.append("operacion")
        elif op == "ConsultaUsuariosPacs" and \
                cuerpo_op.findtext("rfc") != CONFIG["esperado"].get("rfc"):
            problemas.append("rfc %r" % cuerpo_op.findtext("rfc"))
        return op.encode()

    def responde(self, r, op, ruta):
        op = op.decode()
        servicio = "https://127.0.0.1/tolvexfac/tolvex/%s.php" % op
        texto = CONFIG["directorio"].get(op)
        if texto is None:
            return ('<soap:Envelope xmlns:soap="%s"><soap:Body><soap:Fault><faultcode>Server'
                    '</faultcode><faultstring>Sin servicio</faultstring></soap:Fault></soap:Body>'
                    '</soap:Envelope>' % SOAP)
        return ('<?xml version="1.0" encoding="UTF-8"?><SOAP-ENV:Envelope xmlns:SOAP-ENV="%s" '
                'xmlns:ns1="%s"><SOAP-ENV:Body><ns1:%sResponse><Resp>%s</Resp></ns1:%sResponse>'
                '</SOAP-ENV:Body></SOAP-ENV:Envelope>' % (SOAP, servicio, op, escapa(texto), op))


CLIENTES = {"DFACTURE": Dfacture, "ATEB": Ateb, "PRODIGIA": Prodigia, "DIRECTORIO": Directorio}
# The SAT status query and the PACs' cancellation, kept in their own module.
import cancelacion_pac  # noqa: E402
CLIENTES.update(cancelacion_pac.CLIENTES)
CANDADO = threading.Lock()
CUENTA = [0]
RECUPERACIONES = [0]
CONEXIONES = [0]


class Manejador(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # The status line and headers go in one write and the body in another: with Nagle's rule the
    # body would wait for the client's delayed acknowledgement (some 40 ms) on a kept connection.
    disable_nagle_algorithm = True

    def log_message(self, *args):
        pass

    def setup(self):
        super().setup()
        with CANDADO:
            CONEXIONES[0] += 1
            self.conexion = CONEXIONES[0]
            if "conexiones" in CONFIG:
                with open(CONFIG["conexiones"] + ".tmp", "w") as f:
                    f.write(str(self.conexion))
                os.rename(CONFIG["conexiones"] + ".tmp", CONFIG["conexiones"])

    def do_POST(self):
        cuerpo = self.rfile.read(int(self.headers.get("Content-Length", 0)))
        inicio = time.perf_counter()
        with CANDADO:
            n = CUENTA[0]
            if not self.path.endswith("/wsTimbradoRec.asmx"):
                CUENTA[0] += 1
        respuestas = CONFIG["respuestas"]
        r = respuestas[min(n, len(respuestas) - 1)]
        if self.path.endswith("/wsTimbradoRec.asmx"):
            with CANDADO:
                m = RECUPERACIONES[0]
                RECUPERACIONES[0] += 1
            r = CONFIG["recuperacion"]
            # A hostile recovery answer is given once; after it the recovery is the PAC's own.
            if r and not honesta(r) and m > 0:
                r = {}
            r = r or {"tipo": "recuperacion"}
        problemas = []
        cliente = CLIENTES[CONFIG["pac"]]()
        try:
            cfdi = cliente.revisa(self.headers, cuerpo, problemas, self.path)
        except Exception as e:  # a request that cannot be read is recorded, not answered
            problemas.append("error %r" % e)
            cfdi = b""

        def anota(timbre=None):
            with CANDADO, open(CONFIG["bitacora"], "a") as f:
                f.write(json.dumps({"ruta": self.path, "problemas": problemas,
                                    "soapAction": self.headers.get("SOAPAction"),
                                    "tipo": r["tipo"], "timbre": timbre,
                                    "conexion": self.conexion,
                                    "segundos": time.perf_counter() - inicio}) + "\n")

        if r["tipo"] == "espera":
            anota()
            time.sleep(r["segundos"])
            return
        if r["tipo"] == "muere":
            anota()
            os._exit(0)
        if r["tipo"] == "corta" or getattr(cliente, "corta", False):
            anota()
            self.close_connection = True
            return
        if r["tipo"] == "enorme":
            # An answer of "bytes" bytes, written as the client reads it, until it hangs up.
            anota()
            self.send_response(200)
            self.send_header("Content-Type", "text/xml; charset=utf-8")
            self.send_header("Content-Length", str(r["bytes"]))
            self.end_headers()
            trozo = b" " * (1 << 20)
            try:
                for desde in range(0, r["bytes"], len(trozo)):
                    self.wfile.write(trozo[:min(len(trozo), r["bytes"] - desde)])
            except OSError:
                pass
            self.close_connection = True
            return
        estado, texto = 200, ""
        if r["tipo"] in ("500", "falla"):
            estado = 500 if r["tipo"] == "500" else 200
            texto = falla_soap(r.get("falla", "Falla interna"))
        elif r["tipo"] == "malformado":
            texto = "<s:Envelope><s:Body><sin cerrar"
        elif r["tipo"] == "vacio":
            texto = ""
        else:
            texto = cliente.responde(r, cfdi, self.path)
            # A service may answer its text with another HTTP status.
            estado = getattr(cliente, "estado_http", estado)
        anota(getattr(cliente, "emitido", None))
        time.sleep(r.get("demora", 0))
        # Held until the test lets it go: the file "suelta" appears (at most "maximo" seconds).
        if r.get("suelta"):
            limite = time.monotonic() + r.get("maximo", 60)
            while not os.path.exists(r["suelta"]) and time.monotonic() < limite:
                time.sleep(0.02)
        datos = texto.encode("utf-8")
        self.send_response(estado)
        self.send_header("Content-Type", "text/xml; charset=utf-8")
        self.send_header("Content-Length", str(len(datos)))
        self.end_headers()
        self.wfile.write(datos)
        # As a PAC's service may: the connection closed after the answer, without a word.
        if r.get("cierra"):
            self.close_connection = True


CONFIG = json.load(open(sys.argv[1]))
cancelacion_pac.CONFIG = CONFIG
cert, llave = certificados(CONFIG["ca_dir"])
SAT = Sat(CONFIG["csd"], CONFIG["ca_dir"])
MEMORIA = Memoria(CONFIG.get("estado"))
servidor = ThreadingHTTPServer(("127.0.0.1", 0), Manejador)
contexto = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
contexto.load_cert_chain(cert, llave)
servidor.socket = contexto.wrap_socket(servidor.socket, server_side=True)
with open(CONFIG["puerto"] + ".tmp", "w") as f:
    f.write(str(servidor.server_address[1]))
os.rename(CONFIG["puerto"] + ".tmp", CONFIG["puerto"])
servidor.serve_forever()

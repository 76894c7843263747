"""The cancellation services beside servidor_pac.py: the SAT's CFDI status query (Consulta),
ATEB's CancelaCFDIs, DFACTURE's CancelarCFDI and AcuseCancelacion, and PRODIGIA's cancelar.

servidor_pac.py serves them as the PAC "CANCELACION" (its answers: one {"tipo": "cancelacion"}).
CONFIG["esperado"] holds what each service checks ("sat", "ateb", "dfacture", "prodigia") and
"guion": the answers of each operation in order, the last one repeating. Beside the log, the
server keeps what it received and sent: <operacion>_<n>.peticion (the request body),
<operacion>_<n>.campos.json (what the cancellation request carried: ATEB's Fecha, RfcEmisor and
each Folio's UUID, Motivo and FolioSustitucion; DFACTURE's children but the key material;
PRODIGIA's arregloUUID fields), CancelaCFDIs_<n>.solicitud.xml (ATEB's signed request as decoded)
and <operacion>_<n>.acuse (the acknowledgement's bytes as the service gave them, from their
first "<").

As the SAT does since 2022, ATEB refuses a request whose Folio lacks its Motivo (CodigoError
301), and a reason 01 without its FolioSustitucion.
"""
import base64
import json
import os
import re
import subprocess
import tempfile
import threading
import xml.etree.ElementTree as ET

SOAP = "http://schemas.xmlsoap.org/soap/envelope/"
DSIG = "http://www.w3.org/2000/09/xmldsig#"
SAT_CANCELACION = "http://cancelacfd.sat.gob.mx"
TEMPURI = "http://tempuri.org/"
CONFIG = {}  # set by servidor_pac.py
CANDADO = threading.Lock()
CUENTAS = {}


def escapa(v):
    return (v.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;")
            .replace('"', "&quot;"))


def siguiente(operacion):
    """The operation's answer and its number (0, 1, ...)."""
    with CANDADO:
        n = CUENTAS.get(operacion, 0)
        CUENTAS[operacion] = n + 1
    guion = CONFIG["esperado"].get("guion", {}).get(operacion, [{}])
    return guion[min(n, len(guion) - 1)], n


def guarda(nombre, datos):
    carpeta = os.path.dirname(CONFIG["bitacora"])
    with open(os.path.join(carpeta, nombre), "wb") as f:
        f.write(datos)


def guarda_campos(operacion, n, campos):
    guarda("%s_%d.campos.json" % (operacion, n), json.dumps(campos, ensure_ascii=False).encode("utf-8"))


def b64(ruta):
    return base64.b64encode(open(ruta, "rb").read()).decode()


def acuse(uuid, estatus, rfc="EKU9003173C9"):
    """An acknowledgement as the SAT signs it: a declaration, CR LF, a name with an accent and an
    apostrophe, so that a store that changes bytes shows."""
    return ('<?xml version="1.0" encoding="utf-8"?>\r\n<Acuse Fecha="2024-03-15T10:06:00" '
            'RfcEmisor="%s"><Folios><UUID>%s</UUID><EstatusUUID>%s</EstatusUUID></Folios>'
            '<Nota>Comprobante de Peña O\'Neil</Nota><Signature Id="SelloSAT" xmlns="%s">'
            '<SignatureValue>QUJD</SignatureValue></Signature></Acuse>' % (rfc, uuid, estatus, DSIG)
            ).encode("utf-8")


def pdf_minimo(texto):
    """A one-page PDF with its cross-reference table, which pdfinfo and pdftotext read."""
    contenido = ("BT /F1 12 Tf 72 720 Td (%s) Tj ET" % texto).encode("latin-1")
    objetos = [b"<< /Type /Catalog /Pages 2 0 R >>",
               b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
               b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
               b"/Resources << /Font << /F1 5 0 R >> >> >>",
               b"<< /Length %d >>\nstream\n" % len(contenido) + contenido + b"\nendstream",
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    salida, posiciones = b"%PDF-1.4\n", []
    for i, o in enumerate(objetos, 1):
        posiciones.append(len(salida))
        salida += b"%d 0 obj\n" % i + o + b"\nendobj\n"
    xref = len(salida)
    salida += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objetos) + 1)
    salida += b"".join(b"%010d 00000 n \n" % p for p in posiciones)
    salida += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objetos) + 1, xref)
    return salida


def xmlsec_verifica(solicitud, certificado, problemas):
    """xmlsec1's word on the signed request, with the series' certificate as the key."""
    with tempfile.TemporaryDirectory() as d:
        archivo = os.path.join(d, "solicitud.xml")
        with open(archivo, "wb") as f:
            f.write(solicitud)
        r = subprocess.run(["xmlsec1", "--verify", "--pubkey-cert-der", certificado,
                            "--enabled-key-data", "key-name", archivo],
                           capture_output=True, text=True)
        if r.returncode != 0:
            problemas.append("xmlsec1: " + (r.stderr or r.stdout).strip()[-400:])


class Cancelacion:
    """The services by operation: the SOAP body's one element names it."""

    def revisa(self, cabeceras, cuerpo, problemas, ruta):
        raiz = ET.fromstring(cuerpo)
        cuerpo_soap = raiz.find("{%s}Body" % SOAP)
        if raiz.tag != "{%s}Envelope" % SOAP or cuerpo_soap is None or len(cuerpo_soap) != 1:
            problemas.append("sobre")
            return {"operacion": "", "cuerpo": cuerpo}
        op = cuerpo_soap[0]
        espacio, _, nombre = op.tag[1:].partition("}")
        if not cabeceras.get("Content-Type", "").startswith("text/xml; charset=utf-8"):
            problemas.append("Content-Type %r" % cabeceras.get("Content-Type"))
        r, n = siguiente(nombre)
        guarda("%s_%d.peticion" % (nombre, n), cuerpo)
        # {"tipo": "corta"}: this request's connection is closed unanswered (servidor_pac.py).
        self.corta = r.get("tipo") == "corta"
        revisor = getattr(self, "revisa_" + nombre, None)
        datos = {"operacion": nombre, "n": n, "r": r, "cuerpo": cuerpo}
        if revisor is None:
            problemas.append("operacion %r" % nombre)
        else:
            revisor(cabeceras, raiz, op, espacio, problemas, datos)
        return datos

    # --- the SAT's status service -----------------------------------------------------------

    def revisa_Consulta(self, cabeceras, raiz, op, espacio, problemas, datos):
        esperado = CONFIG["esperado"].get("sat", {})
        if cabeceras.get("SOAPAction") != TEMPURI + "IConsultaCFDIService/Consulta":
            problemas.append("SOAPAction %r" % cabeceras.get("SOAPAction"))
        if espacio != TEMPURI or raiz.find("{%s}Header" % SOAP) is None:
            problemas.append("sobre de Consulta")
        hijos = [h.tag for h in op]
        if hijos != ["{%s}expresionImpresa" % TEMPURI]:
            problemas.append("hijos %r" % hijos)
        expresion = op.findtext("{%s}expresionImpresa" % TEMPURI)
        if "expresion" in esperado and expresion != esperado["expresion"]:
            problemas.append("expresionImpresa %r" % expresion)
            # As the SAT: an expression whose RFCs, total or UUID are not the stamped ones finds
            # no document.
            datos["r"] = {"CodigoEstatus": "N - 602: Comprobante no encontrado."}

    def responde_Consulta(self, r):
        campos = "".join("<a:%s>%s</a:%s>" % (k, escapa(r[k]), k) for k in
                         ("CodigoEstatus", "EsCancelable", "Estado", "EstatusCancelacion") if k in r)
        return ('<s:Envelope xmlns:s="%s"><s:Body><ConsultaResponse xmlns="%s"><ConsultaResult '
                'xmlns:a="http://schemas.datacontract.org/2004/07/Sat.Cfdi.Negocio.ConsultaCfdi.Servicio" '
                'xmlns:i="http://www.w3.org/2001/XMLSchema-instance">%s</ConsultaResult>'
                '</ConsultaResponse></s:Body></s:Envelope>' % (SOAP, TEMPURI, campos))

    # --- ATEB -------------------------------------------------------------------------------

    def revisa_CancelaCFDIs(self, cabeceras, raiz, op, espacio, problemas, datos):
        esperado = CONFIG["esperado"]["ateb"]
        if cabeceras.get("SOAPAction") != esperado["soapAction"]:
            problemas.append("SOAPAction %r" % cabeceras.get("SOAPAction"))
        ns = "{%s}" % esperado["espacio"]
        if espacio != esperado["espacio"]:
            problemas.append("espacio %r" % espacio)
        aut = raiz.find("{%s}Header/%sAuthenticationHeader" % (SOAP, ns))
        if aut is None or [h.tag for h in aut] != [ns + "UserName", ns + "Password"] or \
                aut.findtext(ns + "UserName") != esperado["usuario"] or \
                aut.findtext(ns + "Password") != esperado["password"]:
            problemas.append("cuenta")
        solicitud = base64.b64decode(op.findtext(ns + "xmlBytes") or "", validate=True)
        guarda("CancelaCFDIs_%d.solicitud.xml" % datos["n"], solicitud)
        if not solicitud.startswith(b"\xef\xbb\xbf"):
            problemas.append("sin marca de orden de bytes")
        if solicitud.endswith(b"\r\n"):
            problemas.append("el salto final del archivo viaja")
        documento = ET.fromstring(solicitud[3:])
        if documento.tag != "{%s}Cancelacion" % SAT_CANCELACION:
            problemas.append("raiz %r" % documento.tag)
        if documento.get("RfcEmisor") != esperado["rfc"]:
            problemas.append("RfcEmisor %r" % documento.get("RfcEmisor"))
        folios = [{"UUID": f.get("UUID"), "Motivo": f.get("Motivo"),
                   "FolioSustitucion": f.get("FolioSustitucion")}
                  for f in documento.findall("{%s}Folios/{%s}Folio" % (SAT_CANCELACION, SAT_CANCELACION))]
        # The form before 2022: a bare UUID element, with no reason.
        for u in documento.findall("{%s}Folios/{%s}UUID" % (SAT_CANCELACION, SAT_CANCELACION)):
            folios.append({"UUID": u.text, "Motivo": None, "FolioSustitucion": None})
        guarda_campos("CancelaCFDIs", datos["n"], {"Fecha": documento.get("Fecha"),
                                                   "RfcEmisor": documento.get("RfcEmisor"),
                                                   "Folios": folios})
        uuid = folios[0]["UUID"] if folios else None
        if uuid != esperado["uuid"]:
            problemas.append("UUID %r" % uuid)
        datos["uuid"] = uuid
        for f in folios:
            if not f["Motivo"]:
                datos["rechazo"] = ("301", "XML mal formado: el Folio %s no trae Motivo" % f["UUID"])
            elif f["Motivo"] == "01" and not f["FolioSustitucion"]:
                datos["rechazo"] = ("301", "XML mal formado: el motivo 01 requiere FolioSustitucion")
        firma = documento.find("{%s}Signature" % DSIG)
        if firma is None:
            problemas.append("sin firma")
            return
        datos_x509 = "{%s}KeyInfo/{%s}X509Data/" % (DSIG, DSIG)
        if firma.findtext(datos_x509 + "{%s}X509Certificate" % DSIG) != b64(esperado["certificado"]):
            problemas.append("X509Certificate no es el certificado de la serie")
        if firma.findtext(datos_x509 + "{%s}X509IssuerSerial/{%s}X509SerialNumber" % (DSIG, DSIG)) \
                != esperado["numero"]:
            problemas.append("X509SerialNumber")
        xmlsec_verifica(solicitud, esperado["certificado"], problemas)

    def responde_CancelaCFDIs(self, r, datos):
        esperado = CONFIG["esperado"]["ateb"]
        if "rechazo" in datos:
            resultado = "<CodigoError>%s</CodigoError><Mensaje>%s</Mensaje>" % (
                escapa(datos["rechazo"][0]), escapa(datos["rechazo"][1]))
        elif "CodigoError" in r:
            resultado = "<CodigoError>%s</CodigoError><Mensaje>%s</Mensaje>" % (
                escapa(r["CodigoError"]), escapa(r.get("Mensaje", "")))
        else:
            texto = acuse(datos.get("uuid", ""), r.get("EstatusUUID", "201"))
            guarda("CancelaCFDIs_%d.acuse" % datos["n"], texto)
            resultado = "<CodigoError /><Mensaje>Solicitud procesada</Mensaje>"
            if not r.get("sin_acuse"):
                resultado += "<XmlAcuseSAT>%s</XmlAcuseSAT>" % escapa(texto.decode("utf-8"))
        return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s" '
                'xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"><soap:Body>'
                '<CancelaCFDIsResponse xmlns="%s"><CancelaCFDIsResult>%s</CancelaCFDIsResult>'
                '</CancelaCFDIsResponse></soap:Body></soap:Envelope>'
                % (SOAP, esperado["espacio"], resultado))

    # ATEB's receiver-side queries.

    def cabecera_ateb(self, cabeceras, raiz, espacio, problemas, operacion):
        esperado = CONFIG["esperado"]["ateb"]
        if cabeceras.get("SOAPAction") != esperado["espacio"] + "/" + operacion:
            problemas.append("SOAPAction %r" % cabeceras.get("SOAPAction"))
        if espacio != esperado["espacio"]:
            problemas.append("espacio %r" % espacio)
        ns = "{%s}" % esperado["espacio"]
        aut = raiz.find("{%s}Header/%sAuthenticationHeader" % (SOAP, ns))
        if aut is None or aut.findtext(ns + "UserName") != esperado["usuario"] or \
                aut.findtext(ns + "Password") != esperado["password"]:
            problemas.append("cuenta")
        return ns

    def revisa_ConsultaRelacionados(self, cabeceras, raiz, op, espacio, problemas, datos):
        esperado = CONFIG["esperado"]["ateb"]
        ns = self.cabecera_ateb(cabeceras, raiz, espacio, problemas, "ConsultaRelacionados")
        solicitud = base64.b64decode(op.findtext(ns + "xmlBytes") or "", validate=True)
        guarda("ConsultaRelacionados_%d.solicitud.xml" % datos["n"], solicitud)
        if not solicitud.startswith(b"\xef\xbb\xbf") or solicitud.endswith(b"\r\n"):
            problemas.append("marca de orden de bytes o salto final")
        documento = ET.fromstring(solicitud[3:])
        if documento.tag != "{%s}PeticionConsultaRelacionados" % SAT_CANCELACION:
            problemas.append("raiz %r" % documento.tag)
        for atributo, valor in (("Uuid", esperado.get("uuid")), ("RfcReceptor", esperado.get("rfc")),
                                ("RfcPacEnviaSolicitud", esperado.get("rfcPac"))):
            if documento.get(atributo) != valor:
                problemas.append("%s %r" % (atributo, documento.get(atributo)))
        xmlsec_verifica(solicitud, esperado["certificado"], problemas)

    def revisa_PeticionesPendientes(self, cabeceras, raiz, op, espacio, problemas, datos):
        ns = self.cabecera_ateb(cabeceras, raiz, espacio, problemas, "PeticionesPendientes")
        if op.findtext(ns + "rfcReceptor") != CONFIG["esperado"]["ateb"]["rfc"]:
            problemas.append("rfcReceptor %r" % op.findtext(ns + "rfcReceptor"))

    def resultado_ateb(self, operacion, r, acuse, datos):
        if "CodigoError" in r:
            resultado = "<CodigoError>%s</CodigoError><Mensaje>%s</Mensaje>" % (
                escapa(r["CodigoError"]), escapa(r.get("Mensaje", "")))
        else:
            guarda("%s_%d.acuse" % (operacion, datos["n"]), acuse.encode("utf-8"))
            resultado = "<CodigoError /><Mensaje /><XmlAcuseSAT>%s</XmlAcuseSAT>" % escapa(acuse)
        return ('<?xml version="1.0" encoding="utf-8"?><soap:Envelope xmlns:soap="%s"><soap:Body>'
                '<%sResponse xmlns="%s"><%sResult>%s</%sResult></%sResponse></soap:Body></soap:Envelope>'
                % (SOAP, operacion, CONFIG["esperado"]["ateb"]["espacio"], operacion, resultado,
                   operacion, operacion))

    def responde_ConsultaRelacionados(self, r, datos):
        def bloque(nombre, lista):
            return "<%s>%s</%s>" % (nombre, "".join(
                "<UuidRelacionado><RfcEmisor>%s</RfcEmisor><Uuid>%s</Uuid></UuidRelacionado>"
                % (escapa(i["RfcEmisor"]), escapa(i["Uuid"])) for i in lista), nombre)
        acuse = ('<?xml version="1.0" encoding="utf-8"?>\r\n<ConsultaRelacionados xmlns="%s">'
                 '<Resultado>Clave: %s Descripcion</Resultado>%s%s</ConsultaRelacionados>'
                 % (SAT_CANCELACION, r.get("clave", ""), bloque("UuidsRelacionadosHijos", r.get("hijos", [])),
                    bloque("UuidsRelacionadosPadres", r.get("padres", []))))
        return self.resultado_ateb("ConsultaRelacionados", r, acuse, datos)

    def responde_PeticionesPendientes(self, r, datos):
        acuse = ('<?xml version="1.0" encoding="utf-8"?>\r\n<AcusePeticionesPendientes xmlns="%s" '
                 'CodEstatus="%s">%s</AcusePeticionesPendientes>'
                 % (SAT_CANCELACION, r.get("CodEstatus", ""),
                    "".join("<UUID>%s</UUID>" % escapa(u) for u in r.get("uuids", []))))
        return self.resultado_ateb("PeticionesPendientes", r, acuse, datos)

    # --- DFACTURE ---------------------------------------------------------------------------

    def hijos_dfacture(self, cabeceras, op, espacio, problemas, operacion, nombres):
        esperado = CONFIG["esperado"]["dfacture"]
        if cabeceras.get("SOAPAction") != esperado["espacio"] + "IWSTimbradoSOAP/" + operacion:
            problemas.append("SOAPAction %r" % cabeceras.get("SOAPAction"))
        if espacio != esperado["espacio"]:
            problemas.append("espacio %r" % espacio)
        ns = "{%s}" % espacio
        if [h.tag for h in op] != [ns + n for n in nombres]:
            problemas.append("hijos %r" % [h.tag for h in op])
        valores = {n: op.findtext(ns + n) or "" for n in nombres}
        if valores["user"] != esperado["usuario"] or valores["password"] != esperado["password"]:
            problemas.append("cuenta")
        return valores

    def revisa_CancelarCFDI(self, cabeceras, raiz, op, espacio, problemas, datos):
        esperado = CONFIG["esperado"]["dfacture"]
        v = self.hijos_dfacture(cabeceras, op, espacio, problemas, "CancelarCFDI",
                                ["user", "password", "rfcEmisor", "rfcReceptor", "uuid", "total",
                                 "certificado", "llave", "password_llave"])
        for campo in ("rfcEmisor", "rfcReceptor", "uuid", "total", "password_llave"):
            if campo in esperado and v[campo] != esperado[campo]:
                problemas.append("%s %r" % (campo, v[campo]))
        if v["certificado"] != b64(esperado["certificado"]):
            problemas.append("certificado")
        if v["llave"] != b64(esperado["llave"]):
            problemas.append("llave")
        guarda_campos("CancelarCFDI", datos["n"],
                      {k: v[k] for k in ("rfcEmisor", "rfcReceptor", "uuid", "total")}
                      | {"hijos": [h.tag.partition("}")[2] for h in op]})

    def responde_CancelarCFDI(self, r, datos):
        # "nil": the code as a nil element; "sin_codigo": no code element at all.
        codigo = ('<a:codigo i:nil="true"/>' if r.get("nil") else "" if r.get("sin_codigo")
                  else "<a:codigo>%s</a:codigo>" % escapa(r.get("codigo", "")))
        cuerpo = "%s<a:mensaje>%s</a:mensaje>" % (codigo, escapa(r.get("mensaje", "")))
        return ('<s:Envelope xmlns:s="%s"><s:Body><CancelarCFDIResponse xmlns="%s"><CancelarCFDIResult '
                'xmlns:a="http://schemas.datacontract.org/2004/07/TES.TFD.V33.RespuestaTFD33" '
                'xmlns:i="http://www.w3.org/2001/XMLSchema-instance">%s</CancelarCFDIResult>'
                '</CancelarCFDIResponse></s:Body></s:Envelope>'
                % (SOAP, CONFIG["esperado"]["dfacture"]["espacio"], cuerpo))

    def revisa_AcuseCancelacion(self, cabeceras, raiz, op, espacio, problemas, datos):
        v = self.hijos_dfacture(cabeceras, op, espacio, problemas, "AcuseCancelacion",
                                ["user", "password", "uuid"])
        if v["uuid"] != CONFIG["esperado"]["dfacture"].get("uuid", v["uuid"]):
            problemas.append("uuid %r" % v["uuid"])
        datos["uuid"] = v["uuid"]

    def responde_AcuseCancelacion(self, r, datos):
        texto = acuse(datos.get("uuid", ""), r.get("EstatusUUID", "201"))
        guarda("AcuseCancelacion_%d.acuse" % datos["n"], texto)
        # A byte-order mark and a blank line before the document, as the PAC sends it.
        carga = base64.b64encode(b"\xef\xbb\xbf\r\n" + texto).decode()
        return ('<s:Envelope xmlns:s="%s"><s:Body><AcuseCancelacionResponse xmlns="%s">'
                '<AcuseCancelacionResult xmlns:a="http://schemas.datacontract.org/2004/07/TES.TFD.V33.'
                'RespuestaTFD33"><a:acuse>%s</a:acuse></AcuseCancelacionResult>'
                '</AcuseCancelacionResponse></s:Body></s:Envelope>'
                % (SOAP, CONFIG["esperado"]["dfacture"]["espacio"], carga))

    # DFACTURE's receiver-side operations: their children checked, their answers from the script.

    def revisa_ConsultarPendientesCFDI(self, cabeceras, raiz, op, espacio, problemas, datos):
        v = self.hijos_dfacture(cabeceras, op, espacio, problemas, "ConsultarPendientesCFDI",
                                ["user", "password", "rfcReceptor"])
        if v["rfcReceptor"] != CONFIG["esperado"]["dfacture"].get("rfcEmisor"):
            problemas.append("rfcReceptor %r" % v["rfcReceptor"])

    def material(self, v, problemas):
        esperado = CONFIG["esperado"]["dfacture"]
        if v["certificado"] != b64(esperado["certificado"]) or v["llave"] != b64(esperado["llave"]) \
                or v["password_llave"] != esperado["password_llave"]:
            problemas.append("material de firma")

    def revisa_AceptacionRechazoCFDI(self, cabeceras, raiz, op, espacio, problemas, datos):
        v = self.hijos_dfacture(cabeceras, op, espacio, problemas, "AceptacionRechazoCFDI",
                                ["user", "password", "rfc", "certificado", "llave", "password_llave",
                                 "aceptacion", "rechazo"])
        self.material(v, problemas)
        esperado = CONFIG["esperado"]["dfacture"]
        for campo in ("aceptacion", "rechazo"):
            if campo in esperado and v[campo] != esperado[campo]:
                problemas.append("%s %r" % (campo, v[campo]))

    def revisa_ConsultarRelacionadosCFDI(self, cabeceras, raiz, op, espacio, problemas, datos):
        v = self.hijos_dfacture(cabeceras, op, espacio, problemas, "ConsultarRelacionadosCFDI",
                                ["user", "password", "uuid", "rfc", "certificado", "llave",
                                 "password_llave"])
        self.material(v, problemas)

    def resultado_dfacture(self, operacion, cuerpo):
        return ('<s:Envelope xmlns:s="%s"><s:Body><%sResponse xmlns="%s"><%sResult '
                'xmlns:a="http://schemas.datacontract.org/2004/07/TES.TFD.V33.RespuestaTFD33" '
                'xmlns:i="http://www.w3.org/2001/XMLSchema-instance">%s</%sResult></%sResponse>'
                '</s:Body></s:Envelope>' % (SOAP, operacion, CONFIG["esperado"]["dfacture"]["espacio"],
                                            operacion, cuerpo, operacion, operacion))

    def codigo_mensaje(self, r):
        return "<a:codigo>%s</a:codigo><a:mensaje>%s</a:mensaje>" % (
            escapa(r.get("codigo", "")), escapa(r.get("mensaje", "")))

    def responde_ConsultarPendientesCFDI(self, r, datos):
        uuids = "".join("<a:uuids>%s</a:uuids>" % escapa(u) for u in r.get("uuids", []))
        return self.resultado_dfacture("ConsultarPendientesCFDI", self.codigo_mensaje(r) + uuids)

    def responde_AceptacionRechazoCFDI(self, r, datos):
        items = "".join("<a:ListaResultado><a:codigo>%s</a:codigo><a:respuesta>%s</a:respuesta>"
                        "<a:uuid>%s</a:uuid></a:ListaResultado>"
                        % (escapa(i.get("codigo", "")), escapa(i.get("respuesta", "")),
                           escapa(i.get("uuid", ""))) for i in r.get("items", []))
        return self.resultado_dfacture("AceptacionRechazoCFDI", self.codigo_mensaje(r) + items)

    def responde_ConsultarRelacionadosCFDI(self, r, datos):
        def bloque(nombre, vacio, lista):
            if not lista:
                return "<a:%s>%s</a:%s>" % (nombre, vacio, nombre)
            return "<a:%s>%s</a:%s>" % (nombre, "".join(
                "<a:value><a:RfcEmisor>%s</a:RfcEmisor><a:Uuid>%s</a:Uuid></a:value>"
                % (escapa(i["RfcEmisor"]), escapa(i["Uuid"])) for i in lista), nombre)
        cuerpo = "<a:codigo>%s</a:codigo><a:Resultado>Clave: %s</a:Resultado>" % (
            escapa(r.get("codigo", "")), escapa(r.get("codigo", "")))
        if r.get("codigo") == "2000":
            cuerpo += bloque("UuidsRelacionadosHijos", "<a:UuidHijo/>", r.get("hijos", []))
            cuerpo += bloque("UuidsRelacionadosPadres", "<a:UuidPadre/>", r.get("padres", []))
        return self.resultado_dfacture("ConsultarRelacionadosCFDI", cuerpo)

    def revisa_FirmaManifiesto(self, cabeceras, raiz, op, espacio, problemas, datos):
        esperado = CONFIG["esperado"]["dfacture"]
        v = self.hijos_dfacture(cabeceras, op, espacio, problemas, "FirmaManifiesto",
                                ["user", "password", "rfc", "nombre", "llave", "password_llave"])
        if v["rfc"] != esperado["rfcEmisor"] or v["llave"] != b64(esperado["llave"]) or \
                v["password_llave"] != esperado["password_llave"]:
            problemas.append("rfc, llave o password_llave")
        if "nombre" in esperado and v["nombre"] != esperado["nombre"]:
            problemas.append("nombre %r" % v["nombre"])

    def responde_FirmaManifiesto(self, r, datos):
        if "texto" in r:
            manifiesto = escapa(r["texto"])
        else:
            pdf = pdf_minimo("Manifiesto de servicio de timbrado")
            guarda("FirmaManifiesto_%d.pdf" % datos["n"], pdf)
            manifiesto = base64.b64encode(pdf).decode()
        return self.resultado_dfacture("FirmaManifiesto", "<a:manifiesto>%s</a:manifiesto>" % manifiesto)

    # --- PRODIGIA ---------------------------------------------------------------------------

    def revisa_cancelar(self, cabeceras, raiz, op, espacio, problemas, datos):
        esperado = CONFIG["esperado"]["prodigia"]
        if "SOAPAction" not in cabeceras or cabeceras.get("SOAPAction") != "":
            problemas.append("SOAPAction %r" % cabeceras.get("SOAPAction"))
        if espacio != esperado["espacio"]:
            problemas.append("espacio %r" % espacio)
        nombres = ["contrato", "usuario", "passwd", "rfcEmisor", "arregloUUID", "cert", "key", "keyPass"]
        if [h.tag for h in op] != nombres:
            problemas.append("hijos %r" % [h.tag for h in op])
        v = {n: op.findtext(n) or "" for n in nombres}
        for campo in ("contrato", "usuario", "passwd", "rfcEmisor", "arregloUUID", "keyPass"):
            if campo == "arregloUUID" and not esperado.get(campo):
                continue  # the test reads it from the recorded fields
            if v[campo] != esperado[campo]:
                problemas.append("%s %r" % (campo, v[campo]))
        if v["cert"] != b64(esperado["certificado"]) or v["key"] != b64(esperado["llave"]):
            problemas.append("cert o key")
        datos["uuid"] = v["arregloUUID"].split("|")[0]
        campos = v["arregloUUID"].split("|")
        guarda_campos("cancelar", datos["n"], dict(zip(
            ("UUID", "RfcReceptor", "RfcEmisor", "Total", "Motivo", "FolioSustitucion"), campos)))

    def responde_cancelar(self, r, datos):
        # statusOk "": an empty element; "ausente": none at all.
        estado = r.get("statusOk", "true")
        marca = "" if estado == "ausente" else "<statusOk>%s</statusOk>" % escapa(estado)
        if estado == "true":
            texto = acuse(datos.get("uuid", ""), r.get("codigo", "201"))
            guarda("cancelar_%d.acuse" % datos["n"], texto)
            mensaje = "<mensaje>%s</mensaje>" % escapa(r["mensaje"]) if "mensaje" in r else ""
            interior = ("<servicioCancel>%s<cancelaciones><cancelacion>"
                        "<uuid>%s</uuid><codigo> %s </codigo>%s</cancelacion></cancelaciones>"
                        "<acuseCancelBase64>%s</acuseCancelBase64></servicioCancel>"
                        % (marca, datos.get("uuid", ""), escapa(r.get("codigo", "201")), mensaje,
                           base64.b64encode(texto).decode().rstrip("=")))
        else:
            interior = ("<servicioCancel>%s<codigo>%s</codigo>"
                        "<mensaje>%s</mensaje></servicioCancel>"
                        % (marca, escapa(r.get("codigo", "")), escapa(r.get("mensaje", ""))))
        interior = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>' + interior
        retorno = "" if r.get("sin_return") else "<return>%s</return>" % escapa(interior)
        return ('<S:Envelope xmlns:S="%s"><S:Body><ns2:cancelarResponse xmlns:ns2="%s">%s'
                '</ns2:cancelarResponse></S:Body></S:Envelope>'
                % (SOAP, CONFIG["esperado"]["prodigia"]["espacio"], retorno))

    # --- the answer -------------------------------------------------------------------------

    def responde(self, r, datos, ruta):
        if not isinstance(datos, dict):  # a request that could not be read
            return ""
        a = datos.get("r", {})
        if "http" in a:  # this answer with that HTTP status
            self.estado_http = a["http"]
        if a.get("tipo") == "basura":
            return "<s:Envelope><s:Body><sin cerrar"
        if a.get("tipo") == "html":
            return "<html><head><title>502 Bad Gateway</title></head><body>nginx</body></html>"
        respondedor = getattr(self, "responde_" + datos.get("operacion", ""), None)
        if respondedor is None:
            return ""
        if datos["operacion"] == "Consulta":
            return respondedor(a)
        return respondedor(a, datos)


CLIENTES = {"CANCELACION": Cancelacion}

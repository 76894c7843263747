// The SAT status query and the rules that settle the stored code from its answer.
#include "cancellation/ConsultaEstatusSAT.h"

#include <pugixml.hpp>
#include <sstream>

#include "cancellation/AjustesCancelacion.h"
#include "cancellation/XML_MakeSig.h"
#include "platform/NumberFormat.h"
#include "platform/Prompt.h"
#include "shell/Session.h"
#include "stamping/AjustesPac.h"
#include "stamping/EsperaPeticion.h"

namespace cancellation {

namespace {

using platform::Icon;

const char* const kRuta = "/s:Envelope/s:Body/ConsultaResponse/ConsultaResult/";
const QString kExito = QStringLiteral("S - Comprobante obtenido satisfactoriamente.");

QString campo(const pugi::xml_document& d, const char* nombre) {
    return QString::fromUtf8(
        d.first_element_by_path((QByteArray(kRuta) + nombre).constData()).text().get());
}

struct Respuesta {
    QString codigo, estado, esCancelable, estatusCancelacion;
};

// Writes the code to both tables and the flag to the document's; the first failure's reason.
QString registra(platform::db::Connection& db, const QString& serie, long long folio,
                 const QString& codigo, int cancelada) {
    const platform::db::Params clave{serie, folio};
    if (!db.exec(QStringLiteral("UPDATE DATOSELECTRONICA SET CODIGOCANCELACION = ? WHERE SERIE = ? "
                                "AND FOLIO = ?"),
                 {codigo, serie, folio}) ||
        !db.exec(QStringLiteral("UPDATE CANCELACION SET CODIGOCANCELACION = ? WHERE SERIE = ? AND "
                                "FOLIO = ?"),
                 {codigo, serie, folio}) ||
        !db.exec(QStringLiteral("UPDATE NOMINAS SET CANCELADA = ? WHERE SERIE = ? AND FOLIO = ?"),
                 {cancelada, serie, folio}))
        return db.lastError();
    return {};
}

// The three rules, each on the code stored before the answer; a later one overwrites.
QString aplicaReglas(platform::db::Connection& db, const QString& serie, long long folio,
                     const Respuesta& r) {
    auto c = db.query(QStringLiteral("SELECT CODIGOCANCELACION FROM DATOSELECTRONICA WHERE SERIE = "
                                     "? AND FOLIO = ?"),
                      {serie, folio});
    if (!c.ok()) return c.error();
    if (!c.next()) return {};
    const bool nulo = c.isNull(QStringLiteral("CODIGOCANCELACION"));
    const QString guardado = c.text(0);
    c = platform::db::Cursor();
    const bool enProceso = !nulo && (guardado == QStringLiteral("211") || guardado == QStringLiteral("214"));
    QString error;
    const auto aplica = [&](const QString& codigo, int cancelada) {
        const QString e = registra(db, serie, folio, codigo, cancelada);
        if (error.isEmpty()) error = e;
    };
    if (r.estado == QStringLiteral("Cancelado") && (enProceso || (!nulo && guardado.isEmpty())))
        aplica(QStringLiteral("201"), 1);
    if (enProceso && r.estado == QStringLiteral("Vigente") &&
        r.estatusCancelacion != QStringLiteral("En proceso"))
        aplica(QStringLiteral(""), 0);
    if (r.estatusCancelacion == QStringLiteral("En proceso")) aplica(QStringLiteral("211"), 0);
    return error;
}

}  // namespace

QString TotalExpresion(const platform::Decimal& total) {
    return platform::formatNumber(total, QStringLiteral("#################0.00####"));
}

QString ExpresionImpresa(const QString& re, const QString& rr, const platform::Decimal& total,
                         const QString& uuid) {
    return QStringLiteral("?re=") + re + QStringLiteral("&rr=") + rr + QStringLiteral("&tt=") +
           TotalExpresion(total) + QStringLiteral("&id=") + uuid;
}

bool ConsultaEstatusSAT(platform::db::Connection& db, const QString& serie, long long folio,
                        const QString& modo) {
    auto p = platform::prompt;
    // The series must be registered as it is written.
    auto s = db.query(QStringLiteral("SELECT SERIE FROM CLAFIEL WHERE SERIE = ?"), {serie});
    if (!s.ok() || !s.next() || s.text(0) != serie) {
        p().message(s.ok() ? QStringLiteral("La serie %1 no está registrada; no se consultó el estatus "
                                            "del documento en el SAT.")
                                 .arg(serie)
                           : s.error(),
                    QString(), Icon::Critical);
        return false;
    }
    s = platform::db::Cursor();
    auto c = db.query(QStringLiteral("SELECT V.RFC, F.RFC, F.TOTAL, D.UUID FROM VARSIS V, NOMINAS F "
                                     "INNER JOIN DATOSELECTRONICA D ON D.FOLIO = F.FOLIO AND D.SERIE "
                                     "= F.SERIE WHERE F.FOLIO = ? AND F.SERIE = ?"),
                      {folio, serie});
    if (!c.ok()) {
        p().message(c.error(), QString(), Icon::Critical);
        return false;
    }
    if (!c.next()) return false;
    const QString uuid = c.text(3);
    const QString expresion = ExpresionImpresa(c.text(0), c.text(1), c.decimal(QStringLiteral("TOTAL")), uuid);
    c = platform::db::Cursor();

    pugi::xml_document peticion;
    auto sobre = peticion.append_child("s:Envelope");
    sobre.append_attribute("xmlns:s") = "http://schemas.xmlsoap.org/soap/envelope/";
    sobre.append_child("s:Header");
    auto consulta = sobre.append_child("s:Body").append_child("Consulta");
    consulta.append_attribute("xmlns") = "http://tempuri.org/";
    consulta.append_child("expresionImpresa").text().set(expresion.toUtf8().constData());
    std::ostringstream texto;
    peticion.save(texto, "", pugi::format_raw);

    auto& sesion = shell::session();
    sesion.sMensajePac.clear();
    const QString direccion = stamping::AjusteTexto(kAjusteSatConsulta, kSatConsultaOmision);
    platform::net::Response http;
    const bool respondio = RepiteAcotado([&] {
        http = stamping::EnviaSoap(QStringLiteral(" Consultando el estatus en el SAT, espere un momento... "),
                                   direccion, kAccionConsultaSat, QByteArray::fromStdString(texto.str()));
        return http.answered();
    });
    if (!respondio) {
        sesion.sMensajePac = QStringLiteral("Sin conexión a internet");
        p().message(QStringLiteral("No se pudo consultar el estatus del documento %1%2 en el SAT: %3")
                        .arg(serie)
                        .arg(folio)
                        .arg(http.statusText),
                    QString(), Icon::Critical);
        return false;
    }

    pugi::xml_document d;
    d.load_buffer(http.body.constData(), static_cast<size_t>(http.body.size()));
    const Respuesta r{campo(d, "a:CodigoEstatus"), campo(d, "a:Estado"), campo(d, "a:EsCancelable"),
                      campo(d, "a:EstatusCancelacion")};
    if (r.codigo != kExito) {
        p().message(QStringLiteral("Ocurrieron problemas al consultar los documentos pendientes: ") +
                        r.codigo,
                    QString(), Icon::Critical);
        return true;
    }
    const QString error = aplicaReglas(db, serie, folio, r);
    if (!error.isEmpty())
        p().message(QStringLiteral("No se pudo guardar el estatus del SAT del documento %1%2: %3")
                        .arg(serie)
                        .arg(folio)
                        .arg(error),
                    QString(), Icon::Critical);
    if (modo == QStringLiteral("PASIVA")) {
        QString aviso = QStringLiteral("Comprobante: ") + uuid;
        if (!r.estado.isEmpty()) aviso += QStringLiteral("\r\nEstado: ") + r.estado + u'.';
        if (!r.estatusCancelacion.isEmpty())
            aviso += QStringLiteral("\r\nEstado de cancelación: ") + r.estatusCancelacion + u'.';
        if (!r.esCancelable.isEmpty())
            aviso += QStringLiteral("\r\nInformacion del comprobante: ") + r.esCancelable + u'.';
        p().message(aviso, QString(), Icon::Information);
    }
    return true;
}

}  // namespace cancellation

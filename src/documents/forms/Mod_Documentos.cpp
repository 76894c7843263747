// Viewing, duplicating and mailing one stored receipt.
#include "documents/forms/Mod_Documentos.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include "cfdi/NombreBaseDocumento.h"
#include "documents/AseguraXmlTimbrado.h"
#include "documents/ReciboSinSellar.h"
#include "documents/RefrescaDocumentos.h"
#include "documents/forms/frmEMail.h"
#include "payroll/GeneraArchivoXML40.h"
#include "platform/Cajas.h"
#include "platform/Clock.h"
#include "platform/Prompt.h"
#include "platform/SharedFolderFile.h"
#include "printing/ArmaConsultaRecibo.h"
#include "printing/ImprimeReciboNomina.h"
#include "shell/Session.h"
#include "stamping/Mod_MultiPac.h"
#include "stamping/TimbrePac.h"

namespace Mod_Documentos {

QString sIntentoTimbrado = QStringLiteral("NO");
bool bTimbradoAhora = false;
QString sArchivoDuplicado;

Dialogo& Cmdialog() {
    static Dialogo d;
    return d;
}

namespace {

using platform::Answer;
using platform::Buttons;
using platform::Icon;
using Estado = stamping::ResultadoTimbrado::Estado;

const QString kTitulo = QStringLiteral("TOLVEXCFDi");

platform::db::Connection& cn() { return shell::session().cnBaseDatos; }
QString titulo() { return shell::session().sAplicacion; }
// The signed-in computer and company, who count a stamp and seal a document; its requests wait
// under `espera`.
stamping::Estacion estacion(const stamping::Espera& espera) {
    const auto& s = shell::session();
    return {s.sRFCRegistrado, s.sNombrePc, espera};
}
seal::Autoria autoria() {
    const auto& s = shell::session();
    return {s.sUsuario, s.sNombrePc};
}

void aviso(const QString& texto) { platform::prompt().message(texto, kTitulo, Icon::Warning); }
void error(const QString& texto) { platform::prompt().message(texto, kTitulo, Icon::Critical); }

// What one file action knows of its receipt.
struct Accion {
    printing::Consulta consulta;
    QString version, tabla, serie;
    long long folio = 0;
    // The stamping left the document pending at a PAC: nothing is printed.
    bool pendiente = false;
    // Saved without electronic data: it is sealed before it is stamped, and has nothing to print
    // until then.
    bool sinSellar = false;
    // Stamped just now by the regeneration from the stored rows, which says nothing itself: the
    // operator is told once its PDF is written.
    bool regenerado = false;
    // The program's viewer and waiting window.
    const shell::Servicios* servicios = nullptr;
};

void avisaPendiente(const stamping::ResultadoTimbrado& r) {
    // A doubt left by an earlier request, this session's or another's, is not this one's.
    aviso(QStringLiteral("No se sabe aún si el PAC timbró el documento; queda pendiente y se le "
                         "preguntará de nuevo en el siguiente intento de timbrado.") +
          (r.peticiones == 0 ? QStringLiteral(" En este intento no se envió nada al PAC.")
                             : QString()) +
          (r.mensaje.isEmpty() ? QString() : QStringLiteral("\n\n") + r.mensaje));
}

// A stamping that did not stamp says why, never in silence.
void avisaNoTimbrado(const stamping::ResultadoTimbrado& r) {
    aviso(QStringLiteral("No se pudo timbrar el documento.") +
          (r.mensaje.trimmed().isEmpty() ? QString() : QStringLiteral("\n\n") + r.mensaje));
}

void GeneraXMLDocumento(Accion& a, const QString& archivo) {
    using E = documents::EscrituraXml::Estado;
    const auto escrito = documents::EscribeXmlTimbrado(cn(), a.version, a.serie, a.folio, archivo);
    switch (escrito.estado) {
        case E::Escrito:
            break;
        case E::Falla:
            return error(QStringLiteral("No se pudo generar el XML del documento: ") +
                         escrito.mensaje);
        case E::VersionDesconocida:
            return;
    }
    documents::RefrescaDocumentos();
    platform::prompt().message(QStringLiteral("Documento Generado ") + a.tabla +
                                   QStringLiteral("  ") + Cmdialog().FileTitle,
                               titulo(), Icon::None, Buttons::Ok);
}

void RegeneraXMLDocumento(Accion& a) {
    stamping::ResultadoTimbrado resultado;
    // The whole road from the stored rows: a receipt without its original string and seal gets
    // them first (stored together), one with them is checked to be what was sealed; then the XML,
    // the stamping and the stamped rewrite.
    seal::ContextoSello contexto(cn(), cn().dataFolder(), a.serie, autoria());
    const auto escrito = payroll::GeneraReciboSellado(
        contexto, a.folio, {},
        stamping::Timbrador(cn(), a.serie, a.folio, estacion(a.servicios->EsperaPac)), &resultado);
    platform::PresentaCajas(contexto.tomaCajas());
    platform::PresentaCajas(resultado.cajas);
    documents::RefrescaDocumentos();
    if (a.sinSellar) {
        QString falla;
        a.sinSellar =
            documents::LeeReciboSinSellar(cn(), a.tabla, a.serie, a.folio, &falla).has_value() ||
            !falla.isEmpty();
    }
    if (!escrito.ok) {
        error(QStringLiteral("No se pudo generar el XML del documento: ") + escrito.mensaje);
        bTimbradoAhora = false;
        return;
    }
    bTimbradoAhora = resultado.timbrado();
    a.regenerado = bTimbradoAhora;
    if (resultado.estado == Estado::Pendiente) {
        a.pendiente = true;
        avisaPendiente(resultado);
    } else if (!resultado.timbrado()) {
        avisaNoTimbrado(resultado);
    }
}

// Whether the file holds the receipt's stored seal.
// A link at the name is not followed: the XML is written again from the stored rows instead.
bool esElSellado(const QString& ruta, const QString& serie, long long folio) {
    QByteArray bytes;
    if (!platform::files::readFile(ruta, &bytes, nullptr)) return false;
    const auto sello = stamping::SelloGuardado(cn(), serie, folio);
    return sello && !sello->isEmpty() && stamping::SelloComprobante(bytes) == *sello;
}

void ReintentaTimbrado(Accion& a) {
    // Days from the generation's date to today; an unknown date asks with the plain wording.
    // Each read is let go once read: one left open across the question and the dispatch keeps
    // this connection on a snapshot that another session's commit makes stale, and the engine
    // then refuses the mark's write at once, without waiting.
    long long dias = 0;
    {
        auto fecha = cn().query(
            QStringLiteral("SELECT FECHA FROM %1 WHERE folio=? and serie=?").arg(a.tabla),
            {a.folio, a.serie});
        if (!fecha.ok()) return error(fecha.error());
        if (fecha.next()) {
            const QDate generado = QDate::fromString(fecha.text(0).left(10), Qt::ISODate);
            if (generado.isValid()) dias = generado.daysTo(platform::Clock::today());
        }
    }
    const QString pregunta = QStringLiteral(
        " , ¿Desea Intentar Timbrarlo? Presione Si para Intentar Timbrarlo ó Presione No para "
        "Cerrar..");
    const QString texto = dias > 3
                              ? QStringLiteral(
                                    "Sólo tiene hasta 72Hrs, Para Timbrar Documentos Que estan Sin "
                                    "Timbrar, Apartir de la Fecha de Generación ") +
                                    pregunta
                              : QStringLiteral("El Documento No esta Timbrado") + pregunta;
    if (platform::prompt().message(texto, titulo(), Icon::Warning, Buttons::YesNo) != Answer::Yes) {
        sIntentoTimbrado = QStringLiteral("NO");
        return;
    }
    QString carpeta;
    {
        auto ruta = cn().query(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE=?"),
                               {a.serie.trimmed()});
        if (!ruta.ok()) return error(ruta.error());
        if (!ruta.next()) return;
        carpeta = ruta.text(0);
    }
    const QString corto =
        QDir(carpeta).filePath(a.serie + QString::number(a.folio) + QStringLiteral(".xml"));
    if (a.version != QLatin1String("4.0"))
        return aviso(QStringLiteral("Ya no es Posible Timbrar Documentos Versión 3.3"));
    // A file of that name is sent only when it is the document that was sealed and stored; any
    // other (none, or another receipt's) gives way to the XML written from the stored rows.
    if (!a.sinSellar && esElSellado(corto, a.serie, a.folio)) {
        const auto resultado = stamping::TimbraMultiPac(cn(), corto, a.serie, a.folio,
                                                        estacion(a.servicios->EsperaPac));
        platform::PresentaCajas(resultado.cajas);
        if (resultado.timbrado()) {
            bTimbradoAhora = true;
            GeneraXMLDocumento(a, QString());
        } else {
            bTimbradoAhora = false;
            if (resultado.estado == Estado::Pendiente) {
                a.pendiente = true;
                avisaPendiente(resultado);
            } else {
                avisaNoTimbrado(resultado);
            }
        }
    } else {
        RegeneraXMLDocumento(a);
    }
    sIntentoTimbrado = QStringLiteral("SI");
}

// The stamped XML is made sure of before the receipt is shown: the printed receipt comes from
// the stored rows, so a failed repair is said and the receipt still shown.
void AseguraXmlAntesDeMostrar(const Accion& a) {
    const auto r = documents::AseguraXmlTimbrado(cn(), a.serie, a.folio);
    if (!r.ok()) aviso(r.mensaje);
}

void ImprimeDocumento(const Accion& a) {
    const bool abierto = !(sIntentoTimbrado == QLatin1String("SI") && bTimbradoAhora);
    const auto r = printing::ImprimeReciboNomina(a.consulta.texto, a.version, a.serie, a.folio, 1,
                                                 0, 1, false, abierto, a.servicios->MuestraVisor);
    if (!r.ok) return error(QStringLiteral("No se pudo imprimir el recibo: ") + r.error);
    // Written, not viewed: the operator is told where, as the other retry's road tells its XML.
    if (!abierto && a.regenerado && !r.pdf.isEmpty())
        platform::prompt().message(QStringLiteral("Documento Generado ") + a.tabla +
                                       QStringLiteral("  ") + QFileInfo(r.pdf).fileName(),
                                   titulo(), Icon::None, Buttons::Ok);
}

}  // namespace

void ProcesaArchivoDocumento(const QString& accion, const QString& tabla, const QString& serie,
                             long long folio, const shell::Servicios& servicios) {
    sIntentoTimbrado = QStringLiteral("NO");
    if (tabla != QLatin1String("NOMINAS")) return;
    bTimbradoAhora = false;
    Accion a;
    a.servicios = &servicios;
    a.tabla = tabla;
    a.serie = serie;
    a.folio = folio;
    a.consulta = printing::ArmaConsultaRecibo(cn(), serie, folio);
    QString uuid;
    bool cancelada = false;
    {
        auto c = cn().query(a.consulta.texto, a.consulta.valores);
        if (!c.ok()) return error(c.error());
        if (c.next()) {
            a.version = c.text("VERSIONCFDI").trimmed();
            cancelada = c.value("CANCELADA").toInt() != 0;
            uuid = c.text("UUID").trimmed();
        } else {
            if (!c.ok()) return error(c.error());
            // The receipt's statement needs its electronic data; a receipt saved without them is
            // still a live, unstamped one.
            QString falla;
            const auto sinSellar = documents::LeeReciboSinSellar(cn(), tabla, serie, folio, &falla);
            if (!falla.isEmpty()) return error(falla);
            if (!sinSellar)
                return aviso(QStringLiteral("Hubo un detalle con el nombre del Tipo de Documeno."));
            a.sinSellar = true;
            a.version = sinSellar->version;
            cancelada = sinSellar->cancelada;
        }
    }

    if (accion == QLatin1String("PDF")) {
        if (!cancelada && uuid.isEmpty())
            ReintentaTimbrado(a);
        else
            bTimbradoAhora = true;
        if (!a.pendiente && !a.sinSellar &&
            (sIntentoTimbrado == QLatin1String("SI") || bTimbradoAhora)) {
            AseguraXmlAntesDeMostrar(a);
            ImprimeDocumento(a);
        }
    } else if (accion == QLatin1String("XML")) {
        if (uuid.isEmpty()) return aviso(QStringLiteral("El Documento aún no Esta Timbrado"));
        Dialogo& dialogo = Cmdialog();
        dialogo.FileName =
            QStringLiteral("Duplicado") + serie + QString::number(folio) + QStringLiteral(".XML");
        if (dialogo.carpeta.isEmpty())
            dialogo.carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
        const QString elegido = platform::prompt().saveFile(
            QStringLiteral("Duplicar XML"), QDir(dialogo.carpeta).filePath(dialogo.FileName),
            QStringLiteral("Archivos XML (*.XML *.xml);;Todos los archivos (*)"));
        // A cancelled dialog writes nothing.
        if (elegido.isEmpty()) return;
        const QFileInfo info(elegido);
        dialogo.FileName = elegido;
        dialogo.FileTitle = info.fileName();
        dialogo.carpeta = info.absolutePath();
        sArchivoDuplicado = elegido;
        GeneraXMLDocumento(a, sArchivoDuplicado);
    }
}

void PreparaCorreoDocumento(const QString& /*accion*/, const QString& tabla, const QString& serie,
                            long long folio, const QString& nombre, const QString& direccion) {
    auto ruta = cn().query(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE= ?"), {serie});
    if (!ruta.ok()) return error(ruta.error());
    if (!ruta.next())
        return aviso(QStringLiteral("La Serie ") + serie +
                     QStringLiteral(" no cuenta con una ruta."));
    const QString carpeta = ruta.text(0);
    QString falla;
    const auto base = cfdi::NombreBaseDocumento(cn(), serie, folio, &falla);
    if (!base) return error(falla);
    // Never the unstamped XML of a stamped document: the file is repaired first, or nothing goes.
    const auto xml = documents::AseguraXmlTimbrado(cn(), serie, folio);
    if (!xml.ok()) return error(documents::kCorreoRechazado + xml.mensaje);
    if (xml.estado == documents::ResultadoXmlTimbrado::Estado::SinTimbre)
        return aviso(documents::kCorreoRechazado +
                     QStringLiteral("El documento %1%2 no está timbrado.")
                         .arg(serie.trimmed(), QString::number(folio)));
    const QString asunto = tabla + QStringLiteral("/") + serie.trimmed() + QString::number(folio) +
                           QStringLiteral(" ") + nombre.trimmed();
    documents::EnviaCorreoDocumento(direccion, asunto, QString(),
                                    cfdi::RutaDocumento(carpeta, *base, QStringLiteral(".pdf")),
                                    xml.ruta);
}

}  // namespace Mod_Documentos

// Printing one stored payroll receipt.
#include "printing/ImprimeReciboNomina.h"

#include <QDir>
#include <QFileInfo>

#include "cfdi/CargaComprobanteNomina.h"
#include "platform/Settings.h"
#include "printing/ARPDFNOMINA.h"
#include "printing/ARPDFNOMINA40.h"
#include "printing/ArmaConsultaRecibo.h"
#include "printing/ValoresDocumento.h"
#include "shell/IniciaProyectoImporte.h"
#include "shell/Session.h"

namespace printing {

Impresion& impresion() {
    static Impresion i;
    return i;
}

void AsignaFormatoCliente() {
    const QStringList rfcs =
        platform::Settings::list(QStringLiteral("VELSARIO"), QStringLiteral("RfcsFormatoCliente"));
    shell::session().FormatoCliente = rfcs.contains(shell::session().sRFCRegistrado, Qt::CaseSensitive);
}

QString RfcConGuiones(const QString& rfc) {
    if (rfc.size() == 12) return rfc.mid(0, 3) + u'-' + rfc.mid(3, 6) + u'-' + rfc.mid(9, 3);
    return rfc.mid(0, 4) + u'-' + rfc.mid(4, 6) + u'-' + rfc.mid(10, 3);
}

namespace {

ResultadoImpresion falla(const QString& texto) {
    ResultadoImpresion r;
    r.error = texto;
    return r;
}

}  // namespace

ResultadoImpresion ImprimeReciboNomina(const QString&, const QString& version, const QString& serie,
                                       long long folio, int, const QVariant&, const QVariant&,
                                       bool IsPreview, const QVariant& MustStateOpen) {
    return ImprimeReciboNomina(shell::session().cnBaseDatos, shell::session().FormatoCliente, version,
                               serie, folio, IsPreview, MustStateOpen.toBool());
}

ResultadoImpresion ImprimeReciboNomina(platform::db::Connection& cn, bool formatoCliente,
                                       const QString& version, const QString& serie,
                                       long long folio, bool IsPreview, bool MustStateOpen) {
    const QString serieLimpia = serie.trimmed();
    const QString nombreDocumento = QStringLiteral("%1 %2").arg(serieLimpia).arg(folio);

    // Output folder: needed only when the PDF is written.
    QString ruta;
    {
        auto c = cn.query(QStringLiteral("SELECT RUTA FROM CLAFIEL WHERE SERIE=?"), {serieLimpia});
        if (!c.ok()) return falla(c.error());
        const bool hay = c.next();
        ruta = hay ? c.text(0).trimmed() : QString();
        if (!MustStateOpen && !hay)
            return falla(QStringLiteral("La serie %1 no está registrada en los sellos digitales (CLAFIEL)").arg(serieLimpia));
        if (!MustStateOpen && ruta.isEmpty())
            return falla(QStringLiteral("La serie %1 no tiene carpeta de salida (RUTA)").arg(serieLimpia));
    }
    // The receipt.
    bool cancelada = false;
    QString sucursal, moneda, tipoNomina;
    int relacionados = 0;
    platform::Decimal total;
    {
        auto c = cn.query(QStringLiteral("SELECT CANCELADA,SUCURSAL,TIPONOMINA,COMP_RELACIONADOS,TOTAL,MONEDA "
                                         "FROM NOMINAS WHERE SERIE=? AND FOLIO=?"),
                          {serieLimpia, folio});
        if (!c.ok()) return falla(c.error());
        if (!c.next()) return falla(QStringLiteral("No existe el recibo %1").arg(nombreDocumento));
        cancelada = c.boolean(QStringLiteral("CANCELADA"));
        sucursal = c.text(QStringLiteral("SUCURSAL"));
        tipoNomina = c.text(QStringLiteral("TIPONOMINA")) == QLatin1String("O") ? QStringLiteral("Ordinaria")
                                                                                : QStringLiteral("Extraordinaria");
        relacionados = static_cast<int>(c.integer(QStringLiteral("COMP_RELACIONADOS")));
        total = c.decimal(QStringLiteral("TOTAL"));
        moneda = c.text(QStringLiteral("MONEDA")).trimmed().toUpper();
    }
    // A CFDI 4.0 receipt prints its document as the XML writer loads it.
    std::optional<cfdi::ReciboNomina> documento;
    if (!version.isEmpty()) {
        QString error;
        documento = cfdi::CargaReciboNomina(cn, serie, folio, &error);
        if (!documento) return falla(error);
        total = platform::Decimal::fromText(documento->comprobante.Total);
    }
    QString letra;
    if (moneda == QLatin1String("MXN")) letra = IniciaProyecto::ImporteConLetra(total, QStringLiteral("PESOS"));
    else if (moneda == QLatin1String("USD")) letra = IniciaProyecto::ImporteConLetra(total, QStringLiteral("DOLARES"));
    else if (moneda == QLatin1String("EUR")) letra = IniciaProyecto::ImporteConLetra(total, QStringLiteral("EUROS"));

    // Issuer.
    QString empresa, denominacion, logo, direccion, ciudad, rfcLinea, rfcEmisor;
    {
        auto c = cn.query(QStringLiteral("SELECT * FROM VARSIS"));
        if (!c.ok()) return falla(c.error());
        if (!c.next()) return falla(QStringLiteral("No están registrados los datos de la empresa (VARSIS)"));
        const auto t = [&](const char* col) { return c.text(QString::fromLatin1(col)); };
        empresa = t("EMPRESA");
        denominacion = t("DENOMINACION") == empresa ? QString() : t("DENOMINACION");
        logo = t("LOGOTIPO").trimmed();
        const QString colonia = t("COLONIA");
        // "COL. " only where the colonia does not carry it already.
        direccion = t("DIRECCION") +
                    (colonia.trimmed().startsWith(QStringLiteral("COL."), Qt::CaseInsensitive)
                         ? QStringLiteral(" ") : QStringLiteral(" COL. ")) +
                    colonia;
        ciudad = t("CIUDAD") + u',' + t("ESTADO");
        const QString delegacion = t("DELEGACION");
        if (!delegacion.isEmpty() && delegacion != t("CIUDAD")) ciudad += QStringLiteral(" DELEG. ") + delegacion;
        rfcEmisor = t("RFC").trimmed();
        rfcLinea = QStringLiteral("RFC: ") + RfcConGuiones(t("RFC")) + QStringLiteral(" C.P. ") + t("CP") +
                   QStringLiteral(" TEL:(") + t("LADA") + QStringLiteral(") ") + t("TELEFONO");
    }
    // Branch.
    QString expedido, regimen;
    {
        auto c = cn.query(QStringLiteral("SELECT CIUDAD,ESTADO,REGIMEN FROM SUCURSALES WHERE SUCURSAL=?"), {sucursal});
        if (!c.ok()) return falla(c.error());
        if (!c.next()) return falla(QStringLiteral("No existe la sucursal %1 del recibo %2").arg(sucursal, nombreDocumento));
        expedido = c.text(0) + QStringLiteral(", ") + c.text(1);
        regimen = c.text(2).trimmed();
    }
    // The receipt's rows.
    const Consulta consulta = ArmaConsultaRecibo(cn, serie, folio);
    auto cursor = cn.query(consulta.texto, consulta.valores);
    if (!cursor.ok()) return falla(cursor.error());
    platform::report::Rows filas = platform::report::Rows::fromCursor(cursor);
    if (filas.rows.empty())
        return falla(QStringLiteral("El recibo %1 no tiene datos electrónicos, concepto o sucursal registrados").arg(nombreDocumento));
    if (documento) {
        PonValoresDocumento(documento->comprobante, filas);
        regimen = documento->comprobante.emisor.RegimenFiscal;
    }

    // An empty version is a CFDI 3.3 document.
    std::shared_ptr<LayoutRecibo> layout;
    if (version.isEmpty()) layout = std::make_shared<ARPDFNOMINA>(cn, formatoCliente);
    else layout = std::make_shared<ARPDFNOMINA40>(cn, formatoCliente);
    layout->data = std::move(filas);
    layout->caption = serie + QStringLiteral(" ") + QStringLiteral(" ") + QString::number(folio);
    layout->sSerie = serie;
    layout->lFolio = folio;
    layout->control(QStringLiteral("lblLetra"))->text = letra;
    layout->control(QStringLiteral("txtRegimen"))->text = regimen;
    layout->control(QStringLiteral("txtTiNomi"))->text = tipoNomina;
    const QString logotipo = QDir(QDir(cn.dataFolder()).filePath(QStringLiteral("imagenes"))).filePath(logo);
    platform::report::Control* imagen = layout->control(QStringLiteral("Image2"));
    if (!logo.isEmpty() && QFileInfo(logotipo).isFile()) imagen->picture.load(logotipo);
    imagen->visible = !imagen->picture.isNull();
    layout->IsPreview = IsPreview;
    layout->MustStateOpen = MustStateOpen;
    // The customer's 3.3 layout has no version row.
    if (platform::report::Control* v = layout->control(QStringLiteral("txtVersion")))
        v->text = version.isEmpty() ? QStringLiteral("3.3") : version;
    layout->control(QStringLiteral("Label15"))->text = empresa;
    layout->control(QStringLiteral("Label16"))->text = direccion;
    layout->control(QStringLiteral("Label17"))->text = ciudad;
    layout->control(QStringLiteral("Label39"))->text = denominacion;
    layout->control(QStringLiteral("Label33"))->text = rfcLinea;
    layout->control(QStringLiteral("txtExpedidoEn"))->text = expedido;
    layout->RUTA = ruta;
    layout->rfcEmisor = rfcEmisor;
    layout->ReciboConRelacionados = relacionados;
    // The layout's "CANCELADA" stays only on a cancelled receipt.
    layout->watermark = cancelada ? LayoutRecibo::marcaCancelada() : QImage();

    ResultadoImpresion r;
    QString error;
    if (!layout->run(&error)) return falla(error);
    if (!layout->falla().isEmpty()) return falla(layout->falla());
    r.ok = true;
    r.pdf = MustStateOpen ? QString() : layout->archivoPdf();
    r.reporte = layout;
    if (MustStateOpen && impresion().MuestraVisor) impresion().MuestraVisor(layout);
    return r;
}

}  // namespace printing

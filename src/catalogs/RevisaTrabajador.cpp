// The checks of an employee record, in the order the editor runs them.
#include "catalogs/RevisaTrabajador.h"

#include "catalogs/FormaRFCTrabajador.h"
#include "catalogs/Mod_Catalogos_Nomina.h"
#include "shell/ModEstandarTexto.h"

namespace catalogs {

namespace {

using Mod_Catalogos_Nomina::EsAvisoImportacion;

// The window title a refusal carries unless the check names another; the RFC form check is the one
// that passes its own.
const QString kVelsario = QStringLiteral("VELSARIO");

// Only blanks are trimmed, as the editor's boxes are compared.
QString sinBlancos(const QString& s) {
    // Only U+0020 counts as a blank, unlike QString::trimmed, so tabs and other whitespace stay.
    // For example, "  AB " gives "AB", and a text of blanks alone ends with b meeting e and gives
    // an empty string.
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == u' ') ++b;
    while (e > b && s[e - 1] == u' ') --e;
    return s.mid(b, e - b);
}

// Runs the four groups of checks on one record. Cleaned texts go straight back into the caller's
// record through r_, and the outcome goes into the Revision that rev_ points at while revisa runs.
class Revisor {
public:
    // Holds references only, so the connection and the record must outlive the object;
    // RevisaTrabajador keeps it a temporary within the call.
    Revisor(platform::db::Connection& cn, RegistroTrabajador& r) : cn_(cn), r_(r) {}

    Revision revisa() {
        Revision rev;
        // The helpers write through rev_ into this local; the caller gets a copy of it.
        rev_ = &rev;
        // The && chain stops at the first group that returns false, so later groups neither check
        // nor clean. datosAdicionales' result needs no test: it runs last, and any refusal it
        // makes is already in rev.
        if (datosGenerales() && datosNomina() && datosLaborales()) datosAdicionales();
        return rev;
    }

private:
    // The non-const texto inserts an empty text for a column the record lacks, so reading a column
    // through t can add it to textos.
    QString& t(const char* columna) { return r_.texto(QString::fromLatin1(columna)); }

    // Overwrites any earlier refusal and returns false, so a check can end with return
    // rechaza(...).
    bool rechaza(const char* columna, const QString& mensaje, const QString& titulo = kVelsario) {
        rev_->rechazo = Rechazo{QString::fromLatin1(columna), false, mensaje, titulo};
        return false;
    }

    // A value of blanks alone counts as missing. The refusal carries no message, because
    // requerido=true tells the box to show the editor's own. A pass appends the column to
    // aprobadas.
    bool requerido(const char* columna) {
        if (sinBlancos(t(columna)).isEmpty()) {
            rev_->rechazo = Rechazo{QString::fromLatin1(columna), true, {}, {}};
            return false;
        }
        rev_->aprobadas << QString::fromLatin1(columna);
        return true;
    }

    // FormaRFCValida gets the text as it stands, before any cleaning.
    bool formaRFC(const char* columna) {
        if (!FormaRFCValida(t(columna))) return rechaza(columna, kMensajeFormaRFC, kTituloFormaRFC);
        rev_->aprobadas << QString::fromLatin1(columna);
        return true;
    }

    void limpia(const char* columna) { t(columna) = ModEstandar::LimpiaCadena(t(columna)); }
    // Cleans the text; true when nothing is left of it.
    bool limpiaVacio(const char* columna) {
        limpia(columna);
        return t(columna).isEmpty();
    }

    // Whether `clave` is in the catalogue table; a failing query refuses with its reason.
    bool existe(const char* columna, const QString& tabla, const platform::db::Param& clave,
                const QString& mensaje) {
        // Only the key is bound as a parameter; the table name is joined into the statement text,
        // and the callers below pass fixed names.
        auto c = cn_.query(
            QStringLiteral("SELECT CLAVE FROM ") + tabla + QStringLiteral(" WHERE CLAVE = ?"),
            {clave});
        // A failed query refuses with the connection's error text under the default title.
        if (!c.ok()) return rechaza(columna, c.error());
        // No row back means the key is not in the catalogue.
        if (!c.next()) return rechaza(columna, mensaje);
        return true;
    }

    bool datosGenerales() {
        // NOMBRE and RFC come first, then RFC's form, then the other required columns, so
        // aprobadas lists the columns in that order.
        if (!requerido("NOMBRE") || !requerido("RFC")) return false;
        if (!formaRFC("RFC")) return false;
        for (const char* c :
             {"DIRECCION", "COLONIA", "CIUDAD", "ESTADO", "CP", "PAIS", "NUMEMPLEADO", "CURP"})
            if (!requerido(c)) return false;
        // Cleaning starts only after every required check has passed. CURP is required but is not
        // cleaned here.
        for (const char* c : {"NOMBRE", "DIRECCION", "COLONIA", "CIUDAD", "ESTADO", "CP", "PAIS"})
            limpia(c);
        // A blank payment method is stored as "NO IDENTIFICADO" rather than refused.
        if (sinBlancos(t("METODOPAGO")).isEmpty())
            t("METODOPAGO") = QStringLiteral("NO IDENTIFICADO");
        limpia("METODOPAGO");
        limpia("NUMCTAPAG");
        return true;
    }

    bool datosNomina() {
        if (sinBlancos(t("TIPOREGIMEN")).isEmpty())
            return rechaza("TIPOREGIMEN", QStringLiteral("El Tipo de Regimen es requerido,"));
        const QString periodicidad = sinBlancos(t("PERIODICIDADPAGO"));
        // A text that EsAvisoImportacion accepts is refused just like an empty one.
        if (periodicidad.isEmpty() || EsAvisoImportacion(periodicidad))
            return rechaza("PERIODICIDADPAGO",
                           QStringLiteral("Periodicidad de Pago es requerido,"));
        // The text is cleaned before its length is tested, and an empty result skips the limit
        // because the column is optional. For example, 21 characters left after cleaning refuses.
        if (!limpiaVacio("REGISTROPATRONAL") && t("REGISTROPATRONAL").size() > 20)
            return rechaza("REGISTROPATRONAL",
                           QStringLiteral("Registro Patronal No debe ser Mayor a 20 Caracteres,"));
        // NUMEMPLEADO already passed requerido on its raw text; here the 15-character limit
        // applies to the cleaned text, and an empty result skips it.
        if (!limpiaVacio("NUMEMPLEADO") && t("NUMEMPLEADO").size() > 15)
            return rechaza("NUMEMPLEADO",
                           QStringLiteral("NumEmpleado No debe ser Mayor a 15 Caracteres,"));
        // Trimming first makes section(' ', 0, 0) take the first word, not the empty text before a
        // leading blank.
        t("TIPOREGIMEN") = sinBlancos(t("TIPOREGIMEN"));
        // The key is the first word: the SAT's description of 02 holds "artículo 94", whose
        // digits would otherwise join the key.
        if (!existe("TIPOREGIMEN", QStringLiteral("REGIMENDECONTRATACION"),
                    ModEstandar::ObtenClaveNumerica(t("TIPOREGIMEN").section(u' ', 0, 0)),
                    QStringLiteral("No Corresponde TIPOREGIMEN con el Catalogo del SAT,")))
            return false;
        // Same rule as REGISTROPATRONAL, with a limit of 15 characters.
        if (!limpiaVacio("NUMSEGURIDADSOCIAL") && t("NUMSEGURIDADSOCIAL").size() > 15)
            return rechaza(
                "NUMSEGURIDADSOCIAL",
                QStringLiteral("Numero Seguridad Social No debe ser Mayor a 15 Caracteres,"));
        limpia("DEPARTAMENTO");
        // After cleaning, a CLABE must be exactly 18 characters long, so 17 or 19 refuses. Only
        // the length is tested.
        if (!limpiaVacio("CLABE") && t("CLABE").size() != 18)
            return rechaza("CLABE", QStringLiteral("CLABE InterBancaria Debe ser a 18 Digitos,"));
        return true;
    }

    bool datosLaborales() {
        // Trimmed before the test, so a bank of blanks alone counts as none.
        t("BANCO") = sinBlancos(t("BANCO"));
        if (!t("BANCO").isEmpty()) {
            // The first three characters are the catalogue key. Once the key is found, it replaces
            // the whole text, so only the key is stored.
            const QString clave = t("BANCO").left(3);
            if (!existe(
                    "BANCO", QStringLiteral("BANCOS"), clave,
                    QStringLiteral("No Corresponde la Clave de BANCO con el Catalogo del SAT,")))
                return false;
            t("BANCO") = clave;
        }
        limpia("ANTIGUEDAD");
        limpia("PUESTO");
        if (limpiaVacio("TIPOCONTRATO") || EsAvisoImportacion(t("TIPOCONTRATO")))
            return rechaza("TIPOCONTRATO", QStringLiteral("Debe Indicar el tipo de contrato"));
        // The hint of an empty catalogue is no working day: nothing is stored.
        if (limpiaVacio("TIPOJORNADA") || EsAvisoImportacion(t("TIPOJORNADA")))
            t("TIPOJORNADA").clear();
        // Tested again, now on the cleaned text: datosNomina only trimmed it, and cleaning can
        // still empty it.
        if (limpiaVacio("PERIODICIDADPAGO") || EsAvisoImportacion(t("PERIODICIDADPAGO")))
            return rechaza("PERIODICIDADPAGO",
                           QStringLiteral("Debe Ingresar la Periodicidad de Pago,"));
        // The limit applies after cleaning, so 101 characters refuses.
        if (t("PERIODICIDADPAGO").size() > 100)
            return rechaza(
                "PERIODICIDADPAGO",
                QStringLiteral("Periodicidad de Pago de No debe de Ser Mayor a 100 Caracteres,"));
        t("RIESGOPUESTO") = sinBlancos(t("RIESGOPUESTO"));
        if (!t("RIESGOPUESTO").isEmpty()) {
            // Only the first word is the key; for example, "5 text" gives "5".
            const QString clave = sinBlancos(t("RIESGOPUESTO").section(u' ', 0, 0));
            const QString mensaje =
                QStringLiteral("No Corresponde la Clave de RIESGOPUESTO con el Catalogo del SAT,");
            // The catalogue's keys are whole numbers: any other text is in no row of it.
            bool numero = false;
            // toInt reads "05" as 5, and the lookup uses the number, while the stored text stays
            // "05".
            const int valor = clave.toInt(&numero);
            // A first word that is not a whole number refuses with the catalogue message, without
            // any query.
            if (!numero) return rechaza("RIESGOPUESTO", mensaje);
            if (!existe("RIESGOPUESTO", QStringLiteral("RIESGOPUESTO"), valor, mensaje))
                return false;
            // The stored value becomes the key alone; the description is dropped.
            t("RIESGOPUESTO") = clave;
        }
        return true;
    }

    bool datosAdicionales() {
        // Emptiness is tested on the text as typed, without trimming.
        if (!t("RFCLABORA").isEmpty()) {
            if (!formaRFC("RFCLABORA")) return false;
            limpia("RFCLABORA");
            // QMap::value gives an empty optional for an absent column, so a missing column and an
            // empty box refuse alike.
            const auto porcentaje = r_.numeros.value(QStringLiteral("PORCENTAJETIEMPO"));
            if (!porcentaje)
                return rechaza("PORCENTAJETIEMPO",
                               QStringLiteral("Debe Indicar el Porcentaje de Tiempo,"));
            // Counts every character of the text that toString gives, not only digits.
            if (porcentaje->toString().size() > 7)
                return rechaza(
                    "PORCENTAJETIEMPO",
                    QStringLiteral("Porcentaje de Tiempo de No debe de Ser Mayor a 7 Digitos,"));
        }
        limpia("SINDICALIZADO");
        limpia("CLAVEENTFED");
        // After cleaning, exactly 2 characters; both "Sí" and "No", the editor's entries, have 2.
        if (t("SINDICALIZADO").size() != 2)
            return rechaza("SINDICALIZADO",
                           QStringLiteral("Solo es permitido 2 Caracteres en este campo"));
        // Two or three characters pass; for example, "A" or "ABCD" refuses.
        const auto clave = t("CLAVEENTFED").size();
        if (clave > 3 || clave < 2)
            return rechaza("CLAVEENTFED",
                           QStringLiteral("Solo es permitido de 2 a 3 Caracteres en este campo"));
        return true;
    }

    platform::db::Connection& cn_;
    RegistroTrabajador& r_;
    // Set only while revisa runs; every helper writes through it.
    Revision* rev_ = nullptr;
};

}  // namespace

// A new Revisor for each call, so no state carries from one record to the next.
Revision RevisaTrabajador(platform::db::Connection& cn, RegistroTrabajador& r) {
    return Revisor(cn, r).revisa();
}

}  // namespace catalogs

// Saving a captured payroll receipt in one transaction.
#include "payroll/GuardaNomina.h"

#include "cfdi/CfdiValores.h"
#include "payroll/TotalesGuardados.h"
#include "platform/Clock.h"
#include "shell/ModEstandarTexto.h"

namespace payroll {

namespace db = platform::db;

namespace {

// Turns an empty capture box into a bound NULL and a filled one into its value, so an optional
// decimal column is NULL exactly when the box was left without a value.
db::Param opcional(const std::optional<Decimal>& v) {
    return v ? db::Param(*v) : db::Param(nullptr);
}

// One INSERT naming its columns; the table and column names are fixed strings of this file.
class Insercion {
public:
    // Keeps a reference to the connection, so an Insercion must not outlive `cn`; `error` may be
    // null, and then failures are reported only through the return value.
    Insercion(db::Connection& cn, QString* error) : cn_(cn), error_(error) {}
    // Builds the column list and one "?" per value in the same order, so the i-th placeholder
    // binds the i-th parameter; for example {{"FOLIO", 7}, {"SERIE", "A"}} on T gives "INSERT INTO
    // T (FOLIO, SERIE) VALUES (?, ?)" with 7 and "A" bound. Only the table and column names are
    // spliced into the text; every value is bound.
    bool operator()(const QString& tabla,
                    const std::vector<std::pair<const char*, db::Param>>& valores) {
        QStringList columnas, marcas;
        db::Params params;
        params.reserve(valores.size());
        for (const auto& [c, v] : valores) {
            columnas << QLatin1String(c);
            marcas << QStringLiteral("?");
            params.push_back(v);
        }
        // On success nothing is written to `error`; on failure the connection's last error is
        // copied there and false is returned, leaving any undo to the caller's transaction.
        if (cn_.exec(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                         .arg(tabla, columnas.join(QStringLiteral(", ")),
                              marcas.join(QStringLiteral(", "))),
                     params))
            return true;
        if (error_) *error_ = cn_.lastError();
        return false;
    }

private:
    db::Connection& cn_;
    QString* error_;
};

// Issuer data taken from the system settings table, stored on the receipt as CURPEMI, RFCPORIEMI,
// ORIRECEMI and MOREPREMI.
struct DatosEmisor {
    QString curp, rfcPatronOrigen, origenRecurso;
    Decimal montoRecursoPropio;
};

// Returns nullopt only when the query itself fails; an empty VARSIS table still yields a
// DatosEmisor with empty strings and a default-constructed amount.
std::optional<DatosEmisor> leeEmisor(db::Connection& cn, QString* error) {
    auto c =
        cn.query(QStringLiteral("SELECT CURP, RFCPATRONORIGEN, ORIGENRECURSO, "
                                "MONTORECURSOPROPIO FROM VARSIS LIMIT 1"));
    if (!c.ok()) {
        if (error) *error = c.error();
        return std::nullopt;
    }
    DatosEmisor e;
    if (c.next()) {
        e.curp = c.text(0).trimmed();
        e.rfcPatronOrigen = c.text(1).trimmed();
        e.origenRecurso = c.text(2).trimmed();
        // The amount is read by column name while the texts are read by position, so the SELECT
        // order matters only for the first three columns.
        e.montoRecursoPropio = c.decimal(QStringLiteral("MONTORECURSOPROPIO"));
    }
    return e;
}

// The key is the first space-separated word of the trimmed text; for example "X01 Descripción"
// gives "X01", a text without a space is returned whole, and an empty text gives an empty key.
QString claveUso(const QString& texto) {
    const QString t = texto.trimmed();
    return t.section(QLatin1Char(' '), 0, 0).trimmed();
}

// Writes the header, its single concept and every detail row, stopping at the first failed insert
// with `error` set; it neither commits nor rolls back, so rows already written are undone only by
// the caller's transaction.
bool escribe(db::Connection& cn, const QString& serie, long long folio, const EncabezadoCaptura& e,
             const CapturaNomina& c, const DatosEmisor& emisor, const QString& usuario,
             const QString& equipo, QString* error) {
    Insercion inserta(cn, error);
    // Read once, so every FECHA and CUANDO written for this receipt derives from the same instant.
    const QDateTime ahora = platform::Clock::now();
    // For example perceptions of 5000 and other payments of 200 give 5200, used as the header's
    // SUBTOTAL and as the concept's PRECIO and IMPORTE until AsientaTotalesDelXml rewrites them
    // from the XML.
    const Decimal subtotal = e.TotalPercepciones + e.TotalOtrosPagos;
    // Keeps the first letter of the cleaned text, uppercased; "Ordinaria" becomes "O" and an empty
    // text stays empty.
    const QString tipoNomina = ModEstandar::LimpiaCadena(e.TipoNomina).left(1).toUpper();
    // Besides the captured fields, several columns are fixed here (METODOPAGO, VERSIONCFDI,
    // REGIMENFISCALRECEPTOR, EXPORTACION and the zero tax columns), FOLIOANTERIOR and
    // SERIEANTERIOR repeat this receipt's own folio and series, and FECHA is 120 seconds before
    // CUANDO.
    if (!inserta(
            QStringLiteral("NOMINAS"),
            {{"CANCELADA", 0},
             {"SUCURSAL", e.SUCURSAL},
             {"FOLIO", folio},
             {"SERIE", serie},
             {"NOMBRE", e.NOMBRE},
             {"RFC", e.RFC},
             {"DIRECCION", e.DIRECCION},
             {"COLONIA", e.COLONIA},
             {"CIUDAD", e.CIUDAD},
             {"DELEGACION", e.DELEGACION},
             {"CP", e.CP},
             {"ESTADO", e.ESTADO},
             {"PAIS", e.PAIS},
             {"CORREO", e.CORREO},
             {"OBSERVACIONES", e.OBSERVACIONES},
             {"MONEDA", e.MONEDA},
             {"TIPOCAMBIO", opcional(e.TIPOCAMBIO)},
             {"TOTAL", e.TOTAL},
             {"SUBTOTAL", subtotal},
             {"DESCUENTO", e.TotalDeducciones},
             {"MOTIVODESCUENTO", e.MOTIVODESCUENTO},
             {"TOTALGRAVADOPERCEPCIONES", e.TOTALGRAVADOPERCEPCIONES},
             {"TOTALEXENTOPERCEPCIONES", e.TOTALEXENTOPERCEPCIONES},
             {"TOTALGRAVADODEDUCCIONES", 0},
             {"TOTALEXENTODEDUCCIONES", 0},
             {"TOTALIMPUESTO", 0},
             {"PORCENTAJEIVA", 0},
             {"IMPORTERETIVA", 0},
             {"PORCENTAJERETIVA", 0},
             {"CONCEPTORETIVA", QString()},
             {"IMPORTERETISR", e.IMPORTERETISR},
             {"PORCENTAJERETISR", 0},
             {"CONCEPTORETISR", e.CONCEPTORETISR},
             {"TOTALCONLETRA", e.TOTALCONLETRA},
             {"METODOPAGO", "PUE"},
             {"LUGAREXPEDICION", e.LUGAREXPEDICION},
             {"REGIMEN", e.REGIMEN},
             {"NUMCTAPAG", e.NUMCTAPAG},
             {"REGISTROPATRONAL", e.REGISTROPATRONAL},
             {"NUMEMPLEADO", e.NUMEMPLEADO},
             {"CURP", e.CURP},
             {"TIPOREGIMEN", e.TIPOREGIMEN},
             {"NUMSEGURIDADSOCIAL", e.NUMSEGURIDADSOCIAL},
             {"FECHAPAGO", e.FECHAPAGO},
             {"FECHAINICIALPAGO", e.FECHAINICIALPAGO},
             {"FECHAFINALPAGO", e.FECHAFINALPAGO},
             {"NUMDIASPAGADOS", opcional(e.NUMDIASPAGADOS)},
             {"DEPARTAMENTO", e.DEPARTAMENTO},
             {"CLABE", e.CLABE},
             {"BANCO", e.BANCO},
             {"FECHAINICIORELLABORAL",
              e.FECHAINICIORELLABORAL ? db::Param(*e.FECHAINICIORELLABORAL) : db::Param(nullptr)},
             {"ANTIGUEDAD", e.ANTIGUEDAD.trimmed()},
             {"PUESTO", e.PUESTO.trimmed()},
             {"TIPOCONTRATO", e.TIPOCONTRATO.trimmed()},
             {"TIPOJORNADA", e.TIPOJORNADA.trimmed()},
             {"PERIODICIDADPAGO", e.PERIODICIDADPAGO.trimmed()},
             {"SALARIOBASECOTAPOR", opcional(e.SALARIOBASECOTAPOR)},
             {"RIESGOPUESTO", e.RIESGOPUESTO.trimmed()},
             {"SALARIODIARIOINTEGRADO", opcional(e.SALARIODIARIOINTEGRADO)},
             {"FOLIOANTERIOR", folio},
             {"SERIEANTERIOR", serie.trimmed()},
             {"FECHA", ahora.addSecs(-120)},
             {"GENNOMINA", "S"},
             {"QUE", "A"},
             {"QUIEN", usuario},
             {"CUANDO", ahora},
             {"DONDE", equipo},
             {"TIPONOMINA", tipoNomina},
             {"SINDICALIZADO", e.SINDICALIZADO},
             {"CLAVEENTFED", e.CLAVEENTFED},
             {"RFCLABORA", e.RFCLABORA},
             {"PORCENTAJETIEMPO", opcional(e.PORCENTAJETIEMPO)},
             {"TOTALPERCEPCIONES", e.TotalPercepciones},
             {"TOTALDEDUCCIONES", e.TotalDeducciones},
             {"TOTALOTROSPAGOS", e.TotalOtrosPagos},
             {"TOTALSUELDOS", c.TotSueld()},
             {"TOTALSEPARACIONINDEM", c.TotSepIndem()},
             {"TOTALJUBILACIONRET", c.TotJubPenRet()},
             {"TOTALOTRASDEDUCCIONES", c.TotOtDeducciones()},
             {"TOTALIMPRETENIDOS", c.TotImpRetenidos()},
             {"CURPEMI", emisor.curp},
             {"RFCPORIEMI", emisor.rfcPatronOrigen},
             {"ORIRECEMI", emisor.origenRecurso},
             {"MOREPREMI", emisor.montoRecursoPropio},
             {"USOCFDI", claveUso(e.UsoCfdi)},
             {"COMP_RELACIONADOS", e.COMP_RELACIONADOS ? 1 : 0},
             {"VERSIONCFDI", "4.0"},
             {"REGIMENFISCALRECEPTOR", "605"},
             {"EXPORTACION", "01"}}))
        return false;
    // One concept line, PARTIDA 1 with quantity 1, whose price and amount are both the subtotal.
    if (!inserta(QStringLiteral("DETNOMINA"), {{"FOLIO", folio},
                                               {"SERIE", serie},
                                               {"PARTIDA", 1},
                                               {"ARTICULO", "84111505"},
                                               {"DESCRIPCION", QStringLiteral("Pago de nómina")},
                                               {"CANTIDAD", 1},
                                               {"UNIDAD", "ACT"},
                                               {"PRECIO", subtotal},
                                               {"IMPUESTO", 0},
                                               {"DESCUENTOART", 0},
                                               {"IMPORTE", subtotal},
                                               {"QUE", "A"},
                                               {"QUIEN", usuario},
                                               {"CUANDO", ahora},
                                               {"DONDE", equipo},
                                               {"OBJETOIMP", "01"}}))
        return false;

    // A share row is written just before the 045 line that owns it; rows are numbered in the
    // order of their lines.
    int n = 0;
    // For a line whose trimmed key equals Claves::Acciones, AccionDe gives the index of its share
    // row or a negative value; share rows get their own running number n. For example share lines
    // at positions 2 and 5 give share rows 1 and 2 with PARTIDAPADRE 2 and 5.
    for (int i = 0; i < c.partidaPercepciones(); ++i) {
        const PartidaPercepcion& p = c.ArregloPercepciones[i];
        // Any other key gives -1, so no share row is written for it.
        const int fila = p.CLAVE.trimmed() == Claves::Acciones ? c.AccionDe(p.id) : -1;
        if (fila >= 0) {
            // The index from AccionDe is used unchecked, so it must lie within
            // ArregloAccionesTitulos.
            const PartidaAccionTitulo& a = c.ArregloAccionesTitulos[size_t(fila)];
            ++n;
            if (!inserta(QStringLiteral("DETNOMINAACCIONESOTITULOS"),
                         {{"FOLIO", folio},
                          {"SERIE", serie},
                          {"PARTIDA", n},
                          {"VALORMERCADO", a.VALORMERCADO},
                          {"PRECIOALOTORGARSE", a.PRECIOALOTORGARSE},
                          {"PARTIDAPADRE", i + 1}}))
                return false;
        }
        // Perception lines are numbered 1-based in capture order, the same number their share row
        // names as its parent.
        if (!inserta(QStringLiteral("DETNOMINAPERCEPCIONES"),
                     {{"FOLIO", folio},
                      {"SERIE", serie},
                      {"PARTIDA", i + 1},
                      {"TIPO", p.TIPO},
                      {"CLAVE", p.CLAVE},
                      {"CONCEPTO", p.CONCEPTO.trimmed()},
                      {"IMPORTEGRAVADO", p.IMPORTEGRAVADO},
                      {"IMPORTEEXENTO", p.IMPORTEEXENTO},
                      {"TOTALSUELDOS", p.TOTALSUELDOS},
                      {"TOTALSEPARACIONINDEMNIZACION", p.TOTALSEPARACIONINDEMNIZACION},
                      {"TOTALJUBILACIONPENSIONRETIRO", p.TOTALJUBILACIONPENSIONRETIRO}}))
            return false;
    }
    // Deductions, incapacities and overtime each number their rows 1-based in capture order,
    // independently of one another.
    for (int i = 0; i < c.partidaDeducciones(); ++i) {
        const PartidaDeduccion& d = c.ArregloDeducciones[i];
        if (!inserta(QStringLiteral("DETNOMINADEDUCCIONES"),
                     {{"FOLIO", folio},
                      {"SERIE", serie},
                      {"PARTIDA", i + 1},
                      {"TIPO", d.TIPO},
                      {"CLAVE", d.CLAVE},
                      {"CONCEPTO", d.CONCEPTO.trimmed()},
                      {"IMPORTEGRAVADO", d.IMPORTEGRAVADO},
                      {"IMPORTEEXENTO", d.IMPORTEEXENTO},
                      {"TOTALOTRASDEDUCCIONES", d.TOTALOTRASDEDUCCIONES},
                      {"TOTALIMPUESTOSRETENIDOS", d.TOTALIMPUESTOSRETENIDOS}}))
            return false;
    }
    for (int i = 0; i < c.partidaIncapacidad(); ++i) {
        const PartidaIncapacidad& x = c.ArregloIncapacidades[i];
        if (!inserta(QStringLiteral("DETNOMINAINCAPACIDAD"),
                     {{"FOLIO", folio},
                      {"SERIE", serie},
                      {"PARTIDA", i + 1},
                      {"DIASINCAPACIDAD", x.DIASINCAPACIDAD},
                      {"TIPOINCAPACIDAD", x.TIPOINCAPACIDAD},
                      {"DESCUENTO", x.DESCUENTO}}))
            return false;
    }
    // An overtime row without a parent line stores PARTIDAPADRE as NULL.
    for (int i = 0; i < c.partidaHorasExtra(); ++i) {
        const PartidaHorasExtra& h = c.ArregloHorasExtra[i];
        if (!inserta(QStringLiteral("DETNOMINAHORASEXTRA"),
                     {{"FOLIO", folio},
                      {"SERIE", serie},
                      {"PARTIDA", i + 1},
                      {"DIAS", h.DIAS},
                      {"TIPOHORAS", h.TIPOHORAS},
                      {"HORASEXTRA", h.HORASEXTRA},
                      {"IMPORTEPAGADO", h.IMPORTEPAGADO},
                      {"PARTIDAPADRE",
                       h.PARTIDAPADRE ? db::Param(*h.PARTIDAPADRE) : db::Param(nullptr)}}))
            return false;
    }
    // Each 002 line's own subsidy row and each 004 line's own compensation row, just before it.
    int s = 0, k = 0;
    // Subsidy rows count with `s` and compensation rows with `k`, each among its own kind; for
    // example subsidy lines at positions 1 and 3 and a compensation line at 2 give subsidy rows 1
    // and 2 with parents 1 and 3, and compensation row 1 with parent 2.
    for (int i = 0; i < c.partidaOtrosPagos(); ++i) {
        const PartidaOtroPago& o = c.ArregloOtrosPagos[i];
        // The key is trimmed only for this comparison; the stored CLAVE below is written as
        // captured.
        const QString clave = o.CLAVE.trimmed();
        if (clave == Claves::Subsidio) {
            // A negative index means this line has no subsidy row, but the other-payment line
            // itself is still written.
            if (const int fila = c.SubsidioDe(o.id); fila >= 0) {
                const PartidaSubsidio& x = c.ArregloSubsidioCausado[size_t(fila)];
                ++s;
                if (!inserta(QStringLiteral("DETNOMINASUBSIDIOALEMPLEO"),
                             {{"FOLIO", folio},
                              {"SERIE", serie},
                              {"PARTIDA", s},
                              {"PARTIDAPADRE", i + 1},
                              {"TIPOOTROPAGO", x.TIPOOTROPAGO},
                              {"SUBSIDIOCAUSADO", x.SUBSIDIOCAUSADO}}))
                    return false;
            }
        } else if (clave == Claves::Compensacion) {
            if (const int fila = c.CompensacionDe(o.id); fila >= 0) {
                const PartidaCompensacion& x = c.ArregloCompensaciones[size_t(fila)];
                ++k;
                if (!inserta(QStringLiteral("DETNOMINACOMPENSACIONES"),
                             {{"FOLIO", folio},
                              {"SERIE", serie},
                              {"PARTIDA", k},
                              {"TIPOOTROPAGO", x.TIPOOTROPAGO},
                              {"PARTIDAPADRE", i + 1},
                              {"SALDOAFAVOR", x.SALDOAFAVOR},
                              {"ANIO", x.ANIO ? db::Param(*x.ANIO) : db::Param(nullptr)},
                              {"REMANENTESALFAV", x.REMANENTESALFAV}}))
                    return false;
            }
        }
        // Written after any subsidy or compensation row that belongs to it, with PARTIDA i + 1
        // matching that row's PARTIDAPADRE.
        if (!inserta(QStringLiteral("DETNOMINAPERCEPCIONESOTROSPAGOS"),
                     {{"FOLIO", folio},
                      {"SERIE", serie},
                      {"PARTIDA", i + 1},
                      {"TIPOOTROPAGO", o.TIPOOTROPAGO},
                      {"CLAVE", o.CLAVE},
                      {"CONCEPTO", o.CONCEPTO},
                      {"IMPORTE", o.IMPORTE}}))
            return false;
    }
    // At most one retirement row, PARTIDA 1, written only when valjubila passes EsJubilacion; the
    // five boxes map in array order to the five columns, and an empty box stores NULL.
    const QString jubila = c.valjubila();
    if (Claves::EsJubilacion(jubila) &&
        !inserta(QStringLiteral("DETNOMINAPERCEPCIONESJUBILACION"),
                 {{"FOLIO", folio},
                  {"SERIE", serie},
                  {"PARTIDA", 1},
                  {"TOTALUNAEXHIBICION", opcional(e.Jubilacion[0])},
                  {"TOTALPARCIALIDAD", opcional(e.Jubilacion[1])},
                  {"MONTODIARIO", opcional(e.Jubilacion[2])},
                  {"INGRESOACUMULABLE", opcional(e.Jubilacion[3])},
                  {"INGRESONOACUMULABLE", opcional(e.Jubilacion[4])}}))
        return false;
    // Likewise at most one severance row, decided by valindem and EsSeparacion, with the five
    // severance boxes in array order.
    const QString indem = c.valindem();
    if (Claves::EsSeparacion(indem) &&
        !inserta(QStringLiteral("DETNOMINAPERCEPCIONESSEPARACIONINDEMNIZACION"),
                 {{"FOLIO", folio},
                  {"SERIE", serie},
                  {"PARTIDA", 1},
                  {"TOTALPAGADO", opcional(e.Indemnizacion[0])},
                  {"NUMANIOSSERVICIO", opcional(e.Indemnizacion[1])},
                  {"ULTIMOSUELDOMENSORD", opcional(e.Indemnizacion[2])},
                  {"INGRESOACUMULABLE", opcional(e.Indemnizacion[3])},
                  {"INGRESONOACUMULABLE", opcional(e.Indemnizacion[4])}}))
        return false;
    // One row per UUID in the list, each with relation type "04" and dated with the save's
    // instant; the list is written as it stands.
    for (const QString& uuid : c.Relacionados)
        if (!inserta(QStringLiteral("COMP_RELACIONADOS"), {{"FOLIO", folio},
                                                           {"SERIE", serie},
                                                           {"TIPORELACION", "04"},
                                                           {"UUID", uuid},
                                                           {"FECHA", ahora}}))
            return false;
    return true;
}

// The commit's answer was lost with the server's session: the folio was this transaction's
// until then, so a row of it with the receipt's worker, total, user and computer is this save.
void buscaGuardado(db::Connection& cn, const QString& serie, const EncabezadoCaptura& e,
                   const QString& usuario, const QString& equipo, ResultadoGuardado& r) {
    // Looks up the folio that this save had taken, in the same series.
    auto c =
        cn.query(QStringLiteral(
                     "SELECT RFC, TOTAL, QUIEN, DONDE FROM NOMINAS WHERE SERIE = ? AND FOLIO = ?"),
                 {serie, r.folio});
    // When even the lookup fails, the outcome is unknown: the message names the series and folio,
    // asks for a check before capturing again, adds the last line of the lookup's error and leaves
    // r.ok false.
    if (!c.ok()) {
        r.error = QStringLiteral(
                      "No se sabe si el recibo %1%2 quedó guardado: se perdió la conexión con el "
                      "servidor al "
                      "guardarlo. Revíselo en Documentos antes de capturarlo de nuevo.\n")
                      .arg(serie)
                      .arg(r.folio) +
                  c.error().section(QLatin1Char('\n'), -1);
        return;
    }
    // The row counts as this save only when it exists and its trimmed RFC (compared
    // case-insensitively), its TOTAL, its QUIEN and its DONDE all match this receipt and caller.
    if (c.next() && c.text(0).trimmed().compare(e.RFC.trimmed(), Qt::CaseInsensitive) == 0 &&
        c.decimal(QStringLiteral("TOTAL")) == e.TOTAL && c.text(2).trimmed() == usuario.trimmed() &&
        c.text(3).trimmed() == equipo.trimmed()) {
        // Clears the commit error that GuardaNomina had already placed in r.error.
        r.ok = true;
        r.error.clear();
        return;
    }
    // Keeps the last line of the commit error that is already in r.error and states that the
    // receipt was not saved.
    r.error = QStringLiteral(
                  "No se guardó el recibo: se perdió la conexión con el servidor antes de "
                  "confirmarlo.\n") +
              r.error.section(QLatin1Char('\n'), -1);
}

// The receiver's name is sealed as stored: one with a character XML cannot carry (a control
// character, a lone surrogate, U+FFFE, U+FFFF) is refused before anything is stored, as the
// imports refuse it, rather than sealed with the character dropped or replaced.
QString nombreNoSellable(const QString& nombre) {
    // If filtering leaves the whole name unchanged, there is nothing to refuse; otherwise the scan
    // below finds the first offending character.
    if (cfdi::values::xmlCharactersOnly(nombre) == nombre) return {};
    for (qsizetype i = 0; i < nombre.size(); ++i) {
        // A high surrogate followed by a low one is taken as one unit, so a valid pair is not
        // reported; the i++ inside mid skips the low half.
        const QString uno =
            nombre[i].isHighSurrogate() && i + 1 < nombre.size() && nombre[i + 1].isLowSurrogate()
                ? nombre.mid(i++, 2)
                : nombre.mid(i, 1);
        // The first unit that the filter changes is reported by its first UTF-16 code unit in
        // uppercase hex padded to four digits; for example a character 0x1 is shown as U+0001, and
        // a lone surrogate shows the surrogate's own code.
        if (cfdi::values::xmlCharactersOnly(uno) != uno)
            return QStringLiteral(
                       "El nombre del receptor lleva el carácter U+%1, que un CFDI no puede "
                       "llevar; corríjalo antes de guardar el recibo.")
                .arg(QString::number(uno[0].unicode(), 16).toUpper().rightJustified(4, u'0'));
    }
    // Reached when no single unit is changed although the whole name was; the name is then
    // accepted.
    return {};
}

}  // namespace

// Each step runs only if the ones before it succeeded: the name check, the transaction, the folio,
// the issuer, the rows, the totals and finally the commit. Every return before the commit leaves
// the transaction uncommitted and r.ok false.
ResultadoGuardado GuardaNomina(db::Connection& cn, const QString& serie, const EncabezadoCaptura& e,
                               const CapturaNomina& c, const QString& usuario,
                               const QString& equipo) {
    ResultadoGuardado r;
    // Checked before the transaction opens, so a refused name takes no folio and starts no
    // transaction.
    r.error = nombreNoSellable(e.NOMBRE);
    if (!r.error.isEmpty()) return r;
    db::Transaction tx(cn);
    if (!tx.ok()) {
        r.error = cn.lastError();
        return r;
    }
    // Called after the transaction opens, so taking the folio is part of the same transaction as
    // the rows that use it.
    const auto folio = traefolio(cn, e.Documento, e.SUCURSAL, serie, &r.error);
    if (!folio) return r;
    // Copied before the zero check, so the caller learns the document tables even when the series
    // has no folio.
    r.tablas = folio->tablas;
    if (folio->folio == 0) return r;  // traefolio has said why
    r.folio = folio->folio;
    const auto emisor = leeEmisor(cn, &r.error);
    if (!emisor) return r;
    if (!escribe(cn, serie, r.folio, e, c, *emisor, usuario, equipo, &r.error)) return r;
    // Must follow escribe, because it reloads this very receipt from the rows just written and
    // rewrites the totals; an empty message means success.
    r.error = AsientaTotalesDelXml(cn, serie, r.folio);
    if (!r.error.isEmpty()) return r;
    // When the commit's outcome is unknown, buscaGuardado reads the folio back and may still set
    // r.ok; on any other commit failure the connection's error is returned as is.
    if (!tx.commit()) {
        r.error = cn.lastError();
        if (cn.commitUnknown()) buscaGuardado(cn, serie, e, usuario, equipo, r);
        return r;
    }
    r.ok = true;
    return r;
}

}  // namespace payroll

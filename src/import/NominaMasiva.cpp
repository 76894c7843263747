// The staged payroll receipt editors' statements and checks.
#include "import/NominaMasiva.h"

namespace import::masivo {

namespace {

// Turns an optional amount into the bound text: a number that was never entered goes to the
// database as "0", and any other value as the decimal's own string form.
QVariant numero(const std::optional<Decimal>& d) { return d ? d->toString() : QStringLiteral("0"); }

}  // namespace

// Reads the first row that matches. `error` is written only when the query fails, and it must then
// point to a string. A row that is simply missing leaves it untouched.
std::optional<DatosPersonales> CargaDatosPersonales(platform::db::Connection& db,
                                                    const QString& serie, int folio,
                                                    QString* error) {
    auto c = db.query(QStringLiteral("SELECT * FROM TEMPNOMINAS WHERE SERIE = ? AND FOLIO = ?"),
                      {serie, folio});
    if (!c.ok()) {
        *error = c.error();
        return std::nullopt;
    }
    if (!c.next()) return std::nullopt;
    DatosPersonales d;
    // Reads a column as text by its name.
    const auto t = [&](const char* n) { return c.text(QString::fromLatin1(n)); };
    // Reads a numeric column. A NULL there stays nullopt, so the editor can tell an empty box from
    // a stored 0.
    const auto n = [&](const char* n) -> std::optional<Decimal> {
        const QString k = QString::fromLatin1(n);
        if (c.isNull(k)) return std::nullopt;
        return c.decimal(k);
    };
    d.nombre = t("NOMBRE");
    d.rfc = t("RFC");
    d.direccion = t("DIRECCION");
    d.colonia = t("COLONIA");
    d.ciudad = t("CIUDAD");
    d.delegacion = t("DELEGACION");
    d.estado = t("ESTADO");
    d.pais = t("PAIS");
    d.cp = t("CP");
    d.correo = t("CORREO");
    d.numempleado = t("NUMEMPLEADO");
    d.curp = t("CURP");
    d.numseguridadsocial = t("NUMSEGURIDADSOCIAL");
    d.numdiaspagados = n("NUMDIASPAGADOS");
    d.departamento = t("DEPARTAMENTO");
    d.antiguedad = t("ANTIGUEDAD");
    d.puesto = t("PUESTO");
    d.salariobase = n("SALARIOBASECOTAPOR");
    d.salariodiario = n("SALARIODIARIOINTEGRADO");
    d.sindicalizado = t("SINDICALIZADO");
    d.metodopago = t("METODOPAGO");
    d.tipojornada = t("TIPOJORNADA");
    d.tipocontrato = t("TIPOCONTRATO");
    d.periodicidadpago = t("PERIODICIDADPAGO");
    d.riesgopuesto = t("RIESGOPUESTO");
    d.banco = t("BANCO");
    // Only the first ten characters are parsed, so a stored time part is dropped: "2020-03-15
    // 00:00:00" gives 15 March 2020. Text in any other layout gives an invalid QDate.
    d.fechainiciorellaboral =
        QDate::fromString(t("FECHAINICIORELLABORAL").left(10), QStringLiteral("yyyy-MM-dd"));
    d.claveentfed = t("CLAVEENTFED");
    d.rfclabora = t("RFCLABORA");
    d.porcentajetiempo = n("PORCENTAJETIEMPO");
    d.usocfdi = t("USOCFDI");
    d.tiporegimen = t("TIPOREGIMEN");
    // The flag is true only for a non-null value that equals 1 exactly. NULL, 0 or 2 all give
    // false.
    d.relacionados =
        !c.isNull(QStringLiteral("COMP_RELACIONADOS")) && c.integer("COMP_RELACIONADOS") == 1;
    return d;
}

// Reads the employer's origin data from VARSIS and then writes it into the receipt's row together
// with the editor's fields. When VARSIS has no row, the origin texts are bound empty and the
// amount as a default Decimal. `error` must point to a string whenever a query fails.
bool GuardaDatosPersonales(platform::db::Connection& db, const QString& serie, int folio,
                           const DatosPersonales& d, QString* error) {
    QString rfcOrigen, origen;
    Decimal monto;
    auto v = db.query(
        QStringLiteral("SELECT RFCPATRONORIGEN, ORIGENRECURSO, MONTORECURSOPROPIO FROM VARSIS"));
    if (!v.ok()) {
        *error = v.error();
        return false;
    }
    if (v.next()) {
        rfcOrigen = v.text(QStringLiteral("RFCPATRONORIGEN"));
        origen = v.text(QStringLiteral("ORIGENRECURSO"));
        monto = v.decimal(QStringLiteral("MONTORECURSOPROPIO"));
    }
    // Drops the VARSIS cursor before the update runs on the same connection.
    v = {};
    // A missing percentage becomes 0, and so does any value that is not above 0. For example, -5
    // is saved as 0 and 50 stays 50.
    Decimal porcentaje = d.porcentajetiempo.value_or(Decimal());
    if (!(Decimal() < porcentaje)) porcentaje = Decimal();
    const bool ok = db.exec(
        QStringLiteral(
            "UPDATE TEMPNOMINAS SET NOMBRE=?, RFC=?, DIRECCION=?, COLONIA=?, CIUDAD=?, "
            "DELEGACION=?, "
            "ESTADO=?, PAIS=?, CP=?, CORREO=?, NUMEMPLEADO=?, CURP=?, NUMSEGURIDADSOCIAL=?, "
            "NUMDIASPAGADOS=?, DEPARTAMENTO=?, ANTIGUEDAD=?, PUESTO=?, SALARIOBASECOTAPOR=?, "
            "SALARIODIARIOINTEGRADO=?, SINDICALIZADO=?, METODOPAGO=?, TIPOJORNADA=?, "
            "TIPOCONTRATO=?, "
            "PERIODICIDADPAGO=?, RIESGOPUESTO=?, BANCO=?, FECHAINICIORELLABORAL=?, CLAVEENTFED=?, "
            "RFCLABORA=?, PORCENTAJETIEMPO=?, RFCPORIEMI=?, ORIRECEMI=?, MOREPREMI=?, USOCFDI=?, "
            "COMP_RELACIONADOS=? WHERE SERIE=? AND FOLIO=?"),
        {d.nombre,
         d.rfc,
         d.direccion,
         d.colonia,
         d.ciudad,
         d.delegacion,
         d.estado,
         d.pais,
         d.cp,
         d.correo,
         d.numempleado,
         d.curp,
         d.numseguridadsocial,
         numero(d.numdiaspagados),
         d.departamento,
         d.antiguedad,
         d.puesto,
         numero(d.salariobase),
         numero(d.salariodiario),
         d.sindicalizado,
         d.metodopago,
         d.tipojornada,
         d.tipocontrato,
         d.periodicidadpago,
         d.riesgopuesto,
         d.banco.left(3),
         d.fechainiciorellaboral.toString(QStringLiteral("yyyy-MM-dd")),
         d.claveentfed,
         d.rfclabora,
         porcentaje.toString(),
         rfcOrigen,
         origen,
         monto.toString(),
         d.usocfdi,
         d.relacionados ? 1 : 0,
         serie,
         folio});
    // The connection's last error is copied only on failure.
    if (!ok) *error = db.lastError();
    return ok;
}

// Collects column 0 of every matching row, in the order the database returns them.
QStringList UuidsRelacionados(platform::db::Connection& db, const QString& serie, int folio) {
    QStringList r;
    auto c = db.query(
        QStringLiteral("SELECT UUID FROM TEMPCOMP_RELACIONADOS WHERE SERIE = ? AND FOLIO = ?"),
        {serie, folio});
    while (c.next()) r << c.text(0);
    return r;
}

// The folio arrives as typed. It is trimmed and must read as a whole number, so " 12 " searches
// for 12, while "12a" gives NoExiste without a query. The series is trimmed as well.
Busqueda BuscaDocumento(platform::db::Connection& db, const QString& serie, const QString& folio,
                        QString* uuid) {
    bool esNumero = false;
    const int f = folio.trimmed().toInt(&esNumero);
    if (!esNumero) return Busqueda::NoExiste;
    auto c =
        db.query(QStringLiteral("SELECT UUID FROM DATOSELECTRONICA WHERE SERIE = ? AND FOLIO = ?"),
                 {serie.trimmed(), f});
    // `uuid` is written whenever a row is found, even a blank one. It must therefore point to a
    // string.
    if (!c.next()) return Busqueda::NoExiste;
    *uuid = c.text(0).trimmed();
    // A row whose trimmed UUID is empty counts as a stored document that has no stamp.
    return uuid->isEmpty() ? Busqueda::SinTimbre : Busqueda::Timbrado;
}

// Adds one related UUID with a fixed relation type and the database's current timestamp. An
// existing identical row is not checked for here.
bool AgregaRelacionado(platform::db::Connection& db, const QString& serie, int folio,
                       const QString& uuid) {
    return db.exec(
        QStringLiteral(
            "INSERT INTO TEMPCOMP_RELACIONADOS (FOLIO, SERIE, TIPORELACION, UUID, FECHA) "
            "VALUES (?, ?, '04 Sustitución de los CFDI previos', ?, CURRENT_TIMESTAMP)"),
        {folio, serie, uuid});
}

// Changes every row of this receipt that holds `anterior`. The rows of other receipts are left
// alone.
bool CambiaRelacionado(platform::db::Connection& db, const QString& serie, int folio,
                       const QString& anterior, const QString& nuevo) {
    return db.exec(
        QStringLiteral(
            "UPDATE TEMPCOMP_RELACIONADOS SET UUID = ? WHERE UUID = ? AND SERIE = ? AND FOLIO = ?"),
        {nuevo, anterior, serie, folio});
}

// Removes every row of this receipt with that UUID.
bool EliminaRelacionado(platform::db::Connection& db, const QString& serie, int folio,
                        const QString& uuid) {
    return db.exec(
        QStringLiteral(
            "DELETE FROM TEMPCOMP_RELACIONADOS WHERE UUID = ? AND SERIE = ? AND FOLIO = ?"),
        {uuid, serie, folio});
}

// Other payments fall through to the table returned after the switch. Any value outside the three
// cases gets that table too.
QString TablaLinea(Linea linea) {
    switch (linea) {
        case Linea::Percepcion:
            return QStringLiteral("TEMPDETNOMINAPERCEPCIONES");
        case Linea::Deduccion:
            return QStringLiteral("TEMPDETNOMINADEDUCCIONES");
        case Linea::OtroPago:
            break;
    }
    return QStringLiteral("TEMPDETNOMINAOTROSPAGOS");
}

// The next line number counts the rows of the folio in every series. A NULL PARTIDA counts as 0.
// With line numbers 1, 2 and 5 the result is 6. No rows (MAX is NULL) or a failed query give 1.
// `tabla` is spliced into the statement, so it must be one of the table names this file passes.
int traepartida(platform::db::Connection& db, const QString& tabla, int folio) {
    const auto v = db.scalar(
        QStringLiteral("SELECT MAX(COALESCE(PARTIDA,0))+1 FROM %1 WHERE FOLIO = ?").arg(tabla),
        {folio});
    return v && !v->isNull() ? v->toInt() : 1;
}

// Unlike the line numbering, the delete also matches the series.
bool elimina(platform::db::Connection& db, Linea linea, int partida, int folio,
             const QString& serie) {
    return db.exec(QStringLiteral("DELETE FROM %1 WHERE FOLIO = ? AND SERIE = ? AND PARTIDA = ?")
                       .arg(TablaLinea(linea)),
                   {folio, serie, partida});
}

// `eleccion` gates only the perception 014 incapacity frame, while a deduction 006 always enables
// it. A code that no branch names leaves every frame false.
Marcos MarcosDeCodigo(Linea linea, const QString& codigo, bool eleccion) {
    Marcos m;
    switch (linea) {
        case Linea::Percepcion:
            m.jubilacion = codigo == "039" || codigo == "044";
            m.horas = codigo == "019";
            m.separacion = codigo == "022" || codigo == "023" || codigo == "025";
            m.accion = codigo == "045";
            m.incapacidad = eleccion && codigo == "014";
            break;
        case Linea::Deduccion:
            m.incapacidad = codigo == "006";
            break;
        case Linea::OtroPago:
            m.saldo = codigo == "004";
            m.subsidio = codigo == "002";
            break;
    }
    return m;
}

// `d` is taken by value because the retirement branch zeroes some of its amounts before checking
// and saving them.
QString GuardaLinea(platform::db::Connection& db, Linea linea, const QString& serie, int folio,
                    DatosLinea d, int anioActual) {
    const Decimal cero;
    const auto positivo = [&](const Decimal& v) { return cero < v; };
    const QString tabla = TablaLinea(linea);
    // The combo text is the key, a blank, then the description. For "001 Sueldos" this gives tipo
    // "001" and concepto "Sueldos". The key is written to both TIPO and CLAVE.
    const QString tipo = d.tipo.left(3), concepto = d.tipo.mid(4, 100);
    const QString codigo = tipo;
    switch (linea) {
        case Linea::Percepcion:
            // A perception passes when at least one of the two amounts is above 0. Taxed 0 with
            // exempt 100 is accepted.
            if (d.tipo.isEmpty() || (!positivo(d.gravado) && !positivo(d.exento)))
                return QStringLiteral("Verifique los datos de sus Percepciones");
            break;
        case Linea::Deduccion:
            if (d.tipo.isEmpty() || !positivo(d.importe))
                return QStringLiteral("Verifique los datos de Deduccioens");
            break;
        case Linea::OtroPago:
            if (d.tipo.isEmpty() || !positivo(d.importe))
                return QStringLiteral("Verifique los datos de Otros Pagos");
            break;
    }
    // The line and its sub-record are written together or not at all.
    platform::db::Transaction tx(db);
    if (!tx.ok()) return db.lastError();
    // The line number is read inside the transaction, so it is taken and used in the same unit of
    // work.
    const int partida = traepartida(db, tabla, folio);
    bool ok = false;
    if (linea == Linea::Percepcion)
        ok = db.exec(
            QStringLiteral("INSERT INTO TEMPDETNOMINAPERCEPCIONES (FOLIO, SERIE, PARTIDA, TIPO, "
                           "CLAVE, CONCEPTO, "
                           "IMPORTEGRAVADO, IMPORTEEXENTO) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
            {folio, serie, partida, tipo, tipo, concepto, d.gravado, d.exento});
    else if (linea == Linea::Deduccion)
        ok = db.exec(QStringLiteral("INSERT INTO TEMPDETNOMINADEDUCCIONES (FOLIO, SERIE, PARTIDA, "
                                    "TIPO, CLAVE, CONCEPTO, "
                                    "IMPORTEGRAVADO) VALUES (?, ?, ?, ?, ?, ?, ?)"),
                     {folio, serie, partida, tipo, tipo, concepto, d.importe});
    else
        ok = db.exec(
            QStringLiteral(
                "INSERT INTO TEMPDETNOMINAOTROSPAGOS (FOLIO, SERIE, PARTIDA, TIPOOTROPAGO, CLAVE, "
                "CONCEPTO, IMPORTE) VALUES (?, ?, ?, ?, ?, ?, ?)"),
            {folio, serie, partida, tipo, tipo, concepto, d.importe});
    // On a failed insert the database's error is returned and the transaction is never committed.
    if (!ok) return db.lastError();

    // The sub-record: its check, then its row; a failed check removes the line just written.
    QString aviso;
    QString sql;
    platform::db::Params p;
    // Each sub-record table keeps its own numbering per folio, computed the same way as the
    // line's.
    const auto sub = [&](const QString& t) { return traepartida(db, t, folio); };
    // The sub-record type keeps only its first two characters.
    const QString tipoSub = d.tipoSub.left(2);
    if ((linea == Linea::Percepcion && codigo == "014") ||
        (linea == Linea::Deduccion && codigo == "006")) {
        // The incapacity needs days, a type and an amount. For a deduction, that amount is checked
        // here but not saved: the deduction's own amount is saved instead.
        if (!positivo(d.dias) || tipoSub.isEmpty() || !positivo(d.importeSub)) {
            aviso = QStringLiteral("Verifique los datos de Incapacidad");
        } else {
            sql = QStringLiteral(
                "INSERT INTO TEMPDETNOMINAINCAPACIDAD (FOLIO, SERIE, PARTIDA, DIASINCAPACIDAD, "
                "TIPOINCAPACIDAD, DESCUENTO) VALUES (?, ?, ?, ?, ?, ?)");
            // The deduction's incapacity takes the deduction's amount as its discount.
            p = {folio,  serie,   sub("TEMPDETNOMINAINCAPACIDAD"),
                 d.dias, tipoSub, linea == Linea::Deduccion ? d.importe : d.importeSub};
        }
    } else if (linea == Linea::Percepcion && codigo == "019") {
        // The overtime row keeps only the integer parts of days and hours, so 2.5 hours is saved
        // as 2. PARTIDAPADRE ties the row to its perception line.
        if (!positivo(d.dias) || tipoSub.isEmpty() || !positivo(d.horas) ||
            !positivo(d.importeSub)) {
            aviso = QStringLiteral("Verifique los datos de Horas Extras");
        } else {
            sql = QStringLiteral(
                "INSERT INTO TEMPDETNOMINAHORASEXTRA (FOLIO, SERIE, PARTIDA, DIAS, TIPOHORAS, "
                "HORASEXTRA, IMPORTEPAGADO, PARTIDAPADRE) VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            p = {folio,
                 serie,
                 sub("TEMPDETNOMINAHORASEXTRA"),
                 d.dias.integerPart(),
                 tipoSub,
                 d.horas.integerPart(),
                 d.importeSub,
                 partida};
        }
    } else if (linea == Linea::Percepcion &&
               (codigo == "022" || codigo == "023" || codigo == "025")) {
        // Every one of the five indemnity amounts must be above 0.
        if (!positivo(d.totalPagado) || !positivo(d.anios) || !positivo(d.ultimoSueldo) ||
            !positivo(d.acumulable) || !positivo(d.noAcumulable)) {
            aviso = QStringLiteral("Verifique los datos de Indemnizacion");
        } else {
            sql = QStringLiteral(
                "INSERT INTO TEMPDETNOMINAINDEMNIZACION (FOLIO, SERIE, PARTIDA, TOTALPAGADO, "
                "NUMANIOSSERVICIO, ULTIMOSUELDOMENSORD, INGRESOACUMULABLE, INGRESONOACUMULABLE) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            p = {folio,         serie,         sub("TEMPDETNOMINAINDEMNIZACION"),
                 d.totalPagado, d.anios,       d.ultimoSueldo,
                 d.acumulable,  d.noAcumulable};
        }
    } else if (linea == Linea::Percepcion && (codigo == "039" || codigo == "044")) {
        // One payment and instalments exclude each other.
        if (codigo == "039")
            d.montoDiario = d.parcialidad = cero;
        else
            d.unaExhibicion = cero;
        // After the zeroing, 039 needs a single-payment total above 0, and 044 needs both the
        // instalment and the daily amount above 0. So 044 with instalment 500 and daily amount 0
        // is refused.
        const bool bien = codigo == "039" ? positivo(d.unaExhibicion)
                                          : positivo(d.parcialidad) && positivo(d.montoDiario);
        if (!bien || !positivo(d.acumulable) || !positivo(d.noAcumulable)) {
            aviso = QStringLiteral("Verifique los datos de Jubilacion");
        } else {
            sql = QStringLiteral(
                "INSERT INTO TEMPDETNOMINAJUBILACION (FOLIO, SERIE, PARTIDA, TOTALUNAEXHIBICION, "
                "TOTALPARCIALIDAD, MONTODIARIO, INGRESOACUMULABLE, INGRESONOACUMULABLE) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, ?)");
            p = {folio,           serie,         sub("TEMPDETNOMINAJUBILACION"),
                 d.unaExhibicion, d.parcialidad, d.montoDiario,
                 d.acumulable,    d.noAcumulable};
        }
    } else if (linea == Linea::Percepcion && codigo == "045") {
        // Both the market value and the grant price must be above 0.
        if (!positivo(d.valorMercado) || !positivo(d.precioOtorgarse)) {
            aviso = QStringLiteral("Verifique los datos de Acciones o Titulos");
        } else {
            sql = QStringLiteral(
                "INSERT INTO TEMPDETNOMINAACCIONESOTITULOS (FOLIO, SERIE, PARTIDA, VALORMERCADO, "
                "PRECIOALOTORGARSE, PARTIDAPADRE) VALUES (?, ?, ?, ?, ?, ?)");
            p = {folio,
                 serie,
                 sub("TEMPDETNOMINAACCIONESOTITULOS"),
                 d.valorMercado,
                 d.precioOtorgarse,
                 partida};
        }
    } else if (linea == Linea::OtroPago && codigo == "002") {
        // The subsidy row repeats the line's key as TIPOOTROPAGO and points back to the line
        // through PARTIDAPADRE.
        if (!positivo(d.subsidio)) {
            aviso = QStringLiteral("Verifique los datos de Subsidio al Empleo");
        } else {
            sql = QStringLiteral(
                "INSERT INTO TEMPDETNOMINASUBSIDIOALEMPLEO (FOLIO, SERIE, PARTIDA, PARTIDAPADRE, "
                "TIPOOTROPAGO, SUBSIDIOCAUSADO) VALUES (?, ?, ?, ?, ?, ?)");
            p = {folio, serie, sub("TEMPDETNOMINASUBSIDIOALEMPLEO"), partida, tipo, d.subsidio};
        }
    } else if (linea == Linea::OtroPago && codigo == "004") {
        // The year must lie between 2016 and `anioActual`, both included. With `anioActual` 2024,
        // 2015 and 2025 are refused and 2016 is accepted.
        if (!positivo(d.saldoFavor) || d.anio <= 0 || !positivo(d.remanente) || d.anio < 2016 ||
            d.anio > anioActual) {
            aviso = QStringLiteral("Verifique los datos de Compensaciones");
        } else {
            sql = QStringLiteral(
                "INSERT INTO TEMPDETNOMINACOMPENSACIONES (FOLIO, SERIE, PARTIDA, TIPOOTROPAGO, "
                "PARTIDAPADRE, SALDOAFAVOR, ANIO, REMANENTESALFAV) VALUES (?, ?, ?, ?, ?, ?, ?, "
                "?)");
            p = {folio,  serie,      sub("TEMPDETNOMINACOMPENSACIONES"),
                 tipo,   partida,    d.saldoFavor,
                 d.anio, d.remanente};
        }
    }
    // On a failed check the line just inserted is deleted and that deletion is committed. The
    // transaction therefore ends with nothing written, and the check's message is returned as the
    // result.
    if (!aviso.isEmpty()) {
        if (!elimina(db, linea, partida, folio, serie)) return db.lastError();
        if (!tx.commit()) return db.lastError();
        return aviso;
    }
    // A code with no sub-record leaves `sql` empty, so only the line itself is written.
    if (!sql.isEmpty() && !db.exec(sql, p)) return db.lastError();
    // An empty result means the line and any sub-record were committed together.
    if (!tx.commit()) return db.lastError();
    return {};
}

}  // namespace import::masivo

// Workbooks in the SAT's catalogue layout, written by the tests from the SAT's own lists kept in
// tests/data/sat/catalogos/, and a company database to import them into.
#pragma once

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <utility>

#include "platform/Workbook.h"

namespace librosat {

using platform::workbook::Cell;
using Filas = std::vector<std::vector<Cell>>;
// Sheets in order, each with its header row first.
using Hojas = std::vector<std::pair<QString, Filas>>;

// Wraps text in a cell; the const char* overload decodes UTF-8, so literals such as "San Ángel"
// further down keep their accents.
inline Cell T(const QString& s) { return Cell::ofText(s); }
inline Cell T(const char* s) { return Cell::ofText(QString::fromUtf8(s)); }
inline Cell N(double v) { return Cell::ofNumber(v); }

// The folder is fixed when the tests are built: the VELSARIO_TEST_DATA_DIR macro must expand to a
// string literal, which is joined to the suffix.
inline QString carpetaSat() { return QStringLiteral(VELSARIO_TEST_DATA_DIR "/sat/catalogos"); }

// One CSV line split on commas outside double quotes.
inline QStringList campos(const QString& linea) {
    // Fields are gathered one character at a time; `comillas` is true while inside a quoted field.
    // For example, `a,"b,c","d""e"` gives a, b,c and d"e.
    QStringList r;
    QString actual;
    bool comillas = false;
    for (qsizetype i = 0; i < linea.size(); ++i) {
        const QChar c = linea[i];
        if (comillas) {
            // Inside quotes a doubled quote stands for one literal quote, and the second quote is
            // skipped.
            if (c == QLatin1Char('"') && i + 1 < linea.size() && linea[i + 1] == QLatin1Char('"')) {
                actual += c;
                ++i;
            } else if (c == QLatin1Char('"')) {
                comillas = false;
            } else {
                actual += c;
            }
        } else if (c == QLatin1Char('"')) {
            // A quote opens a quoted part anywhere in a field, not only at its start: ab"c,d"
            // gives the single field abc,d.
            comillas = true;
        } else if (c == QLatin1Char(',')) {
            r << actual;
            actual.clear();
        } else {
            actual += c;
        }
    }
    // The last field is pushed after the loop, so an empty line gives one empty field and a
    // trailing comma gives a trailing empty field.
    r << actual;
    return r;
}

// The rows of a SAT list (header left out), as text fields. A list that is not there stops the
// run: a workbook without its rows would prove nothing.
inline std::vector<QStringList> lista(const char* archivo) {
    // The list is looked up by file name inside carpetaSat().
    QFile f(QDir(carpetaSat()).filePath(QString::fromUtf8(archivo)));
    std::vector<QStringList> r;
    // qFatal ends the whole test process, so a missing list never yields an empty sheet.
    if (!f.open(QIODevice::ReadOnly)) qFatal("missing SAT list %s", qPrintable(f.fileName()));
    QTextStream in(&f);
    in.setEncoding(QStringConverter::Utf8);
    // Drops the header line.
    in.readLine();
    while (!in.atEnd()) {
        // Each physical line is one row; a quoted field is not joined across lines.
        const QString l = in.readLine();
        // Lines that are empty or only whitespace are skipped, not turned into rows of empty
        // fields.
        if (!l.trimmed().isEmpty()) r.push_back(campos(l));
    }
    return r;
}

// A code as the SAT's workbook holds it: digits as a number, anything else as text.
inline Cell codigo(const QString& s) {
    bool ok = false;
    const double v = s.toDouble(&ok);
    // "G01" fails to parse and stays text.
    return ok && !s.contains(QLatin1Char('.')) ? N(v) : T(s);
}

// A sheet from a SAT list: `columnas` picks the list's fields (by position) under `encabezados`;
// fields in `comoNumero` are written as numbers when they are digits.
inline Filas hojaDe(const char* archivo, const QStringList& encabezados,
                    const std::vector<int>& columnas, const std::vector<int>& comoNumero = {}) {
    // Row 0 holds the headers, written as text cells.
    Filas filas;
    std::vector<Cell> h;
    for (const QString& e : encabezados) h.push_back(T(e));
    filas.push_back(h);
    for (const QStringList& l : lista(archivo)) {
        std::vector<Cell> fila;
        // `columnas` gives field positions in the list, in output order, and may repeat a field to
        // fill two columns.
        for (int c : columnas) {
            // A row with fewer fields than a requested position gives an empty value there.
            const QString v = c < l.size() ? l[c] : QString();
            // `comoNumero` holds list field positions, not output column positions.
            const bool numero =
                std::find(comoNumero.begin(), comoNumero.end(), c) != comoNumero.end();
            // Empty values become blank cells, whatever `comoNumero` says.
            fila.push_back(v.isEmpty() ? Cell() : numero ? codigo(v) : T(v));
        }
        filas.push_back(fila);
    }
    return filas;
}

inline bool escribe(const QString& ruta, const Hojas& hojas, QString* error = nullptr) {
    // Sheets are added in the order of `hojas`, and each sheet's rows are written with zero-based
    // indexes, header first.
    platform::workbook::Writer w;
    for (const auto& [nombre, filas] : hojas) {
        // Returns false at the first sheet or row the writer refuses, without saving. `error` is
        // only passed to save, so it is left untouched by those earlier failures.
        if (!w.addSheet(nombre)) return false;
        for (size_t r = 0; r < filas.size(); ++r)
            if (!w.writeRow(static_cast<int>(r), filas[r])) return false;
    }
    return w.save(ruta, error);
}

// The CFDI 4.0 and address catalogues of the import window's list, from the SAT's lists, with
// small hand-made postal-code and colony parts.
inline Hojas catalogosCfdi40() {
    Hojas h;
    h.push_back({QStringLiteral("c_FormaPago"),
                 hojaDe("cfdi_40_formas_pago.csv", {"c_FormaPago", "Descripcion"}, {0, 1}, {0})});
    h.push_back({QStringLiteral("c_Moneda"),
                 hojaDe("cfdi_40_monedas.csv",
                        {"c_Moneda", "Descripcion", "Decimales", "PorcentajeVariacion"},
                        {0, 1, 2, 3}, {2, 3})});
    h.push_back({QStringLiteral("c_RegimenFiscal"),
                 hojaDe("cfdi_40_regimenes_fiscales.csv", {"c_RegimenFiscal", "Descripcion"},
                        {0, 1}, {0})});
    h.push_back({QStringLiteral("c_UsoCFDI"),
                 hojaDe("cfdi_40_usos_cfdi.csv",
                        {"c_UsoCFDI", "Descripcion", "c_RegimenFiscalReceptor"}, {0, 1, 6})});
    h.push_back({QStringLiteral("c_ObjetoImp"),
                 hojaDe("cfdi_40_objetos_impuestos.csv", {"c_ObjetoImp", "Descripcion"}, {0, 1})});
    h.push_back(
        {QStringLiteral("c_Estados"),
         hojaDe("cfdi_40_estados.csv", {"c_Estado", "c_Pais", "c_Descripcion"}, {0, 1, 2})});
    h.push_back({QStringLiteral("c_Municipio"),
                 hojaDe("cfdi_40_municipios.csv", {"c_Municipio", "c_Estado", "c_Descripcion"},
                        {0, 1, 2}, {0})});
    h.push_back({QStringLiteral("c_Localidad"),
                 hojaDe("cfdi_40_localidades.csv", {"c_Localidad", "c_Estado", "c_Descripcion"},
                        {0, 1, 2}, {0})});
    const std::vector<Cell> cpEnc = {T("c_CodigoPostal"), T("c_Estado"), T("c_Municipio"),
                                     T("c_Localidad")};
    // Hand-made rows: the first has a blank c_Localidad, and the row 20000/AGU/1/1 appears in both
    // parts.
    h.push_back({QStringLiteral("c_CodigoPostal_Parte_1"),
                 {cpEnc,
                  {N(1000), T("DIF"), N(10), Cell()},
                  {N(20000), T("AGU"), N(1), N(1)},
                  {N(20000), T("AGU"), N(1), N(2)}}});
    h.push_back({QStringLiteral("c_CodigoPostal_Parte_2"),
                 {cpEnc, {N(20000), T("AGU"), N(1), N(1)}, {N(99999), T("ZAC"), N(58), N(1)}}});
    // Each colony row is key, postal code and name, with the first two as numbers.
    auto colonia = [&](double clave, double cp, const char* nombre) {
        return std::vector<Cell>{N(clave), N(cp), T(nombre)};
    };
    // Part 1 holds the same row twice.
    h.push_back({QStringLiteral("c_Colonia_Parte_1"),
                 {{T("ClaveColonia"), T("ClaveCP"), T("DesColonia")},
                  colonia(1, 1000, "San Ángel"),
                  colonia(1, 1000, "San Ángel")}});
    h.push_back(
        {QStringLiteral("c_Colonia_Parte_2"),
         {{T("ClaveColonia"), T("ClaveCP"), T("DesColonia")}, colonia(2, 20000, "Zona Centro")}});
    // The name holds typographic quotes, an apostrophe and non-ASCII letters.
    h.push_back({QStringLiteral("c_Colonia_Parte_3"),
                 {{T("ClaveColonia"), T("ClaveCP"), T("DesColonia")},
                  colonia(3, 99999, "Barrio “El Niño” d’Olvera")}});
    return h;
}

// The four sheets the CFDI 4.0 window's list needs besides those above.
inline Hojas catalogosCfdi40Resto() {
    Hojas h;
    h.push_back(
        {QStringLiteral("c_Exportacion"),
         hojaDe("cfdi_40_exportaciones.csv", {"c_Exportacion", "Descripcion"}, {0, 1}, {0})});
    h.push_back({QStringLiteral("c_MetodoPago"),
                 hojaDe("cfdi_40_metodos_pago.csv", {"c_MetodoPago", "Descripcion"}, {0, 1})});
    h.push_back({QStringLiteral("c_Pais"),
                 hojaDe("cfdi_40_paises.csv", {"c_Pais", "Descripcion"}, {0, 1})});
    h.push_back({QStringLiteral("c_TipoDeComprobante"),
                 hojaDe("cfdi_40_tipos_comprobantes.csv",
                        {"c_TipoDeComprobante", "Descripcion", "ValorMaximo", "ValorMaximoNDS"},
                        {0, 1, 2, 2}, {2})});
    return h;
}

// The fourteen catalogues of the CFDI 4.0 window's list.
inline Hojas catalogosLista40() {
    // This gives 17 sheets: 13 from catalogosCfdi40 and 4 more. The two postal-code parts make one
    // catalogue and the three colony parts another, so they count as 14 catalogues.
    Hojas h = catalogosCfdi40();
    for (auto& hoja : catalogosCfdi40Resto()) h.push_back(std::move(hoja));
    return h;
}

// The sixteen payroll catalogues from the SAT's payroll lists, RegimenFiscal from the CFDI 4.0
// regimes and a small hand-made postal-code catalogue.
inline Hojas catalogosNomina() {
    Hojas h;
    // Adds a sheet with a code and a Descripcion column, taken from fields 0 and 1. The code is
    // numeric unless `numero` is false.
    auto dos = [&](const char* hoja, const char* archivo, const char* clave, bool numero = true) {
        h.push_back(
            {QString::fromUtf8(hoja), hojaDe(archivo, {clave, "Descripcion"}, {0, 1},
                                             numero ? std::vector<int>{0} : std::vector<int>{})});
    };
    h.push_back({QStringLiteral("c_Banco"),
                 hojaDe("nomina_bancos.csv", {"c_Banco", "Descripcion", "NombreORazonSocial"},
                        {0, 1, 2}, {0})});
    const std::vector<Cell> cpEnc = {T("c_CodigoPostal"), T("c_Estado"), T("c_Municipio"),
                                     T("c_Localidad")};
    // Unlike the CFDI 4.0 set, no row repeats across the two postal-code parts.
    h.push_back({QStringLiteral("c_CodigoPostal_Parte_1"),
                 {cpEnc, {N(1000), T("DIF"), N(10), Cell()}, {N(20000), T("AGU"), N(1), N(1)}}});
    h.push_back(
        {QStringLiteral("c_CodigoPostal_Parte_2"), {cpEnc, {N(99999), T("ZAC"), N(58), N(1)}}});
    h.push_back({QStringLiteral("c_Estados"),
                 hojaDe("nomina_estados.csv", {"c_Estado", "c_Pais", "c_Descripcion"}, {0, 1, 2})});
    dos("c_OrigenRecurso", "nomina_origenes_recursos.csv", "c_OrigenRecurso", false);
    dos("c_PeriodicidadPago", "nomina_periodicidades_pagos.csv", "c_PeriodicidadPago");
    dos("c_RegimenFiscal", "cfdi_40_regimenes_fiscales.csv", "c_RegimenFiscal");
    dos("c_TipoContrato", "nomina_tipos_contratos.csv", "c_TipoContrato");
    dos("c_TipoDeduccion", "nomina_tipos_deducciones.csv", "c_TipoDeduccion");
    dos("c_TipoHoras", "nomina_tipos_horas.csv", "c_TipoHoras");
    dos("c_TipoIncapacidad", "nomina_tipos_incapacidades.csv", "c_TipoIncapacidad");
    dos("c_TipoJornada", "nomina_tipos_jornadas.csv", "c_TipoJornada");
    dos("c_TipoNomina", "nomina_tipos_nominas.csv", "c_TipoNomina", false);
    dos("c_TipoOtroPago", "nomina_tipos_otros_pagos.csv", "c_TipoOtroPago");
    dos("c_TipoPercepcion", "nomina_tipos_percepciones.csv", "c_TipoPercepcion");
    dos("c_TipoRegimen", "nomina_tipos_regimenes.csv", "c_TipoRegimen");
    dos("c_RiesgoPuesto", "nomina_riesgos_puestos.csv", "c_RiesgoPuesto");
    // 17 sheets in all: Banco, two postal-code parts, Estados and 13 two-column sheets. Counting
    // the postal-code parts as one catalogue gives 16.
    return h;
}

}  // namespace librosat

// The series certificate dialog's reads and writes of CLAFIEL, SUCURSALES and VARSIS.
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

#include "platform/Db.h"

namespace company {

// Documents carry the series in a column of 5 characters.
inline constexpr int kLargoMaximoSerie = 5;

// The series is part of its documents' file names: no path separator, no "..", no control
// character. The refusal the operator reads.
bool SerieAdmitida(const QString& serie);
inline const QString kSerieNoAdmitida = QStringLiteral(
    "La serie no puede contener \"/\", \"\\\", \"..\" ni caracteres de control, porque forma "
    "parte del nombre de los archivos de sus documentos");

// One CLAFIEL row as the dialog shows it. The password is the stored (encrypted) value; a
// column that is NULL is an empty optional.
struct DatosSerie {
    QString SUCURSAL, TIPO_DOCUMENTO, SERIE;
    std::optional<QString> ARCHIVO, ARCHIVOCER, CERTIFICADO, CLAVE, RUTA;
};

struct Contribuyente {
    QString CONTRIBUYENTE, RFC;
};

// The branches in the database's order; nullopt when the query fails.
std::optional<QStringList> LeeSucursales(platform::db::Connection& db, QString* error = nullptr);
// The first series' key, certificate, number and password, which a new series starts with.
// An empty optional inside when there is no series yet.
std::optional<std::optional<DatosSerie>> LeeCSDExistente(platform::db::Connection& db,
                                                         QString* error = nullptr);
// The stored series; an empty optional inside when there is no such series.
std::optional<std::optional<DatosSerie>> LeeSerie(platform::db::Connection& db,
                                                  const QString& serie, QString* error = nullptr);
// The company's taxpayer name and RFC from the first VARSIS row; both empty without one.
std::optional<Contribuyente> LeeContribuyente(platform::db::Connection& db,
                                              QString* error = nullptr);
// Whether a series exists (with the given certificate number, when one is given).
std::optional<bool> ExisteSerie(platform::db::Connection& db, const QString& serie,
                                const std::optional<QString>& certificado = std::nullopt,
                                QString* error = nullptr);

// What a save writes: texts already trimmed as the statements take them; CLAVE encrypted.
struct SerieAGuardar {
    QString SUCURSAL, TIPO_DOCUMENTO, SERIE, ARCHIVO, ARCHIVOCER, CLAVE, RUTA, CERTIFICADO;
};

// Inserts a new series unless one of that series exists (then false with `existia` set) or the
// series is not admitted. Runs inside the caller's transaction.
bool InsertaSerie(platform::db::Connection& db, const SerieAGuardar& s, bool* existia,
                  QString* error = nullptr);
// The series' branch, type and folder; then the key, certificate, number and password of every
// series, which share one seal certificate.
bool ActualizaSerie(platform::db::Connection& db, const SerieAGuardar& s, QString* error = nullptr);

// The widths of CLAFIEL that a value must fit.
struct LargoColumna {
    QString columna;
    int largo;
};
inline const LargoColumna kLargoSucursal{QStringLiteral("SUCURSAL"), 20};
inline const LargoColumna kLargoTipoDocumento{QStringLiteral("TIPO_DOCUMENTO"), 20};
inline const LargoColumna kLargoArchivo{QStringLiteral("ARCHIVO"), 100};
inline const LargoColumna kLargoArchivoCer{QStringLiteral("ARCHIVOCER"), 100};
inline const LargoColumna kLargoRuta{QStringLiteral("RUTA"), 200};
inline const LargoColumna kLargoCertificado{QStringLiteral("CERTIFICADO"), 20};

}  // namespace company

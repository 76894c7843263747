// The shared catalogue import.
#include "satcatalogs/CatalogoExcel.h"

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <unordered_set>

#include "platform/Decimal.h"
#include "platform/Prompt.h"

namespace satcatalogs {

using platform::Decimal;
using platform::RowTable;
using platform::workbook::Cell;
using platform::workbook::Workbook;

namespace {

const QString kTolvex = QStringLiteral("TOLVEXCFDI");

void caja(const QString& texto, const QString& titulo) {
    platform::prompt().message(texto, titulo, platform::Icon::Information, platform::Buttons::Ok);
}

QString conDetalle(const QString& texto, const QString& detalle) {
    return detalle.isEmpty() ? texto : texto + QLatin1Char('\n') + detalle;
}

QString donde(const RowTable::Origin& o, const QString& columna) {
    return QStringLiteral("Hoja %1, renglón %2, columna %3").arg(o.sheet).arg(o.row).arg(columna);
}

// Blanks (spaces only) removed at both ends.
QString sinBlancos(QString s) {
    while (s.startsWith(QLatin1Char(' '))) s.remove(0, 1);
    while (s.endsWith(QLatin1Char(' '))) s.chop(1);
    return s;
}

// The text of a row-table value.
QString textoDe(const QVariant& v) {
    if (v.typeId() == QMetaType::Double) return platform::workbook::numberText(v.toDouble());
    return v.toString();
}

// A number written in the plain notation, or nullopt.
std::optional<Decimal> numeroDe(const QVariant& v) {
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (!std::isfinite(d)) return std::nullopt;
        return Decimal::parse(platform::workbook::numberText(d));
    }
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (auto d = Decimal::parse(t)) return d;
    bool ok = false;
    const double d = t.toDouble(&ok);  // "1E+2" and the like
    if (!ok || !std::isfinite(d)) return std::nullopt;
    return Decimal::parse(platform::workbook::numberText(d));
}

bool esTexto(const platform::db::ColumnInfo& c) {
    const QString t = c.dataType.toLower();
    return t.contains(QLatin1String("char")) || t == QLatin1String("text") ||
           t == QLatin1String("ntext");
}

bool esEntero(const platform::db::ColumnInfo& c) {
    const QString t = c.dataType.toLower();
    return t == QLatin1String("int") || t == QLatin1String("bigint") ||
           t == QLatin1String("smallint") || t == QLatin1String("tinyint") ||
           t == QLatin1String("bit") || t == QLatin1String("integer");
}

// Digits of the whole part of a decimal.
int digitosEnteros(const Decimal& d) {
    QString s = d.toString();
    if (s.startsWith(QLatin1Char('-'))) s.remove(0, 1);
    const qsizetype punto = s.indexOf(QLatin1Char('.'));
    if (punto >= 0) s.truncate(punto);
    while (s.size() > 1 && s.startsWith(QLatin1Char('0'))) s.remove(0, 1);
    return s == QLatin1String("0") ? 0 : static_cast<int>(s.size());
}

}  // namespace

namespace pasos {

bool existeArchivo(const QString& ruta) {
    if (ruta.isEmpty()) return false;
    const QFileInfo f(ruta);
    return f.exists() && !f.isDir();
}

std::unique_ptr<Workbook> abreLibro(const QString& ruta, const QString& sinProveedor) {
    const QChar ultima = ruta.isEmpty() ? QChar() : ruta.back().toUpper();
    QString detalle;
    std::unique_ptr<Workbook> libro;
    if (ultima == QLatin1Char('S') || ultima == QLatin1Char('X'))
        libro = Workbook::open(ruta, &detalle);
    else
        detalle = QStringLiteral("El archivo debe ser un libro .xls o .xlsx: %1").arg(ruta);
    if (libro) return libro;
    caja(conDetalle(QStringLiteral("Ocurrio un error, no cuenta con el proveedor especificado"),
                    detalle),
         QStringLiteral("Importaciòn de Documentos"));
    caja(sinProveedor, kTolvex);
    return nullptr;
}

bool hojasPresentes(const Workbook& libro, const QStringList& hojas, const QString& titulo,
                    const QString& texto) {
    const QStringList tablas = libro.tables();
    QStringList faltan;
    for (const QString& hoja : hojas) {
        const QString buscada = (hoja + QLatin1Char('$')).toUpper();
        bool esta = false;
        for (const QString& t : tablas) esta = esta || t.toUpper() == buscada;
        if (!esta) faltan << hoja;
    }
    if (faltan.isEmpty()) return true;
    caja(conDetalle(texto, QStringLiteral("Falta la hoja %1.").arg(faltan.join(QStringLiteral(", ")))),
         titulo);
    return false;
}

std::optional<QStringList> columnasTabla(platform::db::Connection& db, const QString& tabla) {
    QStringList r;
    for (const auto& c : db.columns(tabla)) r << c.name.toUpper();
    if (r.isEmpty()) {
        caja(conDetalle(QStringLiteral("No se encontró el Catálogo en la Base de Datos."),
                        QStringLiteral("No existe la tabla %1.").arg(tabla)),
             kTolvex);
        return std::nullopt;
    }
    return r;
}

bool columnasPresentes(Workbook& libro, const QStringList& columnas) {
    QString error;
    const QStringList encabezados = libro.columns(&error);
    if (!error.isEmpty()) {
        caja(conDetalle(QStringLiteral("Ocurrio un error intentelo mas tarde"), error),
             QStringLiteral("Importaciòn de Catálogo"));
        return false;
    }
    QSet<QString> vistos;
    for (const QString& e : encabezados) {
        const QString t = e.trimmed();
        if (!t.isEmpty()) vistos.insert(t.toUpper());
    }
    for (const QString& c : columnas)
        if (!vistos.contains(c.toUpper())) return false;
    return true;
}

std::optional<int> porcentaje(const Cell& celda) {
    if (celda.isEmpty()) return 0;
    std::optional<Decimal> valor;
    if (celda.type == Cell::Type::Number) valor = Decimal::parse(platform::workbook::numberText(celda.number));
    else if (celda.type == Cell::Type::Text) valor = numeroDe(QVariant(celda.text));
    if (!valor) return std::nullopt;
    Decimal v = *valor;
    if (v < Decimal(1)) v = v * Decimal(100);
    const bool negativo = v.isNegative();
    const Decimal abs = negativo ? Decimal(0) - v : v;
    long long entero = abs.integerPart();
    const Decimal fraccion = abs - Decimal(entero);
    const Decimal medio = *Decimal::parse(QStringLiteral("0.5"));
    if (medio < fraccion || (fraccion == medio && entero % 2 == 1)) ++entero;
    if (negativo) entero = -entero;
    if (entero < -32768 || entero > 32767) return std::nullopt;
    return static_cast<int>(entero);
}

QString conMascara(const QVariant& valor, const QString& mascara) {
    const auto numero = numeroDe(valor);
    if (!numero) return textoDe(valor);
    const QString entero = numero->rounded(0).toFixed(0);
    const bool negativo = entero.startsWith(QLatin1Char('-'));
    QString digitos = negativo ? entero.mid(1) : entero;
    const qsizetype ancho = mascara.count(QLatin1Char('0'));
    if (digitos.size() < ancho) digitos = QString(ancho - digitos.size(), QLatin1Char('0')) + digitos;
    return negativo ? QLatin1Char('-') + digitos : digitos;
}

bool leeHojas(Workbook& libro, const Catalogo& catalogo,
              const std::function<QString(const QString&)>& limpia, RowTable& tabla, bool* leido,
              const QString& tituloVacio) {
    const int n = static_cast<int>(catalogo.columnas.size());
    tabla.dimension(n);
    *leido = false;
    auto falla = [&](const QString& detalle) {
        caja(conDetalle(QStringLiteral("Ocurrio un error intentelo mas tarde"), detalle),
             catalogo.tituloError);
        *leido = false;
        return false;
    };
    for (const QString& nombreHoja : catalogo.hojas) {
        QString error;
        const auto hoja = libro.sheet(nombreHoja, &error);
        if (!hoja) return falla(error);
        if (hoja->rows.empty()) {
            caja(QStringLiteral("No Existen registros "), tituloVacio);
            *leido = false;
            continue;
        }
        std::vector<int> indices;
        for (const Columna& c : catalogo.columnas) {
            const int i = hoja->column(c.encabezado);
            if (i < 0)
                return falla(QStringLiteral("Hoja %1, renglón %2, columna %3: la hoja no tiene esa columna.")
                                 .arg(hoja->name)
                                 .arg(hoja->rows.front().number)
                                 .arg(c.encabezado));
            indices.push_back(i);
        }
        for (const auto& fila : hoja->rows) {
            const int r = tabla.appendRow({hoja->name, fila.number});
            for (int c = 0; c < n; ++c) {
                const Columna& col = catalogo.columnas[static_cast<size_t>(c)];
                const Cell& celda = hoja->cell(fila, indices[static_cast<size_t>(c)]);
                const auto lugar = [&] {
                    return donde({hoja->name, fila.number},
                                 hoja->header[static_cast<size_t>(indices[static_cast<size_t>(c)])].trimmed());
                };
                switch (col.lectura) {
                    case Lectura::Crudo:
                        if (celda.type == Cell::Type::Number) tabla.set(r, c + 1, celda.number);
                        else tabla.set(r, c + 1, celda.toText());
                        break;
                    case Lectura::Limpio:
                        try {
                            tabla.set(r, c + 1, sinBlancos(limpia(celda.toText())));
                        } catch (const std::overflow_error&) {
                            return falla(lugar() + QStringLiteral(": el texto es demasiado largo."));
                        }
                        break;
                    case Lectura::Porcentaje: {
                        const auto p = porcentaje(celda);
                        if (!p)
                            return falla(lugar() + QStringLiteral(": \"%1\" no es un porcentaje válido.")
                                                       .arg(celda.toText()));
                        if (celda.isEmpty()) tabla.set(r, c + 1, QStringLiteral("0"));
                        else tabla.set(r, c + 1, *p);
                        break;
                    }
                }
            }
        }
        *leido = true;
    }
    return *leido;
}

bool guardaTabla(platform::db::Connection& db, const Catalogo& catalogo, const RowTable& tabla) {
    const QString titulo = kTolvex;
    const QString primera = QStringLiteral("No se pudo importar el Catálogo %1.").arg(catalogo.nombre);
    auto falla = [&](const QString& detalle) {
        caja(conDetalle(primera, detalle), titulo);
        return false;
    };
    // The columns as the database declares them, to refuse what the server would refuse.
    std::vector<platform::db::ColumnInfo> info;
    const auto columnas = db.columns(catalogo.tabla);
    for (const Columna& c : catalogo.columnas) {
        auto it = std::find_if(columnas.begin(), columnas.end(), [&](const auto& i) {
            return i.name.compare(c.columna, Qt::CaseInsensitive) == 0;
        });
        if (it == columnas.end())
            return falla(QStringLiteral("La tabla %1 no tiene la columna %2.").arg(catalogo.tabla, c.columna));
        info.push_back(*it);
    }

    // Every value formed and checked before anything is written.
    const int n = static_cast<int>(catalogo.columnas.size());
    std::vector<std::vector<platform::db::Param>> filas;
    filas.reserve(static_cast<size_t>(tabla.rowCount()));
    std::unordered_set<std::string> vistas;
    for (int r = 1; r <= tabla.rowCount(); ++r) {
        std::vector<platform::db::Param> valores;
        valores.reserve(static_cast<size_t>(n));
        QString llave;
        for (int c = 0; c < n; ++c) {
            const Columna& col = catalogo.columnas[static_cast<size_t>(c)];
            const auto& ci = info[static_cast<size_t>(c)];
            const QVariant& v = tabla.get(r, c + 1);
            const auto lugar = [&] { return donde(tabla.origin(r), col.columna); };
            QString texto = col.escritura == Escritura::Clave ? conMascara(v, col.mascara) : textoDe(v);
            if (esTexto(ci)) {
                if (col.escritura == Escritura::Numero && !numeroDe(v))
                    return falla(lugar() + QStringLiteral(": \"%1\" no es un número.").arg(texto));
                if (ci.charLength > 0 && texto.size() > ci.charLength)
                    return falla(lugar() + QStringLiteral(": el texto tiene %1 caracteres y la columna admite %2.")
                                               .arg(texto.size())
                                               .arg(ci.charLength));
                valores.emplace_back(texto);
            } else {
                const auto numero = numeroDe(v);
                if (!numero)
                    return falla(lugar() + (texto.trimmed().isEmpty()
                                                ? QStringLiteral(": el valor está vacío y la columna es numérica.")
                                                : QStringLiteral(": \"%1\" no es un número.").arg(texto)));
                if (esEntero(ci)) {
                    if (!(numero->rounded(0) == *numero))
                        return falla(lugar() + QStringLiteral(": \"%1\" no es un número entero.").arg(texto));
                    valores.emplace_back(numero->integerPart());
                } else {
                    if (ci.precision > 0 && digitosEnteros(*numero) > ci.precision - ci.scale)
                        return falla(lugar() + QStringLiteral(": %1 no cabe en la columna (%2).")
                                                   .arg(texto, QString(ci.declaredType).remove(QStringLiteral(" text"))));
                    valores.emplace_back(*numero);
                }
                texto = numero->toString();
            }
            if (col.compara) {
                // Compared as the server compares text: case-blind, trailing blanks ignored.
                QString k = texto.toUpper();
                while (k.endsWith(QLatin1Char(' '))) k.chop(1);
                llave += k + QChar(0x1F);
            }
        }
        if (catalogo.sinRepetidos && !vistas.insert(llave.toStdString()).second) continue;
        filas.push_back(std::move(valores));
    }

    QStringList nombres, marcas;
    for (const Columna& c : catalogo.columnas) {
        nombres << c.columna;
        marcas << QStringLiteral("?");
    }
    platform::db::Transaction tx(db);
    if (!tx.ok()) return falla(db.lastError());
    if (!db.exec(QStringLiteral("DELETE FROM ") + catalogo.tabla)) return falla(db.lastError());
    auto insert = db.prepare(QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                                 .arg(catalogo.tabla, nombres.join(QLatin1Char(',')),
                                      marcas.join(QLatin1Char(','))));
    if (!insert.ok()) return falla(insert.error());
    for (const auto& valores : filas)
        if (!insert.exec(valores)) return falla(insert.error());
    if (!tx.commit()) return falla(db.lastError());
    return true;
}

}  // namespace pasos

bool importaCatalogo(platform::db::Connection& db, const Modulo& modulo, const QString& ruta,
                     const QString& nombre) {
    using namespace pasos;
    if (!existeArchivo(ruta)) return false;
    RowTable tabla;
    const Catalogo* catalogo = nullptr;
    {
        auto libro = abreLibro(ruta);
        if (!libro) return false;
        if (!hojasPresentes(*libro, modulo.hojasRequeridas(nombre))) return false;
        const auto columnas = columnasTabla(db, QStringLiteral("CAT_") + nombre.toUpper());
        if (!columnas) return false;
        if (!columnasPresentes(*libro, *columnas)) return false;
        for (const Catalogo& c : modulo.catalogos)
            if (c.nombre == nombre) catalogo = &c;
        if (!catalogo) return false;
        bool leido = false;
        if (!leeHojas(*libro, *catalogo, modulo.limpia, tabla, &leido) || !leido) return false;
    }  // the workbook is closed before the table is written
    return guardaTabla(db, *catalogo, tabla);
}

}  // namespace satcatalogs

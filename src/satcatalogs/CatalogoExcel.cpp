// The shared catalogue import.
#include "satcatalogs/CatalogoExcel.h"

#include <unistd.h>

#include <QFileInfo>
#include <QHash>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <string_view>

#include "platform/Decimal.h"
#include "platform/Prompt.h"
#include "platform/SharedFolderFile.h"

namespace satcatalogs {

using platform::Decimal;
using platform::RowTable;
using platform::workbook::Cell;
using platform::workbook::Workbook;

namespace {

const QString kTolvex = QStringLiteral("TOLVEXCFDI");

void caja(const QString& texto, const QString& titulo,
          platform::Icon icono = platform::Icon::Information) {
    platform::prompt().message(texto, titulo, icono, platform::Buttons::Ok);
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

// A cell's number when it is whole and short enough for every digit to be kept (the workbook
// keeps 15): the common case of keys and codes, taken without going through text.
std::optional<long long> entero(double d) {
    if (!(std::fabs(d) < 1e15) || d != std::trunc(d)) return std::nullopt;
    return static_cast<long long>(d);
}

// The text of a row-table value.
QString textoDe(const QVariant& v) {
    if (v.typeId() == QMetaType::Double) {
        const double d = v.toDouble();
        if (const auto n = entero(d)) return QString::number(*n);
        return platform::workbook::numberText(d);
    }
    return v.toString();
}

// A cell's number as the decimal its 15 significant digits spell, exponent or not ("1E+18" is
// 1000000000000000000); nullopt when it is not finite or beyond the decimal's range.
std::optional<Decimal> decimalDe(double d) {
    if (const auto n = entero(d)) return Decimal(*n);
    if (!std::isfinite(d)) return std::nullopt;
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.14e", d);  // -d.dddddddddddddde+XX
    const char* p = buf;
    const bool negativo = *p == '-';
    if (negativo) ++p;
    QString digitos;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.') digitos += QLatin1Char(*p);
    const int exponente = *p == 'e' ? std::atoi(p + 1) : 0;
    if (exponente > 40) return std::nullopt;
    QString plano;
    if (exponente >= 14) {
        plano = digitos + QString(exponente - 14, QLatin1Char('0'));
    } else if (exponente >= 0) {
        plano = digitos.left(exponente + 1) + QLatin1Char('.') + digitos.mid(exponente + 1);
    } else {
        plano = QStringLiteral("0.") + QString(-exponente - 1, QLatin1Char('0')) + digitos;
    }
    if (negativo) plano.prepend(QLatin1Char('-'));
    return Decimal::parse(plano);
}

// A number written in the plain notation, or nullopt.
std::optional<Decimal> numeroDe(const QVariant& v) {
    if (v.typeId() == QMetaType::Double) return decimalDe(v.toDouble());
    const QString t = v.toString().trimmed();
    if (t.isEmpty()) return std::nullopt;
    if (auto d = Decimal::parse(t)) return d;
    bool ok = false;
    const double d = t.toDouble(&ok);  // "1E+2" and the like
    if (!ok) return std::nullopt;
    return decimalDe(d);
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

// Edits between two short texts (a header and the column it may misspell); stops counting
// past 3.
int distancia(const QString& a, const QString& b) {
    if (std::abs(a.size() - b.size()) > 3 || a.size() > 64 || b.size() > 64) return 4;
    std::vector<int> previa(static_cast<size_t>(b.size()) + 1), actual(previa.size());
    for (size_t j = 0; j < previa.size(); ++j) previa[j] = static_cast<int>(j);
    for (qsizetype i = 1; i <= a.size(); ++i) {
        actual[0] = static_cast<int>(i);
        for (qsizetype j = 1; j <= b.size(); ++j) {
            const int cambio = previa[static_cast<size_t>(j - 1)] + (a[i - 1] == b[j - 1] ? 0 : 1);
            actual[static_cast<size_t>(j)] =
                std::min({previa[static_cast<size_t>(j)] + 1,
                          actual[static_cast<size_t>(j - 1)] + 1, cambio});
        }
        std::swap(previa, actual);
    }
    return previa.back();
}

// What one row of the row table takes, and what the writer builds of it besides before anything
// is stored (each value again as it is bound, and the row's repeat key): what an import keeps of
// a row it has read. A text shared with the workbook's strings costs the row nothing of its own.
long long pesoGuardado(const RowTable& tabla, int r) {
    constexpr long long kBloque = 16;  // what the allocator adds to each block
    constexpr long long kValorEscrito = sizeof(platform::db::BulkRows::Value) + 8;
    const int n = tabla.columnCount();
    long long w = static_cast<long long>(sizeof(std::vector<QVariant>) + sizeof(RowTable::Origin)) +
                  n * static_cast<long long>(sizeof(QVariant) + kValorEscrito) + kBloque +
                  48;  // the key's place, hash and slot
    for (int c = 1; c <= n; ++c) {
        const QVariant& v = tabla.get(r, c);
        if (v.typeId() != QMetaType::QString) {
            w += 16;  // a number's digits as written and in the key
            continue;
        }
        const QString& t = *static_cast<const QString*>(v.constData());
        if (t.isDetached() && t.capacity() > 0) w += 2 * t.capacity() + 16 + kBloque;
        w += 3 * t.size();  // as UTF-8 to be bound, in upper case in the key
    }
    return w;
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

bool existeArchivo(const QString& ruta, bool* negado) {
    if (negado) *negado = false;
    if (ruta.isEmpty()) return false;
    // Looked at as the file layer reads: a link or a pipe at the chosen name is told at once in
    // words naming it, never followed, waited on or taken for a name with nothing there.
    int why = 0;
    unsigned tipo = 0;
    const int fd = platform::files::openRegularToRead(ruta, &why, &tipo);
    if (fd >= 0) {
        ::close(fd);
        return true;
    }
    if (platform::files::refusedByPlace(why)) {
        caja(platform::files::readRefusal(ruta, why, tipo), QStringLiteral("Importación de Datos"),
             platform::Icon::Critical);
        if (negado) *negado = true;
        return false;
    }
    // Nothing there, or a folder: no file to import. Any other failure is the reader's to tell.
    return why != ENOENT && why != ENOTDIR && why != EISDIR;
}

std::unique_ptr<Workbook> abreLibro(const QString& ruta, const QString& sinProveedor,
                                    const QString& tituloSinProveedor) {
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
    caja(sinProveedor, tituloSinProveedor);
    return nullptr;
}

bool hojasPresentes(const Workbook& libro, const QStringList& hojas, const QString& titulo,
                    const QString& texto, Qt::CaseSensitivity mayusculas, platform::Icon icono) {
    const QStringList tablas = libro.tables();
    QStringList faltan;
    for (const QString& hoja : hojas) {
        const QString buscada = hoja + QLatin1Char('$');
        bool esta = false;
        for (const QString& t : tablas) esta = esta || t.compare(buscada, mayusculas) == 0;
        if (!esta) faltan << hoja;
    }
    if (faltan.isEmpty()) return true;
    caja(conDetalle(texto,
                    QStringLiteral("Falta la hoja %1.").arg(faltan.join(QStringLiteral(", ")))),
         titulo, icono);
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

bool columnasPresentes(Workbook& libro, const QStringList& columnas, const QString& titulo,
                       const QString& texto, Qt::CaseSensitivity mayusculas, platform::Icon icono) {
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
        if (!t.isEmpty()) vistos.insert(mayusculas == Qt::CaseInsensitive ? t.toUpper() : t);
    }
    QStringList faltan;
    for (const QString& c : columnas)
        if (!vistos.contains(mayusculas == Qt::CaseInsensitive ? c.toUpper() : c)) faltan << c;
    if (faltan.isEmpty()) return true;
    // Name what is missing, and the header that looks like a misspelling of it.
    QStringList lineas;
    for (const QString& c : faltan) {
        QString parecida;
        for (const QString& e : encabezados)
            if (parecida.isEmpty() && distancia(e.trimmed().toUpper(), c.toUpper()) <= 2)
                parecida = e.trimmed();
        lineas
            << (parecida.isEmpty()
                    ? QStringLiteral(
                          "Falta la columna %1: ninguna hoja del libro la tiene en su encabezado.")
                          .arg(c)
                    : QStringLiteral("Falta la columna %1; el libro tiene \"%2\", que se le "
                                     "parece: corrija el "
                                     "encabezado.")
                          .arg(c, parecida));
    }
    caja(conDetalle(texto, lineas.join(QLatin1Char('\n'))), titulo, icono);
    return false;
}

std::optional<int> porcentaje(const Cell& celda) {
    if (celda.isEmpty()) return 0;
    std::optional<Decimal> valor;
    if (celda.type == Cell::Type::Number)
        valor = decimalDe(celda.number);
    else if (celda.type == Cell::Type::Text)
        valor = numeroDe(QVariant(celda.text));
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

// Whether a key cell is a whole number of at most the mask's digits, with no sign, fraction or
// other character, as a number or as text: the zeros the mask puts in front are all it adds.
bool claveEntera(const Cell& celda, const QString& mascara) {
    const qsizetype ancho = mascara.count(QLatin1Char('0'));
    if (celda.type == Cell::Type::Number) {
        const double v = celda.number;
        if (std::signbit(v) || v != std::floor(v) || v >= 1e15) return false;
        return QString::number(static_cast<long long>(v)).size() <= ancho;
    }
    if (celda.type != Cell::Type::Text) return false;
    const QString t = celda.text.trimmed();
    if (t.isEmpty() || t.size() > ancho) return false;
    return std::all_of(t.begin(), t.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
}

QString conMascara(const QVariant& valor, const QString& mascara) {
    QString texto;
    if (valor.typeId() == QMetaType::Double) {
        if (const auto n = entero(valor.toDouble())) texto = QString::number(*n);
    }
    if (texto.isEmpty()) {
        const auto numero = numeroDe(valor);
        if (!numero) return textoDe(valor);
        texto = numero->rounded(0).toFixed(0);
    }
    const bool negativo = texto.startsWith(QLatin1Char('-'));
    QString digitos = negativo ? texto.mid(1) : texto;
    const qsizetype ancho = mascara.count(QLatin1Char('0'));
    if (digitos.size() < ancho)
        digitos = QString(ancho - digitos.size(), QLatin1Char('0')) + digitos;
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
    // What the rows of the parts read so far keep counts against the bound of the workbook's
    // read, also while the next part is read: a catalogue in parts weighs as one read.
    long long guardado = 0;
    struct Suelta {
        Workbook& libro;
        ~Suelta() { libro.setHeldByCaller(0); }
    } suelta{libro};
    for (const QString& nombreHoja : catalogo.hojas) {
        QString error;
        libro.setHeldByCaller(guardado);
        auto hoja = libro.sheet(nombreHoja, &error);
        if (!hoja) return falla(error);
        if (hoja->rows.empty()) {
            // A catalogue in parts is replaced whole or not at all: one empty part stops it, so
            // the table never keeps only the other parts' rows.
            QString detalle =
                hoja->header.empty()
                    ? QStringLiteral("La hoja %1 está vacía.").arg(hoja->name)
                    : QStringLiteral("La hoja %1 no tiene renglones de datos, solo su encabezado.")
                          .arg(hoja->name);
            if (catalogo.hojas.size() > 1)
                detalle += QStringLiteral(
                               " El Catálogo %1 ocupa las hojas %2 y se importa solo cuando todas "
                               "tienen renglones; no se cambió.")
                               .arg(catalogo.nombre, catalogo.hojas.join(QStringLiteral(", ")));
            caja(conDetalle(QStringLiteral("No Existen registros "), detalle), tituloVacio);
            *leido = false;
            return false;
        }
        std::vector<int> indices;
        for (const Columna& c : catalogo.columnas) {
            const int i = hoja->column(c.encabezado);
            if (i < 0)
                return falla(
                    QStringLiteral("Hoja %1, renglón %2, columna %3: la hoja no tiene esa columna.")
                        .arg(hoja->name)
                        .arg(hoja->rows.front().number)
                        .arg(c.encabezado));
            indices.push_back(i);
        }
        tabla.reserve(tabla.rowCount() + static_cast<int>(hoja->rows.size()));
        for (auto& fila : hoja->rows) {
            if (fila.cells.empty()) continue;  // a blank row between data rows is no row
            const int r = tabla.appendRow({hoja->name, fila.number});
            for (int c = 0; c < n; ++c) {
                const Columna& col = catalogo.columnas[static_cast<size_t>(c)];
                const int indice = indices[static_cast<size_t>(c)];
                const Cell& celda = hoja->cell(fila, indice);
                const auto lugar = [&] {
                    return donde({hoja->name, fila.number},
                                 hoja->header[static_cast<size_t>(indice)].trimmed()) +
                           QStringLiteral(" (celda %1)")
                               .arg(platform::workbook::cellName(indice, fila.number));
                };
                if (celda.type == Cell::Type::Unreadable)
                    return falla(lugar() + QStringLiteral(": ") + celda.text + QLatin1Char('.'));
                // The catalogue's key never takes NULL: an empty one is an empty text. A postal
                // code is never altered to fit its five digits (a fraction rounded, a sign or a
                // date taken as digits).
                if (c == 0 && celda.isEmpty()) {
                    tabla.set(r, 1, QStringLiteral(""));
                    continue;
                }
                if (col.escritura == Escritura::Clave && col.mascara == QLatin1String("00000") &&
                    !celda.isEmpty() && !claveEntera(celda, col.mascara))
                    return falla(
                        lugar() +
                        QStringLiteral(
                            ": \"%1\" no es un código postal de hasta 5 dígitos, sin signo "
                            "ni decimales.")
                            .arg(celda.toText().left(40)));
                switch (col.lectura) {
                    case Lectura::Crudo:
                        if (celda.type == Cell::Type::Number)
                            tabla.set(r, c + 1, celda.number);
                        else
                            tabla.set(r, c + 1, celda.toText());
                        break;
                    case Lectura::Limpio:
                        try {
                            tabla.set(r, c + 1, sinBlancos(limpia(celda.toText())));
                        } catch (const std::overflow_error&) {
                            return falla(lugar() +
                                         QStringLiteral(": el texto es demasiado largo."));
                        }
                        break;
                    case Lectura::Porcentaje: {
                        const auto p = porcentaje(celda);
                        if (!p)
                            return falla(lugar() +
                                         QStringLiteral(": \"%1\" no es un porcentaje válido.")
                                             .arg(celda.toText()));
                        if (celda.isEmpty())
                            tabla.set(r, c + 1, QStringLiteral("0"));
                        else
                            tabla.set(r, c + 1, *p);
                        break;
                    }
                }
            }
            // The sheet's row is spent: what the table keeps of it takes its place.
            std::vector<std::pair<int, Cell>>().swap(fila.cells);
            guardado += pesoGuardado(tabla, r);
            if (guardado > platform::workbook::kMaxWorkbookBytes)
                return falla(
                    QStringLiteral("Hoja %1, renglón %2: con los renglones ya leídos, el Catálogo "
                                   "%3 ocuparía más de %4 MB de memoria al importarse, el límite "
                                   "de la lectura de un libro; el archivo no es un Catálogo que "
                                   "el sistema lea.")
                        .arg(hoja->name)
                        .arg(fila.number)
                        .arg(catalogo.nombre)
                        .arg(platform::workbook::kMaxWorkbookBytes / (1024 * 1024)));
        }
        *leido = true;
    }
    return *leido;
}

namespace {

// How one catalogue column is formed and checked, worked out once per import.
struct Destino {
    const Columna* columna;
    platform::db::ColumnInfo info;
    bool texto;  // a text column of the table
    int ancho;   // a key's width: the zeros of its mask
};

// A whole number's digits, as QString::number writes them; their count.
int enteroEn(long long n, char* out) {
    return static_cast<int>(std::to_chars(out, out + 24, n).ptr - out);
}

// A whole number filled with leading zeros to `ancho` (at most 24) digits, its sign before
// them, as conMascara forms it; the count of characters.
int conCeros(long long n, int ancho, char* out) {
    char digitos[24];
    const int largo = enteroEn(n, digitos);
    const bool negativo = n < 0;
    const char* desde = digitos + (negativo ? 1 : 0);
    const int cifras = largo - (negativo ? 1 : 0);
    int o = 0;
    if (negativo) out[o++] = '-';
    for (int i = cifras; i < ancho; ++i) out[o++] = '0';
    for (int i = 0; i < cifras; ++i) out[o++] = desde[i];
    return o;
}

// The largest value a decimal column holds, when the workbook cannot spell it: Excel keeps 15
// significant digits, so a column's all-nines maximum of more digits (the SAT's
// 999999999999999999.999999) comes as the next power of ten ("1E+18").
std::optional<Decimal> maximoRedondeado(const platform::db::ColumnInfo& ci, const Decimal& numero) {
    if (ci.precision <= 15 || ci.scale < 0 || ci.scale > Decimal::kScale || ci.precision > 30)
        return std::nullopt;
    __int128 potencia = 1;
    for (int i = 0; i < ci.precision - ci.scale + Decimal::kScale; ++i) potencia *= 10;
    const __int128 magnitud = numero.raw() < 0 ? -numero.raw() : numero.raw();
    if (magnitud != potencia) return std::nullopt;
    __int128 paso = 1;
    for (int i = 0; i < Decimal::kScale - ci.scale; ++i) paso *= 10;
    const Decimal maximo = Decimal::fromRaw(potencia - paso);
    return numero.isNegative() ? -maximo : maximo;
}

// The repeat check's keys: every row's key in one buffer, then an open-addressed table of the
// first of each, so a catalogue of a hundred thousand rows costs no allocation per row. The
// table is probed once every key is known, each slot fetched ahead of its turn: its lookups
// are what costs, not the comparing.
class Llaves {
public:
    explicit Llaves(int filas) {
        texto_.reserve(static_cast<size_t>(filas) * 16);
        tramos_.reserve(static_cast<size_t>(filas));
    }
    // Adds the next row's key.
    void agrega(std::u16string_view llave) {
        tramos_.push_back({texto_.size(), llave.size()});
        texto_.append(llave);
    }
    // For each row in order, whether its key is the first of its text (1) or repeats an
    // earlier one (0).
    std::vector<char> primeras() const {
        const size_t filas = tramos_.size();
        std::vector<char> primera(filas, 1);
        size_t tam = 16;
        while (tam < filas * 2) tam *= 2;
        std::vector<uint32_t> tabla(tam, 0);
        const size_t mascara = tam - 1;
        std::vector<size_t> hashes(filas);
        for (size_t k = 0; k < filas; ++k) hashes[k] = qHash(vista(k));
        constexpr size_t kAdelanto = 16;
        for (size_t k = 0; k < filas; ++k) {
            if (k + kAdelanto < filas) __builtin_prefetch(&tabla[hashes[k + kAdelanto] & mascara]);
            const QStringView llave = vista(k);
            for (size_t i = hashes[k] & mascara;; i = (i + 1) & mascara) {
                if (tabla[i] == 0) {
                    tabla[i] = static_cast<uint32_t>(k + 1);
                    break;
                }
                if (vista(tabla[i] - 1) == llave) {
                    primera[k] = 0;
                    break;
                }
            }
        }
        return primera;
    }

private:
    struct Tramo {
        size_t desde;
        size_t largo;
    };
    QStringView vista(size_t k) const {
        const Tramo& t = tramos_[k];
        return QStringView(texto_.data() + t.desde, static_cast<qsizetype>(t.largo));
    }
    std::u16string texto_;
    std::vector<Tramo> tramos_;
};

// Appends a value's part of the repeat key: upper case, trailing blanks ignored, as the server
// compares text.
void agregaLlave(std::u16string& llave, const QString& texto) {
    qsizetype fin = texto.size();
    while (fin > 0 && texto.at(fin - 1) == QLatin1Char(' ')) --fin;
    const char16_t* p = reinterpret_cast<const char16_t*>(texto.utf16());
    bool ascii = true;
    for (qsizetype i = 0; i < fin && ascii; ++i) ascii = p[i] < 0x80;
    if (ascii) {
        for (qsizetype i = 0; i < fin; ++i)
            llave.push_back(p[i] >= u'a' && p[i] <= u'z' ? static_cast<char16_t>(p[i] - 32) : p[i]);
    } else {
        const QString mayusculas = QStringView(texto).left(fin).toString().toUpper();
        llave.append(reinterpret_cast<const char16_t*>(mayusculas.utf16()),
                     static_cast<size_t>(mayusculas.size()));
    }
    llave.push_back(u'\x1F');
}

// Forms and checks every value, then replaces the table's rows in one transaction; false with
// the reason in `error`. The transaction has ended (rolled back) by the time this returns, so
// the caller's box never holds the write lock.
bool escribeTabla(platform::db::Connection& db, const Catalogo& catalogo, const RowTable& tabla,
                  QString* error) {
    auto falla = [&](const QString& detalle) {
        *error = detalle;
        return false;
    };
    // The columns as the database declares them, to refuse what the server would refuse.
    std::vector<Destino> destinos;
    const auto columnas = db.columns(catalogo.tabla);
    for (const Columna& c : catalogo.columnas) {
        auto it = std::find_if(columnas.begin(), columnas.end(), [&](const auto& i) {
            return i.name.compare(c.columna, Qt::CaseInsensitive) == 0;
        });
        if (it == columnas.end())
            return falla(QStringLiteral("La tabla %1 no tiene la columna %2.")
                             .arg(catalogo.tabla, c.columna));
        destinos.push_back({&c, *it, esTexto(*it),
                            c.escritura == Escritura::Clave
                                ? static_cast<int>(c.mascara.count(QLatin1Char('0')))
                                : 0});
    }

    // Every value formed and checked before anything is written.
    const int n = static_cast<int>(catalogo.columnas.size());
    platform::db::BulkRows valores(static_cast<size_t>(n));
    valores.reserve(static_cast<size_t>(tabla.rowCount()),
                    static_cast<size_t>(tabla.rowCount()) * 16);
    Llaves vistas(catalogo.sinRepetidos ? tabla.rowCount() : 0);
    std::u16string llave;
    for (int r = 1; r <= tabla.rowCount(); ++r) {
        llave.clear();
        for (int c = 0; c < n; ++c) {
            const Destino& d = destinos[static_cast<size_t>(c)];
            const Columna& col = *d.columna;
            const QVariant& v = tabla.get(r, c + 1);
            // The common cases of a text column: a whole number, or text written as it is.
            if (d.texto && v.typeId() == QMetaType::Double && col.escritura != Escritura::Numero &&
                d.ancho <= 24) {
                if (const auto entera = entero(v.toDouble())) {
                    char digitos[48];
                    const int largo = d.ancho > 0 ? conCeros(*entera, d.ancho, digitos)
                                                  : enteroEn(*entera, digitos);
                    if (d.info.charLength <= 0 || largo <= d.info.charLength) {
                        valores.addText(std::string_view(digitos, static_cast<size_t>(largo)));
                        if (col.compara) {
                            llave.append(digitos, digitos + largo);
                            llave.push_back(u'\x1F');
                        }
                        continue;
                    }
                }
            } else if (d.texto && v.typeId() == QMetaType::QString &&
                       col.escritura == Escritura::Texto) {
                const QString& texto = *static_cast<const QString*>(v.constData());
                if (d.info.charLength <= 0 || texto.size() <= d.info.charLength) {
                    valores.addText(texto);
                    if (col.compara) agregaLlave(llave, texto);
                    continue;
                }
            }
            const auto lugar = [&] { return donde(tabla.origin(r), col.columna); };
            const QVariant formado =
                col.escritura == Escritura::Clave ? QVariant(conMascara(v, col.mascara)) : v;
            if (d.texto && col.escritura == Escritura::Numero && !numeroDe(v))
                return falla(lugar() +
                             QStringLiteral(": \"%1\" no es un número.").arg(textoDe(formado)));
            QString razon, texto;
            auto valor = valorDeColumna(d.info, formado, &razon, &texto);
            if (!valor) return falla(lugar() + QStringLiteral(": ") + razon);
            valores.add(*valor);
            if (col.compara) agregaLlave(llave, texto);
        }
        if (catalogo.sinRepetidos) vistas.agrega(llave);
    }
    if (catalogo.sinRepetidos) valores.keepRows(vistas.primeras());

    QStringList nombres;
    for (const Columna& c : catalogo.columnas) nombres << c.columna;
    platform::db::Transaction tx(db);
    if (!tx.ok()) return falla(db.lastError());
    if (!db.exec(QStringLiteral("DELETE FROM ") + catalogo.tabla)) return falla(db.lastError());
    if (!db.insertRows(catalogo.tabla, nombres, valores)) return falla(db.lastError());
    if (!tx.commit()) return falla(db.lastError());
    return true;
}

}  // namespace

std::optional<platform::db::Param> valorDeColumna(const platform::db::ColumnInfo& ci,
                                                  const QVariant& v, QString* razon,
                                                  QString* llave) {
    QString texto = textoDe(v);
    auto falla = [&](const QString& r) {
        *razon = r;
        return std::nullopt;
    };
    if (esTexto(ci)) {
        if (ci.charLength > 0 && texto.size() > ci.charLength)
            return falla(QStringLiteral("el texto tiene %1 caracteres y la columna admite %2.")
                             .arg(texto.size())
                             .arg(ci.charLength));
        if (llave) *llave = texto;
        return platform::db::Param(texto);
    }
    auto numero = numeroDe(v);
    if (!numero)
        return falla(texto.trimmed().isEmpty()
                         ? QStringLiteral("el valor está vacío y la columna es numérica.")
                         : QStringLiteral("\"%1\" no es un número.").arg(texto));
    if (llave) *llave = numero->toString();
    if (esEntero(ci)) {
        if (!(numero->rounded(0) == *numero))
            return falla(QStringLiteral("\"%1\" no es un número entero.").arg(texto));
        return platform::db::Param(numero->integerPart());
    }
    // Both engines keep the places the column declares (money four), rounded half away from zero.
    if (ci.precision > 0 && ci.scale >= 0 && ci.scale < Decimal::kScale) {
        numero = numero->rounded(ci.scale);
        if (llave) *llave = numero->toString();
    }
    if (ci.precision > 0 && digitosEnteros(*numero) > ci.precision - ci.scale) {
        const auto maximo =
            v.typeId() == QMetaType::Double ? maximoRedondeado(ci, *numero) : std::nullopt;
        if (!maximo)
            return falla(QStringLiteral("%1 no cabe en la columna (%2).")
                             .arg(texto, QString(ci.declaredType).remove(QStringLiteral(" text"))));
        numero = maximo;
        if (llave) *llave = numero->toString();
    }
    return platform::db::Param(*numero);
}

bool guardaTabla(platform::db::Connection& db, const Catalogo& catalogo, const RowTable& tabla) {
    QString error;
    if (escribeTabla(db, catalogo, tabla, &error)) return true;
    caja(conDetalle(QStringLiteral("No se pudo importar el Catálogo %1.").arg(catalogo.nombre),
                    error),
         kTolvex);
    return false;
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

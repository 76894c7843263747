// The .xlsx reader: the package through libzip, its parts through pugixml.
#include <zip.h>

#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <string>
#include <string_view>

#include "platform/WorkbookReaders.h"

namespace platform::workbook::detail {

namespace {

// Whether an element has this name, with or without a namespace prefix.
bool is(const pugi::xml_node& n, const char* name) {
    const char* own = n.name();
    if (std::strcmp(own, name) == 0) return true;  // the usual case: no prefix
    const char* colon = std::strchr(own, ':');
    return colon && std::strcmp(colon + 1, name) == 0;
}

pugi::xml_node child(const pugi::xml_node& n, const char* name) {
    for (pugi::xml_node c = n.first_child(); c; c = c.next_sibling())
        if (c.type() == pugi::node_element && is(c, name)) return c;
    return {};
}

// Attribute by local name (r:id and the like).
pugi::xml_attribute attribute(const pugi::xml_node& n, const char* name) {
    for (pugi::xml_attribute a = n.first_attribute(); a; a = a.next_attribute()) {
        const char* an = a.name();
        const char* colon = std::strrchr(an, ':');
        if (std::strcmp(colon ? colon + 1 : an, name) == 0) return a;
    }
    return {};
}

QString qs(const char* s) { return QString::fromUtf8(s); }

// _xHHHH_ stands for the character HHHH ("_x005F_" for an underscore).
QString unescape(const QString& s) {
    if (!s.contains(QLatin1String("_x"))) return s;
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (s[i] == QLatin1Char('_') && i + 6 < s.size() && s[i + 1] == QLatin1Char('x') &&
            s[i + 6] == QLatin1Char('_')) {
            bool ok = false;
            const uint code = s.mid(i + 2, 4).toUInt(&ok, 16);
            if (ok) {
                out += QChar(static_cast<char16_t>(code));
                i += 6;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

// What a reference to a character beyond U+10FFFF is spelled as: the escape of NUL, so that the
// text is refused whatever reads it, then the escape of U+FFFF, which tells textCell the reason.
// A file that spells these two escapes itself is refused as well, for this reason.
constexpr const char* kBeyondUnicode = "_x0000__xFFFF_";

// A character reference that the XML reader would turn into something other than the character
// it names, silently or with the wrong reason: to NUL ("&#0;", "&#x00;"), which would end the
// reader's text there and cut the cell; to a surrogate, which it writes as bytes that are not
// UTF-8; beyond U+10FFFF, which its 32-bit sum wraps to another character ("&#4294967361;" is
// "A") or writes as bytes that are not UTF-8 or name yet another one. In a part's character data
// each one is spelled instead as the workbook's own escape of that character (kBeyondUnicode
// past U+10FFFF), which a text cell refuses, naming the cell and the character; the '_' before
// it closes any escape begun just before, so that none takes its place. Markup (tags with their
// attributes, comments, CDATA sections, processing instructions) is left as it is.
void spellForbiddenReferences(QByteArray* xml) {
    if (xml->indexOf("&#") < 0) return;
    const char* p = xml->constData();
    const qsizetype n = xml->size();
    const auto past = [&](qsizetype from, const char* end) {
        const qsizetype at = xml->indexOf(end, from);
        return at < 0 ? n : at + static_cast<qsizetype>(std::strlen(end));
    };
    QByteArray out;
    qsizetype copied = 0, i = 0;
    while (i < n) {
        const char c = p[i];
        if (c == '<') {
            const QByteArrayView rest(p + i, n - i);
            if (rest.startsWith("<!--")) {
                i = past(i + 4, "-->");
            } else if (rest.startsWith("<![CDATA[")) {
                i = past(i + 9, "]]>");
            } else if (rest.startsWith("<?")) {
                i = past(i + 2, "?>");
            } else {
                char quote = 0;
                for (++i; i < n; ++i) {
                    if (quote) {
                        if (p[i] == quote) quote = 0;
                    } else if (p[i] == '"' || p[i] == '\'') {
                        quote = p[i];
                    } else if (p[i] == '>') {
                        break;
                    }
                }
                ++i;
            }
            continue;
        }
        if (c != '&' || i + 1 >= n || p[i + 1] != '#') {
            ++i;
            continue;
        }
        qsizetype k = i + 2;
        const bool hex = k < n && p[k] == 'x';
        if (hex) ++k;
        const qsizetype digits = k;
        uint32_t value = 0;
        bool beyond = false;  // past U+10FFFF; the sum stops there, however many digits follow
        for (; k < n; ++k) {
            const char d = p[k];
            uint32_t digit;
            if (d >= '0' && d <= '9')
                digit = static_cast<uint32_t>(d - '0');
            else if (hex && (d | ' ') >= 'a' && (d | ' ') <= 'f')
                digit = static_cast<uint32_t>((d | ' ') - 'a' + 10);
            else
                break;
            if (beyond) continue;
            value = (hex ? 16u : 10u) * value + digit;
            beyond = value > 0x10FFFF;
        }
        if (k > digits && k < n && p[k] == ';' &&
            (beyond || value == 0 || (value >= 0xD800 && value <= 0xDFFF))) {
            out.append(p + copied, i - copied);
            out.append('_');
            if (beyond) {
                out.append(kBeyondUnicode);
            } else {
                char escape[8];
                std::snprintf(escape, sizeof escape, "_x%04X_", static_cast<unsigned>(value));
                out.append(escape);
            }
            copied = k + 1;
        }
        i = k;
    }
    if (copied == 0) return;
    out.append(p + copied, n - copied);
    *xml = std::move(out);
}

bool isDateFormat(int id, const QString& code) {
    if ((id >= 14 && id <= 22) || (id >= 27 && id <= 36) || (id >= 45 && id <= 47) ||
        (id >= 50 && id <= 58))
        return true;
    if (code.isEmpty()) return false;
    QString plain;
    bool quoted = false, bracket = false;
    for (qsizetype i = 0; i < code.size(); ++i) {
        const QChar ch = code[i];
        if (quoted) {
            if (ch == QLatin1Char('"')) quoted = false;
            continue;
        }
        if (bracket) {
            if (ch == QLatin1Char(']')) bracket = false;
            continue;
        }
        if (ch == QLatin1Char('"'))
            quoted = true;
        else if (ch == QLatin1Char('['))
            bracket = true;
        else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*'))
            ++i;
        else if (ch == QLatin1Char(';'))
            break;  // the positive section decides
        else
            plain += ch.toLower();
    }
    return plain.contains(QLatin1Char('d')) || plain.contains(QLatin1Char('y')) ||
           (plain.contains(QLatin1Char('m')) && !plain.contains(QLatin1Char('h')) &&
            !plain.contains(QLatin1Char('s')));
}

// A reference such as "AB12" as column (from 0) and row (from 1; 0 when it has no digits);
// false when it is not letters then digits inside Excel's grid.
bool parseCellReference(const char* ref, int* column, int* row) {
    const char* p = ref;
    int col = 0;
    int letters = 0;
    for (; (*p >= 'A' && *p <= 'Z') || (*p >= 'a' && *p <= 'z'); ++p) {
        if (++letters > 3) return false;  // "XFD" is the last column
        col = col * 26 + ((*p | 0x20) - 'a' + 1);
    }
    if (letters == 0 || col > kMaxColumns) return false;
    int r = 0;
    int digits = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (++digits > 7) return false;
        r = r * 10 + (*p - '0');
    }
    if (*p || (digits && (r < 1 || r > kMaxRows))) return false;
    *column = col - 1;
    *row = r;
    return true;
}

// A row's number: digits only, inside Excel's grid.
bool parseRowNumber(const char* s, int* row) {
    int r = 0;
    int digits = 0;
    for (; *s >= '0' && *s <= '9'; ++s) {
        if (++digits > 7) return false;
        r = r * 10 + (*s - '0');
    }
    if (*s || digits == 0 || r < 1 || r > kMaxRows) return false;
    *row = r;
    return true;
}

// Text from the file for a message, cut short: a hostile attribute may be megabytes long.
QString shown(const char* s) {
    const size_t n = std::strlen(s);
    if (n <= 24) return QString::fromUtf8(s, static_cast<qsizetype>(n));
    return QString::fromUtf8(s, 24) + QStringLiteral("…");
}

bool toDouble(const char* s, double* out) {
    while (*s == ' ') ++s;
    const char* end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, *out);
    return ec == std::errc() && p == end && p != s && std::isfinite(*out);
}

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or values past
// U+10FFFF).
bool validUtf8(const unsigned char* p, size_t n) {
    size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        if (c < 0x80) {
            ++i;
            continue;
        }
        size_t len;
        uint32_t cp;
        if ((c & 0xE0) == 0xC0)
            len = 2, cp = c & 0x1Fu;
        else if ((c & 0xF0) == 0xE0)
            len = 3, cp = c & 0x0Fu;
        else if ((c & 0xF8) == 0xF0)
            len = 4, cp = c & 0x07u;
        else
            return false;
        if (n - i < len) return false;
        for (size_t k = 1; k < len; ++k) {
            const unsigned char d = p[i + k];
            if ((d & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (d & 0x3Fu);
        }
        if ((len == 2 && cp < 0x80) || (len == 3 && cp < 0x800) || (len == 4 && cp < 0x10000) ||
            cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
            return false;
        i += len;
    }
    return true;
}

// The text of a cell's bytes, or an unreadable cell when they are not UTF-8.
Cell textCell(const char* s) {
    if (std::strstr(s, kBeyondUnicode))
        return Cell::unreadable(
            QStringLiteral("el texto lleva una referencia a un carácter más allá de U+10FFFF, el "
                           "último de Unicode, que un CFDI no puede llevar (el archivo está "
                           "dañado o fue alterado)"));
    const size_t n = std::strlen(s);
    const auto* u = reinterpret_cast<const unsigned char*>(s);
    bool ascii = true;
    for (size_t i = 0; i < n && ascii; ++i) ascii = u[i] < 0x80;
    if (ascii) return detail::textCell(unescape(QString::fromLatin1(s, static_cast<qsizetype>(n))));
    if (!validUtf8(u, n))
        return Cell::unreadable(
            QStringLiteral("el texto no es UTF-8 válido (el archivo está dañado o "
                           "lo escribió un programa con otra codificación)"));
    return detail::textCell(unescape(QString::fromUtf8(s, static_cast<qsizetype>(n))));
}

// Text of a shared or inline string: its own <t>, or the <t> of each rich run (phonetic runs
// left out).
Cell stringItem(const pugi::xml_node& si) {
    const pugi::xml_node first = si.first_child();
    // The common case, one plain <t>, without a copy.
    if (first && !first.next_sibling() && first.type() == pugi::node_element && is(first, "t"))
        return textCell(first.child_value());
    std::string bytes;
    for (pugi::xml_node c = first; c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "t")) {
            bytes += c.child_value();
        } else if (is(c, "r")) {
            if (pugi::xml_node t = child(c, "t")) bytes += t.child_value();
        }
    }
    return textCell(bytes.c_str());
}

QString megabytes(long long bytes) {
    return QString::number(static_cast<double>(bytes) / (1024.0 * 1024.0), 'f', 0);
}

QString partTooBig(const QString& part, const QString& size, long long limit = kMaxPartBytes) {
    return QStringLiteral(
               "La parte %1 del libro ocupa %2 MB al descomprimirse; se admiten hasta %3 MB por "
               "parte. El archivo está dañado o no es un libro que el sistema lea.")
        .arg(part, size, megabytes(limit));
}

QString tooHeavy(const QString& part) {
    return QStringLiteral(
               "Leer la parte %1 del libro, con lo ya leído de él, ocuparía más de %2 MB de "
               "memoria, el límite de la lectura de un libro; el archivo está dañado o no es un "
               "libro que el sistema lea.")
        .arg(part, megabytes(kMaxWorkbookBytes));
}

// What one node of a document tree takes (pugixml's node; an attribute takes less).
constexpr long long kNodeBytes = 64;

// What a text takes besides the cell holding it, when the cell holds its own copy: its
// characters and Qt's header. A text shared with another cell (a shared string) costs nothing
// more.
long long textWeight(const QString& text) {
    return text.isDetached() && text.capacity() > 0 ? 2 * text.capacity() + 32 : 0;
}

long long rowWeight(const Row& row) {
    long long w = static_cast<long long>(sizeof(Row)) +
                  static_cast<long long>(row.cells.capacity() * sizeof(row.cells.front()));
    for (const auto& c : row.cells) w += textWeight(c.second.text);
    return w;
}

// libzip's reason for a failed read, in words the operator can act on.
QString zipReason(zip_error_t* e) {
    switch (zip_error_code_zip(e)) {
        case ZIP_ER_CRC:
            return QStringLiteral("sus datos no coinciden con su suma de verificación (CRC)");
        case ZIP_ER_ZLIB:
        case ZIP_ER_COMPRESSED_DATA:
            return QStringLiteral("sus datos comprimidos están dañados");
        case ZIP_ER_EOF:
        case ZIP_ER_READ:
        case ZIP_ER_SEEK:
            return QStringLiteral("el archivo termina antes que la parte (está cortado)");
        case ZIP_ER_INCONS:
            return QStringLiteral("sus tamaños declarados no concuerdan con su contenido");
        case ZIP_ER_COMPNOTSUPP:
            return QStringLiteral("usa un método de compresión que no se admite");
        case ZIP_ER_ENCRNOTSUPP:
        case ZIP_ER_NOPASSWD:
        case ZIP_ER_WRONGPASSWD:
            return QStringLiteral("está cifrada");
        case ZIP_ER_MEMORY:
            return QStringLiteral("no hay memoria suficiente");
        default:
            return QString::fromUtf8(zip_error_strerror(e));
    }
}

// Why a part is not XML, with where.
QString xmlReason(const pugi::xml_parse_result& r, size_t size) {
    if (static_cast<size_t>(r.offset) + 1 >= size && r.status != pugi::status_no_document_element)
        return QStringLiteral("termina a la mitad (la parte está cortada)");
    QString what;
    switch (r.status) {
        case pugi::status_no_document_element:
            what = QStringLiteral("no tiene contenido XML");
            break;
        case pugi::status_end_element_mismatch:
        case pugi::status_bad_end_element:
            what = QStringLiteral("sus etiquetas no cierran en orden");
            break;
        case pugi::status_bad_attribute:
            what = QStringLiteral("tiene un atributo mal escrito");
            break;
        case pugi::status_out_of_memory:
            what = QStringLiteral("no hay memoria suficiente");
            break;
        default:
            what = QStringLiteral("no es XML válido");
            break;
    }
    return QStringLiteral("%1 (byte %2)").arg(what).arg(static_cast<long long>(r.offset));
}

// Where each entry of a zip lies: its local header's offset and its packed size, read from the
// central directory; nullopt when that cannot be followed (libzip then judges the file).
struct ZipSpan {
    QString name;
    quint64 offset = 0, packed = 0;
};

std::optional<std::vector<ZipSpan>> zipSpans(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const quint64 size = static_cast<quint64>(file.size());
    if (size < 22) return std::nullopt;
    const uchar* d = file.map(0, static_cast<qint64>(size));
    if (!d) return std::nullopt;
    const auto u16 = [d](quint64 at) { return static_cast<quint64>(d[at] | (d[at + 1] << 8)); };
    const auto u32 = [&](quint64 at) { return u16(at) | (u16(at + 2) << 16); };
    const auto u64 = [&](quint64 at) { return u32(at) | (u32(at + 4) << 32); };
    quint64 eocd = size - 22;
    for (;; --eocd) {
        if (std::memcmp(d + eocd, "PK\x05\x06", 4) == 0) break;
        if (eocd == 0 || size - eocd > 22 + 65535) return std::nullopt;
    }
    quint64 count = u16(eocd + 10), directory = u32(eocd + 16);
    if ((count == 0xFFFF || directory == 0xFFFFFFFF) && eocd >= 20 &&
        std::memcmp(d + eocd - 20, "PK\x06\x07", 4) == 0) {
        const quint64 record = u64(eocd - 20 + 8);
        if (record > size - 56 || std::memcmp(d + record, "PK\x06\x06", 4) != 0)
            return std::nullopt;
        count = u64(record + 32);
        directory = u64(record + 48);
    }
    std::vector<ZipSpan> spans;
    quint64 at = directory;
    for (quint64 k = 0; k < count; ++k) {
        if (at > size - 46 || std::memcmp(d + at, "PK\x01\x02", 4) != 0) return std::nullopt;
        const quint64 nameLength = u16(at + 28), extraLength = u16(at + 30),
                      commentLength = u16(at + 32);
        if (at + 46 + nameLength + extraLength > size) return std::nullopt;
        ZipSpan span;
        span.name = QString::fromUtf8(reinterpret_cast<const char*>(d + at + 46),
                                      static_cast<qsizetype>(nameLength));
        const quint64 unpacked = u32(at + 24);
        span.packed = u32(at + 20);
        span.offset = u32(at + 42);
        // Sizes and offset past 4 GB are in the zip64 extra field, in this order.
        for (quint64 e = at + 46 + nameLength; e + 4 <= at + 46 + nameLength + extraLength;) {
            const quint64 id = u16(e), length = u16(e + 2);
            if (id == 0x0001) {
                quint64 f = e + 4;
                const quint64 end = f + length;
                if (unpacked == 0xFFFFFFFF) f += 8;
                if (span.packed == 0xFFFFFFFF && f + 8 <= end) span.packed = u64(f), f += 8;
                if (span.offset == 0xFFFFFFFF && f + 8 <= end) span.offset = u64(f);
                break;
            }
            e += 4 + length;
        }
        spans.push_back(std::move(span));
        at += 46 + nameLength + extraLength + commentLength;
    }
    return spans;
}

QString limitText(long long n) { return QLocale(QLocale::Spanish, QLocale::Mexico).toString(n); }

// What a part would build, counted as it inflates, so that what is made of it stays bounded
// whatever its size: its elements, and the nodes a document tree of it holds (elements,
// attributes, runs of text and CDATA sections), since an element with millions of attributes or
// a run of empty CDATA sections weighs as much as as many elements. A DOCTYPE, which a workbook
// never carries, is refused on the way. The markup is followed across the pieces it comes in.
struct Tally {
    long long elements = 0;
    long long nodes = 0;
    long long maxNodes = LLONG_MAX;  // past this the part is refused as it inflates

    enum class State { Text, Lt, Tag, Quoted, EndTag, Pi, Bang, Comment, Cdata, Declaration };
    State state = State::Text;
    bool textCounted = true;  // a run of text at the very start counts once it holds something
    char quote = 0;
    std::string bang;  // what follows "<!" until it tells a comment from CDATA or a declaration
    int trail = 0;     // of the closing sequence of a comment, CDATA section or instruction

    void scan(const char* p, const char* end) {
        while (p < end) {
            switch (state) {
                case State::Text: {
                    const char* lt =
                        static_cast<const char*>(std::memchr(p, '<', static_cast<size_t>(end - p)));
                    if (lt != p && !textCounted) {
                        ++nodes;
                        textCounted = true;
                    }
                    if (!lt) return;
                    p = lt + 1;
                    state = State::Lt;
                    continue;
                }
                case State::Lt:
                    if (*p == '/')
                        state = State::EndTag;
                    else if (*p == '?') {
                        state = State::Pi;
                        trail = 0;
                    } else if (*p == '!') {
                        state = State::Bang;
                        bang.clear();
                    } else {
                        ++elements;
                        ++nodes;
                        state = State::Tag;
                    }
                    ++p;
                    continue;
                case State::Tag:
                    for (; p < end; ++p) {
                        if (*p == '"' || *p == '\'') {
                            quote = *p++;
                            state = State::Quoted;
                            break;
                        }
                        if (*p == '=')
                            ++nodes;
                        else if (*p == '>') {
                            ++p;
                            toText();
                            break;
                        }
                    }
                    continue;
                case State::Quoted: {
                    const char* q = static_cast<const char*>(
                        std::memchr(p, quote, static_cast<size_t>(end - p)));
                    if (!q) return;
                    p = q + 1;
                    state = State::Tag;
                    continue;
                }
                case State::EndTag:
                case State::Declaration: {
                    const char* gt =
                        static_cast<const char*>(std::memchr(p, '>', static_cast<size_t>(end - p)));
                    if (!gt) return;
                    p = gt + 1;
                    toText();
                    continue;
                }
                case State::Bang:
                    bang += *p++;
                    if (bang == "--") {
                        state = State::Comment;
                        trail = 0;
                    } else if (bang == "[CDATA[") {
                        ++nodes;
                        state = State::Cdata;
                        trail = 0;
                    } else if (!std::string_view("--").starts_with(bang) &&
                               !std::string_view("[CDATA[").starts_with(bang)) {
                        state = State::Declaration;
                    }
                    continue;
                case State::Comment:
                case State::Cdata:
                case State::Pi: {
                    // "-->", "]]>" and "?>": the closing characters seen so far in `trail`.
                    const char mark = state == State::Comment ? '-'
                                      : state == State::Cdata ? ']'
                                                              : '?';
                    const int needed = state == State::Pi ? 1 : 2;
                    for (; p < end; ++p) {
                        if (*p == '>' && trail >= needed) {
                            ++p;
                            toText();
                            break;
                        }
                        trail = *p == mark ? trail + 1 : 0;
                    }
                    continue;
                }
            }
        }
    }

    void toText() {
        state = State::Text;
        textCounted = false;
    }

    bool add(const QByteArray& bytes, qsizetype from, const QString& part, long long limit,
             QString* error) {
        scan(bytes.constData() + from, bytes.constData() + bytes.size());
        if (bytes.indexOf("<!DOCTYPE", std::max<qsizetype>(0, from - 16)) >= 0) {
            *error =
                QStringLiteral(
                    "La parte %1 del libro declara un DOCTYPE, que un libro de Excel no usa; el "
                    "archivo está dañado o fue alterado.")
                    .arg(part);
            return false;
        }
        if (elements > limit) {
            *error = QStringLiteral(
                         "La parte %1 del libro tiene más de %2 elementos XML, el límite para esa "
                         "parte; el archivo está dañado o no es un libro que el sistema lea.")
                         .arg(part, limitText(limit));
            return false;
        }
        if (nodes > maxNodes) {
            *error = tooManyNodes(part, maxNodes);
            return false;
        }
        return true;
    }

    static QString tooManyNodes(const QString& part, long long limit) {
        return QStringLiteral(
                   "La parte %1 del libro tiene más de %2 nodos XML (elementos, atributos y "
                   "textos), el límite de lo que el sistema lee como árbol; el archivo está "
                   "dañado o no es un libro que el sistema lea.")
            .arg(part, limitText(limit));
    }
};

class XlsxWorkbook final : public Workbook {
    // Memory a read holds while the charge lives, counted with every other live charge of the
    // workbook and what the caller holds of earlier reads against kMaxWorkbookBytes. Past it `add`
    // is false and the reason, naming the part, is left in heavy_; `keep` leaves the bytes charged
    // for the workbook's life.
    class Charge {
    public:
        explicit Charge(XlsxWorkbook* wb) : wb_(wb) {}
        ~Charge() { wb_->used_ -= bytes_; }
        Charge(const Charge&) = delete;
        Charge& operator=(const Charge&) = delete;
        bool add(long long n, const QString& part) {
            bytes_ += n;
            wb_->used_ += n;
            if (wb_->used_ + wb_->heldByCaller() <= kMaxWorkbookBytes) return true;
            if (wb_->heavy_.isEmpty()) wb_->heavy_ = tooHeavy(part);
            return false;
        }
        void drop(long long n) {
            bytes_ -= n;
            wb_->used_ -= n;
        }
        void keep() { bytes_ = 0; }
        void release() { drop(bytes_); }

    private:
        XlsxWorkbook* wb_;
        long long bytes_ = 0;
    };

public:
    ~XlsxWorkbook() override {
        if (zip_) zip_discard(zip_);
    }

    bool load(const QString& path, QString* error) {
        int code = 0;
        zip_ = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &code);
        if (!zip_) {
            *error = QStringLiteral("El archivo no es un libro de Excel válido (zip dañado)");
            return false;
        }
        fileSize_ = QFileInfo(path).size();
        // Entries whose data overlap would each inflate the same bytes again under another name.
        if (auto spans = zipSpans(path)) {
            std::stable_sort(spans->begin(), spans->end(), [](const ZipSpan& a, const ZipSpan& b) {
                return a.offset < b.offset;
            });
            for (size_t k = 1; k < spans->size(); ++k) {
                const ZipSpan& before = (*spans)[k - 1];
                // A local header takes at least 30 bytes before its data.
                if ((*spans)[k].offset >= before.offset + 30 + before.packed) continue;
                *error =
                    QStringLiteral(
                        "Las partes %1 y %2 del libro comparten sus datos dentro del archivo; el "
                        "archivo está dañado o fue alterado.")
                        .arg(before.name.left(120), (*spans)[k].name.left(120));
                return false;
            }
        }
        pugi::xml_document doc;
        Charge opening(this);
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        if (read(QStringLiteral("_rels/.rels"), &doc, nullptr, opening)) {
            for (pugi::xml_node r : doc.first_child().children())
                if (qs(r.attribute("Type").value()).endsWith(QLatin1String("/officeDocument")))
                    workbookPart = qs(r.attribute("Target").value());
        }
        if (workbookPart.startsWith(QLatin1Char('/'))) workbookPart.remove(0, 1);
        base_ = workbookPart.left(workbookPart.lastIndexOf(QLatin1Char('/')) + 1);
        if (!read(workbookPart, &doc, error, opening)) return false;
        const pugi::xml_node wb = doc.first_child();
        if (pugi::xml_node pr = child(wb, "workbookPr")) {
            const QString v = qs(pr.attribute("date1904").value()).toLower();
            date1904_ = v == QLatin1String("1") || v == QLatin1String("true");
        }
        std::map<QString, QString> targets;
        pugi::xml_document rels;
        const QString relsPart = base_ + QStringLiteral("_rels/") + workbookPart.mid(base_.size()) +
                                 QStringLiteral(".rels");
        if (read(relsPart, &rels, nullptr, opening))
            for (pugi::xml_node r : rels.first_child().children())
                targets[qs(r.attribute("Id").value())] = qs(r.attribute("Target").value());
        QHash<QString, size_t> parts;
        for (pugi::xml_node s : child(wb, "sheets").children()) {
            if (!is(s, "sheet")) continue;
            QString target = targets[qs(attribute(s, "id").value())];
            if (target.startsWith(QLatin1Char('/')))
                target.remove(0, 1);
            else
                target = base_ + target;
            // Each part is inflated at most once per sheet read: a part named by two sheets would
            // cost its size again for every name.
            if (const auto seen = parts.constFind(target); seen != parts.constEnd()) {
                *error = QStringLiteral(
                             "Las hojas %1 y %2 del libro nombran la misma parte %3; el archivo "
                             "está dañado o fue alterado.")
                             .arg(sheets_[*seen].name, shown(s.attribute("name").value()), target);
                return false;
            }
            parts.insert(target, sheets_.size());
            sheets_.push_back({qs(s.attribute("name").value()), target});
        }
        if (sheets_.empty()) {
            *error = QStringLiteral("El libro no tiene hojas");
            return false;
        }
        for (pugi::xml_node n : child(wb, "definedNames").children()) {
            const QString name = qs(n.attribute("name").value());
            if (!name.startsWith(QLatin1String("_xlnm."))) names_ << name;
        }
        // Styles past their bound refuse the workbook: read without them its dates would be
        // numbers.
        if (!loadStyles(error)) return false;
        return true;
    }

    QStringList tables() const override {
        QStringList r;
        for (const auto& s : sheets_) r << s.name + QLatin1Char('$');
        r << names_;
        return r;
    }

protected:
    QStringList readColumns(QString* error) override {
        QStringList r;
        heavy_.clear();
        for (const auto& s : sheets_) {
            QByteArray xml;
            Tally tally;
            Charge charge(this);
            if (!readEntry(s.part, &xml, error, true, kMaxTreeElements, kMaxTreeNodes, &tally,
                           &charge)) {
                *error = QStringLiteral("Hoja %1: %2").arg(s.name, *error);
                return {};
            }
            spellForbiddenReferences(&xml);
            // The reader's copy of the first row and its tree.
            if (!charge.add(xml.size() + tally.nodes * kNodeBytes, s.part)) {
                *error = QStringLiteral("Hoja %1: %2").arg(s.name, heavy_);
                return {};
            }
            pugi::xml_document doc;
            const auto result = doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size()),
                                                pugi::parse_default | pugi::parse_ws_pcdata);
            // The sheet was cut after its first row, so only unclosed elements may be reported.
            if (!result && result.status != pugi::status_end_element_mismatch &&
                result.status != pugi::status_bad_end_element) {
                *error =
                    QStringLiteral("La hoja %1 está dañada: la parte %2 %3.")
                        .arg(s.name, s.part, xmlReason(result, static_cast<size_t>(xml.size())));
                return {};
            }
            std::vector<Row> rows;
            if (!readRows(doc, s.name, &rows, error, true, charge, s.part)) return {};
            if (rows.empty() && xml.contains("row>")) {
                // The first row was blank: the header lies further down.
                const auto whole = readSheet(s.name, error);
                if (!whole) return {};
                for (const QString& h : whole->header)
                    if (!h.isEmpty()) r << h;
                continue;
            }
            if (!rows.empty())
                for (const auto& [column, cell] : rows.front().cells)
                    if (!cell.isEmpty()) r << cell.toText();
        }
        return r;
    }

    std::optional<Sheet> readSheet(const QString& name, QString* error) override {
        QString wanted = name;
        if (wanted.endsWith(QLatin1Char('$'))) wanted.chop(1);
        heavy_.clear();
        for (const auto& s : sheets_) {
            if (s.name.compare(wanted, Qt::CaseInsensitive) != 0) continue;
            QByteArray xml;
            Tally tally;
            Charge charge(this);
            const auto refuseHeavy = [&] {
                *error = QStringLiteral("Hoja %1: %2").arg(s.name, heavy_);
                return std::nullopt;
            };
            if (!readEntry(s.part, &xml, error, false, kMaxSheetElements, LLONG_MAX, &tally,
                           &charge)) {
                *error = QStringLiteral("Hoja %1: %2").arg(s.name, *error);
                return std::nullopt;
            }
            {
                // The sheet as the common writers give it, read without a document tree; any
                // thing else, or any fault, takes the full reading below and its messages.
                std::vector<Row> rows;
                if (plainRows(xml.constData(), static_cast<size_t>(xml.size()), &rows, charge,
                              s.part))
                    return table(s, rows, charge, error);
                // Past the workbook's bound no other reading is tried.
                if (!heavy_.isEmpty()) return refuseHeavy();
            }
            // A document tree holds far more per element than the rows read straight.
            if (tally.elements > kMaxTreeElements) {
                *error = QStringLiteral(
                             "Hoja %1: la parte %2 del libro tiene más de %3 elementos XML, el "
                             "límite de una hoja que no tiene la forma sencilla y se lee como "
                             "árbol; el archivo está dañado o no es un libro que el sistema lea.")
                             .arg(s.name, s.part, limitText(kMaxTreeElements));
                return std::nullopt;
            }
            if (tally.nodes > kMaxTreeNodes) {
                *error = QStringLiteral("Hoja %1: %2")
                             .arg(s.name, Tally::tooManyNodes(s.part, kMaxTreeNodes));
                return std::nullopt;
            }
            spellForbiddenReferences(&xml);
            if (!charge.add(tally.nodes * kNodeBytes, s.part)) return refuseHeavy();
            pugi::xml_document doc;
            const size_t size = static_cast<size_t>(xml.size());
            const auto result = doc.load_buffer_inplace(
                xml.data(), size, pugi::parse_default | pugi::parse_ws_pcdata);
            if (!result) {
                *error = QStringLiteral("La hoja %1 está dañada: la parte %2 %3.")
                             .arg(s.name, s.part, xmlReason(result, size));
                return std::nullopt;
            }
            std::vector<Row> rows;
            if (!readRows(doc, s.name, &rows, error, false, charge, s.part)) return std::nullopt;
            return table(s, rows, charge, error);
        }
        *error = QStringLiteral("No existe la hoja %1").arg(name);
        return std::nullopt;
    }

    bool readEachRow(const QString& name, const std::function<bool(const Sheet&)>& header,
                     const std::function<bool(const Row&)>& row, QString* error) override {
        QString wanted = name;
        if (wanted.endsWith(QLatin1Char('$'))) wanted.chop(1);
        const auto s = std::find_if(sheets_.begin(), sheets_.end(), [&](const SheetEntry& e) {
            return e.name.compare(wanted, Qt::CaseInsensitive) == 0;
        });
        if (s == sheets_.end()) {
            *error = QStringLiteral("No existe la hoja %1").arg(name);
            return false;
        }
        heavy_.clear();
        // A first pass only reads, so that no row is given from a sheet that turns out not to be
        // of the plain form; that one is read whole, within the bounds of a part.
        const Streamed form = streamPlain(
            *s, [](Row&&) { return true; }, error);
        if (form == Streamed::Failed) {
            *error = QStringLiteral("Hoja %1: %2").arg(s->name, *error);
            return false;
        }
        if (form == Streamed::NotPlain) return Workbook::readEachRow(name, header, row, error);
        Sheet head;
        head.name = s->name;
        bool first = true, more = true;
        const Streamed second = streamPlain(
            *s,
            [&](Row&& r) {
                if (!first) return more = row(r);
                first = false;
                for (const auto& [column, cell] : r.cells) {
                    if (head.header.size() <= static_cast<size_t>(column))
                        head.header.resize(static_cast<size_t>(column) + 1);
                    head.header[static_cast<size_t>(column)] = cell.toText();
                }
                return more = header(head);
            },
            error);
        if (second == Streamed::Failed && more) {
            *error = QStringLiteral("Hoja %1: %2").arg(s->name, *error);
            return false;
        }
        if (second == Streamed::NotPlain) {
            *error = QStringLiteral("La hoja %1 cambió mientras se leía.").arg(s->name);
            return false;
        }
        if (first) header(head);
        return true;
    }

private:
    struct SheetEntry {
        QString name;
        QString part;
    };

    // The rows as a sheet, whose list holds a row for each number from the header to the last.
    std::optional<Sheet> table(const SheetEntry& s, std::vector<Row>& rows, Charge& charge,
                               QString* error) {
        if (!rows.empty() &&
            !charge.add(static_cast<long long>(rows.back().number - rows.front().number) *
                            static_cast<long long>(sizeof(Row)),
                        s.part)) {
            *error = QStringLiteral("Hoja %1: %2").arg(s.name, heavy_);
            return std::nullopt;
        }
        return tableOf(s.name, rows);
    }

    // Unpacks one part, never past kMaxPartBytes: the declared size is refused first, then the
    // bytes are counted as they inflate, since a declared size can lie. `firstRowOnly` stops
    // after the sheet's first row.
    // `maxNodes` bounds the nodes of a tree to be built from it; `counted` gets the tally.
    // The bytes unpacked are charged to `charge` as they come, and the part refused past the
    // workbook's bound.
    bool readEntry(const QString& part, QByteArray* out, QString* error, bool firstRowOnly,
                   long long maxElements, long long maxNodes, Tally* counted, Charge* charge) {
        QString ignored;
        if (!error) error = &ignored;
        const QByteArray name = part.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip_, name.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_INDEX)) {
            *error = QStringLiteral("Falta la parte %1 del libro").arg(part);
            return false;
        }
        // A sheet's first row is read whatever the sheet's size: a payroll sheet read a row at a
        // time may pass the bound of a part read whole.
        if (!firstRowOnly && (st.valid & ZIP_STAT_SIZE) &&
            st.size > static_cast<zip_uint64_t>(kMaxPartBytes)) {
            *error = partTooBig(part, megabytes(static_cast<long long>(std::min<zip_uint64_t>(
                                          st.size, static_cast<zip_uint64_t>(LLONG_MAX)))));
            return false;
        }
        zip_file_t* f = zip_fopen_index(zip_, st.index, 0);
        if (!f) {
            *error = QStringLiteral("La parte %1 del libro está dañada: %2.")
                         .arg(part, zipReason(zip_get_error(zip_)));
            return false;
        }
        out->clear();
        if (!firstRowOnly && (st.valid & ZIP_STAT_SIZE) && (st.valid & ZIP_STAT_COMP_SIZE)) {
            // Room for the whole part at once, but never more than deflate can give from the
            // bytes the file really holds.
            const long long packed =
                std::min<long long>(static_cast<long long>(std::min<zip_uint64_t>(
                                        st.comp_size, static_cast<zip_uint64_t>(fileSize_))),
                                    fileSize_);
            const long long most = std::min(packed * 1032 + 4096, kMaxPartBytes);
            out->reserve(static_cast<qsizetype>(std::min(static_cast<long long>(st.size), most)) +
                         1);
        }
        const qsizetype chunk = firstRowOnly ? 65536 : (1 << 20);
        long long charged = 0;
        const auto fail = [&] {
            zip_fclose(f);
            charge->drop(charged);
            out->clear();
            out->squeeze();
            return false;
        };
        Tally tally;
        tally.maxNodes = maxNodes;
        while (true) {
            const qsizetype at = out->size();
            // One byte past the bound is enough to know the bound was passed.
            const qsizetype room =
                std::min<qsizetype>(chunk, static_cast<qsizetype>(kMaxPartBytes) + 1 - at);
            out->resize(at + room);
            const zip_int64_t n = zip_fread(f, out->data() + at, static_cast<zip_uint64_t>(room));
            if (n < 0) {
                *error = QStringLiteral("La parte %1 del libro está dañada: %2.")
                             .arg(part, zipReason(zip_file_get_error(f)));
                return fail();
            }
            out->resize(at + static_cast<qsizetype>(n));
            if (n == 0) break;
            if (out->size() > kMaxPartBytes) {
                // Named by the size it declares when that one is past the bound too.
                const bool honest = (st.valid & ZIP_STAT_SIZE) &&
                                    st.size > static_cast<zip_uint64_t>(kMaxPartBytes);
                *error = partTooBig(
                    part, honest ? megabytes(static_cast<long long>(std::min<zip_uint64_t>(
                                       st.size, static_cast<zip_uint64_t>(LLONG_MAX))))
                                 : QStringLiteral("más de %1").arg(megabytes(kMaxPartBytes)));
                return fail();
            }
            if (!tally.add(*out, at, part, maxElements, error)) {
                refused_ = true;
                return fail();
            }
            charged += n;
            if (!charge->add(n, part)) {
                *error = heavy_;
                refused_ = true;
                return fail();
            }
            if (firstRowOnly) {
                // Only what came in is searched (with a few bytes before it for a tag cut in
                // two), so the header read stays linear in the part's size.
                const qsizetype end = firstRowEnd(*out, std::max<qsizetype>(0, at - 16));
                if (end >= 0) {
                    out->truncate(end);
                    break;
                }
            }
        }
        zip_fclose(f);
        if (counted) *counted = tally;
        return true;
    }

    // Where the first row of a sheet ends (after its closing tag), or where the sheet data ends
    // when it has no row; -1 when neither lies at or after `from`.
    static qsizetype firstRowEnd(const QByteArray& xml, qsizetype from) {
        while (true) {
            const qsizetype at = xml.indexOf("row>", from);
            if (at < 0) break;
            qsizetype p = at - 1;
            while (p >= 0 && (std::isalnum(static_cast<unsigned char>(xml[p])) || xml[p] == '_'))
                --p;
            if (p >= 0 && xml[p] == ':') --p;
            if (p >= 1 && xml[p] == '/' && xml[p - 1] == '<') return at + 4;
            from = at + 4;
        }
        for (const char* end : {"<sheetData/>", "</sheetData>"}) {
            const qsizetype at = xml.indexOf(end, std::max<qsizetype>(0, from - 16));
            if (at >= 0) return at + static_cast<qsizetype>(std::strlen(end));
        }
        return -1;
    }

    // The tree of a part, charged to `charge` while the caller keeps it.
    bool read(const QString& part, pugi::xml_document* doc, QString* error, Charge& charge,
              long long maxElements = kMaxSmallPartElements) {
        QByteArray xml;
        Tally tally;
        if (!readEntry(part, &xml, error, false, maxElements, kMaxTreeNodes, &tally, &charge))
            return false;
        spellForbiddenReferences(&xml);
        // The tree keeps pointers into the buffer rather than a second copy of the part.
        const size_t size = static_cast<size_t>(xml.size());
        if (!charge.add(static_cast<long long>(size) + tally.nodes * kNodeBytes, part)) {
            refused_ = true;
            if (error) *error = heavy_;
            return false;
        }
        char* buffer = static_cast<char*>(pugi::get_memory_allocation_function()(size ? size : 1));
        if (!buffer) throw std::bad_alloc();
        std::memcpy(buffer, xml.constData(), size);
        charge.drop(xml.size());
        xml = QByteArray();
        const auto result =
            doc->load_buffer_inplace_own(buffer, size, pugi::parse_default | pugi::parse_ws_pcdata);
        if (!result) {
            if (error)
                *error = QStringLiteral("La parte %1 del libro está dañada: %2.")
                             .arg(part, xmlReason(result, size));
            return false;
        }
        return true;
    }

    bool loadStyles(QString* error) {
        pugi::xml_document doc;
        Charge charge(this);
        refused_ = false;
        QString why;
        if (!read(base_ + QStringLiteral("styles.xml"), &doc, &why, charge)) {
            if (refused_) *error = why;
            return !refused_;
        }
        const pugi::xml_node ss = doc.first_child();
        std::map<int, QString> codes;
        for (pugi::xml_node f : child(ss, "numFmts").children())
            codes[f.attribute("numFmtId").as_int()] = qs(f.attribute("formatCode").value());
        for (pugi::xml_node xf : child(ss, "cellXfs").children()) {
            if (!is(xf, "xf")) continue;
            const int id = xf.attribute("numFmtId").as_int();
            const auto code = codes.find(id);
            dateStyles_.push_back(isDateFormat(id, code == codes.end() ? QString() : code->second));
        }
        return true;
    }

    bool loadSharedStrings(QString* error) {
        if (sharedLoaded_) return true;
        QString part = base_ + QStringLiteral("sharedStrings.xml");
        if (zip_name_locate(zip_, part.toUtf8().constData(), 0) < 0) {
            sharedLoaded_ = true;
            return true;
        }
        // The part and what is built from it while it is read; the strings, kept with the
        // workbook once they are all read.
        Charge reading(this), kept(this);
        const auto refuse = [&] {
            *error = heavy_;
            shared_.clear();
            shared_.shrink_to_fit();
            return false;
        };
        const auto keep = [&](size_t from) {
            long long w = 0;
            for (size_t k = from; k < shared_.size(); ++k) w += textWeight(shared_[k].text);
            return kept.add(w, part);
        };
        // The strings are built a piece of the list at a time: a tree of the whole list would
        // weigh several times the strings it holds.
        QByteArray xml;
        Tally tally;
        if (!readEntry(part, &xml, error, false, kMaxTreeElements, LLONG_MAX, &tally, &reading))
            return false;
        spellForbiddenReferences(&xml);
        Pieces pieces;
        if (itemPieces(xml.constData(), static_cast<size_t>(xml.size()), &pieces)) {
            const char* data = xml.constData();
            const size_t size = static_cast<size_t>(xml.size());
            // The list's root without its items is checked as a document of its own.
            Tally head;
            head.scan(data, data + pieces.bodyStart);
            head.scan(data + pieces.bodyEnd, data + size);
            if (head.nodes > kMaxTreeNodes) {
                *error = Tally::tooManyNodes(part, kMaxTreeNodes);
                return false;
            }
            std::string skeleton(data, pieces.bodyStart);
            skeleton.append(data + pieces.bodyEnd, size - pieces.bodyEnd);
            pugi::xml_document doc;
            bool ok = static_cast<bool>(doc.load_buffer(
                skeleton.data(), skeleton.size(), pugi::parse_default | pugi::parse_ws_pcdata));
            if (!kept.add(static_cast<long long>(pieces.items * sizeof(Cell)), part))
                return refuse();
            shared_.reserve(pieces.items);
            for (size_t k = 0; ok && k + 1 < pieces.cuts.size(); ++k) {
                const char* from = data + pieces.cuts[k];
                const char* to = data + pieces.cuts[k + 1];
                Tally own;
                own.scan(from, to);
                if (own.nodes > kMaxTreeNodes) {
                    *error = Tally::tooManyNodes(part, kMaxTreeNodes);
                    return false;
                }
                // Charged before it is built: the reader's copy of the piece and its tree, and
                // texts of at most two bytes for each byte of the piece.
                const long long building = own.nodes * kNodeBytes + 3 * (to - from);
                if (!reading.add(building, part)) return refuse();
                pugi::xml_document piece;
                if (!piece.load_buffer(
                        from, static_cast<size_t>(to - from),
                        pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_fragment,
                        pugi::encoding_utf8)) {
                    ok = false;
                    break;
                }
                const size_t before = shared_.size();
                for (pugi::xml_node si : piece.children())
                    if (si.type() == pugi::node_element && is(si, "si"))
                        shared_.push_back(stringItem(si));
                reading.drop(building);
                if (!keep(before)) return refuse();
            }
            if (ok) {
                kept.keep();
                sharedLoaded_ = true;
                return true;
            }
            // A piece the reader judges otherwise: the whole part is read below for its message.
            shared_.clear();
            shared_.shrink_to_fit();
            kept.release();
        }
        if (tally.nodes > kMaxTreeNodes) {
            *error = Tally::tooManyNodes(part, kMaxTreeNodes);
            return false;
        }
        reading.drop(xml.size());
        xml = QByteArray();
        pugi::xml_document doc;
        if (!read(part, &doc, error, reading, kMaxTreeElements)) return false;
        for (pugi::xml_node si : doc.first_child().children()) {
            if (si.type() == pugi::node_element && is(si, "si")) {
                shared_.push_back(stringItem(si));
                if (!kept.add(
                        static_cast<long long>(sizeof(Cell)) + textWeight(shared_.back().text),
                        part))
                    return refuse();
            }
        }
        kept.keep();
        sharedLoaded_ = true;
        return true;
    }

    // A list part (a root element holding items) cut between its items.
    struct Pieces {
        size_t bodyStart = 0, bodyEnd = 0;  // the root's content
        std::vector<size_t> cuts;           // from bodyStart to bodyEnd, each between two items
        size_t items = 0;                   // the root's child elements
    };

    // Cuts the list every megabyte or so. False when the part is not of the simple form this
    // follows (UTF-8, no comments, CDATA sections, declarations or instructions past the XML
    // declaration); it is then read as one tree, which judges it.
    static bool itemPieces(const char* xml, size_t size, Pieces* out) {
        constexpr size_t kPiece = 1 << 20;
        const std::string_view all(xml, size);
        size_t i = 0;
        if (all.starts_with("\xEF\xBB\xBF")) i = 3;
        if (all.substr(i).starts_with("<?xml")) {
            const size_t end = all.find("?>", i);
            if (end == std::string_view::npos) return false;
            const std::string_view declaration = all.substr(i, end - i);
            if (const size_t e = declaration.find("encoding"); e != std::string_view::npos) {
                const size_t q = declaration.find_first_of("\"'", e);
                if (q == std::string_view::npos || q + 6 >= declaration.size() ||
                    QByteArrayView(declaration.substr(q + 1, 5).data(), 5)
                            .compare("UTF-8", Qt::CaseInsensitive) != 0 ||
                    declaration[q + 6] != declaration[q])
                    return false;
            }
            i = end + 2;
        }
        int depth = 0;
        bool root = false, closed = false;
        while (true) {
            const char* lt = static_cast<const char*>(std::memchr(xml + i, '<', size - i));
            if (!lt) break;
            i = static_cast<size_t>(lt - xml);
            if (i + 1 >= size || closed || xml[i + 1] == '!' || xml[i + 1] == '?') return false;
            if (xml[i + 1] == '/') {
                const char* gt = static_cast<const char*>(std::memchr(xml + i, '>', size - i));
                if (!gt || depth == 0) return false;
                if (--depth == 0) {
                    out->bodyEnd = i;
                    closed = true;
                }
                i = static_cast<size_t>(gt - xml) + 1;
            } else {
                size_t j = i + 1;
                while (j < size && xml[j] != '>') {
                    if (xml[j] == '"' || xml[j] == '\'') {
                        const char* q = static_cast<const char*>(
                            std::memchr(xml + j + 1, xml[j], size - j - 1));
                        if (!q) return false;
                        j = static_cast<size_t>(q - xml);
                    }
                    ++j;
                }
                if (j >= size) return false;
                const bool empty = xml[j - 1] == '/';
                if (depth == 0) {
                    if (root || empty) return false;
                    root = true;
                    out->bodyStart = j + 1;
                    out->cuts.push_back(j + 1);
                } else if (depth == 1) {
                    ++out->items;
                }
                if (!empty) ++depth;
                i = j + 1;
            }
            // Between two items, once the piece is large enough.
            if (depth == 1 && i - out->cuts.back() >= kPiece) out->cuts.push_back(i);
        }
        if (!closed) return false;
        if (out->cuts.back() != out->bodyEnd) out->cuts.push_back(out->bodyEnd);
        return true;
    }

    // Each row is charged to `charge` as it is built.
    bool readRows(const pugi::xml_document& doc, const QString& sheetName, std::vector<Row>* rows,
                  QString* error, bool firstOnly, Charge& charge, const QString& part) {
        const pugi::xml_node data = child(doc.first_child(), "sheetData");
        int rowNumber = 0;
        bool ascending = true;
        for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
            if (r.type() != pugi::node_element || !is(r, "row")) continue;
            if (const pugi::xml_attribute n = r.attribute("r")) {
                if (!parseRowNumber(n.value(), &rowNumber)) {
                    *error = QStringLiteral(
                                 "Hoja %1: el renglón %2 está fuera de los límites de una hoja de "
                                 "Excel (renglones 1 a %3); el archivo está dañado.")
                                 .arg(sheetName, shown(n.value()), QString::number(kMaxRows));
                    return false;
                }
            } else if (++rowNumber > kMaxRows) {
                *error = QStringLiteral(
                             "Hoja %1: tiene más de %2 renglones, el límite de una hoja de Excel.")
                             .arg(sheetName)
                             .arg(kMaxRows);
                return false;
            }
            Row row;
            row.number = rowNumber;
            bool ordered = true;
            int col = -1;
            for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element || !is(c, "c")) continue;
                const char* ref = c.attribute("r").value();
                if (*ref) {
                    int refRow = 0;
                    if (!parseCellReference(ref, &col, &refRow)) {
                        *error =
                            QStringLiteral(
                                "Hoja %1, celda %2: la referencia no es válida o está fuera de "
                                "los límites de una hoja de Excel (%3 columnas, %4 renglones); "
                                "el archivo está dañado.")
                                .arg(sheetName, shown(ref), QString::number(kMaxColumns),
                                     QString::number(kMaxRows));
                        return false;
                    }
                } else if (++col >= kMaxColumns) {
                    *error = QStringLiteral(
                                 "Hoja %1, renglón %2: tiene más de %3 columnas, el límite de una "
                                 "hoja de Excel.")
                                 .arg(sheetName)
                                 .arg(rowNumber)
                                 .arg(kMaxColumns);
                    return false;
                }
                Cell cell;
                if (!cellOf(c, &cell, error)) {
                    *error = QStringLiteral("Hoja %1, celda %2: %3")
                                 .arg(sheetName, cellName(col, rowNumber), *error);
                    return false;
                }
                if (cell.isEmpty()) continue;
                if (!row.cells.empty() && row.cells.back().first >= col) ordered = false;
                row.cells.emplace_back(col, std::move(cell));
            }
            if (row.cells.empty()) continue;
            if (!ordered) inOrder(&row.cells);
            if (!charge.add(rowWeight(row), part)) {
                *error = QStringLiteral("Hoja %1: %2").arg(sheetName, heavy_);
                return false;
            }
            if (!rows->empty() && rows->back().number >= rowNumber) ascending = false;
            rows->push_back(std::move(row));
            if (firstOnly) break;  // only the first row holding a value is wanted
        }
        if (!ascending) inOrder(rows);
        return true;
    }

    // The sheet's rows read straight from its text, for a sheet of the plain form writers give
    // (<row>, <c>, <v> and <f>, no entities, comments or inline strings inside the sheet data,
    // UTF-8): the same rows the document tree gives, at a fraction of the cost. False, having
    // decided nothing, for anything else or any fault, which the full reading then reports.
    // Each row is charged to `charge` as it is built; past the workbook's bound the reading
    // stops with heavy_ set.
    bool plainRows(const char* xml, size_t size, std::vector<Row>* rows, Charge& charge,
                   const QString& part) {
        const std::string_view all(xml, size);
        const size_t at = all.find("sheetData");
        if (!plainHead(all, at)) return false;
        const char* p = xml + at - 1 + kOpen.size();
        const char* const end = xml + size;
        std::vector<Row> found;
        bool ascending = true;
        int rowNumber = 0;
        const bool read = plainData(p, end, false, rowNumber, [&](Row&& row) {
            if (!charge.add(rowWeight(row), part)) return false;
            if (!found.empty() && found.back().number >= row.number) ascending = false;
            found.push_back(std::move(row));
            return true;
        });
        if (!read) return false;
        if (!ascending) inOrder(&found);
        // p is at "</sheetData>". The rest of the part, around the sheet data, is checked by
        // the XML reader itself.
        const size_t inner = static_cast<size_t>(p - xml);
        std::string skeleton;
        skeleton.reserve(at - 1 + kOpen.size() + (size - inner));
        skeleton.append(xml, at - 1 + kOpen.size());
        if (!plainSkeleton(skeleton, std::string_view(p, size - inner))) return false;
        *rows = std::move(found);
        return true;
    }

    static constexpr std::string_view kOpen = "<sheetData>";

    // Whether what comes before the sheet data (`at` where "sheetData" was found) is of the plain
    // form: no DOCTYPE, comments or NULs, UTF-8.
    static bool plainHead(std::string_view all, size_t at) {
        if (at == std::string_view::npos || at == 0 || all.substr(at - 1, kOpen.size()) != kOpen)
            return false;
        const std::string_view before = all.substr(0, at - 1);
        if (before.find("<!") != std::string_view::npos ||
            before.find('\0') != std::string_view::npos)
            return false;
        // Only UTF-8: another declared encoding is converted by the full reading.
        if (const size_t e = before.find("encoding"); e != std::string_view::npos) {
            if (before.substr(e + 8, 1) != "=") return false;
            const std::string_view v = before.substr(e + 9, 7);
            if (v.size() < 7 || (v[0] != '"' && v[0] != '\'') || v[6] != v[0] ||
                QByteArrayView(v.substr(1, 5).data(), 5).compare("UTF-8", Qt::CaseInsensitive) != 0)
                return false;
        }
        return true;
    }

    // Whether the part without its rows (`skeleton`, up to "<sheetData>", and `tail`, from
    // "</sheetData>" on) is well-formed XML with nothing else inside the sheet data.
    static bool plainSkeleton(std::string& skeleton, std::string_view tail) {
        if (tail.find('\0') != std::string_view::npos) return false;
        skeleton.append(tail);
        // The rest is read as a tree: bounded as one.
        Tally tally;
        tally.scan(skeleton.data(), skeleton.data() + skeleton.size());
        if (tally.elements > kMaxTreeElements || tally.nodes > kMaxTreeNodes) return false;
        size_t count = 0;
        for (size_t k = skeleton.find("sheetData"); k != std::string::npos;
             k = skeleton.find("sheetData", k + 1))
            ++count;
        if (count != 2) return false;
        pugi::xml_document doc;
        if (!doc.load_buffer(skeleton.data(), skeleton.size(),
                             pugi::parse_default | pugi::parse_ws_pcdata))
            return false;
        const pugi::xml_node data = child(doc.first_child(), "sheetData");
        return data && !data.first_child() && !data.first_attribute();
    }

    enum class Streamed { Done, NotPlain, Failed };

    // A sheet of the plain form read as it inflates, a piece at a time, each row handed to `sink`
    // in order and never kept: its bound is Excel's grid, not kMaxPartBytes. NotPlain, having
    // decided nothing, for any other form (rows out of order included); Failed when the part
    // cannot be read (the reason in `error`) or the sink stopped.
    Streamed streamPlain(const SheetEntry& s, const std::function<bool(Row&&)>& sink,
                         QString* error) {
        const QByteArray name = s.part.toUtf8();
        zip_stat_t st;
        zip_stat_init(&st);
        if (zip_stat(zip_, name.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_INDEX)) {
            *error = QStringLiteral("Falta la parte %1 del libro").arg(s.part);
            return Streamed::Failed;
        }
        zip_file_t* f = zip_fopen_index(zip_, st.index, 0);
        if (!f) {
            *error = QStringLiteral("La parte %1 del libro está dañada: %2.")
                         .arg(s.part, zipReason(zip_get_error(zip_)));
            return Streamed::Failed;
        }
        struct Closer {
            zip_file_t* f;
            ~Closer() { zip_fclose(f); }
        } closer{f};
        // A row is never this long in a sheet Excel could hold; the tree reading judges the rest.
        constexpr size_t kMaxPiece = 64u << 20;
        enum class Phase { Head, Rows, Tail } phase = Phase::Head;
        std::string buffer, skeleton;
        std::vector<char> chunk(1 << 20);
        // The piece of the part held at once: the chunk, and the buffer as it grows.
        Charge charge(this);
        long long held = 0;
        const auto hold = [&] {
            const long long now =
                static_cast<long long>(chunk.size() + buffer.capacity() + skeleton.capacity());
            if (now <= held) return true;
            const bool ok = charge.add(now - held, s.part);
            held = now;
            if (!ok) *error = heavy_;
            return ok;
        };
        if (!hold()) return Streamed::Failed;
        int rowNumber = 0, last = 0;
        long long total = 0;
        bool stopped = false;
        const auto inOrder = [&](Row&& row) {
            if (row.number <= last) return false;  // the tree reading sorts them
            last = row.number;
            if (!sink(std::move(row))) {
                stopped = true;
                return false;
            }
            return true;
        };
        bool eof = false;
        while (!eof) {
            const zip_int64_t n = zip_fread(f, chunk.data(), chunk.size());
            if (n < 0) {
                *error = QStringLiteral("La parte %1 del libro está dañada: %2.")
                             .arg(s.part, zipReason(zip_file_get_error(f)));
                return Streamed::Failed;
            }
            eof = n == 0;
            total += n;
            if (total > kMaxStreamedPartBytes) {
                *error = partTooBig(
                    s.part, QStringLiteral("más de %1").arg(megabytes(kMaxStreamedPartBytes)),
                    kMaxStreamedPartBytes);
                return Streamed::Failed;
            }
            buffer.append(chunk.data(), static_cast<size_t>(n));
            if (!hold()) return Streamed::Failed;
            if (phase == Phase::Head) {
                const size_t at = buffer.find("sheetData");
                if (at == std::string::npos || buffer.size() < at - 1 + kOpen.size()) {
                    if (eof || buffer.size() > kMaxPiece) return Streamed::NotPlain;
                    continue;
                }
                if (!plainHead(buffer, at)) return Streamed::NotPlain;
                skeleton = buffer.substr(0, at - 1 + kOpen.size());
                buffer.erase(0, at - 1 + kOpen.size());
                phase = Phase::Rows;
            }
            if (phase == Phase::Rows) {
                const size_t close = buffer.find("</sheetData>");
                // Whole rows only: up to the start of the last row begun, or to the data's end.
                size_t cut = close;
                if (cut == std::string::npos) {
                    cut = buffer.size();
                    while (cut > 0) {
                        cut = buffer.rfind("<row", cut - 1);
                        if (cut == std::string::npos) break;
                        if (cut + 4 < buffer.size() && std::strchr(" >/\t\r\n", buffer[cut + 4]) &&
                            buffer[cut + 4])
                            break;
                    }
                    if (cut == std::string::npos || cut == 0) {
                        if (eof || buffer.size() > kMaxPiece) return Streamed::NotPlain;
                        continue;
                    }
                }
                const char* p = buffer.data();
                const char* const end = p + cut;
                if (!plainData(p, end, true, rowNumber, inOrder)) {
                    // Past the workbook's bound no other reading is tried.
                    if (!heavy_.isEmpty()) {
                        *error = heavy_;
                        return Streamed::Failed;
                    }
                    return stopped ? Streamed::Failed : Streamed::NotPlain;
                }
                if (p != end) return Streamed::NotPlain;
                buffer.erase(0, cut);
                if (close != std::string::npos) phase = Phase::Tail;
            }
            if (phase == Phase::Tail && buffer.size() > static_cast<size_t>(kMaxPartBytes))
                return Streamed::NotPlain;
        }
        if (phase != Phase::Tail || !plainSkeleton(skeleton, buffer)) return Streamed::NotPlain;
        return Streamed::Done;
    }

    // A value as a C string for the readers that take one, in a buffer kept from value to value.
    struct Terminated {
        std::string text;
        const char* of(std::string_view v) {
            text.assign(v.data(), v.size());
            return text.c_str();
        }
    };

    // The rows between <sheetData> and </sheetData>; `p` left at the latter.
    // Each row goes to `sink`, which returns false to stop the reading (plainData then returns
    // false too, and the sink knows why). With `partial`, `end` may fall between two rows and the
    // reading ends there; `rowNumber` carries the last row's number from one piece to the next.
    bool plainData(const char*& p, const char* end, bool partial, int& rowNumber,
                   const std::function<bool(Row&&)>& sink) {
        auto blanks = [&] {
            while (p < end && (*p == ' ' || *p == '\n' || *p == '\t')) ++p;
        };
        auto starts = [&](std::string_view w) {
            return static_cast<size_t>(end - p) >= w.size() &&
                   std::memcmp(p, w.data(), w.size()) == 0;
        };
        auto nameEnds = [&](size_t n) {
            return end - p > static_cast<long>(n) &&
                   (p[n] == ' ' || p[n] == '>' || p[n] == '/' || p[n] == '\n' || p[n] == '\t');
        };
        // Attributes up to ">" or "/>"; the wanted ones kept (each at most once). Sets `empty`
        // for "/>".
        struct Wanted {
            std::string_view name;
            std::string_view value;
            bool seen = false;
        };
        auto attributes = [&](Wanted* wanted, size_t n, bool* empty) {
            while (true) {
                const char* before = p;
                blanks();
                if (p >= end) return false;
                if (*p == '>') {
                    ++p;
                    *empty = false;
                    return true;
                }
                if (*p == '/') {
                    if (end - p < 2 || p[1] != '>') return false;
                    p += 2;
                    *empty = true;
                    return true;
                }
                if (p == before) return false;  // attributes are parted by blanks
                const char* name = p;
                while (p < end && ((*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') ||
                                   (*p >= '0' && *p <= '9') || *p == '_' || *p == ':' ||
                                   *p == '-' || *p == '.'))
                    ++p;
                if (p == name || (*name >= '0' && *name <= '9') || *name == '-' || *name == '.')
                    return false;
                const std::string_view attribute(name, static_cast<size_t>(p - name));
                if (end - p < 2 || *p != '=' || (p[1] != '"' && p[1] != '\'')) return false;
                const char quote = p[1];
                p += 2;
                const char* value = p;
                while (p < end && *p != quote) {
                    if (*p == '<' || *p == '&' || *p == '\n' || *p == '\r' || *p == '\t' ||
                        *p == '\0')
                        return false;
                    ++p;
                }
                if (p >= end) return false;
                for (size_t k = 0; k < n; ++k) {
                    if (wanted[k].name != attribute) continue;
                    if (wanted[k].seen) return false;
                    wanted[k].seen = true;
                    wanted[k].value = std::string_view(value, static_cast<size_t>(p - value));
                }
                ++p;
            }
        };
        // Text up to the next "<", which must be `closing`; false on what the XML reader would
        // change (entities, carriage returns) or refuse.
        auto text = [&](std::string_view closing, std::string_view* out) {
            const char* from = p;
            while (p < end && *p != '<') {
                if (*p == '&' || *p == '\r' || *p == '\0') return false;
                ++p;
            }
            *out = std::string_view(from, static_cast<size_t>(p - from));
            if (!starts(closing)) return false;
            p += closing.size();
            return true;
        };
        Terminated rowRef, cellRef, type, number;
        // A row's cells gather here, then move to a row of their exact size: one allocation each.
        std::vector<std::pair<int, Cell>> cells;
        while (true) {
            blanks();
            if (partial && p == end) return true;
            if (starts("</sheetData>")) return true;
            if (!starts("<row") || !nameEnds(4)) return false;
            p += 4;
            Wanted rowAttributes[1] = {{"r", {}, false}};
            bool emptyRow = false;
            if (!attributes(rowAttributes, 1, &emptyRow)) return false;
            if (rowAttributes[0].seen) {
                if (!parseRowNumber(rowRef.of(rowAttributes[0].value), &rowNumber)) return false;
            } else if (++rowNumber > kMaxRows) {
                return false;
            }
            Row row;
            row.number = rowNumber;
            cells.clear();
            bool ordered = true;
            int col = -1;
            while (!emptyRow) {
                blanks();
                if (starts("</row>")) {
                    p += 6;
                    break;
                }
                if (!starts("<c") || !nameEnds(2)) return false;
                p += 2;
                Wanted cellAttributes[3] = {{"r", {}, false}, {"t", {}, false}, {"s", {}, false}};
                bool emptyCell = false;
                if (!attributes(cellAttributes, 3, &emptyCell)) return false;
                std::string_view v;
                bool hasValue = false, formula = false;
                while (!emptyCell) {
                    blanks();
                    if (starts("</c>")) {
                        p += 4;
                        break;
                    }
                    if (starts("<v>")) {
                        p += 3;
                        std::string_view t;
                        if (!text("</v>", &t)) return false;
                        if (!hasValue) v = t;
                        hasValue = true;
                    } else if (starts("<v/>")) {
                        p += 4;
                        if (!hasValue) v = {};
                        hasValue = true;
                    } else if (starts("<f") && nameEnds(2)) {
                        p += 2;
                        Wanted none[1] = {{"", {}, false}};
                        bool emptyFormula = false;
                        if (!attributes(none, 0, &emptyFormula)) return false;
                        if (!emptyFormula) {
                            std::string_view ignored;
                            if (!text("</f>", &ignored)) return false;
                        }
                        formula = true;
                    } else {
                        return false;
                    }
                }
                if (cellAttributes[0].seen && !cellAttributes[0].value.empty()) {
                    int refRow = 0;
                    if (!parseCellReference(cellRef.of(cellAttributes[0].value), &col, &refRow))
                        return false;
                } else if (++col >= kMaxColumns) {
                    return false;
                }
                const char* t = type.of(cellAttributes[1].value);
                if (std::strcmp(t, "inlineStr") == 0) return false;
                int style = 0;
                if (cellAttributes[2].seen) {
                    const std::string_view sv = cellAttributes[2].value;
                    if (sv.empty() || sv.size() > 9) return false;
                    for (const char ch : sv) {
                        if (ch < '0' || ch > '9') return false;
                        style = style * 10 + (ch - '0');
                    }
                }
                Cell cell;
                QString error;
                if (!cellValue(t, hasValue ? number.of(v) : nullptr, formula, style, &cell, &error))
                    return false;
                if (cell.isEmpty()) continue;
                if (!cells.empty() && cells.back().first >= col) ordered = false;
                cells.emplace_back(col, std::move(cell));
            }
            if (cells.empty()) continue;
            row.cells.reserve(cells.size());
            std::move(cells.begin(), cells.end(), std::back_inserter(row.cells));
            if (!ordered) inOrder(&row.cells);
            if (!sink(std::move(row))) return false;
        }
    }

    // Cells by column; a column given twice keeps its later cell.
    static void inOrder(std::vector<std::pair<int, Cell>>* cells) {
        std::stable_sort(cells->begin(), cells->end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        std::vector<std::pair<int, Cell>> out;
        out.reserve(cells->size());
        for (auto& c : *cells) {
            if (!out.empty() && out.back().first == c.first)
                out.back() = std::move(c);
            else
                out.push_back(std::move(c));
        }
        *cells = std::move(out);
    }

    // Rows by number; a row given twice has its cells merged, the later ones winning.
    static void inOrder(std::vector<Row>* rows) {
        std::stable_sort(rows->begin(), rows->end(),
                         [](const Row& a, const Row& b) { return a.number < b.number; });
        std::vector<Row> out;
        out.reserve(rows->size());
        for (auto& r : *rows) {
            if (!out.empty() && out.back().number == r.number) {
                for (auto& c : r.cells) out.back().cells.push_back(std::move(c));
                inOrder(&out.back().cells);
            } else {
                out.push_back(std::move(r));
            }
        }
        *rows = std::move(out);
    }

    // The cell's value; false (with the reason) only when the file is damaged past the cell.
    bool cellOf(const pugi::xml_node& c, Cell* cell, QString* error) {
        const char* t = c.attribute("t").value();
        if (std::strcmp(t, "inlineStr") == 0) {
            if (pugi::xml_node is_ = child(c, "is")) *cell = stringItem(is_);
            return true;
        }
        const pugi::xml_node v = child(c, "v");
        return cellValue(t, v ? v.child_value() : nullptr, static_cast<bool>(child(c, "f")),
                         c.attribute("s").as_int(), cell, error);
    }

    // The value of a cell that is not an inline string: `t` its type ("" without one), `value`
    // the text of its <v> (null without one), `formula` whether it holds an <f>, `style` its
    // style number. False (with the reason) only when the file is damaged past the cell.
    bool cellValue(const char* t, const char* value, bool formula, int style, Cell* cell,
                   QString* error) {
        if (!value) {
            if (formula)
                *cell = Cell::unreadable(
                    QStringLiteral("es una fórmula sin valor calculado (abra el libro en "
                                   "Excel y guárdelo para que la calcule)"));
            return true;
        }
        if (std::strcmp(t, "s") == 0) {
            if (!loadSharedStrings(error)) return false;
            char* end = nullptr;
            const long index = std::strtol(value, &end, 10);
            if (end == value || *end || index < 0 || static_cast<size_t>(index) >= shared_.size()) {
                *error =
                    QStringLiteral(
                        "el índice de texto compartido %1 no existe (el libro tiene %2 textos); "
                        "el archivo está dañado.")
                        .arg(shown(value))
                        .arg(shared_.size());
                return false;
            }
            *cell = shared_[static_cast<size_t>(index)];
        } else if (std::strcmp(t, "str") == 0) {
            *cell = textCell(value);
        } else if (std::strcmp(t, "b") == 0) {
            *cell =
                Cell::ofBoolean(std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0);
        } else if (std::strcmp(t, "e") == 0) {
            // An error value reads as an empty cell.
        } else if (std::strcmp(t, "d") == 0) {
            const QDate d = QDate::fromString(qs(value).left(10), Qt::ISODate);
            if (d.isValid())
                *cell = Cell::ofDate(d);
            else
                *cell = Cell::unreadable(
                    QStringLiteral("la fecha \"%1\" no es válida").arg(shown(value)));
        } else {
            double number = 0;
            if (!toDouble(value, &number)) {
                *cell = Cell::unreadable(
                    QStringLiteral("el valor numérico \"%1\" no es válido").arg(shown(value)));
                return true;
            }
            if (style >= 0 && static_cast<size_t>(style) < dateStyles_.size() &&
                dateStyles_[static_cast<size_t>(style)]) {
                // 2958465 is 31/12/9999, the last day Excel shows.
                if (number < 0 || number >= 2958466)
                    *cell = Cell::unreadable(
                        QStringLiteral("la fecha (número de serie %1) está fuera del "
                                       "calendario de Excel")
                            .arg(shown(value)));
                else
                    *cell = dateCell(number, date1904_);
            } else
                *cell = Cell::ofNumber(number);
        }
        return true;
    }

    zip_t* zip_ = nullptr;
    long long fileSize_ = 0;
    QString base_;
    bool date1904_ = false;
    std::vector<SheetEntry> sheets_;
    QStringList names_;
    std::vector<bool> dateStyles_;
    std::vector<Cell> shared_;
    bool sharedLoaded_ = false;
    bool refused_ = false;  // the last part read passed a bound or carried a DOCTYPE
    long long used_ = 0;    // what the live charges hold (see Charge)
    QString heavy_;         // why the read under way passed kMaxWorkbookBytes; empty if not
};

}  // namespace

std::unique_ptr<Workbook> openXlsx(const QString& path, QString* error) {
    auto wb = std::make_unique<XlsxWorkbook>();
    if (!wb->load(path, error)) return nullptr;
    return wb;
}

}  // namespace platform::workbook::detail

// The .xlsx reader: the package through libzip, its parts through pugixml.
#include <zip.h>

#include <QFile>
#include <cstring>
#include <charconv>
#include <pugixml.hpp>

#include "platform/WorkbookReaders.h"

namespace platform::workbook::detail {

namespace {

// Element name without its namespace prefix.
const char* localName(const pugi::xml_node& n) {
    const char* name = n.name();
    const char* colon = std::strrchr(name, ':');
    return colon ? colon + 1 : name;
}

bool is(const pugi::xml_node& n, const char* name) { return std::strcmp(localName(n), name) == 0; }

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

// Text of a shared or inline string: its own <t>, or the <t> of each rich run (phonetic runs
// left out).
QString stringItem(const pugi::xml_node& si) {
    QString text;
    for (pugi::xml_node c = si.first_child(); c; c = c.next_sibling()) {
        if (c.type() != pugi::node_element) continue;
        if (is(c, "t")) {
            text += qs(c.child_value());
        } else if (is(c, "r")) {
            if (pugi::xml_node t = child(c, "t")) text += qs(t.child_value());
        }
    }
    return unescape(text);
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
        if (ch == QLatin1Char('"')) quoted = true;
        else if (ch == QLatin1Char('[')) bracket = true;
        else if (ch == QLatin1Char('\\') || ch == QLatin1Char('_') || ch == QLatin1Char('*')) ++i;
        else if (ch == QLatin1Char(';')) break;  // the positive section decides
        else plain += ch.toLower();
    }
    return plain.contains(QLatin1Char('d')) || plain.contains(QLatin1Char('y')) ||
           (plain.contains(QLatin1Char('m')) && !plain.contains(QLatin1Char('h')) &&
            !plain.contains(QLatin1Char('s')));
}

// Column index of a reference such as "AB12"; -1 when it has no letters.
int columnOf(const char* ref) {
    int col = 0;
    int letters = 0;
    for (const char* p = ref; *p; ++p) {
        if (*p >= 'A' && *p <= 'Z') col = col * 26 + (*p - 'A' + 1);
        else if (*p >= 'a' && *p <= 'z') col = col * 26 + (*p - 'a' + 1);
        else break;
        ++letters;
    }
    return letters ? col - 1 : -1;
}

bool toDouble(const char* s, double* out) {
    while (*s == ' ') ++s;
    const char* end = s + std::strlen(s);
    auto [p, ec] = std::from_chars(s, end, *out);
    return ec == std::errc() && p == end;
}

class XlsxWorkbook final : public Workbook {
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
        pugi::xml_document doc;
        QString workbookPart = QStringLiteral("xl/workbook.xml");
        if (read(QStringLiteral("_rels/.rels"), &doc, nullptr)) {
            for (pugi::xml_node r : doc.first_child().children())
                if (qs(r.attribute("Type").value()).endsWith(QLatin1String("/officeDocument")))
                    workbookPart = qs(r.attribute("Target").value());
        }
        if (workbookPart.startsWith(QLatin1Char('/'))) workbookPart.remove(0, 1);
        base_ = workbookPart.left(workbookPart.lastIndexOf(QLatin1Char('/')) + 1);
        if (!read(workbookPart, &doc, error)) return false;
        const pugi::xml_node wb = doc.first_child();
        if (pugi::xml_node pr = child(wb, "workbookPr")) {
            const QString v = qs(pr.attribute("date1904").value()).toLower();
            date1904_ = v == QLatin1String("1") || v == QLatin1String("true");
        }
        std::map<QString, QString> targets;
        pugi::xml_document rels;
        const QString relsPart = base_ + QStringLiteral("_rels/") +
                                 workbookPart.mid(base_.size()) + QStringLiteral(".rels");
        if (read(relsPart, &rels, nullptr))
            for (pugi::xml_node r : rels.first_child().children())
                targets[qs(r.attribute("Id").value())] = qs(r.attribute("Target").value());
        for (pugi::xml_node s : child(wb, "sheets").children()) {
            if (!is(s, "sheet")) continue;
            QString target = targets[qs(attribute(s, "id").value())];
            if (target.startsWith(QLatin1Char('/'))) target.remove(0, 1);
            else target = base_ + target;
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
        loadStyles();
        return true;
    }

    QStringList tables() const override {
        QStringList r;
        for (const auto& s : sheets_) r << s.name + QLatin1Char('$');
        r << names_;
        return r;
    }

    QStringList columns(QString* error) override {
        QStringList r;
        for (const auto& s : sheets_) {
            QByteArray xml;
            if (!readEntry(s.part, &xml, error, true)) return {};
            pugi::xml_document doc;
            const auto result = doc.load_buffer(xml.constData(), static_cast<size_t>(xml.size()),
                                                pugi::parse_default | pugi::parse_ws_pcdata);
            // The sheet was cut after its first row, so only unclosed elements may be reported.
            if (!result && result.status != pugi::status_end_element_mismatch &&
                result.status != pugi::status_bad_end_element) {
                *error = QStringLiteral("La hoja %1 no es XML válido").arg(s.name);
                return {};
            }
            std::map<int, std::vector<Cell>> rows;
            if (!readRows(doc, s.name, &rows, error, 1)) return {};
            if (rows.empty() && xml.contains("row>")) {
                // The first row was blank: the header lies further down.
                const auto whole = sheet(s.name, error);
                if (!whole) return {};
                for (const QString& h : whole->header)
                    if (!h.isEmpty()) r << h;
                continue;
            }
            if (!rows.empty())
                for (const Cell& c : rows.begin()->second)
                    if (!c.isEmpty()) r << c.toText();
        }
        return r;
    }

    std::optional<Sheet> sheet(const QString& name, QString* error) override {
        QString wanted = name;
        if (wanted.endsWith(QLatin1Char('$'))) wanted.chop(1);
        for (const auto& s : sheets_) {
            if (s.name.compare(wanted, Qt::CaseInsensitive) != 0) continue;
            QByteArray xml;
            if (!readEntry(s.part, &xml, error, false)) return std::nullopt;
            pugi::xml_document doc;
            if (!doc.load_buffer_inplace(xml.data(), static_cast<size_t>(xml.size()),
                                         pugi::parse_default | pugi::parse_ws_pcdata)) {
                *error = QStringLiteral("La hoja %1 no es XML válido").arg(s.name);
                return std::nullopt;
            }
            std::map<int, std::vector<Cell>> rows;
            if (!readRows(doc, s.name, &rows, error, 0)) return std::nullopt;
            return tableOf(s.name, rows);
        }
        *error = QStringLiteral("No existe la hoja %1").arg(name);
        return std::nullopt;
    }

private:
    struct SheetEntry {
        QString name;
        QString part;
    };

    bool readEntry(const QString& part, QByteArray* out, QString* error, bool firstRowOnly) {
        const QByteArray name = part.toUtf8();
        zip_file_t* f = zip_fopen(zip_, name.constData(), 0);
        if (!f) {
            if (error) *error = QStringLiteral("Falta la parte %1 del libro").arg(part);
            return false;
        }
        out->clear();
        char buf[65536];
        zip_int64_t n;
        bool failed = false;
        while ((n = zip_fread(f, buf, sizeof buf)) > 0) {
            out->append(buf, static_cast<qsizetype>(n));
            if (firstRowOnly) {
                const qsizetype end = firstRowEnd(*out);
                if (end >= 0) {
                    out->truncate(end);
                    break;
                }
            }
        }
        if (n < 0) failed = true;
        zip_fclose(f);
        if (failed) {
            if (error) *error = QStringLiteral("La parte %1 del libro está dañada").arg(part);
            return false;
        }
        return true;
    }

    // Where the first row of a sheet ends (after its closing tag), or where the sheet data ends
    // when it has no row; -1 when neither has been read yet.
    static qsizetype firstRowEnd(const QByteArray& xml) {
        qsizetype from = 0;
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
            const qsizetype at = xml.indexOf(end);
            if (at >= 0) return at + static_cast<qsizetype>(std::strlen(end));
        }
        return -1;
    }

    bool read(const QString& part, pugi::xml_document* doc, QString* error) {
        QByteArray xml;
        if (!readEntry(part, &xml, error, false)) return false;
        if (!doc->load_buffer(xml.constData(), static_cast<size_t>(xml.size()),
                              pugi::parse_default | pugi::parse_ws_pcdata)) {
            if (error) *error = QStringLiteral("La parte %1 del libro no es XML válido").arg(part);
            return false;
        }
        return true;
    }

    void loadStyles() {
        pugi::xml_document doc;
        if (!read(base_ + QStringLiteral("styles.xml"), &doc, nullptr)) return;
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
    }

    bool loadSharedStrings(QString* error) {
        if (sharedLoaded_) return true;
        sharedLoaded_ = true;
        QString part = base_ + QStringLiteral("sharedStrings.xml");
        if (zip_name_locate(zip_, part.toUtf8().constData(), 0) < 0) return true;
        pugi::xml_document doc;
        if (!read(part, &doc, error)) {
            sharedLoaded_ = false;
            return false;
        }
        for (pugi::xml_node si : doc.first_child().children())
            if (si.type() == pugi::node_element && is(si, "si")) shared_.push_back(stringItem(si));
        return true;
    }

    bool readRows(const pugi::xml_document& doc, const QString& sheetName,
                  std::map<int, std::vector<Cell>>* rows, QString* error, int limit) {
        const pugi::xml_node data = child(doc.first_child(), "sheetData");
        int rowNumber = 0;
        for (pugi::xml_node r = data.first_child(); r; r = r.next_sibling()) {
            if (r.type() != pugi::node_element || !is(r, "row")) continue;
            const int n = r.attribute("r").as_int();
            rowNumber = n > 0 ? n : rowNumber + 1;
            std::vector<Cell>& cells = (*rows)[rowNumber];
            int col = -1;
            for (pugi::xml_node c = r.first_child(); c; c = c.next_sibling()) {
                if (c.type() != pugi::node_element || !is(c, "c")) continue;
                const int at = columnOf(c.attribute("r").value());
                col = at >= 0 ? at : col + 1;
                if (col > 16383) {
                    *error = QStringLiteral("Hoja %1, renglón %2: referencia de celda inválida")
                                 .arg(sheetName)
                                 .arg(rowNumber);
                    return false;
                }
                Cell cell;
                if (!cellOf(c, &cell, error)) {
                    *error = QStringLiteral("Hoja %1, renglón %2: %3").arg(sheetName).arg(rowNumber).arg(*error);
                    return false;
                }
                if (cell.isEmpty()) continue;
                if (cells.size() <= static_cast<size_t>(col)) cells.resize(static_cast<size_t>(col) + 1);
                cells[static_cast<size_t>(col)] = std::move(cell);
            }
            if (limit > 0) {
                // Only the first row holding a value is wanted.
                if (cells.empty()) rows->erase(rowNumber);
                else break;
            }
        }
        return true;
    }

    bool cellOf(const pugi::xml_node& c, Cell* cell, QString* error) {
        const char* t = c.attribute("t").value();
        const pugi::xml_node v = child(c, "v");
        if (std::strcmp(t, "inlineStr") == 0) {
            if (pugi::xml_node is_ = child(c, "is")) *cell = Cell::ofText(stringItem(is_));
            return true;
        }
        if (!v) return true;
        const char* value = v.child_value();
        if (std::strcmp(t, "s") == 0) {
            if (!loadSharedStrings(error)) return false;
            char* end = nullptr;
            const long index = std::strtol(value, &end, 10);
            if (end == value || *end || index < 0 || static_cast<size_t>(index) >= shared_.size()) {
                *error = QStringLiteral("índice de texto compartido inválido (%1)").arg(qs(value));
                return false;
            }
            *cell = Cell::ofText(shared_[static_cast<size_t>(index)]);
        } else if (std::strcmp(t, "str") == 0) {
            *cell = Cell::ofText(unescape(qs(value)));
        } else if (std::strcmp(t, "b") == 0) {
            *cell = Cell::ofBoolean(std::strcmp(value, "1") == 0 || std::strcmp(value, "true") == 0);
        } else if (std::strcmp(t, "e") == 0) {
            // An error value reads as an empty cell.
        } else if (std::strcmp(t, "d") == 0) {
            const QDate d = QDate::fromString(qs(value).left(10), Qt::ISODate);
            if (d.isValid()) *cell = Cell::ofDate(d);
        } else {
            double number = 0;
            if (!toDouble(value, &number)) {
                *error = QStringLiteral("valor numérico inválido (%1)").arg(qs(value));
                return false;
            }
            const int style = c.attribute("s").as_int();
            if (style >= 0 && static_cast<size_t>(style) < dateStyles_.size() &&
                dateStyles_[static_cast<size_t>(style)])
                *cell = dateCell(number, date1904_);
            else
                *cell = Cell::ofNumber(number);
        }
        return true;
    }

    zip_t* zip_ = nullptr;
    QString base_;
    bool date1904_ = false;
    std::vector<SheetEntry> sheets_;
    QStringList names_;
    std::vector<bool> dateStyles_;
    std::vector<QString> shared_;
    bool sharedLoaded_ = false;
};

}  // namespace

std::unique_ptr<Workbook> openXlsx(const QString& path, QString* error) {
    auto wb = std::make_unique<XlsxWorkbook>();
    if (!wb->load(path, error)) return nullptr;
    return wb;
}

}  // namespace platform::workbook::detail

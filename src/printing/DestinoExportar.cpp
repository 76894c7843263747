// Export of a report's pages.
#include "printing/DestinoExportar.h"

#include <QRegularExpression>
#include <cmath>

namespace printing {

QString ChangeFileExtension(const QString& fileName, const QString& extension, bool addIfMissing) {
    for (int i = fileName.size() - 1; i >= 0; --i) {
        const QChar c = fileName[i];
        if (c == u'.') return fileName.left(i + 1) + extension;
        if (c == u'\\' || c == u'/' || c == u':') break;
    }
    return addIfMissing ? fileName + u'.' + extension : fileName;
}

long long ValorEntero(const QString& text) {
    static const QRegularExpression numero(QStringLiteral("^\\s*([+-]?(\\d+\\.?\\d*|\\.\\d+))"));
    const auto m = numero.match(text);
    if (!m.hasMatch()) return 0;
    return static_cast<long long>(std::nearbyint(m.captured(1).toDouble()));
}

bool ExportaPaginas(const platform::report::Document& paginas, FormatoExportar formato,
                    const QString& archivo, const OpcionesExcel& excel, QString* error) {
    using namespace platform::report;
    switch (formato) {
        // A receipt's PDF written again in its series' folder must open to the office's group as
        // the one the generation writes, and every export made in a folder the group shares is
        // the group's as well; in a folder of one user nothing changes.
        case FormatoExportar::Rtf:
            return writeRtf(paginas, archivo, error, Sharing::FolderGroup);
        case FormatoExportar::Pdf:
            return writePdf(paginas, archivo, error, Sharing::FolderGroup);
        case FormatoExportar::Excel:
            return writeXlsx(paginas, archivo, excel.xlsx, error, Sharing::FolderGroup);
        default:
            if (error)
                *error = QStringLiteral("Este formato no está disponible; elija RTF, PDF o Excel");
            return false;
    }
}

}  // namespace printing

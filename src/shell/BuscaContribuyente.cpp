// The lookup of a taxpayer's data in the settings rows of the other databases of a data folder.
#include "shell/BuscaContribuyente.h"

#include <QFileInfo>
#include <array>
#include <atomic>
#include <vector>

#include "platform/Text.h"
#include "shell/Session.h"
#include "shell/TOLVEXConexion.h"

namespace shell {

namespace {

// Name beginnings of the databases of the vendor's invoicing and payroll products.
const char* const kPrefijos[] = {"FACVORN", "CBBVORN", "CFDIVORN", "CFDIKES"};
// A sixth matching row makes the whole read fail, and none of the rows is kept.
constexpr int kMaxFilas = 5;

// The counter is shared by every instance and atomic, so each connection gets its own name,
// "cnTOLVEXFAC-0", then "cnTOLVEXFAC-1", and so on, even when created from two threads at once.
QString nombreConexion() {
    static std::atomic<int> siguiente{0};
    return QStringLiteral("cnTOLVEXFAC-%1").arg(siguiente++);
}

}  // namespace

BuscaContribuyente::BuscaContribuyente()
    : cnTOLVEXFAC_(std::make_unique<platform::db::Connection>(nombreConexion())) {}

BuscaContribuyente::~BuscaContribuyente() = default;

bool BuscaContribuyente::AbreConexionCFD(const QString& servidor, const QString& /*usuario*/,
                                         const QString& /*password*/, const QString& baseDatos) {
    // The earlier connection is closed first, so any failed call leaves the object not connected.
    CerrarConeccioncnTOLVEXFAC();
    // The data folder has to be an existing directory; a blank one fails before anything is set.
    if (servidor.trimmed().isEmpty() || !QFileInfo(servidor).isDir()) return false;
    cnTOLVEXFAC_->setDataFolder(servidor);
    const QString nombre = baseDatos.trimmed();
    // For "master", in any letter case, no database is opened: the connection stays on the folder
    // alone.
    if (nombre.compare(TOLVEX::kBaseMaster, Qt::CaseInsensitive) != 0 &&
        !cnTOLVEXFAC_->open(nombre))
        return false;
    conectada_ = true;
    return true;
}

void BuscaContribuyente::CerrarConeccioncnTOLVEXFAC() {
    if (cnTOLVEXFAC_->isOpen()) cnTOLVEXFAC_->close();
    conectada_ = false;
}

QStringList BuscaContribuyente::BasesCandidatas() const {
    QStringList candidatas;
    for (const QString& base : cnTOLVEXFAC_->databases()) {
        for (const char* prefijo : kPrefijos) {
            // The match ignores letter case, and the break lists a base once even when several
            // prefixes fit.
            if (base.startsWith(QLatin1String(prefijo), Qt::CaseInsensitive)) {
                candidatas << base;
                break;
            }
        }
    }
    return candidatas;
}

bool BuscaContribuyente::ObtenerDatosDeBDExistentes(const QString& rfc) {
    if (!conectada_) return false;
    // The first candidate that reads successfully wins; one failing for any reason, such as too
    // many rows or a Null, just passes to the next.
    for (const QString& base : BasesCandidatas())
        if (LLenarDatosContribuyente(base, rfc)) return true;
    return false;
}

bool BuscaContribuyente::LLenarDatosContribuyente(const QString& baseDatos, const QString& rfc) {
    if (!conectada_ || !cnTOLVEXFAC_->use(baseDatos)) return false;
    // Compared as SQL Server would: trailing blanks and letter case do not count.
    platform::db::Cursor filas = cnTOLVEXFAC_->query(
        QStringLiteral("SELECT EMPRESA, CONTRIBUYENTE, DIRECCION, COLONIA, CIUDAD, DELEGACION, "
                       "ESTADO, PAIS, CP, LADA, TELEFONO, TELEFONO2, FAX, RFC, REMITENTE "
                       "FROM VARSIS WHERE RTRIM(RFC) = ? COLLATE NOCASE"),
        {platform::text::trimRight(rfc)});
    if (!filas.ok()) return false;
    std::vector<std::array<QString, 15>> leidas;
    while (filas.next()) {
        // Checked before a row is stored, so exactly five rows still succeed.
        if (static_cast<int>(leidas.size()) == kMaxFilas) return false;
        std::array<QString, 15> fila;
        // The fifteen values are taken by position, in the order of the SELECT list.
        for (int i = 0; i < 15; ++i) {
            if (filas.value(i).isNull()) return false;
            fila[static_cast<std::size_t>(i)] = filas.text(i);
        }
        leidas.push_back(fila);
    }
    if (leidas.empty()) return false;
    // The session's rows are replaced only after every row was read without a Null.
    session().DatosContribuyente = std::move(leidas);
    obtenidos_ = true;
    return true;
}

}  // namespace shell

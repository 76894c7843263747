// Ground of the company save tests: a stored company that passes every check, rows read back
// as COLUMN=value, decrypted secrets, the logo chosen through the dialog.
#pragma once

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QRegularExpression>

#include "PruebaEmpresa.h"
#include "platform/Secrets.h"
#include "platform/Settings.h"
#include "shell/modEncriptar.h"

namespace pruebaempresa {

class GuardaEmpresaVentana : public Empresa {
protected:
    QCheckBox* casilla(const QString& n) { return c<QCheckBox>(n); }

    // A stored company whose boxes pass every check, with its branch MATRIZ.
    void empresaValida(const QVariantMap& varsis = {}) {
        QVariantMap v{{QStringLiteral("EMPRESA"), QStringLiteral("KEMPER")},
                      {QStringLiteral("DENOMINACION"), QStringLiteral("ESCUELA KEMPER URGATE")},
                      {QStringLiteral("DIRECCION"), QStringLiteral("AV. REFORMA 100")},
                      {QStringLiteral("COLONIA"), QStringLiteral("JUAREZ")},
                      {QStringLiteral("CIUDAD"), QStringLiteral("CIUDAD DE MEXICO")},
                      {QStringLiteral("DELEGACION"), QStringLiteral("CUAUHTEMOC")},
                      {QStringLiteral("ESTADO"), QStringLiteral("CDMX")},
                      {QStringLiteral("PAIS"), QStringLiteral("MEXICO")},
                      {QStringLiteral("CP"), QStringLiteral("06600")}};
        v.insert(varsis);
        empresaGuardada(v, {{QStringLiteral("SUCURSAL"), QStringLiteral("MATRIZ")},
                            {QStringLiteral("REGIMEN"), QStringLiteral("601")},
                            {QStringLiteral("IVA"), 16}});
    }

    // The row of a table as COLUMN=value for the named columns.
    QStringList fila(const QString& tabla, const QStringList& columnas, const QString& donde = {}) {
        QStringList r;
        auto cur = cn().query(
            QStringLiteral("SELECT %1 FROM %2 %3").arg(columnas.join(','), tabla, donde));
        EXPECT_TRUE(cur.ok()) << cur.error().toStdString();
        if (!cur.next()) return {QStringLiteral("<sin fila>")};
        // Decimal and money columns as their value reads, without the scale's trailing zeros
        // that one engine writes and the other does not.
        static const QRegularExpression decimal(QStringLiteral(R"(^-?[0-9]+\.[0-9]*$)"));
        for (int i = 0; i < columnas.size(); ++i) {
            QString v = cur.value(i).isNull() ? QStringLiteral("<null>") : cur.text(i);
            const auto info = cn().columnInfo(tabla, columnas[i]);
            if (info &&
                (info->dataType == QLatin1String("money") ||
                 info->dataType == QLatin1String("decimal")) &&
                decimal.match(v).hasMatch()) {
                while (v.endsWith(u'0')) v.chop(1);
                if (v.endsWith(u'.')) v.chop(1);
            }
            r << columnas[i] + '=' + v;
        }
        return r;
    }

    static QStringList nombres(const QStringList& pares) {
        QStringList r;
        for (const QString& p : pares) r << p.section('=', 0, 0);
        return r;
    }

    QString descifra(const QString& tabla, const QString& columna) {
        const QString guardado = valor(tabla, columna);
        EXPECT_TRUE(platform::secrets::isEncrypted(guardado))
            << columna.toStdString() << " is stored in the clear";
        return platform::secrets::decrypt(guardado).value_or(QStringLiteral("<no descifra>"));
    }

    QString imagen(const QString& nombre) {
        return QDir(datos).filePath(QStringLiteral("imagenes/") + nombre);
    }

    void eligeLogo(test::ScriptedPrompt& prompt, const QString& archivo) {
        casilla(QStringLiteral("Chcklogo"))->setChecked(true);
        prompt.answerFile(archivo);
        c<QPushButton>(QStringLiteral("CmdBuscarLogo"))->click();
    }

    bool abierta() { return ventana && ventana->isVisible(); }
};

}  // namespace pruebaempresa

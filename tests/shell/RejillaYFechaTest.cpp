// How list grids show their values, and how a date typed over a date box is taken.
#include <gtest/gtest.h>

#include <QDateEdit>
#include <QHeaderView>
#include <QSqlQuery>
#include <QTableView>
#include <QTemporaryDir>

#include "EventosPrueba.h"
#include "platform/Db.h"
#include "shell/forms/ModeloRejilla.h"
#include "shell/forms/TecleoFecha.h"

namespace {

// Tests of list display and date entry. The first test builds an SQLite table with one row and
// reads every cell through ModeloRejilla after marking column 7 as an amount. It checks that date
// text and datetimes show as dd/MM/yyyy, that amounts show two decimals and are right-aligned, and
// that other text stays as stored. It then checks that AjustaColumnas never makes a column
// narrower than its header needs. The second test types whole dates over a QDateEdit set up by
// TecleoDeFecha and expects the typed date to replace the old one.
TEST(ModeloRejilla, DatesReadDayMonthYearAndAmountsTwoDecimalsWithCaptionsUnclipped) {
    QTemporaryDir dir;
    platform::db::Connection cn{"rejilla"};
    cn.setDataFolder(dir.path());
    ASSERT_TRUE(cn.createDatabase("REJILLA"));
    ASSERT_TRUE(cn.open("REJILLA"));
    ASSERT_TRUE(
        cn.exec("CREATE TABLE T (FOLIO int, CLAVE varchar(3), INICIOEJERCICIO varchar(50), "
                "FECHA datetime, LIMITEINFERIOR money, PORCENTAJE decimal(12,4), "
                "TEXTO varchar(20), SUBSIDIO money)"));
    ASSERT_TRUE(
        cn.exec("INSERT INTO T VALUES (7, '001', '2024-03-15', '2024-12-01 10:05:00', "
                "350.5, 10.88, '2024-3-1 no', 0)"));
    shell::forms::ModeloRejilla modelo;
    QSqlQuery q(cn.handle());
    ASSERT_TRUE(q.exec("SELECT * FROM T"));
    modelo.setQuery(std::move(q));
    // Column 7, SUBSIDIO, is marked as an amount, so its stored 0 reads "0.00".
    modelo.ponColumnasImporte({7});
    QStringList vistos;
    for (int i = 0; i < modelo.columnCount(); ++i) vistos << modelo.index(0, i).data().toString();
    EXPECT_EQ(vistos, (QStringList{"7", "001", "15/03/2024", "01/12/2024", "350.50", "10.88",
                                   "2024-3-1 no", "0.00"}));
    EXPECT_EQ(modelo.index(0, 4).data(Qt::TextAlignmentRole).toInt(),
              int(Qt::AlignRight | Qt::AlignVCenter));

    QTableView rejilla;
    rejilla.setModel(&modelo);
    shell::forms::AjustaColumnas(&rejilla, {600, 300});
    // The first width is scaled by logicalDpiX/1440; at 96 dpi, 600 gives 40 pixels.
    EXPECT_GE(rejilla.columnWidth(0), 600 * rejilla.logicalDpiX() / 1440);
    for (int i = 0; i < modelo.columnCount(); ++i)
        EXPECT_GE(rejilla.columnWidth(i), rejilla.horizontalHeader()->sectionSizeHint(i))
            << modelo.headerData(i, Qt::Horizontal).toString().toStdString();
    modelo.clear();
    cn.close();
}

TEST(TecleoDeFecha, AWholeDateTypedOverTheBoxReplacesIt) {
    const struct {
        const char* caso;
        QDateTimeEdit::Section entra;  // where the cursor stood when the box was entered
        const char* tecleado;
    } casos[] = {
        {"with separators, entered at the day", QDateTimeEdit::DaySection, "15/03/2024"},
        {"with separators, entered at the year", QDateTimeEdit::YearSection, "15/03/2024"},
        {"digits only", QDateTimeEdit::MonthSection, "15032024"},
        {"one-digit parts closed by their separator", QDateTimeEdit::DaySection, "5/3/2024"},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.caso);
        QWidget ventana;
        auto* otra = new QDateEdit(&ventana);
        auto* caja = new QDateEdit(QDate(2020, 11, 28), &ventana);
        caja->setDisplayFormat("dd/MM/yyyy");
        shell::forms::TecleoDeFecha(caja);
        ASSERT_TRUE(eventosprueba::muestraActiva(&ventana));
        // Focus moves to the other box and back, so the date box is entered afresh with the cursor
        // in the chosen section.
        otra->setFocus();
        caja->setCurrentSection(c.entra);
        caja->setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        eventosprueba::teclea(caja, QString::fromLatin1(c.tecleado));
        QApplication::processEvents();
        // Only the case typed as "5/3/2024" starts with '5' and gives 5 March; every other case
        // gives 15 March.
        const QDate esperada =
            QString(c.tecleado).startsWith('5') ? QDate(2024, 3, 5) : QDate(2024, 3, 15);
        EXPECT_EQ(caja->date(), esperada) << caja->text().toStdString();
    }
}

}  // namespace
